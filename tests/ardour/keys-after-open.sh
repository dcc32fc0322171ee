#!/usr/bin/env bash
# Keys typed into the plug-in's window in Ardour 7's GUI right after it opened from the mixer,
# without a click into it (not part of the test suite; about a minute): W typed COUNT times
# (TypedKeys.py), each W after the first must switch compact mode. Ardour forwards no keys to
# the view: its window takes the first key itself and gives the view the focus (onFocus), and
# the view takes the next ones.
#
#     bash tests/ardour/keys-after-open.sh BUNDLE [COUNT]     (default 10)
#
# With QVEXTREL_CLICK_TITLE=1 the frame's title bar is clicked before the first key.
#
# What it needs and the other settings: ardour-gui.sh. The last line of the output is the
# summary.
set -uo pipefail

bundle="$(cd "${1:?usage: $0 BUNDLE [COUNT]}" && pwd)"
count="${2:-10}"
source "$(dirname "${BASH_SOURCE[0]}")/ardour-gui.sh"
startWithPluginWindow "$bundle" "$count keys"
if [ "${QVEXTREL_CLICK_TITLE:-0}" = 1 ]; then
    click $((px + pw / 2)) $((py - 12))
    sleep 0.5
fi
# The header's strip: x 12..1088, y 0..40 of the plug-in's view, which lies 35 px below the top
# of the window's client area (Ardour's own bar is above it; see dropDownY in ardour-gui.sh).
python3 "$here/TypedKeys.py" $((px + 12)) $((py + 35)) 1076 40 "$count" 2>&1 | tee -a "$log"
alive || say "Ardour exited"
