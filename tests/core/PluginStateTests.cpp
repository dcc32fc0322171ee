/*
 * Round-trips the processor's state through getStateInformation and setStateInformation, and feeds
 * setStateInformation hand-built and damaged blocks. Helpers build blocks in JUCE's binary XML
 * layout from document text: a 32-bit magic number, the text's byte count, the UTF-8 text and a
 * zero byte. They also read every parameter back in ParameterIDs::all order, so two states compare
 * as vectors. Tests cover parameters, the display tree under either type name, the channel mode
 * and transient length the engine receives, malformed input that must change nothing, and a
 * time-bounded random run.
 */
#include "core/ParameterIDs.h"
#include "core/PluginProcessor.h"
#include "core/PresetManager.h"
#include "ParameterTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    using namespace ParameterTestHelpers;

    // Raw values in the order of ParameterIDs::all, so index i of two such vectors names the same
    // parameter and a failure can print ParameterIDs::all[i].
    std::vector<float> allParameterValues (qVextrelAudioProcessor& processor)
    {
        std::vector<float> values;

        for (auto* id : ParameterIDs::all)
            values.push_back (parameterValue (processor, id));

        return values;
    }

    /** Every parameter away from its default. */
    void setNonDefaultParameters (qVextrelAudioProcessor& processor)
    {
        setParameter (processor, ParameterIDs::gain, -12.5f);
        setParameter (processor, ParameterIDs::dryWet, 40.0f);
        setParameter (processor, ParameterIDs::bypass, 1.0f);
        setParameter (processor, ParameterIDs::outputPrimaryEnable, 0.0f);
        setParameter (processor, ParameterIDs::outputSecondaryEnable, 0.0f);
        // 3.3 is also the value the first test reads back from the engine after a restore.
        setParameter (processor, ParameterIDs::transientLength, 3.3f);
    }

    juce::MemoryBlock saveState (qVextrelAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        // getStateInformation fills the block in place; returning it by value lets a saved state
        // go straight into restoreState.
        processor.getStateInformation (block);
        return block;
    }

    void restoreState (qVextrelAudioProcessor& processor, const juce::MemoryBlock& block)
    {
        // setStateInformation takes an int size; the blocks built here stay well below that range.
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    }

    /** A state block in JUCE's binary XML format holding the given document. */
    juce::MemoryBlock binaryState (const juce::String& xmlText)
    {
        juce::MemoryBlock block;
        // false makes the stream write the block from its start instead of appending to existing
        // contents.
        juce::MemoryOutputStream out (block, false);
        // The magic number JUCE's binary XML reader checks first; BadBlocksChangeNothing flips one
        // bit of it to test rejection.
        out.writeInt (0x21324356);
        // The UTF-8 byte count rather than the character count; it sits as the second 32-bit word
        // of the block, which the damaged cases overwrite.
        out.writeInt (static_cast<int> (xmlText.getNumBytesAsUTF8()));
        out << xmlText;
        out.writeByte (0);
        return block;
    }

    // The type name and channelMode vary per case, so a restore can show which tree it kept: mode
    // 2 for the saved one, mode 1 for the one replaced.
    juce::ValueTree displayTree (const juce::Identifier& type, int channelMode)
    {
        juce::ValueTree tree (type);
        tree.setProperty ("channelMode", channelMode, nullptr);
        tree.setProperty ("minDb", -90.0, nullptr);
        return tree;
    }

    /** A saved state (document text) with the given parameter and display elements. */
    juce::String stateText (const juce::String& parameterValues, const juce::String& display = {})
    {
        // No XML declaration and no binary header; callers wrap the text with binaryState before
        // restoring it.
        return "<PluginState version=\"1\"><Parameters>" + parameterValues + "</Parameters>" + display + "</PluginState>";
    }
}

