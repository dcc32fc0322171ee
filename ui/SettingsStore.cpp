/*
 * Converts the spectrum settings of an ISpectrumDisplaySettings object to and from two stores: the
 * user's properties file and a display-settings ValueTree. Writing goes through
 * writeSpectrumSettings, which hands each key and value to a setter lambda for either store.
 * Reading goes through applySpectrumSettings, templated on FileSource or TreeSource, which both
 * answer number and integer queries through readNumber and readInteger. Every stored value passes
 * the same checks: readNumber keeps only finite numbers of scalar var types, and toInteger or
 * toFloat then drop values that do not fit. File functions open a fresh SettingsFile on each call,
 * so no state is shared between them.
 */
#include "SettingsStore.h"

#include "core/UserFolders.h"

#include <cmath>
#include <limits>

namespace SettingsStore
{
    namespace
    {
        // What a range's upper end takes when only its lower end is stored.
        constexpr float defaultMaxDb   = 3.0f;
        constexpr float defaultMaxFreq = 20000.0f;

        // Bounds for the stored FFT order, which is clamped into them before setFftOrder: a stored
        // 16 becomes 14 and a stored 9 becomes 11.
        constexpr int minFftOrder = 11;
        constexpr int maxFftOrder = 14;

        std::optional<int> toInteger (std::optional<double> number)
        {
            if (! number.has_value())
                return {};

            const auto value = *number;

            // Rejects any fraction and anything outside int: 3.5 has floor 3 and fails, and
            // 2147483648.0 is above the int maximum and fails. -7.0 passes as -7.
            if (value != std::floor (value)
                 || value < (double) std::numeric_limits<int>::min()
                 || value > (double) std::numeric_limits<int>::max())
                return {};

            return (int) value;
        }

        /** A float setting: a finite number that a float can hold. */
        std::optional<float> toFloat (std::optional<double> number)
        {
            // Its input comes from readNumber, which already drops NaN and infinity; this check
            // drops finite doubles too large for a float, such as 1e300, rather than casting them.
            if (! number.has_value() || std::abs (*number) > (double) std::numeric_limits<float>::max())
                return {};

            return (float) *number;
        }

        /** The stored values of a settings file, as the appliers below read them. */
        struct FileSource
        {
            // A reference only: the PropertySet must outlive the source, as it does while the
            // source is used within one call.
            const juce::PropertySet& file;

            std::optional<double> number (const char* key) const   { return readNumber (file, key); }
            std::optional<int> integer (const char* key) const     { return readInteger (file, key); }
        };

        /** The properties of a display-settings tree. */
        struct TreeSource
        {
            const juce::ValueTree& tree;

            std::optional<double> number (const char* key) const
            {
                const juce::Identifier id (key);
                // An absent property reads as nothing; a present one goes through the same checks
                // as a file value.
                return tree.hasProperty (id) ? readNumber (tree.getProperty (id)) : std::nullopt;
            }

            std::optional<int> integer (const char* key) const
            {
                const juce::Identifier id (key);
                return tree.hasProperty (id) ? readInteger (tree.getProperty (id)) : std::nullopt;
            }
        };

