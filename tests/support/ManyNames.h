#pragma once

#include <juce_core/juce_core.h>

#include <vector>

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

/** The text of a plug-in state with Gain at -20 dB and, beside the parameters, 4 elements of
    250 attributes each: 1000 names in all, within every limit of the plug-in's reader, that no
    other of the count documents uses and that sort before those of the documents before it. */
inline juce::String makeStateOfDistinctNames (int index, int count)
{
    const auto prefix = getDescendingNamePrefix (index, count);
    juce::MemoryOutputStream text;
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PluginState version=\"1\"><Parameters>"
         << "<PARAM id=\"gain\" value=\"-20.0\"/></Parameters>";

    for (int element = 0; element < 4; ++element)
    {
        text << "<" << prefix << "e" << element;
        writeDistinctAttributeNames (text, 250, prefix + juce::String (element) + "_");
        text << "/>";
    }

    text << "</PluginState>";
    return text.toString();
}

/** The mean of `count` values from `from` on. */
inline double getMeanOf (const std::vector<double>& values, size_t from, size_t count)
{
    double sum = 0.0;

    for (auto i = from; i < from + count; ++i)
        sum += values[i];

    return sum / static_cast<double> (count);
}
