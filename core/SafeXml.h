#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Parses XML that comes from outside the plug-in (host state blocks, preset files).

    JUCE's parser follows a DOCTYPE to other files and expands its entities, and it recurses
    once per nested element, so a crafted document can read arbitrary files, exhaust memory or
    overflow the stack. Documents with a DOCTYPE or ENTITY declaration, or with more elements
    than the plug-in ever writes by a wide margin, are refused before JUCE sees them. */
namespace SafeXml
{
    /** Element starts allowed in one document; the depth of JUCE's recursion cannot exceed it. */
    inline constexpr int maxElements = 256;

    /** Size limit for XML files read from disk. */
    inline constexpr juce::int64 maxFileBytes = 1024 * 1024;

    /** Returns the document element, or nullptr when the text is refused or does not parse. */
    std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    /** Reads at most maxFileBytes from the file (a larger file is refused without reading the
        rest) and parses the text as parse() does. */
    std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);
}
