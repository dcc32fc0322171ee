#include "core/DisplayState.h"
#include "core/ParameterIDs.h"
#include "core/PluginProcessor.h"
#include "core/PresetManager.h"
#include "ChildProcess.h"
#include "FileWriteScenarios.h"
#include "MessageLoop.h"
#include "TemporaryHome.h"
#include "ParameterTestHelpers.h"
#include "ScopedFifo.h"
#include "ManyNames.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace
{
    using namespace ParameterTestHelpers;

    /** A processor, a preset manager in a temporary home, and a stand-in for the editor's
        display state behind the manager's two callbacks. */
    class PresetManagerTest : public ::testing::Test
    {
    protected:
        PresetManagerTest()
        {
            manager.getDisplayState = [this] { return editorDisplay.createCopy(); };
            manager.applyDisplayState = [this] (const juce::ValueTree& state)
            {
                applied.push_back (state.createCopy());
                editorDisplay = typedLikeTheEditor (state);
            };
        }

        /** The editor keeps the values it applies as numbers and flags, while a loaded preset
            holds the texts of its file. */
        static juce::ValueTree typedLikeTheEditor (const juce::ValueTree& state)
        {
            juce::ValueTree typed (DisplayState::type);

            for (int i = 0; i < state.getNumProperties(); ++i)
            {
                const auto key = state.getPropertyName (i);
                const auto& value = state[key];

                if (key == DisplayState::curveDecay || key == DisplayState::slopeDb)
                    typed.setProperty (key, static_cast<double> (value), nullptr);
                else if (key == DisplayState::spectralColoring)
                    typed.setProperty (key, static_cast<bool> (value), nullptr);
                else
                    typed.setProperty (key, static_cast<int> (value), nullptr);
            }

            return typed;
        }

        juce::File presetFile (const juce::String& name) const    { return presetFolder.getChildFile (name + ".xml"); }

        juce::StringArray listedNames() const
        {
            juce::StringArray names;

            for (const auto& entry : manager.getPresetList())
                names.add (entry.name);

            return names;
        }

        PresetEntry writePresetFile (const juce::String& name, const juce::String& text) const
        {
            presetFile (name).replaceWithText (text);
            return { name, presetFile (name) };
        }

        TemporaryHome home;
        const juce::File presetFolder { home.getHome().getChildFile (".config/KelmoAudio/qVextrel/Presets") };
        qVextrelAudioProcessor processor;
        PresetManager manager { processor.parameters };
        juce::ValueTree editorDisplay { PresetManager::createDefaultDisplayState() };
        std::vector<juce::ValueTree> applied;
    };

    const juce::String someParameters ("<Parameters><PARAM id=\"gain\" value=\"-20.0\"/>"
                                       "<PARAM id=\"transientLength\" value=\"5.0\"/></Parameters>");
}

//==============================================================================
TEST_F (PresetManagerTest, PresetFolderIsCreatedInTheApplicationDataFolder)
{
    EXPECT_TRUE (presetFolder.isDirectory());
    EXPECT_TRUE (manager.getPresetList().isEmpty());
    EXPECT_EQ (manager.getCurrentPresetName(), "Init");
}

TEST_F (PresetManagerTest, DefaultDisplayStateHasTheNineKeysInOrder)
{
    const auto state = PresetManager::createDefaultDisplayState();

    EXPECT_TRUE (state.hasType ("Display"));
    ASSERT_EQ (state.getNumProperties(), 9);

    const juce::StringArray keys { "channelMode", "fftOrder", "curveDecay", "slopeDb", "overlapFactor",
                                   "viewMode", "vScale", "timeDivision", "spectralColoring" };
    const std::vector<juce::var> values { 0, 13, static_cast<double> (0.95f), 0.0, 4, 0, 1, 2, false };

    for (int i = 0; i < keys.size(); ++i)
    {
        EXPECT_EQ (state.getPropertyName (i).toString(), keys[i]);
        EXPECT_TRUE (state[state.getPropertyName (i)].equalsWithSameType (values[static_cast<size_t> (i)])) << keys[i];
    }
}

