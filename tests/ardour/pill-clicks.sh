#!/usr/bin/env bash
# Clicks as a hand makes them on a footer drop-down of the plug-in's window in Ardour 7's GUI
# (not part of the test suite; about a second per click, HandClicks.py makes them): the pointer moved onto the decay
# drop-down ("DCY"), a pause, the button pressed, held 90 ms and released; the menu must be open
# within 100 ms of the release (checked every 2 ms up to 3 s), and then it is closed with
# Escape. A menu that opens and is gone before Escape is counted too (one that closed by
# itself). The transport rolls, so the views draw as they do in use.
#
#     bash tests/ardour/pill-clicks.sh BUNDLE [CLICKS]     (default 100 clicks)
#
# With QVEXTREL_CLICK_FROM_HOST=1 each click comes right after a click into Ardour's mixer,
# which takes the keyboard focus from the plug-in's window.
#
# What it needs and the other settings: ardour-gui.sh. The last line of the output is the
# summary.
set -uo pipefail

bundle="$(cd "${1:?usage: $0 BUNDLE [CLICKS]}" && pwd)"
clicks="${2:-100}"
source "$(dirname "${BASH_SOURCE[0]}")/ardour-gui.sh"
startWithPluginWindow "$bundle" "$clicks clicks" 1
# The clicks and the timing need a loop faster than a shell's.
away=()
if [ "${QVEXTREL_CLICK_FROM_HOST:-0}" = 1 ]; then
    read -r mx my mw mh <<< "$(geometry "$(mainWindow)")"
    away=($((mx + 1200)) $((my + 900)))
fi
python3 "$here/HandClicks.py" $((px + dropDownX)) $((py + dropDownY)) "$clicks" "${away[@]}" 2>&1 | tee -a "$log"
alive || say "Ardour exited"
