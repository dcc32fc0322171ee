#!/usr/bin/env bash
# Stress run of the plug-in's window in Ardour 7's GUI (not part of the test suite; about 5 s per
# cycle). Each cycle opens the plug-in's window from the mixer strip, clicks into the analyser,
# picks an entry of a footer drop-down, presses R twice and closes the window with the close
# button of its frame (Ardour hides the window; the editor lives on). Every 20 cycles the
# instance is removed and a new one added (through Ardour's Lua scripting window). The session
# has a side chain from a second track and automated Gain; the transport rolls. When Ardour
# exits, the run counts it, notes whether GDK printed "received an X Window System error",
# restarts Ardour on a fresh copy of the session and goes on.
#
#     bash tests/ardour/stress-close.sh BUNDLE [CYCLES]     (default 300 cycles)
#
# QVEXTREL_STRESS_MINUTES stops the run after so many minutes even when cycles remain. What it
# needs and the other settings: ardour-gui.sh. The last line of the output is the summary.
set -uo pipefail

bundle="$(cd "${1:?usage: $0 BUNDLE [CYCLES]}" && pwd)"
cycles="${2:-300}"
minutes="${QVEXTREL_STRESS_MINUTES:-0}"
source "$(dirname "${BASH_SOURCE[0]}")/ardour-gui.sh"
setUp "$bundle"

replaceInstance() {
    [ "$(runLuaFor < "$here/ReplaceInstance.lua")" = ok ]
}

# One cycle; returns 1 when a step did not happen as expected (Ardour may have exited).
cycle() {
    local n="$1" plugin px py pw ph itemY
    plugin="$(openPluginWindow)" || return 1
    sleep 0.8
    read -r px py pw ph <<< "$(geometry "$plugin")"
    click $((px + viewX)) $((py + viewY))
    sleep 0.3
    click $((px + dropDownX)) $((py + dropDownY))
    sleep 0.5
    itemY=$(( n % 2 == 0 ? menuFastY : menuMedY ))
    click $((px + menuItemX)) $((py + itemY))
    sleep 0.3
    # The keys go to the window that has the focus: the editor, after a click into it.
    click $((px + viewX)) $((py + viewY))
    sleep 0.3
    xdotool key r
    sleep 0.3
    xdotool key r
    sleep 0.3
    clickCloseButton "$plugin"
    for _ in $(seq 25); do
        if [ -z "$(pluginWindow)" ]; then
            sleep 0.5  # an X error ends Ardour when its reply is read, a moment later
            return 0
        fi
        alive || return 1
        sleep 0.2
    done
    return 1
}

noteExit() {
    local status=0 xError=no
    wait "$ardourPid" 2> /dev/null; status=$?
    exits=$((exits + 1))
    if grep -q 'received an X Window System error' "$work/ardour-$launches.log"; then
        xError=yes; xErrorExits=$((xErrorExits + 1))
    fi
    say "cycle $1: Ardour exited (status $status, GDK X error message: $xError):" \
        "$(grep -A3 'received an X Window System error' "$work/ardour-$launches.log" | tr '\n' ' ' | cut -c1-300)"
    ardourPid=""
}

exits=0; xErrorExits=0; failures=0; replacements=0; completed=0
startTime=$SECONDS
say "bundle $bundle ($(md5sum < "$bundle/Contents/x86_64-linux/qVextrel.so" | cut -c1-12))," \
    "$cycles cycles, display $display, work $work"

launchArdour || { say "Ardour did not start"; exit 1; }
n=0
while [ $n -lt "$cycles" ]; do
    if [ "$minutes" -gt 0 ] && [ $((SECONDS - startTime)) -ge $((minutes * 60)) ]; then
        say "time limit of $minutes minutes reached"
        break
    fi
    n=$((n + 1))
    completed=$n
    if [ $((n % 20)) -eq 0 ]; then
        if replaceInstance; then
            replacements=$((replacements + 1))
        else
            say "cycle $n: replacing the instance failed"
        fi
        sleep 1
    fi
    if ! cycle "$n"; then
        if alive; then
            failures=$((failures + 1))
            say "cycle $n: a step failed with Ardour running; closing stray windows and going on"
            xdotool key Escape
            plugin="$(pluginWindow)"
            [ -n "$plugin" ] && clickCloseButton "$plugin"
            sleep 1
            if [ "$failures" -gt 10 ] && [ $((failures * 3)) -gt "$n" ]; then
                say "too many failed steps: stopping"; break
            fi
            continue
        fi
    fi
    if ! alive; then
        noteExit "$n"
        launchArdour || { say "Ardour did not start again"; break; }
    fi
    [ $((n % 10)) -eq 0 ] && say "cycle $n: $exits exits so far"
done

say "SUMMARY: $completed cycles, Ardour exited $exits times ($xErrorExits with GDK's" \
    "\"received an X Window System error\"), $launches starts, $replacements instance" \
    "replacements, $failures cycles with a failed step, $(( (SECONDS - startTime) / 60 )) min"
