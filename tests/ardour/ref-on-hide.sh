#!/usr/bin/env bash
# REF in Ardour 7's GUI when Ardour hides the plug-in's window (its close button hides it; the
# editor lives on). Track "Key" feeds the plug-in's side chain 20 dB below track "Main"'s own
# input (the same sine sweep), so Main's output level tells which one the plug-in plays. With
# the window open, R switches REF on (Main's output drops to the side chain's level); the window
# is closed with its frame's close button; within 1 s, and 3 s and 10 s later, Main's output must
# be back at the main input's level, and still be when the window is shown again (REF off).
#
#     bash tests/ardour/ref-on-hide.sh BUNDLE
#
# Run by hand (not part of the test suite); what it needs and its settings: ardour-gui.sh. Exit
# code 0 when the output came back, 1 when not, 2 when the check could not run (Ardour exited).
set -uo pipefail

bundle="$(cd "${1:?usage: $0 BUNDLE}" && pwd)"
source "$(dirname "${BASH_SOURCE[0]}")/ardour-gui.sh"
setUp "$bundle"

say "bundle $bundle ($(md5sum < "$bundle/Contents/x86_64-linux/qVextrel.so" | cut -c1-12))"
switchReferenceOn || exit 2

clickCloseButton "$plugin"
closedAt=$(date +%s%N)
msSinceClose() { echo $(( ($(date +%s%N) - closedAt) / 1000000 )); }
result=0
for target in 800 3000 10000; do  # the first reading lands within 1 s
    while [ "$(msSinceClose)" -lt $target ]; do sleep 0.05; done
    alive || { say "Ardour exited after the window was closed"; exit 2; }
    elapsed=$(msSinceClose)
    closedLevel="$(level)"
    say "window closed, ${elapsed} ms later: Main's output $closedLevel dB"
    near "$closedLevel" "$mainLevel" || result=1
done

plugin="$(openPluginWindow)" || { say "the plug-in's window did not open again"; exit 2; }
sleep 1.5
shownLevel="$(level)"
say "window shown again: Main's output $shownLevel dB"
near "$shownLevel" "$mainLevel" || result=1

if [ $result -eq 0 ]; then
    say "PASS: closing the window returned Main's output to its own input, and REF stayed off"
else
    say "FAIL: Main's output stayed the side chain after the window was closed"
fi
exit $result
