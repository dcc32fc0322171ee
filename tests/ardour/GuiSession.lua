-- Run by ardour7-lua (ardour-gui.sh): builds the session that the GUI scripts open. Two tracks,
-- "Main" with the plug-in and "Key" feeding the plug-in's side-chain input, an automated Gain.
-- Saved for the GUI, which sets both tracks to monitor their inputs (the dummy backend's sine
-- sweep).

local function fail (reason)
    print ("FAIL: " .. reason)
    os.exit (1)
end

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
if not backend then fail ("Ardour's dummy audio backend is missing") end
-- The same device as the GUI's engine, or Ardour asks about the changed device on opening.
backend:set_device_name ("Sine Sweep")
if AudioEngine:start (false) ~= 0 then fail ("the dummy audio engine did not start") end

local session = create_session (os.getenv ("QVEXTREL_ARDOUR_SESSION"), "stress", 48000)
if not session then fail ("Ardour could not create a session") end

local function newTrack (name)
    return session:new_audio_track (2, 2, nil, 1, name, ARDOUR.PresentationInfo.max_order,
                                    ARDOUR.TrackMode.Normal, true):front ()
end
newTrack ("Main")
newTrack ("Key")

-- The plug-in, its side chain and its Gain automation: the same steps as in the GUI's
-- replacement of the instance (ReplaceInstance.lua).
local f = assert (io.open (os.getenv ("QVEXTREL_ARDOUR_REPLACE_SCRIPT")))
local replace = assert (load (f:read ("a")))
f:close ()
local status = replace ()
if status ~= "ok" then fail (status) end

session:save_state ("", false, false, false, false, false)
print ("session saved")
