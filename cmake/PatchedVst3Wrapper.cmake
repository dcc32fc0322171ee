# The plug-in's VST3 module is compiled from a copy of JUCE 7.0.5's juce_audio_plugin_client
# module, made here in the build folder, with a few statements of its VST3 wrapper replaced.
# Every other target, and every other JUCE module, keeps using the installed sources.
# Configuring stops when a statement is not found exactly as expected (another JUCE), so that
# no workaround can vanish unnoticed.
#
# - Run loops: the wrapper keeps the host's run loops in a std::multiset (one entry per open
#   editor window) and unregisters a closing window with "hostRunLoops.erase (runLoop)", which
#   erases every entry of that run loop. A host has one run loop for all windows, so closing one
#   window of the plug-in left the others without timers, repaints or keys. Later JUCE versions
#   erase a single entry.
#
# - Damaged state: setStateInformation read the private part (the host's bypass) from wherever
#   the size stored before the "JUCEPrivateData" mark at the end of a state pointed, so that one
#   changed byte of a saved state crashed the host. The private part is read only when it fits
#   between the plug-in's part (and the 8 bytes after that) and the size, and holds what
#   getStateInformation writes: nothing, or the bypass tree. JUCE's tree reader trusts the counts
#   in its data, and a damaged count made it loop for minutes. Any other private part is damage
#   and stays unread, and the host's bypass stays as it is: the plug-in gets everything before
#   the size, and its own part, which carries its own length, still loads. Refusing the whole
#   state would lose the project's settings for the sake of one switch.
#
# - Restart after a state, in Ardour: setComponentState asks the host to re-read every parameter
#   (restartComponent (kParamValuesChanged)) before it returns, and then reports that it did not
#   restore the controller (kNotImplemented, the SDK's default). Ardour 7.3 loads one of its
#   presets holding a non-recursive lock that its restartComponent takes again: it hung for good.
#   In Ardour alone (core/HostDetection.h) the call asks nothing and reports success, which it
#   is: the controller's values were just set from the restored processor. Ardour then reads
#   every parameter back itself, inside its own call, so a preset's values are in place (and the
#   preset not taken as modified) when the load returns, and nothing arrives later to overwrite
#   a value that Ardour sets right after it. Every other host gets JUCE's own call, on its own
#   thread, before setComponentState returns.
#
# - X errors: JUCE installs no X error handler in a plug-in, so an error of its requests (a
#   focus change that queries a window another client has just destroyed) went to the host's
#   handler, which may end the host. The view's calls that change its window (attached,
#   removed, onSize and setContentScaleFactor) and the run loop's file descriptor callback,
#   through which JUCE reads and handles the server's events on the host's thread, run inside
#   the plug-in's own error trap (ui/ScopedXErrorTrap.h), which may be active on several
#   threads at once. The view's calls are rare and end with a round trip, so that no error of
#   theirs arrives later; the run loop's callback, which runs for every event, ends without
#   one (what it left queued arrives at the next read of the connection: a later callback,
#   also trapped, or JUCE's own message thread, which reads it untrapped while no window is
#   attached to the host's run loop).
#
# - Events held by Xlib: a host's run loop calls the plug-in back when one of its descriptors is
#   readable. Any round trip that the plug-in makes on its display connection in a callback (a
#   timer's, behind JUCE's isShowing or isMinimised, or an event handler's) reads the events
#   that arrived meanwhile off the socket into Xlib's own queue: the socket is then empty, and
#   such an event (a button's release) waited for the next one to arrive, seconds at times.
#   Before the run loop's callback returns to the host, whatever descriptor it served, the
#   events that Xlib holds are handled through JUCE's own handler of the connection (JUCE's
#   standalone loop checks Xlib's queue before it waits, too): same thread, same calls.
#
# - Focus given by the host: the wrapper ignores IPlugView::onFocus. A host that forwards no keys
#   to the view (Ardour on Linux) calls onFocus (true) when its plug-in window gets a key while
#   the view has none, and handles that key itself: the plug-in's keys did nothing until the
#   user clicked into the view. The editor now takes the keyboard focus there (the X input
#   focus goes to the plug-in's window), and the next keys reach it; while a modal window of
#   the editor is open, that window takes the focus instead. Keys that a host offers
#   through onKeyDown and onKeyUp stay refused, as in JUCE: the host keeps them.

