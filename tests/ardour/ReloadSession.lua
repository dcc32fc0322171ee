-- Run by ardour7-lua (state-round-trips.sh) after StateRoundTrips.lua: reloads its session, as
-- saved, then again once the calling script has removed the plug-in's state chunk (only Ardour's
-- per-parameter values are left). The plug-in must come back with the Gain that Ardour stored,
-- not its default.
-- Prints one "PASS" or "FAIL: <reason>" line; the calling script reads it.

local function say (text)
    io.stdout:write (text .. "\n")
    io.stdout:flush ()
end

local function fail (reason)
    say ("FAIL: " .. reason)
    os.exit (1)
end

local storedGain = tonumber (os.getenv ("QVEXTREL_ARDOUR_GAIN"))

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
if not backend then fail ("Ardour's dummy audio backend is missing") end
backend:set_device_name ("Silence")
if AudioEngine:start (false) ~= 0 then fail ("the dummy audio engine did not start") end

local session = load_session (os.getenv ("QVEXTREL_ARDOUR_SESSION"), "states")
if not session then fail ("Ardour could not load the session") end
local proc = session:route_by_name ("Track"):nth_plugin (0)
if proc:isnil () then fail ("the reloaded session has no plug-in") end

ARDOUR.LuaAPI.usleep (500000)
local gain = ARDOUR.LuaAPI.get_processor_param (proc, 0, true)
if math.abs (gain - storedGain) > 1.0e-4 then
    fail ("Gain is " .. gain .. " after the reload, expected the stored " .. storedGain)
end
say ("reloaded: Gain " .. gain)
say ("PASS")
