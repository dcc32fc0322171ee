#!/usr/bin/env bash
# The plug-in's values through Ardour 7's own ways of setting and restoring them, headless
# (ardour7-lua with the dummy audio backend; StateRoundTrips.lua and ReloadSession.lua say
# what each step checks): a Gain set right after the plug-in was made, one of Ardour's presets
# saved and loaded back (Ardour 7.3 hung there for good), a Gain set right after that load, and
# the session reloaded, as saved and from Ardour's per-parameter values without the plug-in's
# state chunk. Each run is bounded by `timeout`, so a hang fails the test instead of stalling the
# suite.
#
#     bash tests/ardour/state-round-trips.sh BUNDLE
#
# Ardour is not one of the project's dependencies: without it the test is skipped (exit code 77,
# which CTest reports as skipped). It runs with a scratch home folder holding a copy of the
# bundle, so the user's own ~/.vst3, presets and Ardour settings are never touched.
set -uo pipefail

skipped=77
bundle="${1:?usage: $0 BUNDLE}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
scanner=/usr/lib/ardour7/ardour-vst3-scanner
seconds="${QVEXTREL_ARDOUR_TIMEOUT:-60}"

if ! command -v ardour7-lua > /dev/null || [ ! -x "$scanner" ]; then
    echo "SKIPPED: Ardour 7 is not installed (ardour7-lua and $scanner are missing);" \
         "install it with: apt-get install --no-install-recommends ardour"
    exit "$skipped"
fi

if [ ! -f "$bundle/Contents/x86_64-linux/qVextrel.so" ]; then
    echo "FAIL: no built bundle at $bundle"
    exit 1
fi

scratch="$(mktemp -d "${TMPDIR:-/tmp}/qvextrel-ardour-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home"
mkdir -p "$HOME/.vst3"
# Keep the build's timestamps: Ardour takes a cache entry written in the same second as the
# module it describes for stale, and would not find the plug-in.
cp -R -p "$bundle" "$HOME/.vst3/qVextrel.vst3"

# ardour7-lua only reads Ardour's plug-in cache: scan the copy into it first.
if ! LD_LIBRARY_PATH=/usr/lib/ardour7 timeout -k 5 "$seconds" \
        "$scanner" -f "$HOME/.vst3/qVextrel.vst3" > "$scratch/scan.log" 2>&1; then
    cat "$scratch/scan.log"
    echo "FAIL: Ardour's VST3 scanner did not accept the bundle"
    exit 1
fi

# runLua SCRIPT: runs one script against the session, which must print PASS.
runLua() {
    local script="$1" log="$scratch/$(basename "$1" .lua).log"
    QVEXTREL_ARDOUR_SESSION="$scratch/session" QVEXTREL_ARDOUR_GAIN="$storedGain" \
        timeout -k 5 "$seconds" ardour7-lua "$here/$script" > "$log" 2>&1
    local status=$?
    # Ardour's own chatter (the dummy backend lists its devices) is not of interest.
    grep -v -e '^dev ' "$log" | grep -E -v '^\s*$' | tail -n 20

    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
        echo "FAIL: Ardour did not finish $script within $seconds s (killed);" \
             "the last step above is where it hung"
        exit 1
    fi
    if ! grep -q '^PASS$' "$log"; then
        echo "FAIL: Ardour exited from $script with status $status without passing"
        exit 1
    fi
}

storedGain=0.35   # the Gain that StateRoundTrips.lua saves the session with
runLua StateRoundTrips.lua
runLua ReloadSession.lua

sessionFile="$scratch/session/states.ardour"
python3 - "$sessionFile" <<'PY' || { echo "FAIL: the session file has no state chunk to remove"; exit 1; }
import re, sys
path = sys.argv[1]
text, count = re.subn (r"<chunk>[^<]*</chunk>", "", open (path).read())
if count != 1:
    sys.exit (1)
open (path, "w").write (text)
PY
runLua ReloadSession.lua
echo "Ardour kept every Gain it set, loaded its preset and reloaded its values with and without the chunk"