//==============================================================================
TEST (PluginState, SaveThenRestoreIntoAFreshInstanceReproducesParametersAndDisplay)
{
    qVextrelAudioProcessor source;
    setNonDefaultParameters (source);
    // A number, a text and an integer setting, each of which the fresh instance must reproduce.
    source.setDisplaySetting ("minDb", -84.0);
    source.setDisplaySetting ("uiTheme", "Light");
    source.setDisplaySetting ("channelMode", 2);

    qVextrelAudioProcessor target;
    // A separate instance, so anything target ends up with can only come through the saved block.
    restoreState (target, saveState (source));

    const auto expected = allParameterValues (source);
    const auto restored = allParameterValues (target);

    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_FLOAT_EQ (restored[i], expected[i]) << ParameterIDs::all[i];

    EXPECT_TRUE (target.getDisplaySettings().isEquivalentTo (source.getDisplaySettings()));
    // Besides the parameter tree, the engine itself must receive the restored transient length.
    EXPECT_FLOAT_EQ (target.dsp.getTransientLength(), 3.3f);
}

TEST (PluginState, SaveThenRestoreIntoTheSameInstanceUndoesLaterChanges)
{
    qVextrelAudioProcessor processor;
    setNonDefaultParameters (processor);
    // With the default display tree in place, the later fftOrder change is the only display
    // difference the restore must undo.
    processor.replaceDisplaySettings (PresetManager::createDefaultDisplayState());
    const auto saved = saveState (processor);
    const auto values = allParameterValues (processor);

    setParameter (processor, ParameterIDs::gain, 6.0f);
    setParameter (processor, ParameterIDs::bypass, 0.0f);
    processor.setDisplaySetting ("fftOrder", 11);
    restoreState (processor, saved);

    EXPECT_EQ (allParameterValues (processor), values);
    EXPECT_TRUE (processor.getDisplaySettings().isEquivalentTo (PresetManager::createDefaultDisplayState()));
}

// An editor that closes leaves a "Display" tree behind; a project saved afterwards must still
// bring its display settings back, whatever type the restoring instance's tree has now.
TEST (PluginState, RestoreAdoptsADisplayChildOfEitherType)
{
    // savedType is the display tree's type in the saved state; currentType is the type of the
    // restoring instance's tree before the restore.
    struct Case { const char* savedType; const char* currentType; };

    for (const auto& c : { Case { "DisplaySettings", "DisplaySettings" }, Case { "Display", "DisplaySettings" },
                           Case { "DisplaySettings", "Display" },         Case { "Display", "Display" } })
    {
        SCOPED_TRACE (juce::String (c.savedType) + " into " + c.currentType);

        qVextrelAudioProcessor source;
        source.replaceDisplaySettings (displayTree (c.savedType, 2));

        qVextrelAudioProcessor target;
        target.replaceDisplaySettings (displayTree (c.currentType, 1));
        restoreState (target, saveState (source));

        // The result must carry the saved type and mode 2, not the target's own type and mode 1.
        EXPECT_TRUE (target.getDisplaySettings().isEquivalentTo (displayTree (c.savedType, 2)));
    }
}

