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

# Main's output peak level in dB (the left channel; both carry the same sweep).
level() {
    cat << LUA | runLuaFor
local meter = Session:route_by_name ("Main"):peak_meter ()
local f = io.open ("$statusFile", "w")
f:write (string.format ("%.1f", meter:meter_level (0, ARDOUR.MeterType.MeterPeak)))
f:close ()
LUA
}
near() { awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; exit !(d < 3 && d > -3) }'; }

say "bundle $bundle ($(md5sum < "$bundle/Contents/x86_64-linux/qVextrel.so" | cut -c1-12))"
launchArdour || { say "Ardour did not start"; exit 2; }

# Gain steady at 0 dB (no automation), the side chain 20 dB down.
cat << 'LUA' | runLua
local main = Session:route_by_name ("Main")
local proc = main:nth_plugin (0)
local gain = proc:to_automatable ():automation_control (
    Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, 0), false)
gain:set_automation_state (ARDOUR.AutoState.Off)
ARDOUR.LuaAPI.set_processor_param (proc, 0, 60 / 72)
Session:route_by_name ("Key"):gain_control ():set_value (0.1, PBD.GroupControlDisposition.NoGroup)
LUA
sleep 2
mainLevel="$(level)"
say "REF off, window closed: Main's output $mainLevel dB"

plugin="$(openPluginWindow)" || { say "the plug-in's window did not open"; exit 2; }
sleep 1
read -r px py pw ph <<< "$(geometry "$plugin")"
click $((px + viewX)) $((py + viewY))
sleep 0.5
xdotool key r
sleep 3
refLevel="$(level)"
say "REF on (R), window open: Main's output $refLevel dB"
near "$refLevel" "$mainLevel" && { say "R did not switch the output to the side chain"; exit 2; }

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
