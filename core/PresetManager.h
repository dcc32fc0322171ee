#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>

/** One preset file of the preset folder. */
struct PresetEntry
{
    juce::String name;  ///< the file name without its extension
    juce::File file;
};

/** Lists, loads, saves and deletes the preset files in the user's preset folder, loads the
    built-in "Init" preset, and tells whether the parameters or the display state differ from the
    last preset loaded or saved. Lives with the editor; everything but the parameter callback runs
    on the message thread. The display state lives in the editor's views, which the manager
    reaches through the two callbacks the editor assigns.

    A parameter counts as changed once it holds another value than it held at the last load,
    save or "Init" (or when the manager was made), compared as the parameter reports it, after
    its own rounding: hosts write back values the plug-in already holds, often ones that only
    its step rounds to the held value. A change stays marked until the next load, save or "Init",
    even when the parameter returns to the preset's value. */
class PresetManager final : private juce::AudioProcessorParameter::Listener
{
public:
    explicit PresetManager (juce::AudioProcessorValueTreeState& parameters);
    ~PresetManager() override;

    /** Builds the editor's current DisplayState. */
    std::function<juce::ValueTree()> getDisplayState;

    /** Applies a DisplayState to the views and the engine. */
    std::function<void (const juce::ValueTree&)> applyDisplayState;

    bool isModified() const;
    const juce::String& getCurrentPresetName() const noexcept    { return currentPresetName; }

    /** The presets of the folder that could be read (regular files within the size limit,
        checked without reading them), sorted by name ignoring case. */
    juce::Array<PresetEntry> getPresetList() const;

    /** Returns true when the file held a parameter state and it was applied. */
    bool loadPreset (const PresetEntry& entry);

    /** Every parameter to its default, the default display state. */
    void loadInit();

    /** Writes the current parameters and display state under the (trimmed) name; returns true
        when the file was written. */
    bool savePreset (const juce::String& name);

    /** Deletes a preset file of the preset folder; returns true when it was deleted. */
    bool deletePreset (const PresetEntry& entry);

    static juce::ValueTree createDefaultDisplayState();

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    juce::ValueTree getCurrentDisplayState() const;
    void rememberParameterValues();
    bool isInPresetFolder (const juce::File& file) const;

    juce::AudioProcessorValueTreeState& parameters;
    juce::String currentPresetName { "Init" };
    juce::File presetDirectory;
    std::atomic<bool> modified { false };

    /** Each parameter's normalised value at the last load, save or "Init", by parameter index;
        read on whichever thread changes a parameter. */
    const std::unique_ptr<std::atomic<float>[]> presetValues;
    juce::ValueTree snapshot;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
