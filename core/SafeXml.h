#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>
#include <vector>

/** Parses XML that comes from outside the plug-in (host states, preset files, the settings
    file, the host tool's state files) into a juce::XmlElement tree.

    The text is read once, by expat, and the tree is built from its events: JUCE's own parser
    never sees outside text. JUCE's parser recurses once per nested element, follows a DOCTYPE
    to other files and expands its entities, builds a value one character reference at a time,
    reads comments and processing instructions by its own offsets and reads on after the root
    element; and it interns every attribute name in one process-wide sorted pool, in time that
    grows with the square of their number. A checker in front of it would read some documents
    differently from it. Expat keeps its element stack on the heap and reads in time linear in
    the text.

    The document is read as a conforming XML parser reads it, from its bytes as they are, with
    the plain form the plug-in writes: elements with attributes, whitespace, comments and
    processing instructions. It must be UTF-8: a declaration of another encoding, a byte-order
    mark other than one UTF-8 mark at the start (a UTF-16 mark, a second mark, a mark after
    whitespace), bytes that are no UTF-8 and a zero byte refuse it, as damage does. A DOCTYPE (and
    so any entity of one), CDATA, text (unless the limits allow it), anything after the root
    element, more nesting, elements or attributes than the limits allow, and markup longer than
    maxMarkupBytes stop the parser where they come, and the document is refused: nothing past a
    limit is built. Whitespace before the XML declaration, which JUCE's parser let pass, is
    skipped.

    Every element tag and attribute name that is built goes into JUCE's process-wide name pool,
    a sorted array that grows with every new name and is emptied only now and then: documents of
    distinct names read one after another would make each read slower than the last. A reader
    of one kind of document therefore gives its Vocabulary, and only names from it are built: an
    element outside it is skipped with everything it holds, an attribute outside it is skipped
    (so that a file of a later version, with names this one does not know, still reads). The
    names are compared as the bytes expat reports, before any JUCE string is made of them. */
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

    /** Markup (a tag with its attributes, a comment, an instruction) of up to this length is
        read; longer markup is refused as soon as expat holds more than this of it unfinished
        (it is handed the text in pieces of 16 KB). Expat reads a tag whole before it reports
        it, so that the limits on attributes could count a tag of 280 000 attributes only after
        it had been read. The plug-in's longest tag, a display state with every setting, is
        about a kilobyte. */
    inline constexpr juce::int64 maxMarkupBytes = 64 * 1024;

    /** Size limit for XML files read from disk. */
    inline constexpr juce::int64 maxFileBytes = 1024 * 1024;

    /** The names of one kind of document; see the namespace's notes. */
    struct Vocabulary
    {
        /** The element tags and attribute names that are built, exactly as written. */
        std::vector<std::string> elements, attributes;

        /** Element tags match ignoring ASCII case, and are built with the spelling above. */
        bool elementsIgnoreCase = false;

        /** A root element outside the vocabulary refuses the document, or, when this is set, is
            read under this tag (for readers that accept any root). */
        std::string unknownRootAs;

        /** Child elements of elements of this tag are not built: each is kept whole, as a text
            element that holds its markup as the document has it (for values that hold XML of
            any names). */
        std::string markupKeptIn;
    };

    /** What a document may hold. The defaults are those of the plug-in's own documents. */
    struct Limits
    {
        int depth = maxDepth;
        int attributesPerElement = maxAttributesPerElement;
        int attributes = maxAttributes;
        int elements = maxElements;

        /** Character data inside elements, for documents of others that carry text; the
            plug-in's own never do. It becomes text elements as JUCE's parser makes them: one
            per run of text between tags (comments do not end a run), none for a run of
            whitespace only. */
        bool text = false;

        /** The names built; without one every name is built (for texts the plug-in makes itself,
            never for outside documents). */
        const Vocabulary* vocabulary = nullptr;
    };

    /** JUCE's XML property format, <PROPERTIES><VALUE name="key" val="text"/>...</PROPERTIES>,
        where a value that holds XML is a child element of its VALUE (kept as its markup). */
    const Vocabulary& getPropertiesVocabulary();

    /** Returns the document element, or nullptr when the text is refused or does not parse. */
    std::unique_ptr<juce::XmlElement> parse (const juce::String& text, const Limits& limits = {});

    /** Reads the file through OutsideFile (only a regular file of at most maxFileBytes, opened
        without waiting) and parses its bytes as they are. */
    std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, const Limits& limits = {});

    /** Parses what juce::AudioProcessor::copyXmlToBinary writes (a mark, the text's length,
        the UTF-8 text), as getXmlFromBinary reads it, but with the checks of parse(). */
    std::unique_ptr<juce::XmlElement> parseBinary (const void* data, int sizeInBytes, const Limits& limits = {});
}
