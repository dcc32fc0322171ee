// A host restoring a state into the plug-in, seen from the host's side of the VST3 interfaces:
// the plug-in's request to re-read its parameters (restartComponent) must never come while the
// host's setComponentState call is still running. A host that holds a lock of its own around
// that call and takes it again in restartComponent (Ardour 7.3 loading one of its presets)
// would hang for good. The request still arrives, after the call.
#include "E2ETestSupport.h"
#include "RawVst3Host.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
    using namespace Steinberg;
    using namespace std::chrono_literals;

    /** The host's component handler: records each restartComponent, and whether one came on
        the host's thread from inside its own setComponentState call. Can hold restarts that
        come from another thread (the plug-in's message thread) until the test lets them go. */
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
            const auto fromInsideSetComponentState = settingState && std::this_thread::get_id() == hostThread;

            {
                const std::lock_guard<std::mutex> lock (mutex);
                ++(fromInsideSetComponentState ? reentrantRestarts : laterRestarts);
                lastFlags = flags;
                changed.notify_all();
            }

            if (! fromInsideSetComponentState)
            {
                std::unique_lock<std::mutex> lock (mutex);
                changed.wait_for (lock, 5s, [this] { return ! holdingRestarts; });
            }

            return kResultOk;
        }

        /** Calls setComponentState as a host does, marked for restartComponent to see. */
        tresult setComponentState (Vst::IEditController& controller, IBStream& state)
        {
            hostThread = std::this_thread::get_id();
            settingState = true;
            const auto result = controller.setComponentState (&state);
            settingState = false;
            return result;
        }

        /** Waits until this many restarts have come after setComponentState returned. */
        bool waitForLaterRestarts (int count, std::chrono::milliseconds timeout)
        {
            std::unique_lock<std::mutex> lock (mutex);
            return changed.wait_for (lock, timeout, [&] { return laterRestarts >= count; });
        }

        void holdRestarts (bool shouldHold)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            holdingRestarts = shouldHold;
            changed.notify_all();
        }

        int getReentrantRestarts()      { const std::lock_guard<std::mutex> lock (mutex); return reentrantRestarts; }
        int getLaterRestarts()          { const std::lock_guard<std::mutex> lock (mutex); return laterRestarts; }
        int32 getLastFlags()            { const std::lock_guard<std::mutex> lock (mutex); return lastFlags; }

    private:
        std::atomic<bool> settingState { false };
        std::thread::id hostThread;

        std::mutex mutex;
        std::condition_variable changed;
        int reentrantRestarts = 0, laterRestarts = 0;
        int32 lastFlags = 0;
        bool holdingRestarts = false;
    };

    /** The plug-in's current state, as a host saves a preset of it. */
    void saveState (RawVst3Host& host, RawVst3Host::MemoryStream& state)
    {
        ASSERT_EQ (host.getComponent()->getState (&state), kResultOk);
        ASSERT_GT (state.getSize(), 0u);
    }

    /** Loads a saved state as a host loads a preset: into the component, then the controller. */
    void loadState (RawVst3Host& host, RecordingComponentHandler& handler, RawVst3Host::MemoryStream& state)
    {
        state.rewind();
        ASSERT_EQ (host.getComponent()->setState (&state), kResultOk);
        state.rewind();
        handler.setComponentState (*host.getController(), state);
    }

    TEST (ComponentRestart, ComesAfterSetComponentStateHasReturnedNeverFromInsideIt)
    {
        RawVst3Host host (E2E::getBundle());
        ASSERT_TRUE (host.getError().isEmpty()) << host.getError();

        RecordingComponentHandler handler;
        ASSERT_EQ (host.getController()->setComponentHandler (&handler), kResultOk);

        RawVst3Host::MemoryStream state;
        saveState (host, state);

        for (int load = 1; load <= 3; ++load)
        {
            SCOPED_TRACE ("load " + std::to_string (load));
            loadState (host, handler, state);

            EXPECT_EQ (handler.getReentrantRestarts(), 0)
                << "restartComponent was called from inside setComponentState: a host holding a lock "
                   "around that call, which its restartComponent takes again, hangs";
            ASSERT_TRUE (handler.waitForLaterRestarts (load, 2000ms)) << "the restart after the state never came";
            EXPECT_NE (handler.getLastFlags() & Vst::kParamValuesChanged, 0);
        }

        host.getController()->setComponentHandler (nullptr);
    }

    TEST (ComponentRestart, StillPendingWhenTheHostReleasesItsHandlerItDoesNothing)
    {
        RawVst3Host host (E2E::getBundle());
        ASSERT_TRUE (host.getError().isEmpty()) << host.getError();

        RecordingComponentHandler handler;
        auto& controller = *host.getController();
        ASSERT_EQ (controller.setComponentHandler (&handler), kResultOk);

        RawVst3Host::MemoryStream state;
        saveState (host, state);

        // The first restart is held in the handler, on the plug-in's message thread, so that
        // the second one waits in the plug-in's queue while the host lets its handler go, as a
        // host closing the plug-in does. (Terminating the controller would wait for the
        // plug-in's message thread.)
        handler.holdRestarts (true);
        loadState (host, handler, state);
        ASSERT_TRUE (handler.waitForLaterRestarts (1, 2000ms)) << "no restart came after setComponentState";

        state.rewind();
        handler.setComponentState (controller, state);
        controller.setComponentHandler (nullptr);
        handler.holdRestarts (false);

        std::this_thread::sleep_for (300ms);
        EXPECT_EQ (handler.getLaterRestarts(), 1) << "a restart reached a handler that the host had released";
        EXPECT_EQ (handler.getReentrantRestarts(), 0);
    }
}
