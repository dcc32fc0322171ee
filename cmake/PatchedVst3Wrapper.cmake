# JUCE 7.0.5's VST3 wrapper keeps the host's run loops in a std::multiset (one entry per open
# editor window) and unregisters a closing window with "hostRunLoops.erase (runLoop)", which
# erases every entry of that run loop. A host has one run loop for all windows, so closing one
# window of the plug-in left the others without timers, repaints or keys. Later JUCE versions
# erase a single entry.
#
# The plug-in's VST3 module is therefore compiled from a copy of the juce_audio_plugin_client
# module, made here in the build folder with that one statement replaced. Every other target,
# and every other JUCE module, keeps using the installed sources. Configuring stops when the
# statement is not found (another JUCE), so the workaround cannot vanish unnoticed.
function(qvextrel_use_patched_vst3_wrapper)
    set(module "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
    set(copy "${CMAKE_BINARY_DIR}/juce-patched/juce_audio_plugin_client")
    set(wrapper "VST3/juce_VST3_Wrapper.cpp")

    set(faulty "hostRunLoops.erase (runLoop);")
    set(fixed "if (const auto it = hostRunLoops.find (runLoop); it != hostRunLoops.end()) hostRunLoops.erase (it);")

    file(READ "${module}/${wrapper}" text)
    string(FIND "${text}" "${faulty}" position)

    if(position EQUAL -1)
        message(FATAL_ERROR "${module}/${wrapper} does not contain \"${faulty}\": this is not the JUCE "
                            "7.0.5 that the build patches (cmake/PatchedVst3Wrapper.cmake). Check whether "
                            "this JUCE still erases every registration of a run loop when one window closes, "
                            "and adapt or remove the patch.")
    endif()

    string(REPLACE "${faulty}" "${fixed}" text "${text}")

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
