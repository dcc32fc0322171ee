#include "SettingsTestSupport.h"

#include "ChildProcess.h"
#include "FileWriteScenarios.h"
#include "ScopedFifo.h"
#include "core/PluginProcessor.h"
#include "core/SafeXml.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
    const juce::StringArray spectrumKeys { "minDb", "maxDb", "minFreq", "maxFreq", "midColour", "sideColour",
                                           "refMidColour", "refSideColour", "smoothingMode", "fftOrder",
                                           "overlapFactor", "curveDecay", "slopeDb" };

    /** The setter calls that loading the settings file makes, one line each. */
    juce::String loadFromFile()
    {
        RecordingDisplaySettings settings;
        SettingsStore::loadDisplaySettingsFromFile (settings);
        EXPECT_FALSE (settings.sawNonFinite);
        return settings.calls.joinIntoString ("\n");
    }

    juce::String lines (const juce::StringArray& calls)
    {
        return calls.joinIntoString ("\n");
    }

    /** Where a settings file that could not be read is kept. */
    juce::File unreadableFile()
    {
        return ScopedTemporaryHome::settingsFile().getSiblingFile ("qVextrel.settings.unreadable");
    }

    /** The names in the settings file's folder. */
    juce::StringArray settingsFolderContent()
    {
        return FileWriteScenarios::namesIn (ScopedTemporaryHome::settingsFile().getParentDirectory());
    }

    using FileWriteScenarios::bytesOf;

    /** A Unix socket bound at the file's path (left there when its descriptor closes). */
    bool makeSocket (const juce::File& file)
    {
        if (file.getFullPathName().getNumBytesAsUTF8() >= sizeof (sockaddr_un::sun_path))
            return false;

        const auto fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy (address.sun_path, file.getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);
        const auto bound = fd >= 0 && ::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;
        ::close (fd);
        return bound;
    }

    /** Saves the thirteen spectrum keys (each as "0") through the settings file, for saves in a
        forked child process: PropertySet::setValue would arm JUCE's save timer, and a forked
        child must not touch JUCE's timer thread, which does not run there and whose lock may
        have been held at the fork. */
    bool saveSpectrumKeysWithoutTimer()
    {
        auto file = SettingsStore::openSettingsFile();

        for (const auto& key : spectrumKeys)
            file->getAllProperties().set (key, "0");

        file->setNeedsToBeSaved (true);
        return file->saveIfNeeded();
    }

    /** Settings far from the defaults in every field, with values a float cannot hold exactly
        in few decimal digits and a translucent colour. */
    RecordingDisplaySettings unusualSettings()
    {
        RecordingDisplaySettings s;
        s.minDb = -97.3f;
        s.maxDb = 7.1f;
        s.minFreq = 33.3f;
        s.maxFreq = 17777.7f;
        s.mid = juce::Colour (0x80123456);
        s.side = juce::Colour (0xff000001);
        s.refMid = juce::Colour (0x00ffffff);
        s.refSide = juce::Colour (0xfffefdfc);
        s.smoothing = 3;
        s.fftOrder = 11;
        s.overlap = 8;
        s.decay = 0.123456789f;
        s.slope = -4.5f;
        return s;
    }
}

TEST (SettingsStore, TheFileLivesInTheApplicationDataFolderBesideThePresets)
{
    const ScopedTemporaryHome home;

    EXPECT_EQ (SettingsStore::getSettingsFileLocation(),
               home.getHome().getChildFile (".config/KelmoAudio/qVextrel/qVextrel.settings"));

    RecordingDisplaySettings settings;
    SettingsStore::saveDisplaySettingsToFile (settings);
    EXPECT_TRUE (home.getHome().getChildFile (".config/KelmoAudio/qVextrel/qVextrel.settings").existsAsFile());
}

TEST (SettingsStore, AFirstStartAppliesNothingAndCreatesNoFile)
{
    const ScopedTemporaryHome home;

    RecordingDisplaySettings settings;
    int theme = 2;
    SettingsStore::loadDisplaySettingsFromFile (settings);
    SettingsStore::loadDisplaySettingsFromState (settings, theme, juce::ValueTree ("DisplaySettings"));
    SettingsStore::loadDisplaySettingsFromState (settings, theme, juce::ValueTree());

    EXPECT_TRUE (settings.calls.isEmpty()) << settings.calls.joinIntoString (", ");
    EXPECT_EQ (theme, 2);
    EXPECT_FALSE (ScopedTemporaryHome::settingsFile().exists());
}

