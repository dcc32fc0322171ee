#!/usr/bin/env bash
# Builds the plug-in in Release, installs the bundle into ~/.vst3 and loads it once in the host tool.
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$root/scripts/install-deps.sh"

build="$root/build/release"
mkdir -p "$build"

step "configure ($build)"
configure "$build" -DCMAKE_BUILD_TYPE=Release

step "build the plug-in and the host tool ($jobs jobs)"
targets=(qVextrel_VST3)
if grep -q "qvextrel-host" "$build/build.ninja"; then targets+=(qvextrel-host); fi
cmake --build "$build" --parallel "$jobs" --target "${targets[@]}"

bundle="$build/qVextrel_artefacts/Release/VST3/qVextrel.vst3"
step "install $bundle into ~/.vst3"
mkdir -p "$HOME/.vst3"
installed="$HOME/.vst3/qVextrel.vst3"
# Only a bundle of this plug-in (an earlier install, or a link to one) is replaced.
if [ -e "$installed" ] || [ -L "$installed" ]; then
    if [ ! -L "$installed" ] && ! compgen -G "$installed/Contents/*-linux/qVextrel.so" > /dev/null; then
        echo "$installed exists and is not a qVextrel bundle: move it away, then run this again" >&2
        exit 1
    fi
    rm -rf -- "$installed"
fi
cp -r "$bundle" "$HOME/.vst3/"

host="$build/tools/qvextrel-host"
if [ -x "$host" ]; then
    step "load the installed plug-in"
    "$host" info "$HOME/.vst3/qVextrel.vst3"
    demo="$build/demo-mid-only.wav"
    step "process the demo signal with the side part switched off"
    "$host" process "$HOME/.vst3/qVextrel.vst3" --signal demo --seconds 4 --param Side=off --output "$demo"
    echo "$demo holds the mid part only: the 220 Hz tone and the clicks common to both channels;"
    echo "the 1760 Hz tone of opposite polarity in the two channels (the side part) is gone."
fi

step "done: $HOME/.vst3/qVextrel.vst3"
