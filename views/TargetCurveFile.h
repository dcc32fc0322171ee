#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The target-curve file: a UTF-8 JSON object (CR LF line ends) with the spectrum's two held
    curves, one value per FFT bin, and the analysis settings they were made with.

    Files come from anywhere: the text is read once, as standard JSON, by TargetCurveReader,
    which bounds its size, nesting and counts of keys and values as it reads, and every value
    is checked: integers must be whole and in range, levels finite and within +-1000 dB. */
namespace TargetCurveFile
{
    constexpr juce::int64 maxFileBytes = 4 * 1024 * 1024;
    constexpr int maxNesting = 4;           // a valid file nests two deep: the object and its arrays
    constexpr int maxBins = 65536;
    constexpr double maxAbsDb = 1000.0;

    /** A valid file holds 12 keys and 2 * numBins + 10 values after a comma (131082 at most);
        the counts are bounded with ample room, so that a text of tiny values stops early. */
    constexpr int maxKeys = 256;
    constexpr int maxValues = 4 * maxBins;

    /** What the file records beside the curves. */
    struct Settings
    {
        int fftSize = 8192;
        int numBins = 4097;
        double sampleRate = 44100.0;       // written as 44100 when not above 0
        float minDb = -70.0f, maxDb = 3.0f;
        float minFreq = 20.0f, maxFreq = 20000.0f;
        int channelMode = 0;               // ChannelMode
    };

    /** A curve as read from a file. */
    struct Curve
    {
        int fftSize = 0;
        int numBins = 0;
        double sampleRate = 44100.0;
        std::vector<float> primaryDb, secondaryDb;
    };

    /** The file's text for the first numBins values of the two held curves (fewer when an
        array is shorter; "numBins" then says how many). */
    juce::String createText (const Settings& settings, const std::vector<float>& primaryDb,
                             const std::vector<float>& secondaryDb);

    /** Parses a file's text; false, with result untouched, when it is no valid curve. */
    bool parse (const juce::String& text, Curve& result);

    /** Reads and parses a file; anything but a regular file of at most maxFileBytes (a named
        pipe, a device) is refused before it is read (OutsideFile). */
    bool read (const juce::File& file, Curve& result);

    /** The file a picked name is saved as: its own name when it ends in .json (any case),
        else the name with its extension replaced by .json. */
    juce::File withJsonExtension (const juce::File& picked);

    /** Writes the text durably (temporary file, checked, synced, renamed); false on failure
        with any old file untouched. */
    bool write (const juce::File& file, const juce::String& text);

    /** Where the dialogs start: the user's documents folder, or no folder when there is none. */
    juce::File getDefaultFolder();
}
