// The host unloads the bundle (the module's exit, then dlclose), as a DAW does when the last
// instance of the plug-in goes, or a plug-in scanner after its look. Once the plug-in's X error
// handler has been installed the library stays loaded, as the handler may still be in place; a
// module that never installed it goes. Needs an X display (Xvfb will do).
//
// Each case runs in a fresh test process: a library that stays loaded cannot be loaded afresh.
// There the host's own C++ library defines the standard library's process-wide objects that the
// bundle uses, as a host's libraries may: the bundle's uses bind to the host's. Where the
// bundle's own definitions come first, the dynamic loader keeps it loaded whatever it does.
#include "ChildProcess.h"
#include "E2ETestSupport.h"
#include "RawVst3Host.h"

#include <algorithm>
#include <dlfcn.h>
#include <elf.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

// After GoogleTest and JUCE, whose names Xlib's macros would replace.
#include "../ui/XErrorTrapTestSupport.h"

namespace
{
    using namespace Steinberg;
    using XErrorTrapTestSupport::HostHandler;

    struct UnloadCase
    {
        const char* what;
        bool opensEditor;
        bool hostTrapStraddlesTheLastOne;
        bool staysLoaded;
    };

    // GDK's error trap saves the handler in place and installs its own; its end puts the saved
    // one back. Begun inside the plug-in's last trap and ended after it, it puts the plug-in's
    // handler back with no trap active: X errors go to the plug-in's library from then on.
    const UnloadCase unloadCases[] {
        { "scanned: the editor never opened", false, false, false },
        { "the editor opened and closed", true, false, true },
        { "the editor closed inside an X error trap of the host's", true, true, true },
    };

    constexpr const char* caseVariable = "QVEXTREL_E2E_UNLOAD_CASE";
    constexpr const char* childTest = "BundleUnloadedByTheHost.OneCaseInThisProcess";

    int ignoreError (::Display*, XErrorEvent*)
    {
        return 0;
    }

    /** The host's frame around the editor, with its run loop, as an X11 host gives them to the
        view. The view's last call to the host, as it closes, is the one that takes its file
        descriptors off the run loop, inside the plug-in's trap: there the host may begin a trap
        of its own, which it ends once the view's call has returned. */
    class HostFrame final : public RawVst3Host::FrameBase
    {
    public:
        explicit HostFrame (bool trapsAroundTheLastCall) : trapping (trapsAroundTheLastCall) {}

        tresult PLUGIN_API resizeView (IPlugView*, ViewRect*) override    { return kResultTrue; }

        tresult PLUGIN_API registerEventHandler (Linux::IEventHandler*, Linux::FileDescriptor) override    { return kResultTrue; }
        tresult PLUGIN_API registerTimer (Linux::ITimerHandler*, Linux::TimerInterval) override            { return kResultTrue; }
        tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler*) override                                { return kResultTrue; }

        tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler*) override
        {
            if (trapping && handlerSaved == nullptr)
                handlerSaved = XSetErrorHandler (ignoreError);

            return kResultTrue;
        }

        /** Puts back the handler that the host's trap saved; false when it began none. */
        bool endHostTrap()
        {
            if (handlerSaved != nullptr)
                XSetErrorHandler (handlerSaved);

            return handlerSaved != nullptr;
        }

    private:
        const bool trapping;
        XErrorHandler handlerSaved = nullptr;
    };

    /** Opens the editor in a window of the host's and closes it again, as a host does. */
    void openAndCloseEditor (RawVst3Host& plugin, ::Display* display, bool hostTrapStraddlesTheLastOne)
    {
        const auto parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1100, 600, 0, 0, 0);
        XMapWindow (display, parent);
        XSync (display, False);

        if (auto* view = plugin.getController()->createView (Vst::ViewType::kEditor))
        {
            HostFrame frame (hostTrapStraddlesTheLastOne);
            view->setFrame (&frame);
            EXPECT_EQ (view->attached (reinterpret_cast<void*> (parent), kPlatformTypeX11EmbedWindowID), kResultTrue);
            EXPECT_EQ (view->removed(), kResultOk);
            view->setFrame (nullptr);
            view->release();

            // The handler put back is the plug-in's.
            if (frame.endHostTrap())
            {
                EXPECT_FALSE (HostHandler::isInPlace()) << "the host's trap did not begin inside the plug-in's";
            }
            else
            {
                EXPECT_FALSE (hostTrapStraddlesTheLastOne) << "the view did not leave the host's run loop";
            }
        }
        else
        {
            ADD_FAILURE() << "the plug-in has no editor";
        }

        XDestroyWindow (display, parent);
        XSync (display, False);
    }

    bool isMapped (const juce::File& library)
    {
        const auto path = std::filesystem::canonical (library.getFullPathName().toStdString()).string();
        return juce::File ("/proc/self/maps").loadFileAsString().contains (juce::String (path));
    }

    /** The GNU unique symbols that the library defines and the loaded object does not: the
        dynamic loader keeps a library loaded for good once one of its own unique definitions
        is the one in use. */
    juce::StringArray findUniqueSymbolsNotIn (const juce::File& library, void* loaded)
    {
        juce::MemoryBlock file;
        juce::StringArray missing;

        if (! library.loadFileAsData (file) || file.getSize() < sizeof (Elf64_Ehdr))
            return { "(unreadable: " + library.getFullPathName() + ")" };

        const auto* bytes = static_cast<const char*> (file.getData());
        const auto* header = reinterpret_cast<const Elf64_Ehdr*> (bytes);
        const auto* sections = reinterpret_cast<const Elf64_Shdr*> (bytes + header->e_shoff);

        for (int i = 0; i < header->e_shnum; ++i)
        {
            if (sections[i].sh_type != SHT_DYNSYM)
                continue;

            const auto* symbols = reinterpret_cast<const Elf64_Sym*> (bytes + sections[i].sh_offset);
            const auto* names = bytes + sections[sections[i].sh_link].sh_offset;

            for (size_t s = 0; s < sections[i].sh_size / sizeof (Elf64_Sym); ++s)
                if (ELF64_ST_BIND (symbols[s].st_info) == STB_GNU_UNIQUE && symbols[s].st_shndx != SHN_UNDEF
                    && dlsym (loaded, names + symbols[s].st_name) == nullptr)
                    missing.add (names + symbols[s].st_name);
        }

        return missing;
    }

    TEST (BundleUnloadedByTheHost, StaysLoadedOnceThePluginsXErrorHandlerWasInstalled)
    {
        if (! X11Support::hasDisplay())
            GTEST_SKIP() << "no X display: run under xvfb-run";

        for (size_t i = 0; i < std::size (unloadCases); ++i)
        {
            SCOPED_TRACE (unloadCases[i].what);
            EXPECT_EQ (ChildProcess::runTestAfresh (childTest, caseVariable, std::to_string (i)), 0)
                << "the test in the fresh process failed (1) or a signal ended it (-1)";
        }
    }

    // Loads the bundle after the host's own library, with the host's X error handler in place;
    // then the module's exit and dlclose, and an X error of the host's.
    TEST (BundleUnloadedByTheHost, OneCaseInThisProcess)
    {
        const auto* caseIndex = std::getenv (caseVariable);

        if (caseIndex == nullptr)
            GTEST_SKIP() << "runs in a fresh process started by BundleUnloadedByTheHost.StaysLoadedOnceThePluginsXErrorHandlerWasInstalled";

        const auto index = static_cast<size_t> (std::atoi (caseIndex));
        ASSERT_LT (index, std::size (unloadCases));
        const auto& c = unloadCases[index];
        SCOPED_TRACE (c.what);

        const auto library = RawVst3Host::getModuleLibrary (E2E::getBundle());
        ASSERT_FALSE (isMapped (library)) << "the bundle was loaded before";
        auto* const hostLibrary = dlopen (QVEXTREL_E2E_HOST_CPP_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
        ASSERT_NE (hostLibrary, nullptr) << dlerror();
        ASSERT_TRUE (findUniqueSymbolsNotIn (library, hostLibrary).isEmpty())
            << "the host's library (tests/e2e/fixtures) must define these too, or the bundle can never be unloaded: "
            << findUniqueSymbolsNotIn (library, hostLibrary).joinIntoString (" ");

        const XErrorTrapTestSupport::Connections connections;
        ASSERT_TRUE (connections.isValid());
        auto* const hostConnection = connections.displays[0];
        const HostHandler host;

        {
            RawVst3Host plugin (E2E::getBundle());
            ASSERT_TRUE (plugin.getError().isEmpty()) << plugin.getError();

            if (c.opensEditor)
                openAndCloseEditor (plugin, hostConnection, c.hostTrapStraddlesTheLastOne);
        }

        EXPECT_EQ (isMapped (library), c.staysLoaded);

        XErrorTrapTestSupport::failWithReply (hostConnection);
        const auto errors = HostHandler::errors();
        EXPECT_EQ (std::count (errors.begin(), errors.end(), hostConnection), 1);
    }
}