TEST (SettingsStore, TheFileAppliesEachKeyItHoldsInAFixedOrder)
{
    const ScopedTemporaryHome home;

    // Written in reverse order: the order of application is the store's, not the file's.
    ScopedTemporaryHome::writeSettingsFile (ScopedTemporaryHome::propertiesXml ({
        { "slopeDb", "-3" }, { "curveDecay", "0.5" }, { "overlapFactor", "2" }, { "fftOrder", "12" },
        { "smoothingMode", "2" }, { "refSideColour", "-1" }, { "refMidColour", "16777215" },
        { "sideColour", "-16777216" }, { "midColour", "-12207748" }, { "maxFreq", "18000" },
        { "minFreq", "25" }, { "maxDb", "6" }, { "minDb", "-90" } }));

    EXPECT_EQ (loadFromFile(), lines ({ "setDbRange -90 6", "setFreqRange 25 18000",
                                                    "setMidColour ff45b97c", "setSideColour ff000000",
                                                    "setRefMidColour 00ffffff", "setRefSideColour ffffffff",
                                                    "setSmoothingMode 2", "setFftOrder 12", "setOverlapFactor 2",
                                                    "setCurveDecay 0.5", "setSlopeDb -3" }));
}

TEST (SettingsStore, StoredValuesFromTheFileAreCheckedBeforeTheyReachTheSpectrum)
{
    struct Case
    {
        const char* name;
        std::initializer_list<std::pair<const char*, const char*>> values;
        juce::StringArray expected;
    };

    const std::initializer_list<Case> cases {
        { "min dB alone takes the default max",     { { "minDb", "-100" } },                      { "setDbRange -100 3" } },
        { "max dB alone changes nothing",           { { "maxDb", "-10" } },                       {} },
        { "min Hz alone takes the default max",     { { "minFreq", "30" } },                      { "setFreqRange 30 20000" } },
        { "max Hz alone changes nothing",           { { "maxFreq", "9000" } },                    {} },
        { "order above the range",                  { { "fftOrder", "20" } },                     { "setFftOrder 14" } },
        { "order below the range",                  { { "fftOrder", "5" } },                      { "setFftOrder 11" } },
        { "signed colour value",                    { { "midColour", "-12207748" } },             { "setMidColour ff45b97c" } },
        { "colour as an unsigned value",            { { "midColour", "4282759548" } },            {} },
        { "min dB not a number",                    { { "minDb", "nan" }, { "maxDb", "0" } },     {} },
        { "min dB infinite",                        { { "minDb", "-inf" } },                      {} },
        { "min dB overflows a double",              { { "minDb", "-1e999" } },                    {} },
        { "min dB overflows a float",               { { "minDb", "-1e300" } },                    {} },
        { "max dB not finite takes the default",    { { "minDb", "-50" }, { "maxDb", "inf" } },   { "setDbRange -50 3" } },
        { "max Hz not finite takes the default",    { { "minFreq", "40" }, { "maxFreq", "nan" } }, { "setFreqRange 40 20000" } },
        { "decay not a number",                     { { "curveDecay", "nan" } },                  {} },
        { "slope infinite",                         { { "slopeDb", "1e999" } },                   {} },
        { "order not whole",                        { { "fftOrder", "12.5" } },                   {} },
        { "overlap beyond the int range",           { { "overlapFactor", "3000000000" } },        {} },
        { "smoothing infinite",                     { { "smoothingMode", "inf" } },               {} },
        { "text reads as zero",                     { { "smoothingMode", "abc" } },               { "setSmoothingMode 0" } },
        { "text reads as zero, then bounded",       { { "fftOrder", "twelve" } },                 { "setFftOrder 11" } },
        { "keys compare with case",                 { { "MINDB", "-100" }, { "fftorder", "12" } }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const ScopedTemporaryHome home;
        ScopedTemporaryHome::writeSettingsFile (ScopedTemporaryHome::propertiesXml (c.values));
        EXPECT_EQ (loadFromFile(), lines (c.expected));
    }
}

TEST (SettingsStore, StoredValuesFromTheTreeAreCheckedBeforeTheyReachTheSpectrum)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();

    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, juce::var>> values;
        juce::StringArray expected;
        int expectedTheme;
    };

    const std::vector<Case> cases {
        { "a range needs both ends (dB)",     { { "minDb", -100.0 } },                         {}, 2 },
        { "a range needs both ends (Hz)",     { { "maxFreq", 9000.0 } },                       {}, 2 },
        { "both ends",                        { { "minDb", -100.0 }, { "maxDb", -6.0 },
                                                { "minFreq", 30.0 }, { "maxFreq", 9000.0 } },  { "setDbRange -100 -6", "setFreqRange 30 9000" }, 2 },
        { "order above the range",            { { "fftOrder", 20 } },                          { "setFftOrder 14" }, 2 },
        { "order below the range",            { { "fftOrder", 5 } },                           { "setFftOrder 11" }, 2 },
        { "signed colour value",              { { "midColour", -12207748 } },                  { "setMidColour ff45b97c" }, 2 },
        { "numbers stored as text",           { { "sideColour", "-1" }, { "overlapFactor", "8" } }, { "setSideColour ffffffff", "setOverlapFactor 8" }, 2 },
        { "not a number",                     { { "minDb", nan }, { "maxDb", 0.0 } },          {}, 2 },
        { "infinite",                         { { "minFreq", 10.0 }, { "maxFreq", inf } },     {}, 2 },
        { "not a number as text",             { { "curveDecay", "nan" }, { "slopeDb", "1e999" } }, {}, 2 },
        { "an int64 beyond the int range",    { { "smoothingMode", juce::int64 (4294967297) } }, {}, 2 },
        { "order not whole",                  { { "fftOrder", 12.5 } },                        {}, 2 },
        { "an array is no number",            { { "overlapFactor", juce::Array<juce::var> { 4 } } }, {}, 2 },
        { "theme out of the known ones",      { { "uiTheme", 7 } },                            {}, 7 },
        { "theme not whole",                  { { "uiTheme", 1.5 } },                          {}, 2 },
        { "theme not a number",               { { "uiTheme", nan } },                          {}, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::ValueTree tree ("DisplaySettings");

        for (const auto& [key, value] : c.values)
            tree.setProperty (key, value, nullptr);

        RecordingDisplaySettings settings;
        int theme = 2;
        SettingsStore::loadDisplaySettingsFromState (settings, theme, tree);

        EXPECT_EQ (lines (settings.calls), lines (c.expected));
        EXPECT_EQ (theme, c.expectedTheme);
        EXPECT_FALSE (settings.sawNonFinite);
    }
}

