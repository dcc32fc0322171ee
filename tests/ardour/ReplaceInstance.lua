-- Removes the plug-in from track "Main" (when there) and adds a new instance in its place, with a
-- side-chain input fed by track "Key" and an automated Gain. Runs in ardour7-lua (building the
-- session of ardour-gui.sh) and in the GUI's Window > Scripting (every 20 cycles of
-- stress-close.sh).
-- Returns "ok" or what went wrong, and writes it to $QVEXTREL_ARDOUR_STATUS when set.

local function run ()
    local main = Session:route_by_name ("Main")
    local key = Session:route_by_name ("Key")
    if main:isnil () or key:isnil () then return "tracks Main and Key are missing" end

    local old = main:nth_plugin (0)
    if not old:isnil () then
        if main:remove_processor (old, nil, true) ~= 0 then return "removing the plug-in failed" end
    end

    -- With this option Ardour gives a plug-in that has a side-chain bus its side-chain input.
    ARDOUR.config ():set_setup_sidechain (true)
    local proc = ARDOUR.LuaAPI.new_plugin (Session, "qVextrel", ARDOUR.PluginType.VST3, "")
    if proc:isnil () then return "Ardour does not know the plug-in" end
    if main:add_processor_by_index (proc, 0, nil, true) ~= 0 then
        return "adding the plug-in failed"
    end

    local sidechain = proc:to_insert ():sidechain_input ()
    if sidechain:isnil () then return "the plug-in has no side-chain input" end
    for ch = 0, 1 do
        sidechain:audio (ch):connect (key:output ():audio (ch):name ())
    end

    local gain = proc:to_automatable ():automation_control (
        Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, 0), false)
    local events = gain:alist ()
    for second = 0, 600 do
        local value = (second % 2 == 0) and 0.6 or 0.85
        events:add (Temporal.timepos_t (second * 48000), value, false, true)
    end
    gain:set_automation_state (ARDOUR.AutoState.Play)
    return "ok"
end

local status = run ()
local statusFile = os.getenv ("QVEXTREL_ARDOUR_STATUS")
if statusFile then
    local out = io.open (statusFile, "w")
    if out then out:write (status .. "\n"); out:close () end
end
return status
