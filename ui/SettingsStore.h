#pragma once

#include "SettingsFile.h"
#include "views/ISpectrumDisplaySettings.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <optional>

/** Moves the spectrum settings and the theme between the spectrum (through
    ISpectrumDisplaySettings), the user's settings file and the processor's display-settings tree.

    Nothing is kept between calls: every function that is not given an open file opens the
    file, works, and closes it again, so each access sees what any instance saved last. Message
    thread only.

    Stored numbers are outside input: a value that is not a finite number ("nan", "inf",
    "1e999") counts as absent, and an integer setting is read only when its value is a whole
    number in the int range. Text that is no number reads as 0, as JUCE converts it.
*/
namespace SettingsStore
{
    /** Keys of the settings file and of the display-settings tree. */
    namespace Keys
    {
        inline constexpr const char* minDb           = "minDb";
        inline constexpr const char* maxDb           = "maxDb";
        inline constexpr const char* minFreq         = "minFreq";
        inline constexpr const char* maxFreq         = "maxFreq";
        inline constexpr const char* midColour       = "midColour";
        inline constexpr const char* sideColour      = "sideColour";
        inline constexpr const char* refMidColour    = "refMidColour";
        inline constexpr const char* refSideColour   = "refSideColour";
        inline constexpr const char* smoothingMode   = "smoothingMode";
        inline constexpr const char* fftOrder        = "fftOrder";
        inline constexpr const char* overlapFactor   = "overlapFactor";
        inline constexpr const char* curveDecay      = "curveDecay";
        inline constexpr const char* slopeDb         = "slopeDb";
        inline constexpr const char* uiTheme         = "uiTheme";
        inline constexpr const char* bandHints       = "bandHints";
        inline constexpr const char* meteringPanelW  = "meteringPanelW";
        inline constexpr const char* meteringVisible = "meteringVisible";
        inline constexpr const char* editorWidth     = "editorWidth";
        inline constexpr const char* editorHeight    = "editorHeight";
    }

    /** The settings file's options: "qVextrel" with the suffix ".settings" in the folder
        "KelmoAudio/qVextrel", XML format, key names compared with case. */
    juce::PropertiesFile::Options getOptions();

    /** "KelmoAudio/qVextrel/qVextrel.settings" in the user's application-data folder (beside
        the presets), or an empty File when the system gives no home folder. */
    juce::File getSettingsFileLocation();

    /** A new object on the settings file, with the file's values read; destroying it writes
        what changed. */
    std::unique_ptr<SettingsFile> openSettingsFile();

    /** Writes the thirteen spectrum settings to the file. */
    void saveDisplaySettingsToFile (ISpectrumDisplaySettings& settings);

    /** Applies the spectrum settings that the file holds; writes nothing. */
    void loadDisplaySettingsFromFile (ISpectrumDisplaySettings& settings);

    /** The same from a settings file already open (the editor reads it once as it opens). */
    void loadDisplaySettingsFromFile (ISpectrumDisplaySettings& settings, const juce::PropertySet& file);

    /** Writes "uiTheme". */
    void saveTheme (int themeIndex);

    /** Sets the thirteen spectrum settings and "uiTheme" on the tree (nothing on an invalid one). */
    void saveDisplaySettingsToState (ISpectrumDisplaySettings& settings, int themeIndex, juce::ValueTree& tree);

    /** Applies the spectrum settings that the tree holds and, when it holds "uiTheme", stores it
        in themeIndex (left as it is otherwise). Nothing on an invalid tree. */
    void loadDisplaySettingsFromState (ISpectrumDisplaySettings& settings, int& themeIndex, const juce::ValueTree& tree);

    //==============================================================================
    /** A stored value as a finite number; nothing when the key is missing or the value is not finite. */
    std::optional<double> readNumber (const juce::PropertySet& file, const juce::String& key);
    std::optional<double> readNumber (const juce::var& value);

    /** A stored value as an int; nothing when the key is missing or the value is not a whole
        number in the int range. */
    std::optional<int> readInteger (const juce::PropertySet& file, const juce::String& key);
    std::optional<int> readInteger (const juce::var& value);
}
