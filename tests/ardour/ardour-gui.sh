# Shared by the scripts that drive Ardour 7's GUI (stress-close.sh, ref-on-hide.sh,
# ref-on-minimise.sh); sourced, not run. Sets up a scratch home folder holding a copy of the
# bundle, a session built headless (track "Main" with the plug-in, its side chain fed by track
# "Key", automated Gain, both tracks monitoring the dummy backend's sine sweep), a virtual screen
# with openbox, and starts Ardour on it with the mixer shown and the Lua scripting window ready.
#
# Needs ardour (Debian 12's 7.3), xdotool, openbox and Xvfb:
#     apt-get install --no-install-recommends ardour xdotool openbox xvfb
# The user's ~/.vst3 and Ardour settings are never touched. Environment:
#     QVEXTREL_ARDOUR_DISPLAY  display number of the virtual screen (default 93)
#     QVEXTREL_ARDOUR_WORK     folder for the home folder, sessions and logs, which the script
#                              makes: it must not exist yet (default: a new one in /tmp)
# WORK/run.log has what the script reported; WORK/ardour-N.log Ardour's output of each start.

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
display=":${QVEXTREL_ARDOUR_DISPLAY:-93}"
scanner=/usr/lib/ardour7/ardour-vst3-scanner

for tool in ardour ardour7-lua xdotool xwininfo openbox Xvfb; do
    if ! command -v "$tool" > /dev/null; then
        echo "missing: $tool (see the comment at the top of ardour-gui.sh)"
        exit 1
    fi
done

# The folders that the script removes and makes again (the home folder, the session) lie in a
# work folder of its own making: one that exists already is refused, never emptied.
if [ -n "${QVEXTREL_ARDOUR_WORK:-}" ]; then
    work="$QVEXTREL_ARDOUR_WORK"
    if [ -e "$work" ] || [ -L "$work" ]; then
        echo "QVEXTREL_ARDOUR_WORK: $work exists; name a folder that does not exist yet (the script makes it)"
        exit 1
    fi
    mkdir -p -- "$(dirname -- "$work")" && mkdir -- "$work" || { echo "cannot make the work folder $work"; exit 1; }
    work="$(cd "$work" && pwd)"
else
    work="$(mktemp -d "${TMPDIR:-/tmp}/qvextrel-ardour-gui-XXXXXX")" || { echo "cannot make a work folder"; exit 1; }
fi
log="$work/run.log"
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

# setUp BUNDLE: the scratch home folder, the session and the virtual screen.
setUp() {
    local bundle="$1"
    rm -rf "$HOME"
    mkdir -p "$HOME/.vst3" "$HOME/.config/ardour7"
    # Keep the build's timestamps: Ardour takes a cache entry written in the same second as the
    # module it describes for stale.
    cp -R -p "$bundle" "$HOME/.vst3/qVextrel.vst3"
    LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -f "$HOME/.vst3/qVextrel.vst3" > "$work/scan.log" 2>&1 \
        || { cat "$work/scan.log"; echo "Ardour's VST3 scanner did not accept $bundle"; exit 1; }

    template="$work/template"
    rm -rf "$template"
    QVEXTREL_ARDOUR_SESSION="$template" QVEXTREL_ARDOUR_REPLACE_SCRIPT="$here/ReplaceInstance.lua" \
        timeout -k 5 120 ardour7-lua "$here/GuiSession.lua" > "$work/session.log" 2>&1
    grep -q '^session saved' "$work/session.log" \
        || { tail -n 20 "$work/session.log"; echo "the session could not be built"; exit 1; }
    # Both tracks monitor their inputs (the sine sweep); setting this from Lua does not stick.
    local from='\(<Controllable name="monitor" id="[0-9]*" flags="RealTime"\) value="0" monitoring=""'
    sed -i "s/$from/\\1 value=\"1\" monitoring=\"MonitorInput\"/" "$template/stress.ardour"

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

    # The virtual screen and a window manager (the close button is the frame's).
    Xvfb "$display" -screen 0 2560x1440x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
    xvfbPid=$!
    for _ in $(seq 50); do xwininfo -root > /dev/null 2>&1 && break; sleep 0.2; done
    openbox > "$work/openbox.log" 2>&1 &
    openboxPid=$!
    sleep 1
}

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
statusFile="$work/lua.status"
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