TEST (SettingsStore, ASaveWritesAllThirteenKeysAndKeepsTheOthers)
{
    const ScopedTemporaryHome home;

    ScopedTemporaryHome::writeSettingsFile (ScopedTemporaryHome::propertiesXml ({
        { "editorWidth", "1500" }, { "uiTheme", "0" }, { "minDb", "-50" }, { "bandHints", "0" } }));

    RecordingDisplaySettings settings;
    SettingsStore::saveDisplaySettingsToFile (settings);

    const auto values = ScopedTemporaryHome::readSettingsFile();

    for (const auto& key : spectrumKeys)
        EXPECT_EQ (values.count (key), 1u) << key;

    EXPECT_EQ (values.at ("minDb"), "-70.0");
    EXPECT_EQ (values.at ("midColour"), "-12207748");
    EXPECT_EQ (values.at ("fftOrder"), "13");
    EXPECT_EQ (values.at ("editorWidth"), "1500");
    EXPECT_EQ (values.at ("uiTheme"), "0");
    EXPECT_EQ (values.at ("bandHints"), "0");
    EXPECT_EQ (values.size(), (size_t) spectrumKeys.size() + 3);

    SettingsStore::saveTheme (1);
    EXPECT_EQ (ScopedTemporaryHome::readSettingsFile().at ("uiTheme"), "1");
    EXPECT_EQ (ScopedTemporaryHome::readSettingsFile().size(), values.size());
}

TEST (SettingsStore, FileAndTreeRoundTripsReproduceEverySetting)
{
    const ScopedTemporaryHome home;
    auto original = unusualSettings();

    SettingsStore::saveDisplaySettingsToFile (original);
    RecordingDisplaySettings fromFile;
    SettingsStore::loadDisplaySettingsFromFile (fromFile);
    expectSameValues (SpectrumSettingsValues::of (original), SpectrumSettingsValues::of (fromFile));

    juce::ValueTree tree ("DisplaySettings");
    SettingsStore::saveDisplaySettingsToState (original, 1, tree);
    RecordingDisplaySettings fromTree;
    int theme = 2;
    SettingsStore::loadDisplaySettingsFromState (fromTree, theme, tree);
    expectSameValues (SpectrumSettingsValues::of (original), SpectrumSettingsValues::of (fromTree));
    EXPECT_EQ (theme, 1);

    // The tree in a saved plug-in state, restored by another instance: its reader keeps only the
    // names the plug-in writes, and these are among them.
    qVextrelAudioProcessor saving, restoring;
    saving.replaceDisplaySettings (tree);
    juce::MemoryBlock state;
    saving.getStateInformation (state);
    restoring.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    RecordingDisplaySettings fromState;
    theme = 2;
    SettingsStore::loadDisplaySettingsFromState (fromState, theme, restoring.getDisplaySettings());
    expectSameValues (SpectrumSettingsValues::of (original), SpectrumSettingsValues::of (fromState));
    EXPECT_EQ (theme, 1);
}