# Replaces the one occurrence of `statement` in the text held by the variable `textVar`;
# stops configuring when the statement is missing or found more than once.
function(qvextrel_replace_statement textVar file statement replacement purpose)
    string(FIND "${${textVar}}" "${statement}" first)
    string(FIND "${${textVar}}" "${statement}" last REVERSE)

    if(first EQUAL -1 OR NOT first EQUAL last)
        message(FATAL_ERROR "${file} does not contain this exactly once:\n${statement}\n"
                            "This is not the JUCE 7.0.5 whose VST3 wrapper the build patches "
                            "(cmake/PatchedVst3Wrapper.cmake, ${purpose}). Check whether this JUCE "
                            "still needs that patch, and adapt or remove it.")
    endif()

    string(REPLACE "${statement}" "${replacement}" text "${${textVar}}")
    set(${textVar} "${text}" PARENT_SCOPE)
endfunction()

# Puts a line at the start of the body of the wrapper's function with this signature line.
function(qvextrel_insert_at_start_of textVar file signature indent line purpose)
    qvextrel_replace_statement(${textVar} "${file}" "${signature}\n${indent}{\n"
                               "${signature}\n${indent}{\n${indent}    ${line}\n" "${purpose}")
    set(${textVar} "${${textVar}}" PARENT_SCOPE)
endfunction()

