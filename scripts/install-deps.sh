#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, and only those that are missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config git ccache
    libgtest-dev libgmock-dev libbenchmark-dev
    juce-modules-source
    libfreetype-dev libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libfontconfig1-dev
    libxtst-dev libexpat1-dev nlohmann-json3-dev
    xvfb xauth openbox fonts-jetbrains-mono locales
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "== dependencies: all present"
    exit 0
fi

# Another install (unattended upgrades, a second terminal) may hold the package manager's locks.
# apt-get waits for dpkg's lock when given DPkg::Lock::Timeout, but "apt-get update" fails at
# once on the package lists' lock: wait for every lock here first, and say so.
lock_wait_seconds=600
apt_options=(-o "DPkg::Lock::Timeout=$lock_wait_seconds")
lock_files=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock)

# The lock files that a process holds now (read from /proc/locks, which needs no root).
held_locks() {
    local file inode
    for file in "${lock_files[@]}"; do
        [ -e "$file" ] || continue
        inode="$(stat -c %i "$file")"
        if grep -Eq ":0*${inode} " /proc/locks 2>/dev/null; then echo "$file"; fi
    done
}

wait_for_locks() {
    local waited=0 held
    while held="$(held_locks)"; [ -n "$held" ]; do
        if [ "$waited" -ge "$lock_wait_seconds" ]; then
            echo "== dependencies: the package manager is still locked after $((lock_wait_seconds / 60)) minutes" \
                 "($(echo $held)); try again when the other install has finished" >&2
            exit 1
        fi
        if [ $((waited % 60)) -eq 0 ]; then
            echo "== dependencies: another package install holds the package manager's lock ($(echo $held));" \
                 "waiting for it ($((waited / 60)) of at most $((lock_wait_seconds / 60)) minutes)"
        fi
        sleep 5
        waited=$((waited + 5))
    done
}

echo "== dependencies: missing ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
# apt's own lines (one per package downloaded, unpacked and set up) show how far it is: on a
# fresh machine the JUCE package alone brings some 350 others, a few minutes' work.
wait_for_locks
echo "== dependencies: updating the package lists (apt-get update)"
$SUDO apt-get "${apt_options[@]}" update -q
wait_for_locks
echo "== dependencies: downloading and installing ${#missing[@]} packages and those they depend on (apt-get install)"
$SUDO apt-get "${apt_options[@]}" install -y -q --no-install-recommends "${missing[@]}"
echo "== dependencies: done"
