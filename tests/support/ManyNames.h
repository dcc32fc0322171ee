#pragma once

#include <juce_core/juce_core.h>

/** Writes `count` empty attributes of distinct names (" n79999=\"\"" ...): what once made XML
    readers that intern every name take seconds, or overwhelm the limits of a checker. The
    names come in descending order, so that each one sorts before those written before it; with
    a prefix, the names of documents written one after another can be kept apart. */
inline void writeDistinctAttributeNames (juce::OutputStream& out, int count, const juce::String& prefix = "n")
{
    for (int i = count; --i >= 0;)
        out << " " << prefix << i << "=\"\"";
}

/** A prefix of names for the document of that index, among count documents written one after
    another: each document's sort before those of the documents before it. */
inline juce::String getDescendingNamePrefix (int index, int count)
{
    return "n" + juce::String (count - 1 - index).paddedLeft ('0', juce::String (count).length()) + "_";
}
