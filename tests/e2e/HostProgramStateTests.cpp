// The host program's states: saved and restored as a host keeps them in a project, and refused
// (or taken with a word) when damaged.
#include "E2ETestSupport.h"
#include "ManyNames.h"
#include "WavTestFiles.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
    using namespace E2E;

    juce::String bundlePath()    { return getBundle().getFullPathName(); }

    const float minus6dB = static_cast<float> (std::pow (10.0, -0.3));

    /** What juce::AudioProcessor::copyXmlToBinary writes for this text (a mark, the length, the
        text), for documents too deep for JUCE's own writer. */
    juce::MemoryBlock binaryXml (const juce::String& text)
    {
        juce::MemoryBlock bytes;
        bytes.append ("VC2!", 4);
        const auto length = juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (text.getNumBytesAsUTF8()));
        bytes.append (&length, 4);
        bytes.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
        return bytes;
    }


    TEST (HostProgram, SavesAndRestoresState)
    {
        const ScratchFolder scratch;
        const auto stateFile = scratch.getFile ("project.state");

        const auto saved = runHost ({ "state", bundlePath(), "--save", stateFile.getFullPathName(),
                                      "--param", "Gain=-6", "--param", "mid=Off", "--param", "Transient Length=4.2" });
        ASSERT_EQ (saved.exitCode, 0) << saved.output;
        ASSERT_TRUE (stateFile.existsAsFile());

        const auto restored = runHost ({ "state", bundlePath(), "--restore", stateFile.getFullPathName() });
        ASSERT_EQ (restored.exitCode, 0) << restored.output;
        EXPECT_TRUE (restored.output.contains ("Restored the state from " + stateFile.getFullPathName() + "; changed:\n"
                                               "  \"Gain\": 0.0 dB -> -6.0 dB\n"
                                               "  \"mid\": On -> Off\n"
                                               "  \"Transient Length\": 1.0 ms -> 4.2 ms\n")) << restored.output;
        EXPECT_TRUE (restored.output.contains ("\"Gain\"              -6.0 dB")) << restored.output;
        EXPECT_TRUE (restored.output.contains ("\"mid\"               Off")) << restored.output;
        EXPECT_TRUE (restored.output.contains ("\"Transient Length\"  4.2 ms")) << restored.output;

        // The same state drives processing.
        const auto input = scratch.getFile ("in.wav"), output = scratch.getFile ("out.wav");
        writeConstantWav (input, 0.5f, 0.25f, 4800, 48000.0);

        const auto processed = runHost ({ "process", bundlePath(), "--input", input.getFullPathName(),
                                          "--state", stateFile.getFullPathName(), "--output", output.getFullPathName() });
        ASSERT_EQ (processed.exitCode, 0) << processed.output;
        expectConstant (readWav (output, 48000.0), 0.125f * minus6dB, -0.125f * minus6dB);

        // A state replaces an earlier one. Of the two parameters named "Bypass", the one that
        // the restore changed is named with its index.
        const auto resaved = runHost ({ "state", bundlePath(), "--save", stateFile.getFullPathName(), "--param", "2=on" });
        ASSERT_EQ (resaved.exitCode, 0) << resaved.output;

        const auto bypassed = runHost ({ "state", bundlePath(), "--restore", stateFile.getFullPathName() });
        ASSERT_EQ (bypassed.exitCode, 0) << bypassed.output;
        EXPECT_TRUE (bypassed.output.contains ("; changed:\n  \"Bypass\" (index 2): Off -> On\n")) << bypassed.output;
    }

    // A state whose wrapper the host reads but whose plug-in part the plug-in would ignore
    // (bytes that are not its state, or another plug-in's state) is refused by both commands,
    // instead of running at the default settings, and so is a damaged wrapper; one whose host's
    // part alone is ignored is taken with a word.
    // The tool reads a host's state (JUCE's outer document, then the plug-in's own part with the
    // plug-in's reader) building only the names each document uses. Names of others went into
    // JUCE's process-wide pool, where each new one cost a move of the whole pool: in a process
    // that reads many states of distinct names, each took longer than the one before. The last of
    // 1000 must read in about the time of the first (the bound is generous for a busy machine).
    TEST (HostProgram, StatesOfDistinctNamesAreEachReadInAboutTheTimeOfTheFirst)
    {
        constexpr int numStates = 1000;
        constexpr size_t compared = 50;
        std::vector<double> elapsed;

        for (int index = 0; index < numStates; ++index)
        {
            // Written as text: building it as elements would put the names into this process's
            // pool before the reader sees them.
            const auto component = binaryXml (makeStateOfDistinctNames (index, numStates));
            juce::MemoryOutputStream outer;
            outer << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VST3PluginState><IComponent>" << component.toBase64Encoding()
                  << "</IComponent><" << getDescendingNamePrefix (index, numStates) << "later";
            writeDistinctAttributeNames (outer, 12, getDescendingNamePrefix (index, numStates));
            outer << "/></VST3PluginState>";
            const auto state = binaryXml (outer.toString());

            const auto start = juce::Time::getMillisecondCounterHiRes();
            const auto read = readComponentState (state);
            elapsed.push_back (juce::Time::getMillisecondCounterHiRes() - start);

            ASSERT_NE (read.pluginState, nullptr) << index;
            const auto* parameters = read.pluginState->getChildByName ("Parameters");
            ASSERT_NE (parameters, nullptr) << index;
            const auto* gain = parameters->getChildByAttribute ("id", "gain");
            ASSERT_NE (gain, nullptr) << index;
            ASSERT_EQ (gain->getStringAttribute ("value"), "-20.0") << index;
        }

        const auto first = getMeanOf (elapsed, 0, compared), last = getMeanOf (elapsed, elapsed.size() - compared, compared);
        std::printf ("%d host states of distinct names: the first %zu read in %.2f ms each, the last %zu in %.2f ms each\n",
                     numStates, compared, first, compared, last);
        EXPECT_LT (last, 3.0 * first + 2.0);
    }

    TEST (HostProgram, RefusesAStateWhosePluginPartIsDamagedAndNamesAnIgnoredHostPart)
    {
        const ScratchFolder scratch;
        const auto stateFile = scratch.getFile ("project.state"), input = scratch.getFile ("in.wav");
        const auto output = scratch.getFile ("out.wav");
        ASSERT_EQ (runHost ({ "state", bundlePath(), "--save", stateFile.getFullPathName(), "--param", "Gain=-6" }).exitCode, 0);
        writeConstantWav (input, 0.5f, 0.25f, 4800, 48000.0);

        juce::MemoryBlock saved;
        ASSERT_TRUE (stateFile.loadFileAsData (saved));

        // The state with the IComponent element's text (the plug-in's part, base64) replaced.
        const auto withComponentText = [&saved] (const juce::String& text)
        {
            auto head = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
            auto* component = head->getChildByName ("IComponent");
            component->deleteAllTextElements();
            component->addTextElement (text);
            juce::MemoryBlock edited;
            juce::AudioProcessor::copyXmlToBinary (*head, edited);
            return edited;
        };
        const auto withPluginPart = [&withComponentText] (const juce::MemoryBlock& part)
        {
            return withComponentText (part.toBase64Encoding());
        };

        juce::MemoryBlock otherPlugin;
        juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("PARAMETERS"), otherPlugin);

        // The plug-in's part as the VST3 client wrote it: the plug-in's binary XML, then the
        // client's private data, its size (8 bytes) and the mark "JUCEPrivateData".
        juce::MemoryBlock own;
        {
            const auto head = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
            ASSERT_TRUE (own.fromBase64Encoding (head->getChildByName ("IComponent")->getAllSubText()));
        }

        const auto ownText = std::string (static_cast<const char*> (own.getData()), own.getSize());
        const auto tag = ownText.find ("<Parameters");
        const auto mark = ownText.rfind ("JUCEPrivateData");
        ASSERT_NE (tag, std::string::npos);
        ASSERT_EQ (mark, own.getSize() - 15);

        // One character of a tag changed: JUCE's lenient parser reads past it, the plug-in's
        // does not and ignores the state.
        auto brokenTag = own;
        static_cast<char*> (brokenTag.getData())[tag] = '\x01';

        // A private-data size larger than the state: the client would read outside it.
        auto brokenSize = own;
        const juce::uint64 hugeSize = 0x7fffffff00ull;
        std::memcpy (static_cast<char*> (brokenSize.getData()) + mark - 8, &hugeSize, 8);

        // JUCE's binary XML of 40000 attributes of distinct names, in descending order: JUCE
        // keeps every name in one sorted pool, an insert at its front each (140000 took the
        // tool's reader 38 s).
        juce::MemoryOutputStream manyNames;
        manyNames << "<PluginState version=\"1\"><Parameters";

        for (int i = 40000; --i >= 0;)
            manyNames << " n" << juce::String (i).paddedLeft ('0', 6) << "=\"\"";

        manyNames << "/></PluginState>";
        const auto manyNamesPart = binaryXml (manyNames.toString());

        // The component's text in JUCE's base64 form, "size.characters", with its size damaged.
        const auto ownText64 = own.toBase64Encoding();
        const auto characters64 = ownText64.fromFirstOccurrenceOf (".", true, false);

        // The outer document: 400000 nested elements after the plug-in's part (2.8 MB), which
        // JUCE's recursive parser did not survive; 40 in a small file; the controller's part
        // with a damaged base64 size, which JUCE's hosting decodes as well.
        const auto outer = [&ownText64] (const juce::String& rest)
        {
            return binaryXml ("<VST3PluginState><IComponent>" + ownText64 + "</IComponent>" + rest + "</VST3PluginState>");
        };
        const auto deeplyNested = [&outer] (int depth)
        {
            return outer (juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth));
        };

        const auto partMessage = [] (const juce::File& file)
        {
            return "the plug-in's part of " + file.getFullPathName() + " is damaged or another plug-in's: ";
        };
        const auto stateMessage = [] (const juce::File& file)
        {
            return file.getFullPathName() + " is damaged, or not a plug-in state as \"state --save\" writes it: ";
        };
        const auto endMessage = [] (const juce::File& file)
        {
            return "the end of the plug-in's part of " + file.getFullPathName() + " (the VST3 client's private data) is damaged: ";
        };

        struct Case { const char* what; juce::MemoryBlock bytes; std::function<juce::String (const juce::File&)> message; };

        for (const auto& c : { Case { "not a state at all", withPluginPart ({ "not a plug-in state at all", 26 }), partMessage },
                               Case { "another plug-in's state", withPluginPart (otherPlugin), partMessage },
                               Case { "a character of a tag changed", withPluginPart (brokenTag), partMessage },
                               Case { "40000 attribute names", withPluginPart (manyNamesPart), partMessage },
                               Case { "the base64 size -5", withComponentText ("-5" + characters64), partMessage },
                               Case { "the base64 size one less", withComponentText (juce::String (own.getSize() - 1) + characters64), partMessage },
                               Case { "the private data's size damaged", withPluginPart (brokenSize), endMessage },
                               Case { "400000 nested elements", deeplyNested (400000), stateMessage },
                               Case { "40 nested elements", deeplyNested (40), stateMessage },
                               Case { "the controller's base64 size -5", outer ("<IEditController>-5.AAAA</IEditController>"), stateMessage } })
        {
            SCOPED_TRACE (c.what);
            const auto damaged = scratch.getFile ("damaged.state");
            const auto& bytes = c.bytes;
            ASSERT_TRUE (damaged.replaceWithData (bytes.getData(), bytes.getSize()));
            const auto message = c.message (damaged);

            const auto restored = runHost ({ "state", bundlePath(), "--restore", damaged.getFullPathName() });
            EXPECT_EQ (restored.exitCode, 1);
            EXPECT_TRUE (restored.output.contains (message + "nothing was restored")) << restored.output;

            EXPECT_FALSE (restored.output.contains ("changed no parameter")) << restored.output;

            output.deleteFile();
            const auto processed = runHost ({ "process", bundlePath(), "--input", input.getFullPathName(),
                                              "--state", damaged.getFullPathName(), "--output", output.getFullPathName() });
            EXPECT_EQ (processed.exitCode, 1);
            EXPECT_TRUE (processed.output.contains (message + "nothing was processed")) << processed.output;
            EXPECT_FALSE (output.exists());
        }

        // The untouched part restores.
        const auto intact = withPluginPart (own);
        const auto restorable = scratch.getFile ("intact.state");
        ASSERT_TRUE (restorable.replaceWithData (intact.getData(), intact.getSize()));
        const auto restored = runHost ({ "state", bundlePath(), "--restore", restorable.getFullPathName() });
        EXPECT_EQ (restored.exitCode, 0) << restored.output;
        EXPECT_TRUE (restored.output.contains ("\"Gain\": 0.0 dB -> -6.0 dB")) << restored.output;
        EXPECT_FALSE (restored.output.contains ("The host's part")) << restored.output;

        // A private-data size that fits but is not the one written, or no mark: the VST3 client
        // leaves the host's part (its Bypass) unread and the plug-in's part still loads. The
        // state is taken, and the report says what was ignored.
        juce::uint64 privateSize = 0;
        std::memcpy (&privateSize, static_cast<const char*> (own.getData()) + mark - 8, 8);

        const auto withPrivateSize = [&own, mark] (juce::uint64 size)
        {
            auto changed = own;
            std::memcpy (static_cast<char*> (changed.getData()) + mark - 8, &size, 8);
            return changed;
        };
        auto withoutMark = own;
        static_cast<char*> (withoutMark.getData())[own.getSize() - 1] = 'b';

        for (const auto& [what, part] : { std::pair ("the private data's size plus one", withPrivateSize (privateSize + 1)),
                                          std::pair ("the private data's size minus one", withPrivateSize (privateSize - 1)),
                                          std::pair ("the private data's size zero", withPrivateSize (0)),
                                          std::pair ("the mark changed", withoutMark) })
        {
            SCOPED_TRACE (what);
            const auto ignored = scratch.getFile ("ignored.state");
            const auto bytes = withPluginPart (part);
            ASSERT_TRUE (ignored.replaceWithData (bytes.getData(), bytes.getSize()));
            const auto line = "The host's part of " + ignored.getFullPathName() + " (its Bypass, the VST3 client's private "
                              "data) is damaged and was ignored: the host's Bypass stays as it was.\n";

            const auto restoredPart = runHost ({ "state", bundlePath(), "--restore", ignored.getFullPathName() });
            EXPECT_EQ (restoredPart.exitCode, 0) << restoredPart.output;
            EXPECT_TRUE (restoredPart.output.contains (line)) << restoredPart.output;
            EXPECT_TRUE (restoredPart.output.contains ("\"Gain\": 0.0 dB -> -6.0 dB")) << restoredPart.output;

            const auto processed = runHost ({ "process", bundlePath(), "--input", input.getFullPathName(),
                                              "--state", ignored.getFullPathName(), "--output", output.getFullPathName() });
            EXPECT_EQ (processed.exitCode, 0) << processed.output;
            EXPECT_TRUE (processed.output.contains (line)) << processed.output;
            output.deleteFile();
        }
    }
}