TEST (SettingsStore, TheTreeReceivesTheStoredTypes)
{
    RecordingDisplaySettings settings;
    juce::ValueTree tree ("Anything");
    SettingsStore::saveDisplaySettingsToState (settings, 0, tree);

    EXPECT_EQ (tree.getNumProperties(), 14);

    for (auto* key : { "minDb", "maxDb", "minFreq", "maxFreq", "curveDecay", "slopeDb" })
        EXPECT_TRUE (tree[key].isDouble()) << key;

    for (auto* key : { "midColour", "sideColour", "refMidColour", "refSideColour", "smoothingMode",
                       "fftOrder", "overlapFactor", "uiTheme" })
        EXPECT_TRUE (tree[key].isInt()) << key;

    EXPECT_EQ ((int) tree["midColour"], -12207748);
    EXPECT_EQ ((double) tree["curveDecay"], (double) 0.95f);
    EXPECT_EQ ((int) tree["uiTheme"], 0);

    juce::ValueTree invalid;
    SettingsStore::saveDisplaySettingsToState (settings, 0, invalid);
    EXPECT_FALSE (invalid.isValid());
}

TEST (SettingsStore, AFileThatCannotBeReadAppliesNothingAndIsMovedAsideByTheNextSave)
{
    const auto goodFile = ScopedTemporaryHome::propertiesXml ({ { "minDb", "-100" }, { "maxDb", "0" } });

    struct Case
    {
        const char* name;
        juce::String text;
    };

    const std::initializer_list<Case> cases {
        { "truncated",                goodFile.substring (0, goodFile.length() / 2) },
        { "not XML",                  "minDb=-100\nmaxDb=0\n" },
        { "empty",                    "" },
        { "binary",                   juce::String::repeatedString (juce::String::charToString (0x7f), 64) },
        { "another root",             "<SETTINGS><VALUE name=\"minDb\" val=\"-100\"/></SETTINGS>" },
        { "root in other case",       "<properties><VALUE name=\"minDb\" val=\"-100\"/></properties>" },
        { "doctype naming a file",    "<!DOCTYPE PROPERTIES SYSTEM \"/dev/zero\"><PROPERTIES/>" },
        { "entity declaration",       "<!DOCTYPE p [<!ENTITY a \"-100\">]><PROPERTIES><VALUE name=\"minDb\" val=\"&a;\"/></PROPERTIES>" },
        { "nested too deep",          "<PROPERTIES>" + juce::String::repeatedString ("<a>", 1000) + juce::String::repeatedString ("</a>", 1000) + "</PROPERTIES>" },
        { "over a mebibyte",          goodFile.replace ("<PROPERTIES>", "<PROPERTIES>" + juce::String::repeatedString ("<!-- padding -->", 70000)) },
        { "deep nesting behind a decoy root", "<!--><PROPERTIES/>--><PROPERTIES>" + juce::String::repeatedString ("<a>", 100000)
                                              + juce::String::repeatedString ("</a>", 100000) + "</PROPERTIES>" },
        { "a DOCTYPE behind a decoy root",    "<!--><PROPERTIES/>--><!DOCTYPE p [<!ENTITY a \"-100\">]>"
                                              "<PROPERTIES><VALUE name=\"minDb\" val=\"&a;\"/></PROPERTIES>" },
        { "a value of 200000 references",     "<PROPERTIES><VALUE name=\"minDb\" val=\"" + juce::String::repeatedString ("&amp;", 200000)
                                              + "\"/></PROPERTIES>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const ScopedTemporaryHome home;
        ScopedTemporaryHome::writeSettingsFile (c.text);
        const auto oldBytes = bytesOf (ScopedTemporaryHome::settingsFile());

        EXPECT_EQ (loadFromFile(), "");

        // The save writes a new file with all its keys, and the old bytes stay beside it.
        RecordingDisplaySettings settings;
        SettingsStore::saveDisplaySettingsToFile (settings);
        EXPECT_NE (SafeXml::parseFile (ScopedTemporaryHome::settingsFile()), nullptr);
        EXPECT_EQ (ScopedTemporaryHome::readSettingsFile().size(), (size_t) spectrumKeys.size());
        EXPECT_EQ (settingsFolderContent(), juce::StringArray ({ "qVextrel.settings", "qVextrel.settings.unreadable" }));
        EXPECT_EQ (bytesOf (unreadableFile()), oldBytes);

        // Only the first save moves a file aside: the next ones replace the file they read.
        SettingsStore::saveTheme (1);
        EXPECT_EQ (ScopedTemporaryHome::readSettingsFile().size(), (size_t) spectrumKeys.size() + 1);
        EXPECT_EQ (bytesOf (unreadableFile()), oldBytes);
    }
}

// A named pipe, a socket or a device in place of the file is refused without being opened
// (reading a pipe would wait for a writer for ever), and kept aside by the next save like any
// file that could not be read; so is a symbolic link in a loop, by its name.
TEST (SettingsStore, APipeOrADeviceInPlaceOfTheFileIsRefusedAtOnceAndMovedAside)
{
    enum class Made { pipe, linkToDevice, socket, blockDevice, linkLoop };

    struct Case { const char* name; Made made; mode_t keptType; };

    const Case cases[] = {
        { "a named pipe",               Made::pipe,         S_IFIFO },
        { "a link to an endless device", Made::linkToDevice, S_IFLNK },
        { "a socket",                   Made::socket,       S_IFSOCK },
        { "a block device",             Made::blockDevice,  S_IFBLK },
        { "a link in a loop",           Made::linkLoop,     S_IFLNK },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const ScopedTemporaryHome home;
        const auto file = ScopedTemporaryHome::settingsFile();
        const auto path = file.getFullPathName().toRawUTF8();
        file.getParentDirectory().createDirectory();

        // A reader that waits on the pipe anyway is given a writer after a while (ScopedFifo),
        // so that the test fails by its time instead of hanging.
        std::unique_ptr<ScopedFifo> fifo;

        switch (c.made)
        {
            case Made::pipe:            fifo = std::make_unique<ScopedFifo> (file); break;
            case Made::linkToDevice:    ASSERT_EQ (::symlink ("/dev/zero", path), 0); break;
            case Made::socket:          ASSERT_TRUE (makeSocket (file)); break;
            case Made::linkLoop:        ASSERT_EQ (::symlink (path, path), 0); break;
            case Made::blockDevice:
                if (::mknod (path, S_IFBLK | 0600, makedev (7, 0)) != 0)
                {
                    std::printf ("no block device can be made here: that case is left out\n");
                    continue;
                }
                break;
        }

        const auto start = juce::Time::getMillisecondCounterHiRes();
        EXPECT_EQ (loadFromFile(), "");
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
        std::printf ("the settings file as %s: refused in %.1f ms\n", c.name, elapsed);
        EXPECT_LT (elapsed, 1000.0);

        RecordingDisplaySettings settings;
        SettingsStore::saveDisplaySettingsToFile (settings);
        EXPECT_EQ (ScopedTemporaryHome::readSettingsFile().size(), (size_t) spectrumKeys.size());
        EXPECT_EQ (settingsFolderContent(), juce::StringArray ({ "qVextrel.settings", "qVextrel.settings.unreadable" }));

        struct stat kept {};
        EXPECT_EQ (::lstat (unreadableFile().getFullPathName().toRawUTF8(), &kept), 0);
        EXPECT_EQ (kept.st_mode & S_IFMT, c.keptType);
    }
}

// A file that the user cannot read (no read permission) is kept aside like a refused one; one
// that they can neither read nor write is not replaced at all (the save fails), so it stays in
// place. Saved as an ordinary user in a child process: the superuser reads every file.
TEST (SettingsStore, AFileWithoutReadPermissionIsMovedAsideOrLeftAlone)
{
    struct Case { const char* name; mode_t mode; bool replaced; };

    for (const auto& c : { Case { "write-only", 0200, true }, Case { "no permission at all", 0000, false } })
    {
        SCOPED_TRACE (c.name);
        const ScopedTemporaryHome home;
        const auto settingsFile = ScopedTemporaryHome::settingsFile();
        ScopedTemporaryHome::writeSettingsFile (ScopedTemporaryHome::propertiesXml ({ { "editorWidth", "1500" } }));
        const auto oldBytes = bytesOf (settingsFile);

        // The folder and the file belong to the ordinary user, as the user's own files do.
        constexpr uid_t nobody = 65534;
        constexpr gid_t nobodyGroup = 65534;
        ASSERT_EQ (::chown (settingsFile.getParentDirectory().getFullPathName().toRawUTF8(), nobody, nobodyGroup), 0);
        ASSERT_EQ (::chown (settingsFile.getFullPathName().toRawUTF8(), nobody, nobodyGroup), 0);
        ASSERT_EQ (::chmod (settingsFile.getFullPathName().toRawUTF8(), c.mode), 0);

        const auto result = ChildProcess::run ([]
        {
            if (! ChildProcess::becomeOrdinaryUser())
                return ChildProcess::setUpFailed;

            RecordingDisplaySettings settings;
            SettingsStore::loadDisplaySettingsFromFile (settings);

            if (! settings.calls.isEmpty())
                return 2;

            saveSpectrumKeysWithoutTimer();
            return 0;
        });

        ASSERT_EQ (result, 0);

        if (c.replaced)
        {
            EXPECT_EQ (ScopedTemporaryHome::readSettingsFile().size(), (size_t) spectrumKeys.size());
            EXPECT_EQ (settingsFolderContent(), juce::StringArray ({ "qVextrel.settings", "qVextrel.settings.unreadable" }));
            EXPECT_EQ (bytesOf (unreadableFile()), oldBytes);
        }
        else
        {
            EXPECT_EQ (bytesOf (settingsFile), oldBytes);
            EXPECT_EQ (settingsFolderContent(), juce::StringArray ("qVextrel.settings"));
        }
    }
}

// A readable file is never moved aside, a missing one is simply created, an older kept copy is
// replaced only by a newer unreadable file, and of two objects open on an unreadable file only
// the first to save moves it: the second finds the first's file readable and replaces it.
TEST (SettingsStore, OnlyAFileThatCouldNotBeReadIsMovedAside)
{
    {
        SCOPED_TRACE ("missing, then readable");
        const ScopedTemporaryHome home;
        RecordingDisplaySettings settings;
        SettingsStore::saveDisplaySettingsToFile (settings);
        SettingsStore::saveTheme (0);
        SettingsStore::saveDisplaySettingsToFile (settings);
        EXPECT_EQ (settingsFolderContent(), juce::StringArray ("qVextrel.settings"));
    }

    {
        SCOPED_TRACE ("an older kept copy");
        const ScopedTemporaryHome home;
        ScopedTemporaryHome::writeSettingsFile (ScopedTemporaryHome::propertiesXml ({ { "uiTheme", "1" } }));
        unreadableFile().replaceWithText ("ancient");

        SettingsStore::saveTheme (0);
        EXPECT_EQ (unreadableFile().loadFileAsString(), "ancient") << "a readable file is not moved";

        ScopedTemporaryHome::writeSettingsFile ("not XML");
        SettingsStore::saveTheme (0);
        EXPECT_EQ (unreadableFile().loadFileAsString(), "not XML");
        EXPECT_EQ (ScopedTemporaryHome::readSettingsFile().at ("uiTheme"), "0");
    }

    {
        SCOPED_TRACE ("two objects open at once");
        const ScopedTemporaryHome home;
        ScopedTemporaryHome::writeSettingsFile ("<PROPERTIES><VALUE name=\"uiTheme\" val=\"1\">");

        auto a = SettingsStore::openSettingsFile();
        auto b = SettingsStore::openSettingsFile();
        a->setValue ("editorWidth", 1300);
        b->setValue ("editorHeight", 700);
        EXPECT_TRUE (a->saveIfNeeded());
        EXPECT_TRUE (b->saveIfNeeded());

        EXPECT_EQ (unreadableFile().loadFileAsString(), "<PROPERTIES><VALUE name=\"uiTheme\" val=\"1\">");
        EXPECT_EQ (ScopedTemporaryHome::readSettingsFile().count ("editorHeight"), 1u);
    }
}

// A settings file kept elsewhere and linked into place stays linked: the file at the end of the
// link is written, and when it could not be read it is kept aside in its own folder.
TEST (SettingsStore, ALinkedSettingsFileStaysLinked)
{
    const ScopedTemporaryHome home;
    const auto settingsFile = ScopedTemporaryHome::settingsFile();
    ASSERT_TRUE (settingsFile.getParentDirectory().createDirectory());
    const auto dotfiles = home.getHome().getChildFile ("dotfiles");
    ASSERT_TRUE (dotfiles.createDirectory());
    const auto real = dotfiles.getChildFile ("qvextrel.xml");
    ASSERT_TRUE (real.replaceWithText ("cut <PROPERTIES"));
    ASSERT_TRUE (FileWriteScenarios::makeLink (real.getFullPathName(), settingsFile));

    RecordingDisplaySettings settings;
    SettingsStore::saveDisplaySettingsToFile (settings);

    EXPECT_TRUE (FileWriteScenarios::isLink (settingsFile));
    EXPECT_EQ (ScopedTemporaryHome::readSettingsFile().size(), (size_t) spectrumKeys.size());
    EXPECT_EQ (dotfiles.getChildFile ("qVextrel.settings.unreadable").loadFileAsString(), "cut <PROPERTIES");
    EXPECT_EQ (settingsFolderContent(), juce::StringArray ("qVextrel.settings"));

    SettingsStore::saveTheme (1);
    EXPECT_TRUE (FileWriteScenarios::isLink (settingsFile));
    EXPECT_EQ (ScopedTemporaryHome::readSettingsFile().at ("uiTheme"), "1");
    EXPECT_EQ (FileWriteScenarios::namesIn (dotfiles), juce::StringArray ({ "qVextrel.settings.unreadable", "qvextrel.xml" }));
}

// Every save of the settings file goes through the durable writer: a link to a file, to a link
// or into another folder stays a link; a dangling link, a read-only file and a read-only folder
// are refused and left as they were.
TEST (SettingsStore, SavingKeepsLinksAndRefusesFilesTheUserMayNotWrite)
{
    for (const auto& scenario : FileWriteScenarios::all())
    {
        SCOPED_TRACE (scenario.name);
        const ScopedTemporaryHome home;
        const auto settingsFile = ScopedTemporaryHome::settingsFile();
        ASSERT_TRUE (settingsFile.getParentDirectory().createDirectory());
        const auto elsewhere = home.getHome().getChildFile ("dotfiles");
        ASSERT_TRUE (elsewhere.createDirectory());

        const auto arranged = FileWriteScenarios::arrange (scenario, settingsFile, elsewhere,
            ScopedTemporaryHome::propertiesXml ({ { "editorWidth", "1500" }, { "uiTheme", "0" } }));

        const auto saved = FileWriteScenarios::save (scenario, saveSpectrumKeysWithoutTimer);

        FileWriteScenarios::restorePermissions (arranged);

        FileWriteScenarios::expectOutcome (scenario, arranged, saved, [] (const std::string&)
        {
            // A normal save: the thirteen keys added to the two the file held.
            const auto values = ScopedTemporaryHome::readSettingsFile();
            return values.size() == (size_t) spectrumKeys.size() + 2 && values.count ("editorWidth") == 1;
        });
    }
}

TEST (SettingsStore, ASettingsFileThatIsAFolderIsNeitherReadNorReplaced)
{
    const ScopedTemporaryHome home;
    ASSERT_TRUE (ScopedTemporaryHome::settingsFile().createDirectory());

    EXPECT_EQ (loadFromFile(), "");

    RecordingDisplaySettings settings;
    SettingsStore::saveDisplaySettingsToFile (settings);
    SettingsStore::saveTheme (0);

    auto file = SettingsStore::openSettingsFile();
    file->setValue ("editorWidth", 1200);
    EXPECT_FALSE (file->saveIfNeeded());
    file.reset();

    EXPECT_TRUE (ScopedTemporaryHome::settingsFile().isDirectory());
}

// A settings file that the writer refuses makes every save fail and stays as it is; the host's
// log (standard error) is told why, once, however often the settings are saved. What the log was
// told last is the process's memory, which a forked child inherits: the cases run in a fresh
// process of this program, where no earlier test's save failed.
TEST (SettingsStore, ASettingsFileThatCannotBeSavedIsNamedOnceInTheHostsLog)
{
    constexpr const char* freshProcess = "QVEXTREL_TEST_FRESH_PROCESS";

    if (std::getenv (freshProcess) == nullptr)
    {
        EXPECT_EQ (ChildProcess::runTestAfresh ("SettingsStore.ASettingsFileThatCannotBeSavedIsNamedOnceInTheHostsLog", freshProcess, "1"), 0)
            << "the test in the fresh process failed (1) or a signal ended it (-1)";
        return;
    }

    enum class Made { folder, danglingLink, readOnlyFile, readOnlyFolder };

    struct Case { const char* name; Made made; bool asOrdinaryUser; const char* reason; };

    const Case cases[] = {
        { "a folder",               Made::folder,         false, "it is a folder" },
        { "a link that leads nowhere", Made::danglingLink, false, "it is a symbolic link that leads nowhere" },
        { "a read-only file",       Made::readOnlyFile,   true,  "the user may not write it" },
        { "in a read-only folder",  Made::readOnlyFolder, true,  "it could not be written (Permission denied)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const ScopedTemporaryHome home;
        const auto file = ScopedTemporaryHome::settingsFile();
        const auto folder = file.getParentDirectory();
        const auto path = [] (const juce::File& f) { return f.getFullPathName().toRawUTF8(); };
        ASSERT_TRUE (folder.createDirectory());

        switch (c.made)
        {
            case Made::folder:          ASSERT_TRUE (file.createDirectory()); break;
            case Made::danglingLink:    ASSERT_EQ (::symlink ("elsewhere/missing", path (file)), 0); break;
            case Made::readOnlyFile:
            case Made::readOnlyFolder:
                ScopedTemporaryHome::writeSettingsFile (ScopedTemporaryHome::propertiesXml ({ { "uiTheme", "1" } }));
                ASSERT_EQ (::chmod (path (folder), c.made == Made::readOnlyFile ? 0777 : 0555), 0);
                ASSERT_EQ (::chmod (path (file), c.made == Made::readOnlyFile ? 0444 : 0666), 0);
                break;
        }

        const auto log = home.getHome().getChildFile ("stderr.txt");
        const auto logPath = log.getFullPathName().toStdString();
        const auto asOrdinaryUser = c.asOrdinaryUser;
        const auto result = ChildProcess::run ([&]
        {
            const auto fd = ::open (logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);

            if (fd < 0 || ::dup2 (fd, STDERR_FILENO) < 0 || (asOrdinaryUser && ! ChildProcess::becomeOrdinaryUser()))
                return ChildProcess::setUpFailed;

            const auto saved = saveSpectrumKeysWithoutTimer() || saveSpectrumKeysWithoutTimer();
            return saved ? 1 : 0;
        });

        ::chmod (path (folder), 0755);
        EXPECT_EQ (result, 0) << "a save succeeded";
        EXPECT_EQ (log.loadFileAsString(), "qVextrel: the settings are not saved to " + file.getFullPathName() + ": " + c.reason + "\n");
        EXPECT_EQ (settingsFolderContent(), juce::StringArray ("qVextrel.settings"));
    }
}

TEST (SettingsStore, ValuesHeldAsXmlKeepJucesFormat)
{
    const ScopedTemporaryHome home;

    {
        auto file = SettingsStore::openSettingsFile();
        file->setValue ("layout", "<layout width=\"3\"/>");
        file->setValue ("editorWidth", 1500);
    }

    const auto doc = SafeXml::parseFile (ScopedTemporaryHome::settingsFile());
    ASSERT_NE (doc, nullptr);
    EXPECT_EQ (doc->getTagName(), "PROPERTIES");

    // Destruction wrote the pending values; the element is a child element, as JUCE stores it.
    const auto reopened = SettingsStore::openSettingsFile();
    EXPECT_EQ (reopened->getIntValue ("editorWidth"), 1500);
    EXPECT_EQ (reopened->getValue ("layout"), "<layout width=\"3\"/>");

    bool sawChildElement = false;

    for (auto* e : doc->getChildIterator())
        sawChildElement = sawChildElement || e->getChildByName ("layout") != nullptr;

    EXPECT_TRUE (sawChildElement);
}

TEST (SettingsStore, InstancesSavingInTurnLeaveAWellFormedFileWithTheLastValues)
{
    const ScopedTemporaryHome home;

    auto first = unusualSettings();
    RecordingDisplaySettings second;

    // Two objects open on the file at once, as two plug-in windows may hold them.
    auto a = SettingsStore::openSettingsFile();
    auto b = SettingsStore::openSettingsFile();
    a->setValue ("editorWidth", 1300);
    b->setValue ("editorWidth", 1400);
    EXPECT_TRUE (a->saveIfNeeded());
    EXPECT_TRUE (b->saveIfNeeded());

    for (int round = 0; round < 3; ++round)
    {
        SettingsStore::saveDisplaySettingsToFile (first);
        SettingsStore::saveTheme (0);
        SettingsStore::saveDisplaySettingsToFile (second);
        SettingsStore::saveTheme (1);
    }

    a.reset();
    b.reset();

    ASSERT_NE (SafeXml::parseFile (ScopedTemporaryHome::settingsFile()), nullptr);

    RecordingDisplaySettings loaded = unusualSettings();
    SettingsStore::loadDisplaySettingsFromFile (loaded);
    expectSameValues (SpectrumSettingsValues::of (loaded), SpectrumSettingsValues::of (second));

    const auto values = ScopedTemporaryHome::readSettingsFile();
    EXPECT_EQ (values.at ("uiTheme"), "1");
    EXPECT_EQ (values.at ("editorWidth"), "1400");

    // Nothing is left behind in the folder but the file itself.
    EXPECT_EQ (ScopedTemporaryHome::settingsFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}
