// A host restoring a state into the plug-in, seen from the host's side of the VST3 interfaces.
//
// Every host but Ardour gets the plug-in's request to re-read its parameters (restartComponent)
// as JUCE makes it: from inside setComponentState, on the host's own thread, and never later
// from another thread. Ardour 7.3 holds a non-recursive lock around setComponentState when it
// loads one of its presets, and its restartComponent takes that lock again (it hung for good):
// there the plug-in asks nothing, reports the controller restored, and Ardour reads the values
// back itself. The Ardour case runs in a copy of this program whose name says Ardour, as JUCE
// tells hosts apart by the executable's name.
#include "E2ETestSupport.h"
#include "RawVst3Host.h"
#include "ScopedTemporaryFolder.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace
{
    using namespace Steinberg;
    using namespace std::chrono_literals;

    const char* const ardourChildVariable = "QVEXTREL_E2E_ARDOUR_CHILD";

    /** The host's component handler: records each restartComponent and where it came from. Like
        Ardour's, it takes the host's lock, which the host may hold around setComponentState; a
        restart that cannot take it within a second counts as a hang. */
    class RecordingComponentHandler final : public Vst::IComponentHandler
    {
    public:
        tresult PLUGIN_API queryInterface (const TUID interfaceID, void** object) override
        {
            if (FUnknownPrivate::iidEqual (interfaceID, Vst::IComponentHandler_iid) || FUnknownPrivate::iidEqual (interfaceID, FUnknown_iid))
            {
                *object = this;
                return kResultOk;
            }

            *object = nullptr;
            return kNoInterface;
        }

        uint32 PLUGIN_API addRef() override     { return 1; }
        uint32 PLUGIN_API release() override    { return 1; }

        tresult PLUGIN_API beginEdit (Vst::ParamID) override                        { return kResultOk; }
        tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override     { return kResultOk; }
        tresult PLUGIN_API endEdit (Vst::ParamID) override                          { return kResultOk; }

        tresult PLUGIN_API restartComponent (int32 flags) override
        {
            const auto onHostThread = std::this_thread::get_id() == hostThread;
            ++(settingState && onHostThread ? restartsInside : restartsElsewhere);
            lastFlags = flags;

            if (! hostLock.try_lock_for (1s))
            {
                ++hangs;
                return kResultFalse;
            }

            hostLock.unlock();
            return kResultOk;
        }

        /** Calls setComponentState as a host does, holding the host's lock around it when asked
            to (as Ardour loading a preset does). */
        tresult setComponentState (Vst::IEditController& controller, IBStream& state, bool holdingHostLock)
        {
            hostThread = std::this_thread::get_id();
            std::unique_lock<std::timed_mutex> lock (hostLock, std::defer_lock);

            if (holdingHostLock)
                lock.lock();

            settingState = true;
            const auto result = controller.setComponentState (&state);
            settingState = false;
            return result;
        }

        std::atomic<int> restartsInside { 0 }, restartsElsewhere { 0 }, hangs { 0 };
        std::atomic<int32> lastFlags { 0 };

    private:
        std::timed_mutex hostLock;
        std::atomic<bool> settingState { false };
        std::thread::id hostThread;
    };

    Vst::ParamID findGain (Vst::IEditController& controller)
    {
        for (int32 index = 0; index < controller.getParameterCount(); ++index)
        {
            Vst::ParameterInfo info {};

            if (controller.getParameterInfo (index, info) == kResultOk
                && juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (info.title))) == "Gain")
                return info.id;
        }

        ADD_FAILURE() << "the plug-in has no parameter named Gain";
        return 0;
    }

    /** What a host sees of one state load, at the moment setComponentState returns and a
        little later. */
    struct StateLoad
    {
        tresult result = kResultFalse;
        double gainAtReturn = -1.0;
        int restartsInside = 0, restartsLater = 0, hangs = 0;
        int32 flags = 0;
    };

    constexpr double savedGain = 0.25, changedGain = 0.9;

    /** Saves a state with Gain at savedGain, changes Gain, then loads the state as a host loads
        a preset: into the component, then the controller. */
    StateLoad loadSavedState (bool holdingHostLock)
    {
        RawVst3Host host (E2E::getBundle());
        StateLoad load;

        if (! host.getError().isEmpty())
        {
            ADD_FAILURE() << host.getError();
            return load;
        }

        auto& controller = *host.getController();
        RecordingComponentHandler handler;
        controller.setComponentHandler (&handler);
        const auto gain = findGain (controller);

        // With no audio running, the plug-in takes a value the host sets on the controller.
        controller.setParamNormalized (gain, savedGain);
        RawVst3Host::MemoryStream state;
        EXPECT_EQ (host.getComponent()->getState (&state), kResultOk);
        controller.setParamNormalized (gain, changedGain);

        state.rewind();
        EXPECT_EQ (host.getComponent()->setState (&state), kResultOk);
        state.rewind();
        handler.restartsElsewhere = 0;
        load.result = handler.setComponentState (controller, state, holdingHostLock);
        load.gainAtReturn = controller.getParamNormalized (gain);
        load.restartsInside = handler.restartsInside;

        // Whatever the plug-in might still post reaches the host while its message thread runs.
        std::this_thread::sleep_for (300ms);
        load.restartsLater = handler.restartsElsewhere;
        load.hangs = handler.hangs;
        load.flags = handler.lastFlags;
        controller.setComponentHandler (nullptr);
        return load;
    }

    TEST (ComponentRestart, OutsideArdourComesFromInsideSetComponentStateOnTheHostsThread)
    {
        const auto load = loadSavedState (false);

        EXPECT_NEAR (load.gainAtReturn, savedGain, 1.0e-6);
        EXPECT_EQ (load.restartsInside, 1) << "the host must be asked to re-read the parameters before the call returns";
        EXPECT_NE (load.flags & Vst::kParamValuesChanged, 0);
        EXPECT_EQ (load.restartsLater, 0) << "a restart came after the call, from a thread the host never saw";
    }

    /** Runs in the copy named after Ardour only (the parent test below starts it). */
    TEST (ComponentRestartInArdour, AsksNothingReportsTheStateRestoredAndNeverHangs)
    {
        if (juce::SystemStats::getEnvironmentVariable (ardourChildVariable, {}).isEmpty())
            GTEST_SKIP() << "runs only in the copy of this program named after Ardour";

        for (const auto holdingHostLock : { false, true })
        {
            SCOPED_TRACE (holdingHostLock ? "a preset load, the host's lock held" : "a state load, the host's lock free");
            const auto load = loadSavedState (holdingHostLock);

            EXPECT_EQ (load.result, kResultOk) << "Ardour reads the values back itself only after a restored controller";
            EXPECT_NEAR (load.gainAtReturn, savedGain, 1.0e-6);
            EXPECT_EQ (load.restartsInside + load.restartsLater, 0)
                << "a restart request overwrites values Ardour sets after the load, or hangs it";
            EXPECT_EQ (load.hangs, 0);
        }
    }

    TEST (ComponentRestart, InArdourAsksNothingAndNeverHangs)
    {
        const ScopedTemporaryFolder folder;
        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
        const auto ardourLike = folder.file ("ardour-like-host");
        ASSERT_TRUE (self.copyFileTo (ardourLike) && ardourLike.setExecutePermission (true));

        juce::ChildProcess child;
        const juce::StringArray command { "env", juce::String (ardourChildVariable) + "=1", ardourLike.getFullPathName(),
                                          "--gtest_color=no", "--gtest_filter=ComponentRestartInArdour.*" };
        ASSERT_TRUE (child.start (command));
        // The child's report is far smaller than the pipe: it never waits for this side to read.
        if (! child.waitForProcessToFinish (60000))
        {
            child.kill();
            FAIL() << "the host hung in the plug-in: " << child.readAllProcessOutput();
        }

        const auto output = child.readAllProcessOutput();
        EXPECT_EQ (child.getExitCode(), 0u) << output;
        EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
    }
}
