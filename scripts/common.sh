# Shared settings of the build and test scripts.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"
export CCACHE_SLOPPINESS=time_macros
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# Paths inside the checkout are hashed relative to it, so that clones and worktrees share one cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"

# configure <build folder> [cmake options...]
configure() {
    local dir="$1"; shift
    cmake -S "$root" -B "$dir" -G Ninja -Wno-dev "$@" > "$dir.configure.log" 2>&1 \
        || { cat "$dir.configure.log"; return 1; }
}

step() { printf '\n== %s\n' "$*"; }
