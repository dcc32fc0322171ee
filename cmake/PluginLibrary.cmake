# Lets a test, tool or benchmark link one of our libraries that compile JUCE's modules (the
# plug-in's shared code, the VST3 host) without compiling the modules a second time: it takes
# the library's include folders and definitions and links its objects.
function(qvextrel_link_juce_library target library)
    target_link_libraries(${target} PRIVATE ${library})
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:${library},COMPILE_DEFINITIONS>)
    qvextrel_apply_warnings(${target})
endfunction()

function(qvextrel_link_plugin_library target)
    qvextrel_link_juce_library(${target} qVextrel)
endfunction()
