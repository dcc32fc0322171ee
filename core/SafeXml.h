#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Parses XML that comes from outside the plug-in (host state blocks, preset files).

    JUCE's parser follows a DOCTYPE to other files and expands its entities, recurses once per
    nested element, and asserts on names and text that a ValueTree cannot hold. Before JUCE sees
    a document, it is checked against the plain form that the plug-in writes: elements with
    attributes, whitespace, comments and processing instructions, nothing else (no DOCTYPE or
    ENTITY declarations, no text, no CDATA), valid names, the five named and numeric character
    references, and at most maxDepth levels of nesting. Anything else is refused. */
namespace SafeXml
{
    /** Nesting allowed; the plug-in's own documents have three levels. */
    inline constexpr int maxDepth = 32;

    /** Size limit for XML files read from disk. */
    inline constexpr juce::int64 maxFileBytes = 1024 * 1024;

    /** Returns the document element, or nullptr when the text is refused or does not parse. */
    std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    /** Reads at most maxFileBytes from the file (a larger file is refused without reading the
        rest) and parses the text as parse() does. */
    std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);
}