        /** Applies every spectrum setting the source holds, in a fixed order. A range is set
            when its lower end is present; with bothEnds it also needs its upper end, which
            otherwise takes its default. */
        template <typename Source>
        void applySpectrumSettings (ISpectrumDisplaySettings& settings, const Source& source, bool bothEnds)
        {
            const auto minDb = toFloat (source.number (Keys::minDb));
            const auto maxDb = toFloat (source.number (Keys::maxDb));

            // With bothEnds false (file), a stored minDb of -60 and no maxDb gives setDbRange
            // (-60, 3). With bothEnds true (tree), the same data sets nothing and the range stays
            // as it was. Without a lower end, no call is made in either case.
            if (minDb.has_value() && (maxDb.has_value() || ! bothEnds))
                settings.setDbRange (*minDb, maxDb.value_or (defaultMaxDb));

            const auto minFreq = toFloat (source.number (Keys::minFreq));
            const auto maxFreq = toFloat (source.number (Keys::maxFreq));

            if (minFreq.has_value() && (maxFreq.has_value() || ! bothEnds))
                settings.setFreqRange (*minFreq, maxFreq.value_or (defaultMaxFreq));

            // Colours are stored as their ARGB value taken as a signed int.
            const auto colour = [&source] (const char* key) -> std::optional<juce::Colour>
            {
                // The signed int is reinterpreted as its unsigned bit pattern: a stored -16777216
                // becomes 0xFF000000, opaque black.
                if (const auto argb = source.integer (key))
                    return juce::Colour ((juce::uint32) *argb);

                return {};
            };

            // Each colour is applied on its own, so one missing or invalid key leaves only that
            // colour unchanged.
            if (const auto c = colour (Keys::midColour))        settings.setMidColour (*c);
            if (const auto c = colour (Keys::sideColour))       settings.setSideColour (*c);
            if (const auto c = colour (Keys::refMidColour))     settings.setRefMidColour (*c);
            if (const auto c = colour (Keys::refSideColour))    settings.setRefSideColour (*c);

            if (const auto mode = source.integer (Keys::smoothingMode))
                settings.setSmoothingMode (*mode);

            // The analyser relies on its callers to keep the order within what its queues hold.
            if (const auto order = source.integer (Keys::fftOrder))
                settings.setFftOrder (juce::jlimit (minFftOrder, maxFftOrder, *order));

            if (const auto overlap = source.integer (Keys::overlapFactor))
                settings.setOverlapFactor (*overlap);

            if (const auto decay = toFloat (source.number (Keys::curveDecay)))
                settings.setCurveDecay (*decay);

            if (const auto slope = toFloat (source.number (Keys::slopeDb)))
                settings.setSlopeDb (*slope);
        }

        /** Hands the thirteen spectrum settings to set (key, value) in the stored order and types. */
        template <typename Setter>
        void writeSpectrumSettings (ISpectrumDisplaySettings& settings, Setter&& set)
        {
            // Floats are widened to double, and colours are stored as the signed int of their ARGB
            // value, so they pass toInteger when read back instead of exceeding the int range.
            set (Keys::minDb,         (double) settings.getMinDb());
            set (Keys::maxDb,         (double) settings.getMaxDb());
            set (Keys::minFreq,       (double) settings.getMinFreq());
            set (Keys::maxFreq,       (double) settings.getMaxFreq());
            set (Keys::midColour,     (int) settings.getMidColour().getARGB());
            set (Keys::sideColour,    (int) settings.getSideColour().getARGB());
            set (Keys::refMidColour,  (int) settings.getRefMidColour().getARGB());
            set (Keys::refSideColour, (int) settings.getRefSideColour().getARGB());
            set (Keys::smoothingMode, settings.getSmoothingMode());
            set (Keys::fftOrder,      settings.getFftOrder());
            set (Keys::overlapFactor, settings.getOverlapFactor());
            set (Keys::curveDecay,    (double) settings.getCurveDecay());
            set (Keys::slopeDb,       (double) settings.getSlopeDb());
        }
    }

    //==============================================================================
    juce::PropertiesFile::Options getOptions()
    {
        // Per-user, case-sensitive keys, stored as XML; getSettingsFileLocation builds the path
        // from the same folder name, application name and suffix.
        juce::PropertiesFile::Options options;
        options.applicationName          = "qVextrel";
        options.filenameSuffix           = ".settings";
        options.folderName               = "KelmoAudio/qVextrel";
        options.osxLibrarySubFolder      = "Application Support";
        options.commonToAllUsers         = false;
        options.ignoreCaseOfKeyNames     = false;
        options.doNotSave                = false;
        options.millisecondsBeforeSaving = 3000;
        options.storageFormat            = juce::PropertiesFile::storeAsXML;
        options.processLock              = nullptr;
        return options;
    }

