// A host restoring a damaged state (a project file with a byte changed, a state cut short, a
// size field that points anywhere) must survive it: the plug-in's component gets each state
// through setState and its controller through setComponentState, as a host hands them over,
// and a good state still restores afterwards. Each group of states runs in a child process of
// its own (a death test), so that a crash fails that test alone.
//
// The states come in a stream that tells its size, as hosts' streams do: the plug-in then reads
// it into a block of exactly that size, where a read past the end finds no spare room to hide
// in. The test is also built against the AddressSanitizer build of the bundle
// (qvextrel_damaged_state_tests), which reports any such read however small.
#include "ManyNames.h"
#include "RawVst3Host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace
{
    using namespace Steinberg;

    /** A saved state as a host hands it to the plug-in: read-only bytes that it does not own,
        whose size it tells. */
    class StateStream final : public IBStream, public ISizeableStream
    {
    public:
        StateStream (const void* bytes, size_t numBytes) : data (static_cast<const char*> (bytes)), size (numBytes) {}

        tresult PLUGIN_API queryInterface (const TUID interfaceID, void** object) override
        {
            if (FUnknownPrivate::iidEqual (interfaceID, IBStream_iid) || FUnknownPrivate::iidEqual (interfaceID, FUnknown_iid))
                *object = static_cast<IBStream*> (this);
            else if (FUnknownPrivate::iidEqual (interfaceID, ISizeableStream_iid))
                *object = static_cast<ISizeableStream*> (this);
            else
                *object = nullptr;

            return *object != nullptr ? kResultOk : kNoInterface;
        }

        uint32 PLUGIN_API addRef() override     { return 1; }
        uint32 PLUGIN_API release() override    { return 1; }

        tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
        {
            const auto count = juce::jmin (size - position, static_cast<size_t> (juce::jmax (0, numBytes)));
            if (count > 0)
                std::memcpy (buffer, data + position, count);

            position += count;

            if (numBytesRead != nullptr)
                *numBytesRead = static_cast<int32> (count);

            return kResultOk;
        }

        tresult PLUGIN_API write (void*, int32, int32*) override    { return kResultFalse; }

        tresult PLUGIN_API seek (int64 offset, int32 mode, int64* result) override
        {
            const auto base = mode == kIBSeekCur ? static_cast<int64> (position)
                            : mode == kIBSeekEnd ? static_cast<int64> (size)
                                                 : int64 { 0 };
            const auto target = base + offset;

            if (target < 0 || target > static_cast<int64> (size))
                return kInvalidArgument;

            position = static_cast<size_t> (target);

            if (result != nullptr)
                *result = target;

            return kResultOk;
        }

        tresult PLUGIN_API tell (int64* result) override
        {
            if (result == nullptr)
                return kInvalidArgument;

            *result = static_cast<int64> (position);
            return kResultOk;
        }

        tresult PLUGIN_API getStreamSize (int64& result) override   { result = static_cast<int64> (size); return kResultOk; }
        tresult PLUGIN_API setStreamSize (int64) override           { return kResultFalse; }

        void rewind() noexcept  { position = 0; }

    private:
        const char* data;
        size_t size, position = 0;
    };

    /** The component's state, as a host saves it in a project. */
    juce::MemoryBlock saveState (Vst::IComponent& component)
    {
        RawVst3Host::MemoryStream stream;
        juce::MemoryBlock state;

        if (component.getState (&stream) == kResultOk)
        {
            state.setSize (stream.getSize());
            stream.rewind();
            int32 numRead = 0;
            stream.read (state.getData(), static_cast<int32> (state.getSize()), &numRead);
        }

        return state;
    }

    /** Restores a state as a host does: into the component, then the controller. Whether either
        takes it does not matter here, only that both come back. */
    void loadState (RawVst3Host& host, const void* data, size_t size)
    {
        StateStream stream (data, size);
        host.getComponent()->setState (&stream);
        stream.rewind();
        host.getController()->setComponentState (&stream);
    }

    /** The IDs of Gain and of the VST3 client's own bypass, as the controller lists them. */
    struct Parameters
    {
        std::optional<Vst::ParamID> gain, hostBypass;

        explicit Parameters (Vst::IEditController& controller)
        {
            for (int32 i = 0; i < controller.getParameterCount(); ++i)
            {
                Vst::ParameterInfo info {};

                if (controller.getParameterInfo (i, info) != kResultOk)
                    continue;

                if ((info.flags & Vst::ParameterInfo::kIsBypass) != 0)
                    hostBypass = info.id;
                else if (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (info.title))) == "Gain")
                    gain = info.id;
            }
        }
    };

    /** One instance and its good state: Gain away from its default in the plug-in's own part,
        the host's bypass on in the VST3 client's private part. */
    struct Session
    {
        RawVst3Host& host;
        Parameters parameters;
        juce::MemoryBlock good;
        double savedGain = 0.0;   // as the processor keeps it (rounded to its step)

        void load (const juce::MemoryBlock& state)     { loadState (host, state.getData(), state.getSize()); }

        /** Moves both parameters away from the good state's values. */
        void moveParameters()
        {
            host.getController()->setParamNormalized (*parameters.gain, 0.75);
            host.getController()->setParamNormalized (*parameters.hostBypass, 0.0);
        }

        bool hasSavedGain() const       { return std::abs (host.getController()->getParamNormalized (*parameters.gain) - savedGain) < 1.0e-6; }
        bool isBypassed() const         { return host.getController()->getParamNormalized (*parameters.hostBypass) >= 0.5; }
    };

    /** Feeds damaged states; returns what went wrong beyond surviving them, or nothing. */
    using DamagedStates = std::function<juce::String (Session&)>;

    /** The last bytes of the plug-in's state: the host's bypass in a tree of the VST3 client's
        own, its size as 8 bytes and the "JUCEPrivateData" mark. */
    constexpr size_t markSize = 15;
    constexpr size_t sizeFieldSize = 8;

    /** A copy of the state with the 8 bytes before the mark set to this size (little-endian). */
    juce::MemoryBlock withPrivateSize (const juce::MemoryBlock& state, juce::uint64 size)
    {
        auto copy = state;
        const auto field = copy.getSize() - markSize - sizeFieldSize;

        for (size_t i = 0; i < sizeFieldSize; ++i)
            copy[field + i] = static_cast<char> ((size >> (8 * i)) & 0xff);

        return copy;
    }

    juce::uint64 privateSizeOf (const juce::MemoryBlock& state)
    {
        juce::uint64 size = 0;
        const auto field = state.getSize() - markSize - sizeFieldSize;

        for (size_t i = 0; i < sizeFieldSize; ++i)
            size |= static_cast<juce::uint64> (static_cast<juce::uint8> (state[field + i])) << (8 * i);

        return size;
    }

    /** The size field set to what cannot fit (the private part would reach into the field,
        before the data, or far outside it), or to sizes that fit but point the private part
        elsewhere. The private part is then damage, left unread; the plug-in's own part, intact,
        still loads. */
    juce::String feedWrongPrivateSizes (Session& session)
    {
        const auto dataSize = static_cast<juce::uint64> (session.good.getSize());
        const auto room = dataSize - markSize - sizeFieldSize;   // everything before the field
        const auto privateSize = privateSizeOf (session.good);

        struct Case { const char* what; juce::uint64 size; };

        const Case cases[] = {
            { "just over the data: no room for the 8 bytes before the private part", room - sizeFieldSize + 1 },
            { "everything before the field", room },
            { "everything before the field, plus one", room + 1 },
            { "the whole data", dataSize },
            { "the whole data, plus one", dataSize + 1 },
            { "the saved size with a high bit", privateSize | (juce::uint64 { 1 } << 32) },
            { "4 GB", juce::uint64 { 0xffffffff } },
            { "2 GB", juce::uint64 { 0x80000000 } },
            { "-1", ~juce::uint64 { 0 } },
            { "-8", ~juce::uint64 { 0 } - 7 },
            { "the largest int64", juce::uint64 { 0x7fffffffffffffff } },
            { "the smallest int64", juce::uint64 { 0x8000000000000000 } },
            { "minus the data size", ~dataSize + 1 },
            { "minus the data size, minus one", ~dataSize },
            { "zero", 0 },
            { "the saved size, minus one", privateSize - 1 },
            { "the saved size, plus one", privateSize + 1 },
            { "everything before the field but the 8 bytes", room - sizeFieldSize },
        };

        juce::String problems;

        for (const auto& c : cases)
        {
            session.moveParameters();
            session.load (withPrivateSize (session.good, c.size));

            if (! session.hasSavedGain())
                problems << "size " << c.what << ": the plug-in's own part did not load\n";

            if (session.isBypassed())
                problems << "size " << c.what << ": the private part was read\n";
        }

        return problems;
    }

    /** Each of the last 160 bytes changed, one at a time, to a few other values: the mark, the
        size field, the private tree and the end of the plug-in's own part; and each of the first
        8, the plug-in's own header (a mark and the length of its text). */
    juce::String feedChangedBytes (Session& session)
    {
        const auto& good = session.good;
        const auto count = juce::jmin (good.getSize(), size_t { 160 });
        std::vector<size_t> indices;

        for (size_t index = 0; index < 8; ++index)
            indices.push_back (index);

        for (auto index = good.getSize() - count; index < good.getSize(); ++index)
            indices.push_back (index);

        for (const auto index : indices)
        {
            for (const auto mask : { 0x01, 0x04, 0x05, 0x20, 0x7f, 0x80, 0xc0, 0xe0, 0xff })
            {
                auto damaged = good;
                damaged[index] = static_cast<char> (damaged[index] ^ mask);
                session.load (damaged);
            }
        }

        return {};
    }

    /** The state cut at every length, as a truncated file gives it. */
    juce::String feedCutStates (Session& session)
    {
        for (size_t length = 0; length < session.good.getSize(); ++length)
        {
            // A copy of exactly that size, so that the bytes after the cut are not there at all.
            session.load (juce::MemoryBlock (session.good.getData(), length));
        }

        return {};
    }

    /** A state of the plug-in's own form: what juce::AudioProcessor::copyXmlToBinary writes, a
        mark, the text's length, the text. */
    juce::MemoryBlock binaryXml (const juce::MemoryOutputStream& text)
    {
        juce::MemoryBlock state;
        state.append ("VC2!", 4);
        const auto length = juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (text.getDataSize()));
        state.append (&length, 4);
        state.append (text.getData(), text.getDataSize());
        return state;
    }

    /** States that a reader of the text must refuse (or read) at once, each with Gain moved to
        -20 dB where a reader that took it would apply it; the bounds are generous for a slow
        machine:
        - 280000 attributes of distinct names in descending order on the parameter element: JUCE
          puts each new name into one sorted pool (an insert at the front, every time), which
          took 7.4 s on the host's thread;
        - the same, and 100000 nested elements, behind a decoy root inside what is one comment
          ("<!-->" opens a comment that the first "-->" after the decoy ends): a checker that
          took the decoy for the document let JUCE's parser read the rest unchecked, 6.1 s for
          the names and a stack overflow for the nesting;
        - a DOCTYPE behind the decoy, whose entity JUCE's parser expanded into the value;
        - 1000000 character references in one value, which JUCE's parser built one at a time
          (8.2 s). */
    juce::String feedHostileDocuments (Session& session)
    {
        constexpr auto header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        constexpr auto decoy = "<!--><PluginState version=\"1\"/>-->";
        constexpr auto gain = " id=\"gain\" value=\"-20.0\"";

        const auto manyNames = [&] (bool behindDecoy)
        {
            juce::MemoryOutputStream text;
            text << header << (behindDecoy ? decoy : "") << "<PluginState version=\"1\"><Parameters><PARAM";

            for (int i = 280000; --i >= 0;)
                text << " n" << juce::String (i).paddedLeft ('0', 6) << "=\"\"";

            text << gain << "/></Parameters></PluginState>";
            return binaryXml (text);
        };

        const auto deepNesting = [&]
        {
            juce::MemoryOutputStream text;
            text << header << decoy << "<PluginState version=\"1\"><Parameters><PARAM" << gain << "/></Parameters>";

            for (int i = 0; i < 100000; ++i)
                text << "<a>";

            for (int i = 0; i < 100000; ++i)
                text << "</a>";

            text << "</PluginState>";
            return binaryXml (text);
        };

        const auto entity = [&]
        {
            juce::MemoryOutputStream text;
            text << header << decoy << "<!DOCTYPE PluginState [<!ENTITY v \"-20.0\">]>"
                 << "<PluginState version=\"1\"><Parameters><PARAM id=\"gain\" value=\"&v;\"/></Parameters></PluginState>";
            return binaryXml (text);
        };

        const auto references = [&]
        {
            juce::MemoryOutputStream text;
            text << header << "<PluginState version=\"1\"><Parameters><PARAM" << gain << " note=\"";

            for (int i = 0; i < 1000000; ++i)
                text << "&amp;";

            text << "\"/></Parameters></PluginState>";
            return binaryXml (text);
        };

        struct Case { const char* what; juce::MemoryBlock state; double boundMs; bool mayBeRead; };

        const Case cases[] {
            { "280000 attribute names",                      manyNames (false), 1000.0, false },
            { "280000 attribute names behind a decoy root",  manyNames (true),  1000.0, false },
            { "100000 nested elements behind a decoy root",  deepNesting(),     1000.0, false },
            { "a DOCTYPE behind a decoy root",               entity(),          1000.0, false },
            { "1000000 references in one value",             references(),      500.0,  true },
        };

        juce::String problems;

        for (const auto& c : cases)
        {
            session.moveParameters();
            const auto start = juce::Time::getMillisecondCounterHiRes();
            session.load (c.state);
            const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
            const auto read = std::abs (session.host.getController()->getParamNormalized (*session.parameters.gain) - 0.75) > 1.0e-6;
            std::fprintf (stderr, "a state of %s (%zu bytes) %s in %.1f ms\n", c.what, c.state.getSize(), read ? "read" : "refused", elapsed);

            if (elapsed > c.boundMs)
                problems << "a state of " << c.what << " took " << elapsed << " ms\n";

            if (read && ! c.mayBeRead)
                problems << "a state of " << c.what << " was read\n";
        }

        return problems;
    }

    /** 1000 states of the plug-in's own form, one after another, each within every limit of the
        reader (1000 distinct names in all, 250 on an element, about 13 KB) and with names that
        no other one uses, as states of later versions or of others may carry. Names of a
        document went into JUCE's process-wide pool, a sorted array that a new name has to be
        inserted into and that is emptied at most every 30 seconds: each state took longer to
        read than the one before (300 such states: 2-10 ms for the first 50, 20-55 ms for the
        last 50). Each must still load its Gain, and the last ones in about the time of the
        first ones (the bound is generous for a busy machine). */
    juce::String feedStatesOfDistinctNames (Session& session)
    {
        constexpr int numStates = 1000;
        constexpr size_t compared = 50;
        std::vector<double> elapsed;

        for (int state = 0; state < numStates; ++state)
        {
            juce::MemoryOutputStream text;
            text << makeStateOfDistinctNames (state, numStates);
            const auto document = binaryXml (text);

            session.moveParameters();
            const auto start = juce::Time::getMillisecondCounterHiRes();
            session.load (document);
            elapsed.push_back (juce::Time::getMillisecondCounterHiRes() - start);

            if (std::abs (session.host.getController()->getParamNormalized (*session.parameters.gain) - 0.75) < 1.0e-6)
                return "state " + juce::String (state) + " of distinct names did not load its Gain";
        }

        const auto first = getMeanOf (elapsed, 0, compared), last = getMeanOf (elapsed, elapsed.size() - compared, compared);
        std::fprintf (stderr, "%d states of distinct names: the first %zu in %.2f ms each, the last %zu in %.2f ms each\n",
                      numStates, compared, first, compared, last);

        if (last > 3.0 * first + 2.0)
            return "the last states of distinct names took " + juce::String (last, 2) + " ms each, the first "
                   + juce::String (first, 2) + " ms\n";

        return {};
    }

    /** Runs in the child: saves the good state, feeds the damaged states, then moves both
        parameters and restores the good state. Exits with 0 when nothing went wrong and both
        values came back. */
    [[noreturn]] void restoreAfterDamagedStates (const DamagedStates& feedDamagedStates)
    {
        const auto problems = [&]() -> juce::String
        {
            RawVst3Host host (juce::File (QVEXTREL_VST3_BUNDLE));

            if (host.getError().isNotEmpty())
                return host.getError();

            Session session { host, Parameters (*host.getController()), {} };

            if (! session.parameters.gain.has_value() || ! session.parameters.hostBypass.has_value())
                return "the controller lists no Gain or no bypass parameter";

            auto& controller = *host.getController();
            controller.setParamNormalized (*session.parameters.gain, 0.25);
            controller.setParamNormalized (*session.parameters.hostBypass, 1.0);
            session.good = saveState (*host.getComponent());

            if (session.good.getSize() <= markSize + sizeFieldSize)
                return "the component saved no state";

            session.load (session.good);
            session.savedGain = controller.getParamNormalized (*session.parameters.gain);

            if (std::abs (session.savedGain - 0.25) > 0.01 || ! session.isBypassed())
                return "the good state did not restore at first";

            auto result = feedDamagedStates (session);

            session.moveParameters();
            session.load (session.good);

            if (! session.hasSavedGain() || ! session.isBypassed())
                result << "the good state did not restore after the damaged ones";

            return result;
        }();

        std::fprintf (stderr, "%s\n", problems.toRawUTF8());
        std::fflush (nullptr);
        std::_Exit (problems.isEmpty() ? 0 : 1);
    }

    void expectSurvivesAndRestores (const DamagedStates& feedDamagedStates)
    {
        // The child runs this test program again from the start (no fork of a process whose
        // other threads, the loaded plug-ins' among them, would be missing in the copy).
        GTEST_FLAG_SET (death_test_style, "threadsafe");
        EXPECT_EXIT (restoreAfterDamagedStates (feedDamagedStates), ::testing::ExitedWithCode (0), "");
    }

    TEST (DamagedState, AWrongPrivateDataSizeLeavesThePrivatePartUnreadAndThePluginPartLoadable)
    {
        expectSurvivesAndRestores (feedWrongPrivateSizes);
    }

    TEST (DamagedState, AnyOfTheLast160OrFirst8BytesChangedNeitherCrashesNorKeepsAGoodStateFromLoading)
    {
        expectSurvivesAndRestores (feedChangedBytes);
    }

    TEST (DamagedState, CutAtAnyLengthNeitherCrashesNorKeepsAGoodStateFromLoading)
    {
        expectSurvivesAndRestores (feedCutStates);
    }

    TEST (DamagedState, HostileDocumentsAreRefusedQuicklyAndAGoodStateStillLoads)
    {
        expectSurvivesAndRestores (feedHostileDocuments);
    }

    TEST (DamagedState, StatesOfDistinctNamesEachLoadInAboutTheTimeOfTheFirst)
    {
        expectSurvivesAndRestores (feedStatesOfDistinctNames);
    }
}
