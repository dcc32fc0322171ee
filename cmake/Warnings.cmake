# Warning flags for our own code: JUCE's recommended set for GCC and Clang, as errors-free
# warnings. JUCE's module sources are compiled without them (GCC 12 reports false positives
# inside JUCE itself), so the flags are attached to our own files and targets only.

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(QVEXTREL_WARNING_FLAGS
        -Wall -Wextra -Wpedantic -Wstrict-aliasing -Wuninitialized
        -Wunused-parameter -Wsign-compare -Wsign-conversion -Wunreachable-code
        -Wcast-align -Wno-implicit-fallthrough -Wno-maybe-uninitialized
        -Wno-ignored-qualifiers -Wswitch-enum
        -Wredundant-decls -Wno-strict-overflow -Wshadow
        -Woverloaded-virtual -Wreorder -Wzero-as-null-pointer-constant)
elseif(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(QVEXTREL_WARNING_FLAGS
        -Wall -Wshadow-all -Wshorten-64-to-32 -Wstrict-aliasing
        -Wuninitialized -Wunused-parameter -Wconversion -Wsign-compare
        -Wint-conversion -Wconditional-uninitialized -Wconstant-conversion
        -Wsign-conversion -Wbool-conversion -Wextra-semi -Wunreachable-code
        -Wcast-align -Wshift-sign-overflow -Wno-ignored-qualifiers -Wswitch-enum
        -Wpedantic -Wdeprecated -Wzero-as-null-pointer-constant -Wunused-private-field
        -Woverloaded-virtual -Wreorder -Winconsistent-missing-destructor-override)
else()
    set(QVEXTREL_WARNING_FLAGS "")
endif()

function(qvextrel_apply_warnings_to_sources)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${QVEXTREL_WARNING_FLAGS}")
endfunction()

function(qvextrel_apply_warnings target)
    target_compile_options(${target} PRIVATE ${QVEXTREL_WARNING_FLAGS})
endfunction()