// An open window writes back the keys of the restore it is applying; a host's restore on another
// thread may replace the tree meanwhile, and the values of the replaced settings must not land
// in the newer ones. Restores are counted, and only those that carry display settings.
TEST (PluginState, WritesOfARestoreBeingAppliedNeverReachANewerOne)
{
    qVextrelAudioProcessor processor;
    const auto newer = binaryState ("<PluginState version=\"1\"><DisplaySettings channelMode=\"2\"/></PluginState>");
    // newer carries display settings and so advances the restore count; parametersOnly has none
    // and must not.
    const auto parametersOnly = binaryState ("<PluginState version=\"1\"><Parameters/></PluginState>");

    restoreState (processor, parametersOnly);
    EXPECT_EQ (processor.getDisplaySettingsRestoreCount(), 0);

    // Marks restore 0, the current count, as the one being applied, so writes tagged with it go
    // through while the count stays 0.
    processor.setDisplaySettingsRestoreBeingApplied (processor.getDisplaySettingsRestoreCount());
    processor.setDisplaySetting ("channelMode", 1);
    EXPECT_EQ ((int) processor.getDisplaySettings()["channelMode"], 1) << "the tree being applied takes its own keys";

    // The count becomes 1, which makes writes still tagged with restore 0 stale.
    restoreState (processor, newer);
    EXPECT_EQ (processor.getDisplaySettingsRestoreCount(), 1);
    // This stale write is dropped, and the value 2 from the newer restore remains.
    processor.setDisplaySetting ("channelMode", 1);
    EXPECT_EQ ((int) processor.getDisplaySettings()["channelMode"], 2) << "the newer restore keeps its value";

    // -1 means no restore is being applied, so the following write lands.
    processor.setDisplaySettingsRestoreBeingApplied (-1);
    processor.setDisplaySetting ("channelMode", 0);
    EXPECT_EQ ((int) processor.getDisplaySettings()["channelMode"], 0) << "a change outside an application is written";
}

// The channel mode lives in the display settings, but the engine must play it as soon as the
// project is restored, with no editor open: 1 and 2 are kept, anything else is mid/side, and a
// state without the key leaves the engine's mode alone.
TEST (PluginState, RestoredChannelModeReachesTheEngine)
{
    // saved is the channelMode attribute text, or nullptr for an element without that key;
    // expected is the engine's mode afterwards.
    struct Case { const char* saved; int expected; };

    // Only texts reading 1 or 2 (including "1.0") keep their mode. Negative, non-numeric, empty,
    // NaN, beyond-int or trailing-garbage texts give mid/side, 0.
    for (const auto& c : { Case { "1", 1 }, Case { "2", 2 }, Case { "0", 0 }, Case { "1.0", 1 }, Case { "3", 0 },
                           Case { "-1", 0 }, Case { "two", 0 }, Case { "", 0 }, Case { "nan", 0 },
                           Case { "4294967297", 0 }, Case { "2abc", 0 }, Case { nullptr, 1 } })
    {
        for (const auto* type : { "DisplaySettings", "Display" })
        {
            SCOPED_TRACE (juce::String (c.saved != nullptr ? c.saved : "no key") + " in " + type);
            qVextrelAudioProcessor processor;
            // Starting from 1 makes the no-key case meaningful: its expected 1 is the untouched
            // value, while 0 in the other cases proves a write happened.
            processor.dsp.setChannelMode (1);

            const auto display = c.saved != nullptr ? juce::String ("<") + type + " channelMode=\"" + c.saved + "\"/>"
                                                    : juce::String ("<") + type + " minDb=\"-80\"/>";
            restoreState (processor, binaryState ("<PluginState version=\"1\">" + display + "</PluginState>"));

            EXPECT_EQ (processor.dsp.getChannelMode(), c.expected);
        }
    }
}

TEST (PluginState, VersionIsNotRead)
{
    qVextrelAudioProcessor processor;
    // A version other than the 1 these tests write; the gain inside must still apply.
    restoreState (processor, binaryState ("<PluginState version=\"2\"><Parameters>"
                                          "<PARAM id=\"gain\" value=\"-3.0\"/></Parameters></PluginState>"));

    EXPECT_FLOAT_EQ (parameterValue (processor, ParameterIDs::gain), -3.0f);
}

