#!/usr/bin/env bash
# Stress run of the plug-in's window in Ardour 7's GUI (not part of the test suite; it takes a
# quarter of an hour and more). Each cycle opens the plug-in's window from the mixer strip,
# clicks into the analyser, picks an entry of a footer drop-down, presses R twice and closes the
# window with the close button of its frame (Ardour hides the window; the editor lives on). Every
# 20 cycles the instance is removed and a new one added (through Ardour's Lua scripting window).
# The session has a side chain from a second track and automated Gain; the transport rolls.
# When Ardour exits, the run counts it, notes whether GDK printed "received an X Window System
# error", restarts Ardour on a fresh copy of the session and goes on.
#
#     bash tests/ardour/stress-close.sh BUNDLE [CYCLES]     (default 300 cycles)
#
# Needs ardour (Debian 12's 7.3), xdotool, openbox and Xvfb:
#     apt-get install --no-install-recommends ardour xdotool openbox xvfb
# Everything runs on its own virtual display with a scratch home folder holding a copy of the
# bundle; the user's ~/.vst3 and Ardour settings are never touched. Environment:
#     QVEXTREL_STRESS_DISPLAY  display number of the virtual screen (default 93)
#     QVEXTREL_STRESS_WORK     folder for the home folder, sessions and logs (default: a new one in /tmp)
#     QVEXTREL_STRESS_MINUTES  stop after this many minutes even when cycles remain (default: no limit)
# The summary is the last lines of the output and of WORK/stress.log; Ardour's output of each
# start is in WORK/ardour-N.log.
set -uo pipefail

bundle="$(cd "${1:?usage: $0 BUNDLE [CYCLES]}" && pwd)"
cycles="${2:-300}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
display=":${QVEXTREL_STRESS_DISPLAY:-93}"
work="${QVEXTREL_STRESS_WORK:-$(mktemp -d "${TMPDIR:-/tmp}/qvextrel-stress-XXXXXX")}"
minutes="${QVEXTREL_STRESS_MINUTES:-0}"
scanner=/usr/lib/ardour7/ardour-vst3-scanner

for tool in ardour ardour7-lua xdotool xwininfo openbox Xvfb; do
    command -v "$tool" > /dev/null || { echo "missing: $tool (see the comment at the top)"; exit 1; }
done

mkdir -p "$work"
log="$work/stress.log"
: > "$log"
say() { echo "$(date +%T) $*" | tee -a "$log"; }

export DISPLAY="$display"
export HOME="$work/home"
xvfbPid=""; openboxPid=""; ardourPid=""

cleanup() {
    [ -n "$ardourPid" ] && kill -9 "$ardourPid" 2> /dev/null
    [ -n "$openboxPid" ] && kill "$openboxPid" 2> /dev/null
    [ -n "$xvfbPid" ] && kill "$xvfbPid" 2> /dev/null
}
trap cleanup EXIT

# --- the scratch home folder: the bundle, Ardour's plug-in cache, its settings ---------------
rm -rf "$HOME"
mkdir -p "$HOME/.vst3" "$HOME/.config/ardour7"
# Keep the build's timestamps: Ardour takes a cache entry written in the same second as the
# module it describes for stale.
cp -R -p "$bundle" "$HOME/.vst3/qVextrel.vst3"
LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -f "$HOME/.vst3/qVextrel.vst3" > "$work/scan.log" 2>&1 \
    || { cat "$work/scan.log"; echo "Ardour's VST3 scanner did not accept $bundle"; exit 1; }

# --- the session, built headless --------------------------------------------------------------
template="$work/template"
rm -rf "$template"
QVEXTREL_ARDOUR_SESSION="$template" QVEXTREL_ARDOUR_REPLACE_SCRIPT="$here/StressReplaceInstance.lua" \
    timeout -k 5 120 ardour7-lua "$here/StressSession.lua" > "$work/session.log" 2>&1
grep -q '^session saved' "$work/session.log" \
    || { tail -n 20 "$work/session.log"; echo "the session could not be built"; exit 1; }
# Both tracks monitor their inputs (the sine sweep); setting this from Lua does not stick.
sed -i 's/<Controllable name="monitor" \(id="[0-9]*"\) flags="RealTime" value="0" monitoring=""/<Controllable name="monitor" \1 flags="RealTime" value="1" monitoring="MonitorInput"/' \
    "$template/stress.ardour"

# Written after the headless run, which saves settings of its own. The dummy backend with the
# session's device starts by itself; an empty .a7 skips the first-run wizard.
touch "$HOME/.config/ardour7/.a7"
cat > "$HOME/.config/ardour7/config" << 'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
    <Option name="setup-sidechain" value="1"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Sine Sweep" input-device="" output-device="" sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
EOF

# --- the virtual screen and a window manager (the close button is the frame's) -----------------
Xvfb "$display" -screen 0 2560x1440x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfbPid=$!
for _ in $(seq 50); do xwininfo -root > /dev/null 2>&1 && break; sleep 0.2; done
openbox > "$work/openbox.log" 2>&1 &
openboxPid=$!
sleep 1

# --- Ardour ------------------------------------------------------------------------------------
# Window positions inside Ardour's main window (client area, 1500 x 1000, mixer shown) and the
# plug-in's window (client area), measured on Ardour 7.3's default theme.
readonly mainWidth=1500 mainHeight=1000
readonly stripPluginX=361 stripPluginY=215      # the plug-in's row in track Main's processor box
readonly windowMenuX=299 windowMenuY=12 scriptingItemX=322 scriptingItemY=422
readonly luaX=1600 luaY=100 luaRunX=18 luaRunY=347
readonly viewX=400 viewY=260                     # inside the analyser
readonly dropDownX=807 dropDownY=622             # the footer's decay drop-down ("DCY")
readonly menuItemX=817 menuFastY=667 menuMedY=689