// The file text is JUCE's writer with a UTF-8 declaration, CR LF line ends and a line wrap of 60
// (the long "Display" element wraps its attributes).
TEST_F (PresetManagerTest, SavedFileTextIsExact)
{
    setParameter (processor, ParameterIDs::gain, -6.0f);
    setParameter (processor, ParameterIDs::dryWet, 50.0f);
    setParameter (processor, ParameterIDs::outputSecondaryEnable, 0.0f);
    setParameter (processor, ParameterIDs::transientLength, 2.5f);
    editorDisplay.setProperty (DisplayState::channelMode, 2, nullptr);
    editorDisplay.setProperty (DisplayState::spectralColoring, true, nullptr);

    ASSERT_TRUE (manager.savePreset ("Known"));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (presetFile ("Known").loadFileAsData (bytes));

    const juce::String expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "\r\n"
        "<Preset>\r\n"
        "  <Parameters>\r\n"
        "    <PARAM id=\"bypass\" value=\"0.0\"/>\r\n"
        "    <PARAM id=\"dryWet\" value=\"50.0\"/>\r\n"
        "    <PARAM id=\"gain\" value=\"-6.0\"/>\r\n"
        "    <PARAM id=\"outputPrimaryEnable\" value=\"1.0\"/>\r\n"
        "    <PARAM id=\"outputSecondaryEnable\" value=\"0.0\"/>\r\n"
        "    <PARAM id=\"transientLength\" value=\"2.5\"/>\r\n"
        "  </Parameters>\r\n"
        "  <Display channelMode=\"2\" fftOrder=\"13\" curveDecay=\"0.949999988079071\"\r\n"
        "           slopeDb=\"0.0\" overlapFactor=\"4\" viewMode=\"0\" vScale=\"1\" timeDivision=\"2\"\r\n"
        "           spectralColoring=\"1\"/>\r\n"
        "</Preset>\r\n";

    EXPECT_EQ (bytes.toString(), expected);
}

TEST_F (PresetManagerTest, SaveThenLoadRestoresParametersAndDisplayState)
{
    setParameter (processor, ParameterIDs::gain, -20.0f);
    setParameter (processor, ParameterIDs::bypass, 1.0f);
    editorDisplay.setProperty (DisplayState::fftOrder, 12, nullptr);
    const auto savedDisplay = editorDisplay.createCopy();
    ASSERT_TRUE (manager.savePreset ("Round Trip"));

    setParameter (processor, ParameterIDs::gain, 5.0f);
    setParameter (processor, ParameterIDs::bypass, 0.0f);
    editorDisplay.setProperty (DisplayState::fftOrder, 14, nullptr);
    manager.loadInit();

    ASSERT_TRUE (manager.loadPreset ({ "Round Trip", presetFile ("Round Trip") }));

    EXPECT_FLOAT_EQ (parameterValue (processor, ParameterIDs::gain), -20.0f);
    EXPECT_FLOAT_EQ (parameterValue (processor, ParameterIDs::bypass), 1.0f);
    ASSERT_FALSE (applied.empty());
    EXPECT_TRUE (applied.back().isEquivalentTo (savedDisplay));
    EXPECT_EQ (manager.getCurrentPresetName(), "Round Trip");
    EXPECT_FALSE (manager.isModified());
}

TEST_F (PresetManagerTest, SaveTrimsTheNameAndOverwritesAnExistingPreset)
{
    setParameter (processor, ParameterIDs::gain, -1.0f);
    ASSERT_TRUE (manager.savePreset ("  Lead Vocal \t"));
    EXPECT_EQ (manager.getCurrentPresetName(), "Lead Vocal");
    EXPECT_TRUE (presetFile ("Lead Vocal").existsAsFile());

    setParameter (processor, ParameterIDs::gain, -2.0f);
    ASSERT_TRUE (manager.savePreset ("Lead Vocal"));
    EXPECT_EQ (listedNames(), juce::StringArray ("Lead Vocal"));

    setParameter (processor, ParameterIDs::gain, 0.0f);
    manager.loadPreset (manager.getPresetList()[0]);
    EXPECT_FLOAT_EQ (parameterValue (processor, ParameterIDs::gain), -2.0f);
}

