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
                if (numBytes == 0)
                    return {};

                // The encoding is the one of the bytes given, whatever a declaration says.
                const std::unique_ptr<XML_ParserStruct, decltype (&XML_ParserFree)> owner (XML_ParserCreate ("UTF-8"),
                                                                                           XML_ParserFree);
                parser = owner.get();

                if (parser == nullptr)
                    return {};

                XML_SetUserData (parser, this);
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

                    if (XML_Parse (parser, utf8 + fed, static_cast<int> (piece), isFinal ? XML_TRUE : XML_FALSE) != XML_STATUS_OK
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
                flushText();

                // Counted before anything of the element is built.
                int attributesHere = 0;

                for (auto** a = attributes; *a != nullptr; a += 2)
                    ++attributesHere;

                attributesInAll += attributesHere;

                if (static_cast<int> (open.size()) >= limits.depth || ++elements > limits.elements
                    || attributesHere > limits.attributesPerElement || attributesInAll > limits.attributes)
                    return stop();

                const auto tag = juce::String::fromUTF8 (name);

                if (! isValidName (tag))
                    return stop();

                auto element = std::make_unique<juce::XmlElement> (tag);

                for (auto** a = attributes; *a != nullptr; a += 2)
                {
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

                if (! builder.failed)
                    builder.flushText();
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
            bool failed = false;
            int elements = 0, attributesInAll = 0;
            std::vector<OpenElement> open;
            std::string text;
            std::unique_ptr<juce::XmlElement> root;
        };

        std::unique_ptr<juce::XmlElement> parseUtf8 (const char* utf8, size_t numBytes, const Limits& limits)
        {
            // Whitespace before the XML declaration, which JUCE's parser skipped, is let pass.
            while (numBytes > 0 && isXmlSpace (*utf8))
            {
                ++utf8;
                --numBytes;
            }

            return TreeBuilder (limits).parse (utf8, numBytes);
        }
    }

    std::unique_ptr<juce::XmlElement> parse (const juce::String& text, const Limits& limits)
    {
        return parseUtf8 (text.toRawUTF8(), text.getNumBytesAsUTF8(), limits);
    }

    std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file)
    {
        juce::MemoryBlock data;

        if (OutsideFile::read (file, maxFileBytes, data) != OutsideFile::Status::ok)
            return {};

        // Decodes a UTF-16 file by its byte-order mark, and drops a UTF-8 one.
        return parse (juce::String::createStringFromData (data.getData(), static_cast<int> (data.getSize())));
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