function(qvextrel_use_patched_vst3_wrapper)
    set(module "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
    set(copy "${CMAKE_BINARY_DIR}/juce-patched/juce_audio_plugin_client")
    set(wrapper "VST3/juce_VST3_Wrapper.cpp")
    set(file "${module}/${wrapper}")

    file(READ "${file}" text)

    qvextrel_replace_statement(text "${file}"
        "hostRunLoops.erase (runLoop);"
        "if (const auto it = hostRunLoops.find (runLoop); it != hostRunLoops.end()) hostRunLoops.erase (it);"
        "closing one window unregisters every window's run loop")

    qvextrel_replace_statement(text "${file}" [=[
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);

                if (privateDataSize > 0)
                    setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));

                size -= sizeof (uint64);
]=] [=[
                size -= jucePrivDataIdentifierSize + sizeof (uint64);

                const auto isWrittenByGetStateInformation = [&]
                {
                    if (privateDataSize == 0)
                        return true;

                    for (const auto bypassed : { false, true })
                    {
                        ValueTree privateData (kJucePrivateDataIdentifier);
                        privateData.setProperty ("Bypass", var (bypassed), nullptr);
                        MemoryOutputStream written;
                        privateData.writeToStream (written);

                        if (written.getDataSize() == privateDataSize
                             && std::memcmp (written.getData(), buffer + size - privateDataSize, written.getDataSize()) == 0)
                            return true;
                    }

                    return false;
                };

                if (size >= sizeof (uint64) && privateDataSize <= size - sizeof (uint64) && isWrittenByGetStateInformation())
                {
                    size -= privateDataSize;

                    if (privateDataSize > 0)
                        setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));

                    size -= sizeof (uint64);
                }
]=] "a damaged private-data size makes setStateInformation read outside the state")

    set(purpose "setComponentState restarts the component before it returns, which hangs Ardour 7.3")
    qvextrel_replace_statement(text "${file}"
        "#include <juce_audio_processors/format_types/juce_VST3Common.h>\n"
        "#include <juce_audio_processors/format_types/juce_VST3Common.h>\n#include \"${PROJECT_SOURCE_DIR}/core/HostDetection.h\"\n"
        "${purpose}")
    qvextrel_replace_statement(text "${file}"
        "        if (auto* handler = getComponentHandler())\n            handler->restartComponent (Vst::kParamValuesChanged);\n"
        "        if (HostDetection::isArdour())\n            return kResultOk;\n\n        if (auto* handler = getComponentHandler())\n            handler->restartComponent (Vst::kParamValuesChanged);\n"
        "${purpose}")

    set(purpose "X errors of the plug-in reach the host's error handler")
    qvextrel_replace_statement(text "${file}"
        "#include <juce_audio_processors/format_types/juce_VST3Common.h>\n"
        "#include <juce_audio_processors/format_types/juce_VST3Common.h>\n#include \"${PROJECT_SOURCE_DIR}/ui/ScopedXErrorTrap.h\"\n"
        "${purpose}")
    qvextrel_replace_statement(text "${file}"
        "        LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);\n"
        "        const ScopedXErrorTrap xErrorTrap { ScopedXErrorTrap::getJuceConnection() };\n        LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);\n"
        "${purpose}")

    set(purpose "events read into Xlib's queue during a callback wait there until the next event")
    qvextrel_replace_statement(text "${file}"
        "        LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);\n"
        "        LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);\n        dispatchEventsHeldByXlib();\n"
        "${purpose}")
    qvextrel_replace_statement(text "${file}"
        "    void PLUGIN_API onFDIsSet (Steinberg::Linux::FileDescriptor fd) override\n" [=[
    // Handles the events that Xlib holds in its own queue for JUCE's display connection, as
    // JUCE's own loop does before it waits: round trips read them off the socket, where the
    // host's run loop no longer sees them.
    static void dispatchEventsHeldByXlib()
    {
        auto* windowSystem = XWindowSystem::getInstanceWithoutCreating();
        auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

        if (display == nullptr)
            return;

        const auto anyHeld = [display]
        {
            XWindowSystemUtilities::ScopedXLock xLock;
            return X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready) > 0;
        };

        // JUCE's callback for the connection handles events until none is left; a few more
        // rounds catch what its handlers' own round trips read, without ever looping for good.
        for (int round = 0; round < 4 && anyHeld(); ++round)
            LinuxEventLoopInternal::invokeEventLoopCallbackForFd (X11Symbols::getInstance()->xConnectionNumber (display));
    }

    void PLUGIN_API onFDIsSet (Steinberg::Linux::FileDescriptor fd) override
]=] "${purpose}")

    set(viewTrap "const ScopedXErrorTrap xErrorTrap { ScopedXErrorTrap::getJuceConnection(), ScopedXErrorTrap::End::sync };")

    foreach(signature
            "tresult PLUGIN_API attached (void* parent, FIDString type) override"
            "tresult PLUGIN_API removed() override"
            "tresult PLUGIN_API onSize (ViewRect* newSize) override"
            "tresult PLUGIN_API setContentScaleFactor ([[maybe_unused]] const Steinberg::IPlugViewContentScaleSupport::ScaleFactor factor) override")
        qvextrel_insert_at_start_of(text "${file}" "        ${signature}" "        " "${viewTrap}" "${purpose}")
    endforeach()

    qvextrel_replace_statement(text "${file}"
        "        tresult PLUGIN_API onSize (ViewRect* newSize) override\n" "
        // The host gives the view the keyboard focus: the editor takes it, unless it or one of
        // its children has it already, so that the next keys reach it without a click. While a
        // modal window of the editor's is open (the Save Preset window, a menu), that window
        // takes it, as when the user clicks into the blocked editor. Nothing else takes the
        // focus for the plug-in: not attaching, not restoring a state.
        tresult PLUGIN_API onFocus (TBool state) override
        {
            ${viewTrap}

            if (! state)
                return kResultFalse;

           #if JUCE_LINUX || JUCE_BSD
            const MessageManagerLock mmLock;
           #endif

            auto* editor = component != nullptr ? component->pluginEditor.get() : nullptr;

            if (editor == nullptr)
                return kResultFalse;

            auto* peer = editor->getPeer();

            if (editor->isCurrentlyBlockedByAnotherModalComponent())
                ModalComponentManager::getInstance()->bringModalComponentsToFront (true);
            else if (! editor->hasKeyboardFocus (true) || (peer != nullptr && ! peer->isFocused()))
                editor->grabKeyboardFocus();

            return kResultTrue;
        }

        tresult PLUGIN_API onSize (ViewRect* newSize) override\n" "the view ignores the focus that the host gives it")

    # file(READ) drops the carriage returns of JUCE's CRLF lines: the patched wrapper has LF
    # line ends, which changes nothing for the compiler.
    #
    # The copy is refreshed whenever the installed module changes: every file of it makes
    # CMake configure again, file(COPY) rewrites the files whose time stamps differ, and the
    # patched wrapper is rewritten only when its text changes (no needless rebuild).
    file(GLOB_RECURSE moduleFiles LIST_DIRECTORIES FALSE "${module}/*")
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${moduleFiles})

    file(COPY "${module}/" DESTINATION "${copy}" PATTERN "juce_VST3_Wrapper.cpp" EXCLUDE)
    set(copiedText "")

    if(EXISTS "${copy}/${wrapper}")
        file(READ "${copy}/${wrapper}" copiedText)
    endif()

    if(NOT copiedText STREQUAL text)
        file(WRITE "${copy}/${wrapper}" "${text}")
    endif()

    # The VST3 module takes its wrapper sources from this interface target of JUCE's.
    get_target_property(sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
    string(REPLACE "${module}/" "${copy}/" sources "${sources}")
    set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES ${sources})

    if(NOT "${copy}/juce_audio_plugin_client_VST3.cpp" IN_LIST sources)
        message(FATAL_ERROR "The VST3 wrapper target of JUCE no longer lists "
                            "${module}/juce_audio_plugin_client_VST3.cpp: adapt cmake/PatchedVst3Wrapper.cmake.")
    endif()
endfunction()