    juce::File getSettingsFileLocation()
    {
        // Without an application-data folder the location is an empty File.
        const auto folder = UserFolders::findApplicationDataFolder();

        if (folder == juce::File())
            return {};

        const auto options = getOptions();
        return folder.getChildFile (options.folderName)
                     .getChildFile (options.applicationName + options.filenameSuffix);
    }

    std::unique_ptr<SettingsFile> openSettingsFile()
    {
        // A new object on each call, holding nothing between calls, so each access reads what was
        // saved last.
        return std::make_unique<SettingsFile> (getSettingsFileLocation(), getOptions());
    }

    void saveDisplaySettingsToFile (ISpectrumDisplaySettings& settings)
    {
        auto file = openSettingsFile();
        writeSpectrumSettings (settings, [&file] (const char* key, const juce::var& value) { file->setValue (key, value); });
        // Writes the changed values before the file object is destroyed at the end of this
        // function.
        file->saveIfNeeded();
    }

    void loadDisplaySettingsFromFile (ISpectrumDisplaySettings& settings)
    {
        const auto file = openSettingsFile();
        loadDisplaySettingsFromFile (settings, *file);
    }

    void loadDisplaySettingsFromFile (ISpectrumDisplaySettings& settings, const juce::PropertySet& file)
    {
        // False: a file value needs only the lower end of a range; the upper end defaults.
        applySpectrumSettings (settings, FileSource { file }, false);
    }

    void saveTheme (int themeIndex)
    {
        auto file = openSettingsFile();
        // Only the theme key is set; the other stored values are left as they are.
        file->setValue (Keys::uiTheme, themeIndex);
        file->saveIfNeeded();
    }

    void saveDisplaySettingsToState (ISpectrumDisplaySettings& settings, int themeIndex, juce::ValueTree& tree)
    {
        if (! tree.isValid())
            return;

        writeSpectrumSettings (settings, [&tree] (const char* key, const juce::var& value) { tree.setProperty (key, value, nullptr); });
        tree.setProperty (Keys::uiTheme, themeIndex, nullptr);
    }

    void loadDisplaySettingsFromState (ISpectrumDisplaySettings& settings, int& themeIndex, const juce::ValueTree& tree)
    {
        if (! tree.isValid())
            return;

        const TreeSource source { tree };
        // True: a tree applies a range only when both of its ends are stored.
        applySpectrumSettings (settings, source, true);

        // A missing or non-integer theme, such as 2.5, leaves themeIndex as the caller passed it.
        if (const auto theme = source.integer (Keys::uiTheme))
            themeIndex = *theme;
    }

    //==============================================================================
    std::optional<double> readNumber (const juce::PropertySet& file, const juce::String& key)
    {
        // Tells a missing key apart from a stored value, so that a missing key yields nothing.
        if (! file.containsKey (key))
            return {};

        // PropertySet::getValue returns a String, so file values always take the string branch of
        // the var overload: "-60" reads as -60.0, and text such as "abc" reads as 0.
        return readNumber (juce::var (file.getValue (key)));
    }

    std::optional<double> readNumber (const juce::var& value)
    {
        // Arrays, objects, binary data and methods hold no number; JUCE would read them as 0.
        if (! (value.isInt() || value.isInt64() || value.isDouble() || value.isBool() || value.isString()))
            return {};

        // Tree values keep their var type and are cast directly; a bool true becomes 1.0.
        const auto number = value.isString() ? value.toString().getDoubleValue() : (double) value;

        // Drops NaN and infinity, including a string whose parse overflows to infinity.
        if (! std::isfinite (number))
            return {};

        return number;
    }

    std::optional<int> readInteger (const juce::PropertySet& file, const juce::String& key)
    {
        // A stored "3" gives 3, while "3.5" or a missing key gives nothing.
        return toInteger (readNumber (file, key));
    }

    std::optional<int> readInteger (const juce::var& value)
    {
        // An int64 beyond what a double holds exactly is out of the int range anyway.
        return toInteger (readNumber (value));
    }
}
