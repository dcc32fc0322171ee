-- Run by ardour7-lua (preset-round-trip.sh): saves one of Ardour's own presets of the plug-in,
-- changes Gain, loads the preset back and checks that Ardour returned with the preset's Gain.
-- Ardour's values of a VST3 parameter are normalised (0..1). Ardour hands a value set here to the
-- plug-in in its next process cycle, and learns a restored one when the plug-in asks it to re-read
-- its parameters: both take a few cycles of the dummy engine, so the script waits for them.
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
local presetGain = 0.5      -- -24 dB
local changedGain = 0.9     -- +4.8 dB

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
if not backend then fail ("Ardour's dummy audio backend is missing") end
backend:set_device_name ("Silence")
if AudioEngine:start (false) ~= 0 then fail ("the dummy audio engine did not start") end

local session = create_session (os.getenv ("QVEXTREL_ARDOUR_SESSION"), "preset", 48000)
if not session then fail ("Ardour could not create a session") end

local tracks = session:new_audio_track (2, 2, nil, 1, "Track", ARDOUR.PresentationInfo.max_order,
                                        ARDOUR.TrackMode.Normal, true)
local proc = ARDOUR.LuaAPI.new_plugin (session, "qVextrel", ARDOUR.PluginType.VST3, "")
if proc:isnil () then fail ("Ardour does not know the plug-in (was the bundle scanned?)") end
if tracks:front ():add_processor_by_index (proc, 0, nil, true) ~= 0 then
    fail ("the plug-in could not be added to a track")
end

local plugin = proc:to_insert ():plugin (0)
if plugin:parameter_label (gainIndex) ~= "Gain" then
    fail ("parameter " .. gainIndex .. " is '" .. plugin:parameter_label (gainIndex)
          .. "', not Gain")
end

local function gain () return ARDOUR.LuaAPI.get_processor_param (proc, gainIndex, true) end
local function setGain (value)
    if not ARDOUR.LuaAPI.set_processor_param (proc, gainIndex, value) then
        fail ("Ardour refused Gain " .. value)
    end
    ARDOUR.LuaAPI.usleep (500000)
end
local function near (a, b) return math.abs (a - b) < 1.0e-4 end

setGain (presetGain)
local preset = plugin:save_preset ("qVextrel round trip")
if not preset.valid then fail ("Ardour could not save a preset") end
say ("saved preset " .. preset.uri .. " with Gain " .. gain ())

setGain (changedGain)
say ("Gain changed to " .. gain () .. "; loading the preset")
if not plugin:load_preset (preset) then fail ("Ardour reported that loading the preset failed") end
say ("load_preset returned; Gain " .. gain ())

local waitedMs = 0
while not near (gain (), presetGain) and waitedMs < 2000 do
    ARDOUR.LuaAPI.usleep (20000)
    waitedMs = waitedMs + 20
end
if not near (gain (), presetGain) then
    fail ("Gain is " .. gain () .. " 2 s after loading the preset, expected " .. presetGain)
end
say ("Gain " .. gain () .. " (the preset's) after about " .. waitedMs .. " ms")
say ("PASS")
