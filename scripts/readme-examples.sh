#!/usr/bin/env bash
# Runs the host tool's examples in README.md as written (every indented line that calls
# build/release/tools/qvextrel-host, directly or through xvfb-run), from the checkout's folder.
# HOME is a scratch folder whose ~/.vst3 holds the bundle just built, so that the user's own
# installation and settings are left alone. Each example must succeed and write nothing outside
# build/.
set -euo pipefail
source "$(dirname "$0")/common.sh"

build="$root/build/release"
home="$build/readme-home"
rm -rf "$home"
mkdir -p "$home/.vst3"
cp -r "$build/qVextrel_artefacts/Release/VST3/qVextrel.vst3" "$home/.vst3/"

cd "$root"
mapfile -t examples < <(grep -E '^    (xvfb-run .*)?build/release/tools/qvextrel-host ' README.md | sed 's/^    //')
[ ${#examples[@]} -gt 0 ] || { echo "no host tool examples found in README.md" >&2; exit 1; }

untracked() { git status --porcelain --untracked-files=all 2>/dev/null || true; }
before="$(untracked)"

for example in "${examples[@]}"; do
    printf '\n$ %s\n' "$example"
    HOME="$home" bash -c "$example" || { echo "README example failed: $example" >&2; exit 1; }
done

if [ "$(untracked)" != "$before" ]; then
    echo "README examples left files in the checkout:" >&2
    diff <(echo "$before") <(untracked) >&2 || true
    exit 1
fi

rm -rf "$home"
step "README examples: all ${#examples[@]} ran"
