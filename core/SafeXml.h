#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Parses XML that comes from outside the plug-in (host state blocks, preset files).

    JUCE's parser follows a DOCTYPE to other files and expands its entities, recurses once per
    nested element, asserts on names and text that a ValueTree cannot hold, and interns every
    attribute name in one process-wide sorted pool (an insert into a sorted array per new name,
    kept until the process ends), so that a document of many distinct names takes time that
    grows with the square of their count. Before JUCE sees a document, it is checked, in one
    pass and in time linear in its length, against the plain form that the plug-in writes:
    elements with attributes, whitespace, comments and processing instructions, nothing else (no
    DOCTYPE or ENTITY declarations, no text, no CDATA), valid names, the five named and numeric
    character references, and no more nesting, elements and attributes than the limits allow.
    Anything else is refused, as damage is. */
namespace SafeXml
{
    /** Nesting allowed; the plug-in's own documents have three levels. */
    inline constexpr int maxDepth = 32;

    /** What the plug-in's own documents hold, with ample room: the largest, the settings file
        with every setting stored, has 20 elements and 38 attributes; a state with every display
        setting stored 9 elements, 37 attributes, 24 of them on one element. */
    inline constexpr int maxAttributesPerElement = 256;
    inline constexpr int maxAttributes = 1024;
    inline constexpr int maxElements = 1024;

    /** Size limit for XML files read from disk. */
    inline constexpr juce::int64 maxFileBytes = 1024 * 1024;

    /** What a document may hold. The defaults are those of the plug-in's own documents. */
    struct Limits
    {
        int depth = maxDepth;
        int attributesPerElement = maxAttributesPerElement;
        int attributes = maxAttributes;
        int elements = maxElements;

        /** Character data inside elements (references checked as in attribute values), for
            documents of others that carry text; the plug-in's own never do. */
        bool text = false;
    };

    /** Returns the document element, or nullptr when the text is refused or does not parse. */
    std::unique_ptr<juce::XmlElement> parse (const juce::String& text, const Limits& limits = {});

    /** Reads at most maxFileBytes from the file (a larger file is refused without reading the
        rest) and parses the text as parse() does. */
    std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);

    /** Parses what juce::AudioProcessor::copyXmlToBinary writes (a mark, the text's length,
        the UTF-8 text), as getXmlFromBinary reads it, but with the checks of parse(). */
    std::unique_ptr<juce::XmlElement> parseBinary (const void* data, int sizeInBytes, const Limits& limits = {});
}