# Runs the Lua code given on standard input in the scripting window (whose editor holds a line
# that runs the command file).
runLua() {
    local lua x y w h
    cat > "$commandFile"
    lua="$(windowId '^\*?stress - Lua - Ardour$')"
    [ -n "$lua" ] || return 1
    read -r x y w h <<< "$(geometry "$lua")"
    click $((x + luaRunX)) $((y + luaRunY))
}

# Like runLua, for code that writes its result into $statusFile: prints the result.
runLuaFor() {
    rm -f "$statusFile"
    runLua || return 1
    for _ in $(seq 50); do
        [ -s "$statusFile" ] && break
        sleep 0.1
    done
    cat "$statusFile" 2> /dev/null
}

# Starts Ardour on a fresh copy of the session, shows the mixer, readies the scripting window
# and rolls the transport.
launchArdour() {
    launches=$((launches + 1))
    rm -rf "$work/session"
    cp -a "$template" "$work/session"
    QVEXTREL_ARDOUR_STATUS="$statusFile" ardour -n -a "$work/session/stress.ardour" \
        > "$work/ardour-$launches.log" 2>&1 &
    ardourPid=$!
    local main lua x y w h
    if ! main="$(waitFor 120 '^\*?stress - Ardour$')"; then
        say "Ardour start $launches: no main window"
        return 1
    fi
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
        if ! lua="$(waitFor 10 '^\*?stress - Lua - Ardour$')"; then
            say "Ardour start $launches: no scripting window"
            return 1
        fi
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

# Opens the plug-in's window from track Main's mixer strip; prints its window id.
openPluginWindow() {
    local main x y w h
    main="$(mainWindow)"
    [ -n "$main" ] || return 1
    read -r x y w h <<< "$(geometry "$main")"
    xdotool mousemove $((x + stripPluginX)) $((y + stripPluginY)) click --repeat 2 --delay 80 1
    waitFor 10 '^Main: qVextrel'
}

# Clicks the close button of the plug-in window's frame: 9 px left of the client's right edge,
# 12 px above its top.
# Sets up, starts Ardour and opens the bundle's window, then waits SETTLE seconds; sets plugin
# (its window) and px py pw ph (its geometry). Ends the script when Ardour or the window fails.
#     startWithPluginWindow BUNDLE "what the run does, for the log" [SETTLE]
startWithPluginWindow() {
    setUp "$1"
    say "bundle $1 ($(md5sum < "$1/Contents/x86_64-linux/qVextrel.so" | cut -c1-12)), $2, work $work"
    launchArdour || { say "Ardour did not start"; exit 1; }
    plugin="$(openPluginWindow)" || { say "the plug-in's window did not open"; exit 1; }
    sleep "${3:-2}"
    read -r px py pw ph <<< "$(geometry "$plugin")"
}

clickCloseButton() {
    local px py pw ph
    read -r px py pw ph <<< "$(geometry "$1")"
    click $((px + pw - 9)) $((py - 12))
}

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

# The scene of the REF scripts: Gain steady at 0 dB (no automation) and track Key, which feeds the
# side chain, 20 dB down; then the plug-in's window opened and REF switched on with R. Sets
# mainLevel (Main's output with REF off), refLevel (with REF on) and plugin (the window's id);
# returns 1 when a step did not happen (the caller's check cannot run).
switchReferenceOn() {
    launchArdour || { say "Ardour did not start"; return 1; }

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

    plugin="$(openPluginWindow)" || { say "the plug-in's window did not open"; return 1; }
    sleep 1
    local px py pw ph
    read -r px py pw ph <<< "$(geometry "$plugin")"
    click $((px + viewX)) $((py + viewY))
    sleep 0.5
    xdotool key r
    sleep 3
    refLevel="$(level)"
    say "REF on (R), window open: Main's output $refLevel dB"
    near "$refLevel" "$mainLevel" && { say "R did not switch the output to the side chain"; return 1; }
    return 0
}
