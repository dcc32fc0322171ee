#pragma once

#include <juce_core/juce_core.h>

/** The host program's usage text: every command, or one command with its options explained. */
namespace CommandUsage
{
    /** The usage of the named command, or of every command when the name is empty. */
    juce::String get (const juce::String& command = {});
}
