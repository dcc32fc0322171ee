-- Run by ardour7-lua (state-round-trips.sh): the plug-in's values through Ardour's own ways of
-- setting and restoring them.
--   1. A Gain set right after the plug-in was made (before it is added to a track) holds.
--   2. One of Ardour's own presets, saved and loaded back: load_preset returns (Ardour 7.3 hung
--      there for good) with the preset's Gain, and Ardour does not take the preset as modified.
--   3. A Gain set right after that preset load holds.
--   4. The session saved with one Gain, which ReloadSession.lua reloads as saved and once the
--      calling script has removed the plug-in's state chunk from the session file.
-- Ardour's values of a VST3 parameter are normalised (0..1); a value set here reaches the plug-in
-- in Ardour's next process cycles, so the script waits a little before reading back.
-- Prints one "PASS" or "FAIL: <reason>" line; the calling script reads it.

local function say (...)
    local words = {}
    for i, v in ipairs ({...}) do words[i] = tostring (v) end
    io.stdout:write (table.concat (words, " ") .. "\n")
    io.stdout:flush ()  -- the caller may have to kill a hung Ardour: keep every step visible
end

local function fail (reason)
    say ("FAIL: " .. reason)
    os.exit (1)
end

local gainIndex = 0
local sessionFolder = os.getenv ("QVEXTREL_ARDOUR_SESSION")
local sessionName = "states"

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
if not backend then fail ("Ardour's dummy audio backend is missing") end
backend:set_device_name ("Silence")
if AudioEngine:start (false) ~= 0 then fail ("the dummy audio engine did not start") end

local session = create_session (sessionFolder, sessionName, 48000)
if not session then fail ("Ardour could not create a session") end

local tracks = session:new_audio_track (2, 2, nil, 1, "Track", ARDOUR.PresentationInfo.max_order,
                                        ARDOUR.TrackMode.Normal, true)
local track = tracks:front ()
local proc = ARDOUR.LuaAPI.new_plugin (session, "qVextrel", ARDOUR.PluginType.VST3, "")
if proc:isnil () then fail ("Ardour does not know the plug-in (was the bundle scanned?)") end

local function gain () return ARDOUR.LuaAPI.get_processor_param (proc, gainIndex, true) end
local function near (a, b) return math.abs (a - b) < 1.0e-4 end
local function setGain (value)
    if not ARDOUR.LuaAPI.set_processor_param (proc, gainIndex, value) then
        fail ("Ardour refused Gain " .. value)
    end
end
local function expectGainAfterAWhile (expected, what)
    ARDOUR.LuaAPI.usleep (500000)
    if not near (gain (), expected) then
        fail (what .. ": Gain is " .. gain () .. " half a second later, expected " .. expected)
    end
    say (what .. ": Gain " .. gain ())
end

-- 1
setGain (0.25)
if track:add_processor_by_index (proc, 0, nil, true) ~= 0 then
    fail ("the plug-in could not be added to a track")
end
local plugin = proc:to_insert ():plugin (0)
if plugin:parameter_label (gainIndex) ~= "Gain" then
    fail ("parameter " .. gainIndex .. " is '" .. plugin:parameter_label (gainIndex) .. "', not Gain")
end
expectGainAfterAWhile (0.25, "set before the plug-in was added")

-- 2
local presetGain = 0.5      -- -24 dB
setGain (presetGain)
ARDOUR.LuaAPI.usleep (500000)
local preset = plugin:save_preset ("qVextrel round trip")
if not preset.valid then fail ("Ardour could not save a preset") end
say ("saved preset " .. preset.uri .. " with Gain " .. gain ())

setGain (0.9)
ARDOUR.LuaAPI.usleep (500000)
say ("Gain changed to " .. gain () .. "; loading the preset")
if not plugin:load_preset (preset) then fail ("Ardour reported that loading the preset failed") end
say ("load_preset returned; Gain " .. gain ())
if not near (gain (), presetGain) then
    fail ("Gain is " .. gain () .. " when load_preset returns, expected the preset's " .. presetGain)
end

local sessionFile = sessionFolder .. "/" .. sessionName .. ".ardour"
local function saveSession ()
    if session:save_state ("", false, false, false, false, false) ~= 0 then
        fail ("Ardour could not save the session")
    end
    local file = io.open (sessionFile, "r")
    if not file then fail ("no session file at " .. sessionFile) end
    local text = file:read ("a")
    file:close ()
    return text
end
ARDOUR.LuaAPI.usleep (500000)
if saveSession ():find ('parameter%-changed%-since%-last%-preset="1"') then
    fail ("Ardour takes the preset as modified right after loading it")
end
say ("the preset is loaded and not modified")

-- 3
plugin:load_preset (preset)
setGain (0.3)
expectGainAfterAWhile (0.3, "set right after a preset load")

-- 4
local storedGain = 0.35
setGain (storedGain)
ARDOUR.LuaAPI.usleep (500000)
local text = saveSession ()
local _, chunks = text:gsub ("<chunk>[^<]*</chunk>", "")
if chunks ~= 1 then fail ("the session file holds " .. chunks .. " state chunks, expected 1") end
say ("session saved with Gain " .. gain ())
say ("PASS")