// Without a parameter state only the display tree changes, and the engine is not given the
// parameter values again: a value posted to it directly survives.
TEST (PluginState, DisplayOnlyStateLeavesParametersAndEngineAlone)
{
    qVextrelAudioProcessor processor;
    setNonDefaultParameters (processor);
    const auto values = allParameterValues (processor);
    // Set on the engine directly, not through the parameter, so a restore that re-sent parameter
    // values would overwrite it with 3.3.
    processor.dsp.setTransientLength (7.0f);

    restoreState (processor, binaryState ("<PluginState version=\"1\"><DisplaySettings minDb=\"-66\"/></PluginState>"));

    EXPECT_EQ (allParameterValues (processor), values);
    EXPECT_EQ (processor.getDisplaySettings()["minDb"].toString(), "-66");
    EXPECT_FLOAT_EQ (processor.dsp.getTransientLength(), 7.0f);

    // With a parameter state present, values are sent to the engine again and 2.0 replaces 7.0.
    restoreState (processor, binaryState (stateText ("<PARAM id=\"transientLength\" value=\"2.0\"/>")));

    EXPECT_FLOAT_EQ (processor.dsp.getTransientLength(), 2.0f);
}

TEST (PluginState, BadBlocksChangeNothing)
{
    qVextrelAudioProcessor reference;
    setNonDefaultParameters (reference);
    const auto valid = saveState (reference);

    // Half of a valid block, so the header's length points past the remaining data.
    juce::MemoryBlock truncated (valid.getData(), valid.getSize() / 2);
    juce::MemoryBlock negativeLength (valid);
    // Overwrites the length word; all ones read as a signed int is -1.
    static_cast<juce::uint32*> (negativeLength.getData())[1] = 0xffffffffu;
    juce::MemoryBlock zeroLength (valid);
    // A length of 0 with the whole text still following it.
    static_cast<juce::uint32*> (zeroLength.getData())[1] = 0;
    // The header alone, with no text after it.
    juce::MemoryBlock eightBytes (valid.getData(), 8);
    juce::MemoryBlock wrongMagic (valid);
    // Flips the lowest bit of the magic number's first byte.
    static_cast<char*> (wrongMagic.getData())[0] ^= 1;

    juce::MemoryOutputStream deepNesting;
    // A valid Parameters element comes before 200000 unclosed elements, and its gain of -1 must
    // still not apply.
    deepNesting << "<PluginState><Parameters><PARAM id=\"gain\" value=\"-1\"/></Parameters>";

    for (int i = 0; i < 200000; ++i)
        deepNesting << "<a>";

    struct Case { const char* name; juce::MemoryBlock block; };
    // Besides damaged headers, the cases include text without the header, a root other than
    // PluginState, and a DTD or entity declaration wrapping otherwise valid content.
    const std::vector<Case> cases {
        { "empty", {} },
        { "eight bytes", eightBytes },
        { "wrong magic number", wrongMagic },
        { "zero length", zeroLength },
        { "negative length", negativeLength },
        { "truncated", truncated },
        { "plain XML text", juce::MemoryBlock (valid.begin() + 8, valid.getSize() - 8) },
        { "foreign root", binaryState ("<OtherPlugin><Parameters><PARAM id=\"gain\" value=\"-1\"/></Parameters>"
                                       "<DisplaySettings minDb=\"-1\"/></OtherPlugin>") },
        { "not XML", binaryState ("PluginState gain=-1") },
        { "external DTD", binaryState ("<!DOCTYPE PluginState SYSTEM \"/etc/passwd\">"
                                       + stateText ("<PARAM id=\"gain\" value=\"-1\"/>")) },
        { "entity declaration", binaryState ("<!DOCTYPE PluginState [<!ENTITY v \"-1\">]>"
                                          + stateText ("<PARAM id=\"gain\" value=\"&v;\"/>")) },
        { "deep nesting", binaryState (deepNesting.toString()) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        qVextrelAudioProcessor processor;
        setParameter (processor, ParameterIDs::gain, 3.0f);
        processor.setDisplaySetting ("minDb", -70.0);
        // Non-default values in the parameters, the display tree and the engine, so any partial
        // apply shows in one of them.
        processor.dsp.setTransientLength (7.0f);
        const auto values = allParameterValues (processor);
        const auto display = processor.getDisplaySettings();

        restoreState (processor, c.block);

        EXPECT_EQ (allParameterValues (processor), values);
        EXPECT_TRUE (processor.getDisplaySettings().isEquivalentTo (display));
        EXPECT_FLOAT_EQ (processor.dsp.getTransientLength(), 7.0f);
    }

    qVextrelAudioProcessor processor;
    const auto values = allParameterValues (processor);
    // A null pointer with size zero must also leave the state as it was.
    processor.setStateInformation (nullptr, 0);
    EXPECT_EQ (allParameterValues (processor), values);
}

// A value that is not a finite number leaves its parameter (and the engine) as they were, while
// the other values of the same state apply; the next save holds the kept value.
TEST (PluginState, NonFiniteValuesAreIgnored)
{
    // Texts that are not numbers, overflow a float (1e39, -1e300) or any exponent, use hex, or are
    // empty.
    for (const auto* text : { "nan", "NaN", "inf", "-inf", "1e39", "-1e300", "1e99999999999", "0x10", "abc", "" })
    {
        SCOPED_TRACE (text);

        qVextrelAudioProcessor processor;
        setParameter (processor, ParameterIDs::transientLength, 4.0f);
        setParameter (processor, ParameterIDs::gain, -6.0f);

        // Each state mixes two bad values with a valid dryWet of 25, which must still apply.
        restoreState (processor, binaryState (stateText (juce::String ("<PARAM id=\"transientLength\" value=\"") + text + "\"/>"
                                                         + "<PARAM id=\"gain\" value=\"" + text + "\"/>"
                                                         + "<PARAM id=\"dryWet\" value=\"25.0\"/>")));

        EXPECT_FLOAT_EQ (parameterValue (processor, ParameterIDs::transientLength), 4.0f);
        EXPECT_FLOAT_EQ (parameterValue (processor, ParameterIDs::gain), -6.0f);
        EXPECT_FLOAT_EQ (parameterValue (processor, ParameterIDs::dryWet), 25.0f);
        // The engine still holds 4.0, so no rejected value reached it.
        EXPECT_FLOAT_EQ (processor.dsp.getTransientLength(), 4.0f);

        // Saving and restoring into a fresh instance checks that the next save holds the kept
        // values, not the rejected texts.
        qVextrelAudioProcessor next;
        restoreState (next, saveState (processor));
        EXPECT_FLOAT_EQ (parameterValue (next, ParameterIDs::transientLength), 4.0f);
        EXPECT_FLOAT_EQ (parameterValue (next, ParameterIDs::gain), -6.0f);
    }
}

TEST (PluginState, NumbersAsJuceWritesThemApply)
{
    struct Case { const char* text; float expected; };

    // Cases cover surrounding spaces, an explicit plus and exponents in either case; 99 is
    // expected to end at 12, and 2.5e-07 within 1e-6 of 0.
    for (const auto& c : { Case { "-6", -6.0f }, Case { "-6.0", -6.0f }, Case { " +3.5 ", 3.5f },
                           Case { "2.5e-07", 0.0f }, Case { "1E1", 10.0f }, Case { "99", 12.0f } })
    {
        SCOPED_TRACE (c.text);

        qVextrelAudioProcessor processor;
        restoreState (processor, binaryState (stateText (juce::String ("<PARAM id=\"gain\" value=\"") + c.text + "\"/>")));

        EXPECT_NEAR (parameterValue (processor, ParameterIDs::gain), c.expected, 1.0e-6f);
    }
}

//==============================================================================
namespace
{
    // Returns false on the first raw value that is not finite or lies outside its range's start
    // and end, then requires a finite engine transient length.
    bool allParametersInRange (qVextrelAudioProcessor& processor)
    {
        for (auto* id : ParameterIDs::all)
        {
            const auto value = parameterValue (processor, id);
            const auto& range = processor.parameters.getParameter (id)->getNormalisableRange();

            if (! std::isfinite (value) || value < range.start || value > range.end)
                return false;
        }

        return std::isfinite (processor.dsp.getTransientLength());
    }

    juce::MemoryBlock randomBlock (juce::Random& random)
    {
        // Between 0 and 599 random bytes.
        juce::MemoryBlock block (static_cast<size_t> (random.nextInt (600)));
        random.fillBitsRandomly (block.getData(), block.getSize());

        // Half of them carry JUCE's header, so that the text reaches the XML parser.
        if (block.getSize() > 8 && random.nextBool())
        {
            static_cast<juce::uint32*> (block.getData())[0] = 0x21324356;
            // A declared length from 0 to 699, which rarely matches the block and can exceed its
            // largest size of 599.
            static_cast<juce::uint32*> (block.getData())[1] = static_cast<juce::uint32> (random.nextInt (700));
        }

        return block;
    }

    /** A valid state with a few bytes replaced, inserted, removed or cut off, chosen from the
        characters that matter to XML and numbers more often than not. */
    juce::MemoryBlock mutatedBlock (const juce::MemoryBlock& valid, juce::Random& random)
    {
        // sizeof counts the terminating zero, hence the minus one when picking from this table.
        static const char interesting[] = "<>/=\"'&;#!?-.0123456789eExX naif\r\n";
        juce::MemoryBlock block (valid);

        // One to four edits per block.
        for (int edits = 1 + random.nextInt (4); --edits >= 0;)
        {
            const auto size = static_cast<int> (block.getSize());
            // jmax keeps the bound at least 1, so an empty block yields position 0.
            const auto position = static_cast<size_t> (random.nextInt (juce::jmax (1, size)));
            const auto byte = random.nextBool() ? interesting[random.nextInt (static_cast<int> (sizeof (interesting) - 1))]
                                                : static_cast<char> (random.nextInt (256));

            // Replace a byte, insert one, remove 1 to 16 bytes from position, or cut the block at
            // position; replace and remove skip an empty block.
            switch (random.nextInt (4))
            {
                case 0:  if (size > 0) block[position] = byte; break;
                case 1:  block.insert (&byte, 1, position); break;
                case 2:  if (size > 0) block.removeSection (position, 1 + static_cast<size_t> (random.nextInt (16))); break;
                default: block.setSize (position); break;
            }
        }

        return block;
    }
}

// Random blocks must change nothing; mutated saved states may still be readable, but whatever
// they apply stays a finite value in its parameter's range. Bounded in time, fixed seed.
TEST (PluginState, RandomAndMutatedBlocksNeverCrashOrCorruptParameters)
{
    qVextrelAudioProcessor source;
    setNonDefaultParameters (source);
    source.replaceDisplaySettings (PresetManager::createDefaultDisplayState());
    // The mutations start from a state with non-default parameters and the default display tree.
    const auto valid = saveState (source);

    // untouched gets only random blocks and must keep its defaults; target gets mutated states and
    // may change, but only within range.
    qVextrelAudioProcessor untouched, target;
    const auto untouchedValues = allParameterValues (untouched);
    const auto untouchedDisplay = untouched.getDisplaySettings();

    // A fixed seed makes a failing round reproducible from the round number in the message.
    juce::Random random (20240521);
    // The loop runs for 2000 ms rather than a fixed count, which bounds the test's time on any
    // machine.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 2000.0;

    for (int round = 0; juce::Time::getMillisecondCounterHiRes() < deadline; ++round)
    {
        restoreState (untouched, randomBlock (random));
        ASSERT_EQ (allParameterValues (untouched), untouchedValues) << "round " << round;
        ASSERT_TRUE (untouched.getDisplaySettings().isEquivalentTo (untouchedDisplay)) << "round " << round;

        restoreState (target, mutatedBlock (valid, random));
        ASSERT_TRUE (allParametersInRange (target)) << "round " << round;
        // The parameter tree must keep the type Parameters after any restore, so the state saved
        // next stays restorable.
        ASSERT_TRUE (target.parameters.state.hasType ("Parameters")) << "round " << round;
    }
}