// A save that cannot complete (a full disk mid-write, a folder the user may not write) reports
// false, keeps the current name, leaves an existing preset byte for byte and leaves no file
// behind. Both run in a child process: one under a file-size limit smaller than the preset, the
// other as an ordinary user, since the superuser writes into read-only folders.
TEST_F (PresetManagerTest, FailedSaveKeepsTheOldPresetAndLeavesNothingBehind)
{
    setParameter (processor, ParameterIDs::gain, -12.0f);
    ASSERT_TRUE (manager.savePreset ("Existing"));
    juce::MemoryBlock old;
    ASSERT_TRUE (presetFile ("Existing").loadFileAsData (old));
    ASSERT_GT (old.getSize(), 400u);
    manager.loadInit();

    struct Case { const char* name; int folderMode; std::function<bool()> restrictChild; };
    const auto halfThePreset = static_cast<rlim_t> (old.getSize() / 2);

    for (const auto& c : { Case { "disk full", 0755, [=] { return ChildProcess::limitFileSize (halfThePreset); } },
                           Case { "read-only folder", 0555, [] { return ChildProcess::becomeOrdinaryUser(); } } })
    {
        SCOPED_TRACE (c.name);
        ASSERT_EQ (::chmod (presetFolder.getFullPathName().toRawUTF8(), static_cast<mode_t> (c.folderMode)), 0);

        const auto result = ChildProcess::run ([&]
        {
            if (! c.restrictChild())
                return ChildProcess::setUpFailed;

            setParameter (processor, ParameterIDs::gain, 6.0f);

            if (manager.savePreset ("Existing") || manager.savePreset ("New"))
                return 1;

            return manager.getCurrentPresetName() == "Init" && manager.isModified() ? 0 : 2;
        });

        ::chmod (presetFolder.getFullPathName().toRawUTF8(), 0755);

        EXPECT_EQ (result, 0) << "1: a save reported success, 2: the name or the mark changed";
        juce::MemoryBlock now;
        EXPECT_TRUE (presetFile ("Existing").loadFileAsData (now));
        EXPECT_EQ (now.toString(), old.toString());
        EXPECT_EQ (presetFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
        EXPECT_TRUE (manager.loadPreset ({ "Existing", presetFile ("Existing") }));
        EXPECT_FLOAT_EQ (parameterValue (processor, ParameterIDs::gain), -12.0f);
        manager.loadInit();
    }
}

// A preset kept elsewhere and linked into the preset folder stays linked when it is saved over:
// the file at the end of the links gets the preset. A dangling link, a preset the user protected
// (read-only) and a read-only folder are refused: false, the name stays, nothing changes.
TEST_F (PresetManagerTest, SavingKeepsLinksAndRefusesFilesTheUserMayNotWrite)
{
    const auto elsewhere = home.getHome().getChildFile ("dotfiles");

    for (const auto& scenario : FileWriteScenarios::all())
    {
        SCOPED_TRACE (scenario.name);

        for (const auto& f : presetFolder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
            ::unlink (f.getFullPathName().toRawUTF8());

        elsewhere.deleteRecursively();
        ASSERT_TRUE (elsewhere.createDirectory());
        manager.loadInit();

        const auto arranged = FileWriteScenarios::arrange (scenario, presetFile ("Mine"), elsewhere,
                                                           "<Preset><Parameters/></Preset>");
        setParameter (processor, ParameterIDs::gain, -7.0f);

        const auto saved = FileWriteScenarios::save (scenario, [this] { return manager.savePreset ("Mine"); });
        FileWriteScenarios::restorePermissions (arranged);

        FileWriteScenarios::expectOutcome (scenario, arranged, saved, [] (const std::string& bytes)
        {
            const auto xml = juce::parseXML (juce::String::fromUTF8 (bytes.data(), (int) bytes.size()));
            return xml != nullptr && xml->hasTagName ("Preset") && xml->getChildByName ("Parameters") != nullptr
                && xml->getChildByName ("Display") != nullptr;
        });

        EXPECT_EQ (manager.getCurrentPresetName(), scenario.saved ? "Mine" : "Init");

        if (scenario.saved)
        {
            // Loaded through the link, the preset gives back what was saved.
            setParameter (processor, ParameterIDs::gain, 0.0f);
            EXPECT_TRUE (manager.loadPreset ({ "Mine", presetFile ("Mine") }));
            EXPECT_FLOAT_EQ (parameterValue (processor, ParameterIDs::gain), -7.0f);
        }
    }
}

// Names that would leave the preset folder, name a device, or that some system cannot store
// are refused: nothing is written anywhere and the current name stays.
TEST_F (PresetManagerTest, UnsafeNamesAreRefused)
{
    const juce::StringArray names { "", "   ", "a/b", "a\\b", "..", ".", "...", "../escape", "~escape", "~/escape",
                                    "/tmp/escape", "C:escape", "a<b", "a>b", "a\"b", "a|b", "a?b", "a*b",
                                    "tab\tinside", juce::String ("bell") + juce::String::charToString (7),
                                    "ends with dot.", "CON", "con", "Nul.backup", "AUX .x", "PRN", "COM1", "lpt9",
                                    "CONIN$" };

    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        EXPECT_FALSE (manager.savePreset (name));
        EXPECT_EQ (manager.getCurrentPresetName(), "Init");
    }

    EXPECT_EQ (presetFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (home.getHome().findChildFiles (juce::File::findFiles, true).size(), 0);
    EXPECT_FALSE (presetFolder.getParentDirectory().getChildFile ("escape.xml").exists());
}

TEST_F (PresetManagerTest, OrdinaryNamesAreAccepted)
{
    for (const auto* name : { "Console", "COM10", "Comfort", "a.b", "Mix 2 (final)", "x~y", "Über Bass" })
    {
        const auto utf8Name = juce::String (juce::CharPointer_UTF8 (name));
        SCOPED_TRACE (utf8Name);
        EXPECT_TRUE (manager.savePreset (utf8Name));
        EXPECT_TRUE (presetFile (utf8Name).existsAsFile());
    }
}

TEST_F (PresetManagerTest, ListIsSortedIgnoringCaseAndHoldsOnlyXmlFiles)
{
    struct Case { juce::StringArray files; juce::StringArray listed; };

    for (const auto& c : { Case { { "a", "B" }, { "a", "B" } },
                           Case { { "b", "A" }, { "A", "b" } },
                           Case { { "zeta", "Alpha", "mid", "Beta" }, { "Alpha", "Beta", "mid", "zeta" } } })
    {
        SCOPED_TRACE (c.files.joinIntoString (","));
        presetFolder.deleteRecursively();
        presetFolder.createDirectory();

        for (const auto& name : c.files)
            presetFile (name).replaceWithText ("<Preset/>");

        presetFolder.getChildFile ("notes.txt").replaceWithText ("x");
        presetFolder.getChildFile ("folder.xml").createDirectory();

        EXPECT_EQ (listedNames(), c.listed);
    }
}

// The list holds only what could be loaded: files are opened and checked without being read
// (a named pipe would make the menu wait for a writer), so that a file that holds no preset is
// still listed, and refused when it is chosen.
TEST_F (PresetManagerTest, ListShowsOnlyFilesThatCouldBeLoaded)
{
    presetFolder.createDirectory();
    presetFile ("Plain").replaceWithText ("<Preset/>");
    presetFile ("Damaged").replaceWithText ("<Preset");
    presetFile ("Too Large").replaceWithText (juce::String::repeatedString (" ", 1024 * 1024) + "<Preset/>");

    const auto link = [this] (const char* name, const juce::String& target)
    {
        EXPECT_EQ (::symlink (target.toRawUTF8(), presetFile (name).getFullPathName().toRawUTF8()), 0);
    };

    link ("Linked", presetFile ("Plain").getFullPathName());
    link ("Dangling", presetFile ("Nowhere").getFullPathName());
    link ("Loop", presetFile ("Loop").getFullPathName());
    link ("Device", "/dev/zero");
    const ScopedFifo fifo (presetFile ("Pipe"));
    ASSERT_TRUE (fifo.isValid());

    // Written by the superuser with no rights for others: unreadable to an ordinary user.
    presetFile ("Private").replaceWithText ("<Preset/>");
    ASSERT_EQ (::chmod (presetFile ("Private").getFullPathName().toRawUTF8(), 0600), 0);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ (listedNames(), juce::StringArray ({ "Damaged", "Linked", "Plain", "Private" }));
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    std::printf ("the preset list returned in %.1f ms\n", elapsed);
    EXPECT_LT (elapsed, 1000.0);

    // As an ordinary user the private file goes too (the superuser reads every file).
    const auto result = ChildProcess::run ([this]
    {
        if (! ChildProcess::becomeOrdinaryUser())
            return 101;

        return listedNames() == juce::StringArray ({ "Damaged", "Linked", "Plain" }) ? 0 : 1;
    });

    EXPECT_EQ (result, 0);
}

// Any root is accepted and the children are found ignoring case; the parameter state still
// becomes a "Parameters" tree, so that the plug-in state saved next is restorable.
TEST_F (PresetManagerTest, LoadAcceptsAnyRootAndChildrenInAnyCase)
{
    const auto entry = writePresetFile ("Foreign", "<Something><parameters><PARAM id=\"gain\" value=\"-20.0\"/></parameters>"
                                                   "<DISPLAY channelMode=\"1\"/></Something>");

    ASSERT_TRUE (manager.loadPreset (entry));
    EXPECT_FLOAT_EQ (parameterValue (processor, ParameterIDs::gain), -20.0f);
    EXPECT_TRUE (processor.parameters.state.hasType ("Parameters"));
    ASSERT_FALSE (applied.empty());
    EXPECT_TRUE (applied.back().hasType ("Display"));
    EXPECT_EQ (static_cast<int> (applied.back()[DisplayState::channelMode]), 1);
    EXPECT_FALSE (manager.isModified());

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    qVextrelAudioProcessor fresh;
    fresh.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    EXPECT_FLOAT_EQ (parameterValue (fresh, ParameterIDs::gain), -20.0f);
}

TEST_F (PresetManagerTest, IncompleteDisplayIsHandedOnAndBecomesTheSnapshot)
{
    const auto entry = writePresetFile ("Partial", "<Preset>" + someParameters + "<Display viewMode=\"1\"/></Preset>");

    ASSERT_TRUE (manager.loadPreset (entry));

    juce::ValueTree expected ("Display");
    expected.setProperty (DisplayState::viewMode, "1", nullptr);
    ASSERT_EQ (applied.size(), 1u);
    EXPECT_TRUE (applied[0].isEquivalentTo (expected));
    EXPECT_FALSE (manager.isModified());
}

TEST_F (PresetManagerTest, FileWithoutParametersAppliesItsDisplayAndName)
{
    setParameter (processor, ParameterIDs::gain, -3.0f);
    const auto entry = writePresetFile ("Display Only", "<Preset><Display channelMode=\"2\"/></Preset>");

    EXPECT_FALSE (manager.loadPreset (entry));
    EXPECT_FLOAT_EQ (parameterValue (processor, ParameterIDs::gain), -3.0f);
    EXPECT_EQ (manager.getCurrentPresetName(), "Display Only");
    ASSERT_EQ (applied.size(), 1u);
    EXPECT_EQ (static_cast<int> (applied[0][DisplayState::channelMode]), 2);

    // Without a "Display" child the default display state applies.
    EXPECT_TRUE (manager.loadPreset (writePresetFile ("No Display", "<Preset>" + someParameters + "</Preset>")));
    EXPECT_TRUE (applied.back().isEquivalentTo (PresetManager::createDefaultDisplayState()));
}

// A file that cannot be read, does not parse, declares a DOCTYPE or ENTITY, nests or grows
// without bound, leaves the parameters, the name, the mark and the display as they were.
TEST_F (PresetManagerTest, UnreadableOrHostileFilesChangeNothing)
{
    ASSERT_TRUE (manager.savePreset ("Current"));
    setParameter (processor, ParameterIDs::gain, -3.0f);
    ASSERT_TRUE (manager.isModified());

    juce::MemoryOutputStream nested, oversize;
    nested << "<Preset>" << someParameters;
    oversize << "<Preset>" << someParameters << "<!--";

    for (int i = 0; i < 100000; ++i)
        nested << "<a>";

    for (int i = 0; i < 1024 * 1024 / 16; ++i)
        oversize << "0123456789abcdef";

    oversize << "--></Preset>";
    const auto secret = home.getHome().getChildFile ("secret.txt");
    secret.replaceWithText ("-20.0");

    // A decoy root inside what is one comment, then what a reader that took the decoy would
    // have read unchecked: nesting that overflowed JUCE's recursive parser, names that filled
    // its sorted pool for a second.
    const juce::String decoy ("<!--><Preset/>-->");
    juce::MemoryOutputStream decoyNames;
    decoyNames << decoy << "<Preset><Parameters><PARAM id=\"gain\" value=\"-20.0\"";
    writeDistinctAttributeNames (decoyNames, 80000);
    decoyNames << "/></Parameters></Preset>";
    const ScopedFifo fifo (presetFile ("Pipe"));
    ASSERT_TRUE (fifo.isValid());

    struct Case { const char* name; PresetEntry entry; };
    const std::vector<Case> cases {
        { "missing file", { "Missing", presetFile ("Missing") } },
        { "folder", { "Folder", presetFolder } },
        { "empty path", { "Empty", {} } },
        { "not XML", writePresetFile ("Garbage", "this is not XML") },
        { "truncated", writePresetFile ("Truncated", "<Preset><Parameters><PARAM id=\"gain\" value=\"-20") },
        { "external DTD", writePresetFile ("Dtd", "<!DOCTYPE Preset SYSTEM \"" + secret.getFullPathName() + "\">"
                                                  "<Preset>" + someParameters + "</Preset>") },
        { "entity", writePresetFile ("Entity", "<!DOCTYPE Preset [<!ENTITY v SYSTEM \"" + secret.getFullPathName() + "\">]>"
                                               "<Preset><Parameters><PARAM id=\"gain\" value=\"&v;\"/></Parameters></Preset>") },
        { "deep nesting", writePresetFile ("Nested", nested.toString()) },
        { "over one MiB", writePresetFile ("Oversize", oversize.toString()) },
        { "endless device", { "Zero", juce::File ("/dev/zero") } },
        { "named pipe", { "Pipe", fifo.getFile() } },
        { "deep nesting behind a decoy", writePresetFile ("Decoy Nested", decoy + nested.toString()) },
        { "80000 names behind a decoy", writePresetFile ("Decoy Names", decoyNames.toString()) },
        { "a DOCTYPE behind a decoy", writePresetFile ("Decoy Entity", decoy + "<!DOCTYPE Preset [<!ENTITY v \"-20.0\">]>"
                                                      "<Preset><Parameters><PARAM id=\"gain\" value=\"&v;\"/></Parameters></Preset>") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        applied.clear();

        const auto start = juce::Time::getMillisecondCounterHiRes();
        EXPECT_FALSE (manager.loadPreset (c.entry));
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
        std::printf ("%s: refused in %.1f ms\n", c.name, elapsed);
        EXPECT_LT (elapsed, 1000.0);

        EXPECT_FLOAT_EQ (parameterValue (processor, ParameterIDs::gain), -3.0f);
        EXPECT_EQ (manager.getCurrentPresetName(), "Current");
        EXPECT_TRUE (manager.isModified());
        EXPECT_TRUE (applied.empty());
    }
}

// Presets of a later version may hold elements and attributes this one does not know: they are
// skipped, and the values it knows load. Their names once went into JUCE's process-wide pool of
// names (a sorted array that each new name is inserted into, emptied at most every 30 s), so
// that each preset of new names, within every limit, read slower than the one before: the last
// of 1000 must read in about the time of the first (the bound is generous for a busy machine).
TEST_F (PresetManagerTest, PresetsOfUnknownNamesLoadTheirKnownValuesEachInAboutTheTimeOfTheFirst)
{
    constexpr int numPresets = 1000, namesEach = 250;
    constexpr size_t compared = 50;
    std::vector<double> elapsed;

    for (int preset = 0; preset < numPresets; ++preset)
    {
        // Each preset's names sort before those of the presets before it, so that each new name
        // of the pool took a move of the whole pool.
        const auto later = [preset] (const char* what)
        {
            juce::MemoryOutputStream names;
            writeDistinctAttributeNames (names, namesEach, getDescendingNamePrefix (preset, numPresets) + what);
            return names.toString();
        };

        const auto gain = -static_cast<float> (1 + preset % 20);
        const auto entry = writePresetFile ("Later", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Preset" + later ("p") + ">"
                                                     "<Parameters><PARAM id=\"gain\" value=\"" + juce::String (gain, 1) + "\"" + later ("g") + "/>"
                                                     "<Later" + later ("e") + "><PARAM id=\"gain\" value=\"-40.0\"/></Later></Parameters>"
                                                     "<Display channelMode=\"2\"" + later ("d") + "/></Preset>\r\n");

        const auto start = juce::Time::getMillisecondCounterHiRes();
        ASSERT_TRUE (manager.loadPreset (entry)) << preset;
        elapsed.push_back (juce::Time::getMillisecondCounterHiRes() - start);

        ASSERT_FLOAT_EQ (parameterValue (processor, ParameterIDs::gain), gain) << preset;
        ASSERT_EQ (static_cast<int> (applied.back()[DisplayState::channelMode]), 2) << preset;
    }

    const auto first = getMeanOf (elapsed, 0, compared), last = getMeanOf (elapsed, elapsed.size() - compared, compared);
    std::printf ("%d presets of unknown names: the first %zu in %.2f ms each, the last %zu in %.2f ms each\n",
                 numPresets, compared, first, compared, last);
    EXPECT_LT (last, 3.0 * first + 2.0);
}

TEST_F (PresetManagerTest, NonFiniteValuesInAPresetAreIgnored)
{
    setParameter (processor, ParameterIDs::transientLength, 4.0f);
    const auto entry = writePresetFile ("Broken", "<Preset><Parameters><PARAM id=\"transientLength\" value=\"nan\"/>"
                                                  "<PARAM id=\"gain\" value=\"-9.0\"/></Parameters></Preset>");

    EXPECT_TRUE (manager.loadPreset (entry));
    EXPECT_FLOAT_EQ (parameterValue (processor, ParameterIDs::transientLength), 4.0f);
    EXPECT_FLOAT_EQ (processor.dsp.getTransientLength(), 4.0f);
    EXPECT_FLOAT_EQ (parameterValue (processor, ParameterIDs::gain), -9.0f);
}

TEST_F (PresetManagerTest, InitSetsDefaultsAndTheDefaultDisplayState)
{
    setParameter (processor, ParameterIDs::gain, -20.0f);
    setParameter (processor, ParameterIDs::dryWet, 10.0f);
    setParameter (processor, ParameterIDs::outputPrimaryEnable, 0.0f);
    setParameter (processor, ParameterIDs::transientLength, 8.0f);
    editorDisplay.setProperty (DisplayState::viewMode, 1, nullptr);
    ASSERT_TRUE (manager.savePreset ("Something"));

    manager.loadInit();

    for (auto* parameter : processor.getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            EXPECT_FLOAT_EQ (ranged->getValue(), ranged->getDefaultValue()) << ranged->getName (32);
        }
    }

    EXPECT_FLOAT_EQ (processor.dsp.getTransientLength(), 1.0f);
    EXPECT_TRUE (applied.back().isEquivalentTo (PresetManager::createDefaultDisplayState()));
    EXPECT_EQ (manager.getCurrentPresetName(), "Init");
    EXPECT_FALSE (manager.isModified());
}

TEST_F (PresetManagerTest, DeleteOnlyRemovesPresetFilesAndResetsTheCurrentName)
{
    ASSERT_TRUE (manager.savePreset ("Other"));
    ASSERT_TRUE (manager.savePreset ("Current"));
    setParameter (processor, ParameterIDs::gain, -4.0f);
    const auto entries = manager.getPresetList();

    // Deleting another preset leaves the name alone.
    EXPECT_TRUE (manager.deletePreset (entries[1]));
    EXPECT_FALSE (presetFile ("Other").exists());
    EXPECT_EQ (manager.getCurrentPresetName(), "Current");

    // Deleting the current one makes the name "Init" and takes the current display state as the
    // reference; the parameters and the modified mark stay.
    editorDisplay.setProperty (DisplayState::vScale, 3, nullptr);
    EXPECT_TRUE (manager.deletePreset (entries[0]));
    EXPECT_EQ (manager.getCurrentPresetName(), "Init");
    EXPECT_FLOAT_EQ (parameterValue (processor, ParameterIDs::gain), -4.0f);
    EXPECT_TRUE (manager.isModified());

    const auto outside = home.getHome().getChildFile ("outside.xml");
    outside.replaceWithText ("<Preset/>");
    presetFolder.getChildFile ("notes.txt").replaceWithText ("x");
    presetFolder.getChildFile ("sub").createDirectory();
    presetFolder.getChildFile ("sub/inner.xml").replaceWithText ("<Preset/>");

    struct Case { const char* name; PresetEntry entry; juce::File mustSurvive; };
    const std::vector<Case> refused {
        { "already gone", entries[0], {} },
        { "empty path", { "Empty", {} }, {} },
        { "folder", { "sub", presetFolder.getChildFile ("sub") }, presetFolder.getChildFile ("sub") },
        { "outside the preset folder", { "outside", outside }, outside },
        { "in a subfolder", { "inner", presetFolder.getChildFile ("sub/inner.xml") }, presetFolder.getChildFile ("sub/inner.xml") },
        { "not an XML file", { "notes", presetFolder.getChildFile ("notes.txt") }, presetFolder.getChildFile ("notes.txt") },
    };

    for (const auto& c : refused)
    {
        SCOPED_TRACE (c.name);
        EXPECT_FALSE (manager.deletePreset (c.entry));

        if (c.mustSurvive != juce::File())
        {
            EXPECT_TRUE (c.mustSurvive.exists());
        }
    }
}

TEST_F (PresetManagerTest, DeletingTheCurrentPresetTakesTheCurrentDisplayAsReference)
{
    ASSERT_TRUE (manager.savePreset ("Current"));
    editorDisplay.setProperty (DisplayState::vScale, 3, nullptr);
    ASSERT_TRUE (manager.isModified());

    EXPECT_TRUE (manager.deletePreset (manager.getPresetList()[0]));
    EXPECT_FALSE (manager.isModified());
}

TEST_F (PresetManagerTest, ModifiedMarkFollowsParametersAndDisplayState)
{
    // Before any load the reference is the default display state.
    EXPECT_FALSE (manager.isModified());
    editorDisplay.setProperty (DisplayState::overlapFactor, 8, nullptr);
    EXPECT_TRUE (manager.isModified());

    // A preset saved before any load holds the editor's current display state.
    ASSERT_TRUE (manager.savePreset ("Eight"));
    EXPECT_TRUE (manager.loadPreset (manager.getPresetList()[0]));
    EXPECT_EQ (static_cast<int> (applied.back()[DisplayState::overlapFactor]), 8);
    EXPECT_FALSE (manager.isModified());

    // A display change marks it; changing it back clears the mark.
    editorDisplay.setProperty (DisplayState::slopeDb, 4.5, nullptr);
    EXPECT_TRUE (manager.isModified());
    editorDisplay.setProperty (DisplayState::slopeDb, 0.0, nullptr);
    EXPECT_FALSE (manager.isModified());

    // A parameter change marks it, and moving the parameter back does not clear it.
    setParameter (processor, ParameterIDs::dryWet, 30.0f);
    EXPECT_TRUE (manager.isModified());
    setParameter (processor, ParameterIDs::dryWet, 100.0f);
    EXPECT_TRUE (manager.isModified());

    // Without the editor's callback only parameter changes count.
    manager.loadInit();
    manager.getDisplayState = nullptr;
    EXPECT_FALSE (manager.isModified());
}

// Hosts write values the plug-in already holds: Ardour sends its own copy of a value through the
// edit controller and the audio thread's parameter queue, and JUCE passes on any value that is
// not bit for bit the one the parameter reports, though the parameter's step rounds it back to
// the value it holds. Only a write that leaves a parameter at another value than the preset's
// marks the preset modified; a host writing in between from the message thread or the audio
// thread makes no difference, nor whether the preset was "Init" or a loaded one.
TEST_F (PresetManagerTest, OnlyWritesThatChangeAValueMarkThePresetModified)
{
    struct WriteCase
    {
        const char* what;
        const char* id;
        float (*written) (float held);  // the normalised value written, from the one held
        bool marks;
    };

    const auto switchRoundsBack = [] (float held) { return held >= 0.5f ? 0.7f : 0.3f; };
    const WriteCase cases[] = {
        { "Gain: the value it holds",                         ParameterIDs::gain, [] (float held) { return held; }, false },
        { "Gain: a value its 0.1 dB step rounds to it",      ParameterIDs::gain, [] (float held) { return held + 0.0004f; }, false },
        { "Gain: the next step",                              ParameterIDs::gain, [] (float held) { return held + 0.1f / 72.0f; }, true },
        { "Dry/Wet: a value its 1 % step rounds to it",      ParameterIDs::dryWet, [] (float held) { return held - 0.003f; }, false },
        { "Dry/Wet: a real change",                           ParameterIDs::dryWet, [] (float) { return 0.25f; }, true },
        { "Transient Length: rounds to its 0.1 ms step",      ParameterIDs::transientLength, [] (float held) { return held + 0.003f; }, false },
        { "Transient Length: a real change",                  ParameterIDs::transientLength, [] (float held) { return held + 0.2f; }, true },
        { "Bypass: a value that rounds to what it holds",     ParameterIDs::bypass, switchRoundsBack, false },
        { "mid: a value that rounds to what it holds",        ParameterIDs::outputPrimaryEnable, switchRoundsBack, false },
        { "Side: switched over",                              ParameterIDs::outputSecondaryEnable, [] (float held) { return 1.0f - held; }, true },
    };

    // A preset away from the defaults, Gain on a step whose normalised value no float write of
    // the host's own copy hits exactly (-35.1 dB, as Ardour showed it).
    writePresetFile ("Away", "<Preset><Parameters><PARAM id=\"gain\" value=\"-35.1\"/>"
                             "<PARAM id=\"dryWet\" value=\"40.0\"/><PARAM id=\"transientLength\" value=\"2.3\"/>"
                             "<PARAM id=\"bypass\" value=\"1.0\"/><PARAM id=\"outputPrimaryEnable\" value=\"0.0\"/>"
                             "</Parameters></Preset>");

    for (const auto loaded : { false, true })
    {
        for (const auto fromAudioThread : { false, true })
        {
            for (const auto& c : cases)
            {
                qVextrelAudioProcessor freshProcessor;
                PresetManager presets (freshProcessor.parameters);

                if (loaded)
                {
                    ASSERT_TRUE (presets.loadPreset ({ "Away", presetFile ("Away") }));
                }

                auto* parameter = freshProcessor.parameters.getParameter (c.id);
                const auto value = c.written (parameter->getValue());
                const auto write = [parameter, value] { parameter->setValueNotifyingHost (value); };

                if (fromAudioThread)
                    std::thread (write).join();
                else
                    write();

                // A switch that rounds a write on the message thread announces its value again.
                testing_helpers::pumpMessages (20);

                EXPECT_EQ (presets.isModified(), c.marks)
                    << c.what << (loaded ? ", after a preset load" : ", from Init")
                    << (fromAudioThread ? ", written on another thread" : ", written on the message thread");
            }
        }
    }
}

// Without a home folder JUCE would name an application-data folder under the root: the manager
// then has no preset folder, lists nothing and saves nothing.
TEST (PresetManagerWithoutHome, ListsNothingAndSavesNothing)
{
    const TemporaryHome noHome ("");
    qVextrelAudioProcessor processor;
    PresetManager manager (processor.parameters);

    EXPECT_TRUE (manager.getPresetList().isEmpty());
    EXPECT_FALSE (manager.savePreset ("Anything"));
    EXPECT_EQ (manager.getCurrentPresetName(), "Init");
    EXPECT_FALSE (juce::File ("/.config/KelmoAudio/qVextrel").exists());
}
