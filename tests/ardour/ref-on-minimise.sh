#!/usr/bin/env bash
# REF in Ardour 7's GUI when the user minimises the plug-in's window (the window manager iconifies
# and unmaps it; Ardour does not hide it). The scene is ref-on-hide.sh's: Main's output level
# tells whether the plug-in plays the side chain (20 dB down) or Main's own input. With the
# window open, R switches REF on; the window is minimised for 3 s: once it is shown again, Main's
# output must still be the side chain (REF on).
#
#     bash tests/ardour/ref-on-minimise.sh BUNDLE
#
# Run by hand (not part of the test suite); what it needs and its settings: ardour-gui.sh. Exit
# code 0 when REF stayed on, 1 when not, 2 when the check could not run (Ardour exited).
set -uo pipefail

bundle="$(cd "${1:?usage: $0 BUNDLE}" && pwd)"
source "$(dirname "${BASH_SOURCE[0]}")/ardour-gui.sh"
setUp "$bundle"

say "bundle $bundle ($(md5sum < "$bundle/Contents/x86_64-linux/qVextrel.so" | cut -c1-12))"
switchReferenceOn || exit 2

# Openbox iconifies Ardour's windows together (the scripting window too, through which the level
# is read): the level is read once the window is shown again.
xdotool windowminimize "$plugin"
sleep 3
alive || { say "Ardour exited after the window was minimised"; exit 2; }
say "window minimised for 3 s"

xdotool windowactivate "$plugin"
sleep 1.5
shownLevel="$(level)"
say "window shown again: Main's output $shownLevel dB"

if near "$shownLevel" "$refLevel"; then
    say "PASS: minimising the window kept REF on and the output the side chain"
    exit 0
fi
say "FAIL: minimising the window switched REF off"
exit 1
