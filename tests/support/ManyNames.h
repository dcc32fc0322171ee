#pragma once

#include <juce_core/juce_core.h>

/** Writes `count` empty attributes of distinct names (" n79999=\"\"" ...): what once made XML
    readers that intern every name take seconds, or overwhelm the limits of a checker. */
inline void writeDistinctAttributeNames (juce::OutputStream& out, int count)
{
    for (int i = count; --i >= 0;)
        out << " n" << i << "=\"\"";
}
