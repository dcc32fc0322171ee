# Optional sanitizer build: every target, JUCE's module sources included, is instrumented.
if(QVEXTREL_SANITIZER STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -O1 -g)
    add_link_options(-fsanitize=address,undefined)
elseif(QVEXTREL_SANITIZER STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -O1 -g)
    add_link_options(-fsanitize=thread)
elseif(NOT QVEXTREL_SANITIZER STREQUAL "")
    message(FATAL_ERROR "QVEXTREL_SANITIZER must be address, thread or empty, not ${QVEXTREL_SANITIZER}")
endif()

# JUCE's GIF decoder reads two bytes before its buffer on the first block of every GIF (the
# built-in drag cursor is one): a fault of JUCE's that we cannot mend, so the bounds check is left
# out of the module file that holds it, and only there.
function(qvextrel_exempt_juce_graphics_from_bounds_check)
    if(QVEXTREL_SANITIZER STREQUAL "address")
        set_source_files_properties(${JUCE_MODULES_DIR}/juce_graphics/juce_graphics.cpp
            PROPERTIES COMPILE_OPTIONS -fno-sanitize=bounds)
    endif()
endfunction()
