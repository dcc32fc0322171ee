#!/usr/bin/env bash
# The plug-in's Save Preset window in Ardour 7's GUI, opened from its preset menu, with the name
# typed at once, without a click into the window, then Return (not part of the test suite; about
# five seconds per window): each typed name must be saved as a preset (SavePresetKeys.py).
#
#     bash tests/ardour/save-preset-typed.sh BUNDLE [COUNT]     (default 8)
#
# What it needs and the other settings: ardour-gui.sh. The last line of the output is the
# summary.
set -uo pipefail

bundle="$(cd "${1:?usage: $0 BUNDLE [COUNT]}" && pwd)"
count="${2:-8}"
source "$(dirname "${BASH_SOURCE[0]}")/ardour-gui.sh"
startWithPluginWindow "$bundle" "$count windows"
# The header's preset pill at x 952, y 20 of the plug-in's view, which lies 35 px below the top
# of the window's client area (see keys-after-open.sh).
python3 "$here/SavePresetKeys.py" $((px + 952)) $((py + 55)) "$HOME/.config/KelmoAudio/qVextrel/Presets" "$count" 2>&1 \
    | tee -a "$log"
alive || say "Ardour exited"