launches=0
statusFile="$work/replace.status"
commandFile="$work/command.lua"

alive() { [ -n "$ardourPid" ] && kill -0 "$ardourPid" 2> /dev/null; }
windowId() { xdotool search --onlyvisible --name "$1" 2> /dev/null | head -n 1; }
# Absolute x, y, width, height of a window's client area.
geometry() {
    xwininfo -id "$1" 2> /dev/null | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
        /^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { print x, y, w, h }'
}
waitFor() {  # waitFor SECONDS NAME-REGEX: prints the window id when it is visible
    local end=$((SECONDS + $1)) id
    while [ $SECONDS -lt $end ]; do
        id="$(windowId "$2")"
        [ -n "$id" ] && { echo "$id"; return 0; }
        alive || return 1
        sleep 0.2
    done
    return 1
}
mainWindow() { windowId '^\*?stress - Ardour$'; }
pluginWindow() { windowId '^Main: qVextrel'; }
click() { xdotool mousemove "$1" "$2" click 1; }

# Runs a Lua snippet in the scripting window (whose editor holds a line that runs the command file).
runLua() {
    local lua x y w h
    cat > "$commandFile"
    lua="$(windowId '^\*?stress - Lua - Ardour$')"
    [ -n "$lua" ] || return 1
    read -r x y w h <<< "$(geometry "$lua")"
    click $((x + luaRunX)) $((y + luaRunY))
}

launchArdour() {
    launches=$((launches + 1))
    rm -rf "$work/session"
    cp -a "$template" "$work/session"
    QVEXTREL_ARDOUR_STATUS="$statusFile" ardour -n -a "$work/session/stress.ardour" \
        > "$work/ardour-$launches.log" 2>&1 &
    ardourPid=$!
    local main lua x y w h
    main="$(waitFor 120 '^\*?stress - Ardour$')" || { say "Ardour start $launches: no main window"; return 1; }
    sleep 3
    xdotool windowmove "$main" 0 0 windowsize "$main" $mainWidth $mainHeight
    sleep 1
    xdotool windowactivate --sync "$main" key alt+m
    sleep 2
    read -r x y w h <<< "$(geometry "$main")"
    lua="$(windowId '^\*?stress - Lua - Ardour$')"
    if [ -z "$lua" ]; then
        click $((x + windowMenuX)) $((y + windowMenuY))
        sleep 1
        click $((x + scriptingItemX)) $((y + scriptingItemY))
        lua="$(waitFor 10 '^\*?stress - Lua - Ardour$')" || { say "Ardour start $launches: no scripting window"; return 1; }
    fi
    xdotool windowmove "$lua" $luaX $luaY
    sleep 1
    read -r x y w h <<< "$(geometry "$lua")"
    click $((x + 300)) $((y + 100))
    xdotool key ctrl+a type --delay 5 \
        "local f = io.open (\"$commandFile\"); local s = f:read (\"a\"); f:close (); load (s) ()"
    echo 'Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)' | runLua
    sleep 1
    alive
}

replaceInstance() {
    rm -f "$statusFile"
    runLua < "$here/StressReplaceInstance.lua" || return 1
    for _ in $(seq 50); do
        [ -f "$statusFile" ] && break
        sleep 0.2
    done
    [ "$(cat "$statusFile" 2> /dev/null)" = ok ]
}

# One cycle; returns 1 when a step did not happen as expected (Ardour may have exited).
cycle() {
    local n="$1" main plugin x y w h px py pw ph itemY
    main="$(mainWindow)"
    [ -n "$main" ] || return 1
    read -r x y w h <<< "$(geometry "$main")"
    xdotool mousemove $((x + stripPluginX)) $((y + stripPluginY)) click --repeat 2 --delay 80 1
    plugin="$(waitFor 10 '^Main: qVextrel')" || return 1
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
    # The frame's close button: 9 px left of the client's right edge, 12 px above its top.
    click $((px + pw - 9)) $((py - 12))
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

exits=0; xErrorExits=0; failures=0; replacements=0; completed=0
startTime=$SECONDS
say "bundle $bundle ($(md5sum < "$bundle/Contents/x86_64-linux/qVextrel.so" | cut -c1-12)), $cycles cycles, display $display, work $work"

noteExit() {
    local status=0
    wait "$ardourPid" 2> /dev/null; status=$?
    exits=$((exits + 1))
    local xError=no
    if grep -q 'received an X Window System error' "$work/ardour-$launches.log"; then
        xError=yes; xErrorExits=$((xErrorExits + 1))
    fi
    say "cycle $1: Ardour exited (status $status, GDK X error message: $xError): $(grep -A3 'received an X Window System error' "$work/ardour-$launches.log" | tr '\n' ' ' | cut -c1-300)"
    ardourPid=""
}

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
        if replaceInstance; then replacements=$((replacements + 1)); else say "cycle $n: replacing the instance failed"; fi
        sleep 1
    fi
    if ! cycle "$n"; then
        if alive; then
            failures=$((failures + 1))
            say "cycle $n: a step failed with Ardour running; closing stray windows and going on"
            xdotool key Escape
            plugin="$(pluginWindow)"
            if [ -n "$plugin" ]; then
                read -r px py pw ph <<< "$(geometry "$plugin")"
                click $((px + pw - 9)) $((py - 12))
            fi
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

say "SUMMARY: $completed cycles, Ardour exited $exits times ($xErrorExits with GDK's \"received an X Window System error\"), $launches starts, $replacements instance replacements, $failures cycles with a failed step, $(( (SECONDS - startTime) / 60 )) min"
