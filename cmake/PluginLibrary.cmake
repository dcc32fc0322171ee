# Lets a test, tool or benchmark link the plug-in's shared-code library without compiling
# JUCE's modules a second time: it takes the library's include folders and definitions and
# links its objects.
function(qvextrel_link_plugin_library target)
    target_link_libraries(${target} PRIVATE qVextrel)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:qVextrel,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:qVextrel,COMPILE_DEFINITIONS>)
    qvextrel_apply_warnings(${target})
endfunction()
