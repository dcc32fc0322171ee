#include "SafeXml.h"
#include "OutsideFile.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace SafeXml
{
    namespace
    {
        // What juce::XmlElement accepts as a name (it asserts on anything else); expat's own
        // rules differ slightly, so a name must pass both.
        bool isNameStart (juce::juce_wchar c)
        {
            return c == ':' || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
                || (c >= 0xc0 && c <= 0xd6) || (c >= 0xd8 && c <= 0xf6) || (c >= 0xf8 && c <= 0x2ff)
                || (c >= 0x370 && c <= 0x37d) || (c >= 0x37f && c <= 0x1fff) || (c >= 0x200c && c <= 0x200d)
                || (c >= 0x2070 && c <= 0x218f) || (c >= 0x2c00 && c <= 0x2fef) || (c >= 0x3001 && c <= 0xd7ff)
                || (c >= 0xf900 && c <= 0xfdcf) || (c >= 0xfdf0 && c <= 0xfffd) || (c >= 0x10000 && c <= 0xeffff);
        }

        bool isNameBody (juce::juce_wchar c)
        {
            return isNameStart (c) || c == '-' || c == '.' || c == 0xb7 || (c >= '0' && c <= '9')
                || (c >= 0x300 && c <= 0x36f) || (c >= 0x203f && c <= 0x2040);
        }

        bool isValidName (const juce::String& name)
        {
            auto p = name.getCharPointer();

            if (! isNameStart (p.getAndAdvance()))
                return false;

            while (! p.isEmpty())
                if (! isNameBody (p.getAndAdvance()))
                    return false;

            return true;
        }

        bool isXmlSpace (char c)
        {
            return c == ' ' || c == '\t' || c == '\r' || c == '\n';
        }

        bool equalsIgnoringAsciiCase (const char* a, const std::string& b)
        {
            const auto lower = [] (char c) { return c >= 'A' && c <= 'Z' ? static_cast<char> (c - 'A' + 'a') : c; };

            for (size_t i = 0;; ++i, ++a)
            {
                if (i == b.size())
                    return *a == 0;

                if (*a == 0 || lower (*a) != lower (b[i]))
                    return false;
            }
        }

        /** The vocabulary's spelling of a name, or nullptr when it holds no such name. */
        const std::string* findName (const std::vector<std::string>& names, const char* name, bool ignoreCase)
        {
            for (const auto& known : names)
                if (ignoreCase ? equalsIgnoringAsciiCase (name, known) : known == name)
                    return &known;

            return nullptr;
        }

        bool startsWithUtf8Mark (const char* bytes, size_t numBytes)
        {
            return numBytes >= 3 && std::memcmp (bytes, "\xef\xbb\xbf", 3) == 0;
        }

        bool startsWithUtf16Mark (const char* bytes, size_t numBytes)
        {
            return numBytes >= 2 && (std::memcmp (bytes, "\xfe\xff", 2) == 0 || std::memcmp (bytes, "\xff\xfe", 2) == 0);
        }

        /** Builds the element tree from expat's events, counting the limits as the elements
            come and stopping the parser at the first one passed, or at anything the plug-in's
            documents never hold (a DOCTYPE, an entity declaration, CDATA, text without the
            limits' leave). */
        class TreeBuilder
        {
        public:
            explicit TreeBuilder (const Limits& limitsToUse) : limits (limitsToUse) {}

            std::unique_ptr<juce::XmlElement> parse (const char* utf8, size_t numBytes)
            {
                bytes = utf8;

                if (numBytes == 0)
                    return {};

                // The encoding is the one of the bytes given, whatever a declaration says.
                const std::unique_ptr<XML_ParserStruct, decltype (&XML_ParserFree)> owner (XML_ParserCreate ("UTF-8"),
                                                                                           XML_ParserFree);
                parser = owner.get();

                if (parser == nullptr)
                    return {};

                XML_SetUserData (parser, this);
                XML_SetXmlDeclHandler (parser, declaration);
                XML_SetElementHandler (parser, startElement, endElement);
                XML_SetCharacterDataHandler (parser, characterData);
                XML_SetProcessingInstructionHandler (parser, processingInstruction);
                XML_SetStartCdataSectionHandler (parser, refuseCdata);
                XML_SetStartDoctypeDeclHandler (parser, refuseDoctype);
                XML_SetEntityDeclHandler (parser, refuseEntity);
                XML_SetParamEntityParsing (parser, XML_PARAM_ENTITY_PARSING_NEVER);

                // Handed over in pieces, so that markup (a tag with its attributes, a comment...)
                // longer than maxMarkupBytes is refused before expat has read it whole: expat
                // reports a tag only once it has stored every attribute. Markup cut by the end
                // of a piece is read again from its start with the next one, so that no byte is
                // read more than a few times.
                constexpr size_t pieceBytes = 16 * 1024;

                for (size_t fed = 0; fed < numBytes;)
                {
                    const auto piece = std::min (pieceBytes, numBytes - fed);
                    const auto isFinal = fed + piece == numBytes;

                    if (XML_Parse (parser, bytes + fed, static_cast<int> (piece), isFinal ? XML_TRUE : XML_FALSE) != XML_STATUS_OK
                        || failed)
                        return {};

                    fed += piece;

                    // Where the markup that expat holds unfinished began.
                    const auto unfinishedFrom = XML_GetCurrentByteIndex (parser);

                    if (unfinishedFrom < 0 || static_cast<juce::int64> (fed) - unfinishedFrom > maxMarkupBytes)
                        return {};
                }

                if (failed || ! open.empty())
                    return {};

                return std::move (root);
            }

        private:
            /** An element whose end has not come yet, and its children so far. They are linked
                in when it ends, from the last, each at the front: juce::XmlElement appends a
                child by walking the list, which would take time growing with the square of
                their number. */
            struct OpenElement
            {
                std::unique_ptr<juce::XmlElement> element;
                std::vector<std::unique_ptr<juce::XmlElement>> children;
            };

            static TreeBuilder& of (void* userData)    { return *static_cast<TreeBuilder*> (userData); }

            void stop()
            {
                if (! failed)
                {
                    failed = true;
                    XML_StopParser (parser, XML_FALSE);
                }
            }

            static void XMLCALL startElement (void* userData, const XML_Char* name, const XML_Char** attributes)
            {
                auto& builder = of (userData);

                if (! builder.failed)
                    builder.start (name, attributes);
            }

            void start (const XML_Char* name, const XML_Char** attributes)
            {
                // Counted before anything of the element is built, skipped or kept as markup.
                int attributesHere = 0;

                for (auto** a = attributes; *a != nullptr; a += 2)
                    ++attributesHere;

                attributesInAll += attributesHere;

                if (depth++ >= limits.depth || ++elements > limits.elements
                    || attributesHere > limits.attributesPerElement || attributesInAll > limits.attributes)
                    return stop();

                if (unbuiltDepth > 0)
                {
                    ++unbuiltDepth;
                    return;
                }

                flushText();
                const auto* vocabulary = limits.vocabulary;

                if (vocabulary == nullptr)
                    return buildElement (juce::String::fromUTF8 (name), attributes);

                if (! open.empty() && ! vocabulary->markupKeptIn.empty()
                    && open.back().element->getTagName() == juce::StringRef (vocabulary->markupKeptIn.c_str()))
                {
                    unbuiltDepth = 1;
                    markupStart = XML_GetCurrentByteIndex (parser);
                    return;
                }

                if (const auto* known = findName (vocabulary->elements, name, vocabulary->elementsIgnoreCase))
                    return buildElement (juce::String (known->c_str()), attributes);

                if (! open.empty())
                    unbuiltDepth = 1;
                else if (! vocabulary->unknownRootAs.empty())
                    buildElement (juce::String (vocabulary->unknownRootAs.c_str()), attributes);
                else
                    stop();
            }

            /** Builds an element of that tag with the attributes its vocabulary holds. */
            void buildElement (const juce::String& tag, const XML_Char** attributes)
            {
                const auto* vocabulary = limits.vocabulary;

                if (vocabulary == nullptr && ! isValidName (tag))
                    return stop();

                auto element = std::make_unique<juce::XmlElement> (tag);

                for (auto** a = attributes; *a != nullptr; a += 2)
                {
                    if (vocabulary != nullptr)
                    {
                        if (const auto* known = findName (vocabulary->attributes, a[0], false))
                            element->setAttribute (juce::Identifier (known->c_str()), juce::String::fromUTF8 (a[1]));

                        continue;
                    }

                    const auto attributeName = juce::String::fromUTF8 (a[0]);

                    if (! isValidName (attributeName))
                        return stop();

                    element->setAttribute (juce::Identifier (attributeName), juce::String::fromUTF8 (a[1]));
                }

                open.push_back ({ std::move (element), {} });
            }

            static void XMLCALL endElement (void* userData, const XML_Char*)
            {
                auto& builder = of (userData);

                if (! builder.failed)
                    builder.end();
            }

            void end()
            {
                --depth;

                if (unbuiltDepth > 0)
                {
                    // The end of an element kept as markup: from its start tag to the end of its
                    // end tag (one tag when it is empty). A skipped one leaves nothing.
                    if (--unbuiltDepth == 0 && markupStart >= 0)
                    {
                        const auto markupEnd = XML_GetCurrentByteIndex (parser) + XML_GetCurrentByteCount (parser);
                        open.back().children.emplace_back (juce::XmlElement::createTextElement (
                            juce::String::fromUTF8 (bytes + markupStart, static_cast<int> (markupEnd - markupStart))));
                        markupStart = -1;
                    }

                    return;
                }

                flushText();

                auto finished = std::move (open.back());
                open.pop_back();

                for (auto child = finished.children.rbegin(); child != finished.children.rend(); ++child)
                    finished.element->insertChildElement (child->release(), 0);

                if (open.empty())
                    root = std::move (finished.element);
                else
                    open.back().children.push_back (std::move (finished.element));
            }

            /** Text comes in pieces (at references, line ends...): gathered up to the next tag
                or processing instruction, through comments, as JUCE's parser gathers it. */
            static void XMLCALL characterData (void* userData, const XML_Char* text, int length)
            {
                auto& builder = of (userData);

                if (builder.failed)
                    return;

                if (! builder.limits.text)
                {
                    // Only the whitespace between elements, which is no text.
                    for (int i = 0; i < length; ++i)
                        if (! isXmlSpace (text[i]))
                            return builder.stop();

                    return;
                }

                // Text inside a skipped element, or inside markup kept whole, is not built.
                if (builder.unbuiltDepth == 0)
                    builder.text.append (text, static_cast<size_t> (length));
            }

            /** A text element for the gathered text, unless it is only whitespace, which JUCE's
                parser leaves out too. */
            void flushText()
            {
                if (text.empty())
                    return;

                const auto content = juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
                text.clear();

                if (content.containsNonWhitespaceChars() && ! open.empty())
                    open.back().children.emplace_back (juce::XmlElement::createTextElement (content));
            }

            static void XMLCALL processingInstruction (void* userData, const XML_Char*, const XML_Char*)
            {
                auto& builder = of (userData);

                if (! builder.failed && builder.unbuiltDepth == 0)
                    builder.flushText();
            }

            /** The document is UTF-8 whatever it declares: another encoding is refused, not
                followed, so that no reader takes its bytes for other characters. */
            static void XMLCALL declaration (void* userData, const XML_Char*, const XML_Char* encoding, int)
            {
                if (encoding != nullptr && ! equalsIgnoringAsciiCase (encoding, "UTF-8"))
                    of (userData).stop();
            }

            static void XMLCALL refuseCdata (void* userData)
            {
                of (userData).stop();
            }

            static void XMLCALL refuseDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
            {
                of (userData).stop();
            }

            static void XMLCALL refuseEntity (void* userData, const XML_Char*, int, const XML_Char*, int,
                                              const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
            {
                of (userData).stop();
            }

            const Limits limits;
            XML_Parser parser = nullptr;
            const char* bytes = nullptr;
            bool failed = false;
            int depth = 0, elements = 0, attributesInAll = 0;

            // Within an element that is not built (skipped, or kept as markup from markupStart
            // on): how deep, counting that element as 1.
            int unbuiltDepth = 0;
            XML_Index markupStart = -1;
            std::vector<OpenElement> open;
            std::string text;
            std::unique_ptr<juce::XmlElement> root;
        };

        std::unique_ptr<juce::XmlElement> parseUtf8 (const char* utf8, size_t numBytes, const Limits& limits)
        {
            // One UTF-8 byte-order mark at the start is what it says. Expat would follow a UTF-16
            // mark even when told the encoding, and would take a mark that whitespace skipped
            // here brought to the start for the first.
            if (startsWithUtf8Mark (utf8, numBytes))
            {
                utf8 += 3;
                numBytes -= 3;
            }

            // Whitespace before the XML declaration, which JUCE's parser skipped, is let pass.
            while (numBytes > 0 && isXmlSpace (*utf8))
            {
                ++utf8;
                --numBytes;
            }

            if (startsWithUtf8Mark (utf8, numBytes) || startsWithUtf16Mark (utf8, numBytes))
                return {};

            return TreeBuilder (limits).parse (utf8, numBytes);
        }
    }

    const Vocabulary& getPropertiesVocabulary()
    {
        static const Vocabulary vocabulary { { "PROPERTIES", "VALUE" }, { "name", "val" }, false, {}, "VALUE" };
        return vocabulary;
    }

    std::unique_ptr<juce::XmlElement> parse (const juce::String& text, const Limits& limits)
    {
        return parseUtf8 (text.toRawUTF8(), text.getNumBytesAsUTF8(), limits);
    }

    std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, const Limits& limits)
    {
        juce::MemoryBlock data;

        if (OutsideFile::read (file, maxFileBytes, data) != OutsideFile::Status::ok)
            return {};

        // The bytes as they are: expat, told they are UTF-8, refuses any that are not, and a
        // zero byte. No conversion to a string before it reads them another way.
        return parseUtf8 (static_cast<const char*> (data.getData()), data.getSize(), limits);
    }

    std::unique_ptr<juce::XmlElement> parseBinary (const void* data, int sizeInBytes, const Limits& limits)
    {
        // JUCE's binary XML: this mark, the text's length, then the UTF-8 text.
        constexpr juce::uint32 binaryXmlMagic = 0x21324356;

        if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
            return {};

        const auto textLength = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));

        if (textLength <= 0)
            return {};

        // As JUCE reads it: the text ends at the end of the data, or at a zero byte before.
        const auto* text = static_cast<const char*> (data) + 8;
        const auto length = ::strnlen (text, static_cast<size_t> (juce::jmin (sizeInBytes - 8, textLength)));

        if (! juce::CharPointer_UTF8::isValidString (text, static_cast<int> (length)))
            return {};

        return parseUtf8 (text, length, limits);
    }
}
