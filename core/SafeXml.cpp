#include "SafeXml.h"

#include <cstring>

namespace SafeXml
{
    namespace
    {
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

        bool isSpace (juce::juce_wchar c)
        {
            return c == ' ' || c == '\t' || c == '\r' || c == '\n';
        }

        /** Walks a document and tells whether it has the plain form described in the header. */
        class DocumentChecker
        {
        public:
            DocumentChecker (const juce::String& text, const Limits& limitsToUse)
                : p (text.getCharPointer()), limits (limitsToUse) {}

            bool check()
            {
                return skipMisc() && *p == '<' && element (1);
            }

        private:
            bool startsWith (const char* ascii) const
            {
                return juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII (ascii), (int) std::strlen (ascii)) == 0;
            }

            void skipSpace()
            {
                while (isSpace (*p))
                    ++p;
            }

            bool skipPast (const char* terminator)
            {
                const auto index = p.indexOf (juce::CharPointer_ASCII (terminator));

                if (index < 0)
                    return false;

                p += index + (int) std::strlen (terminator);
                return true;
            }

            /** Whitespace, comments and processing instructions (the XML declaration is one). */
            bool skipMisc()
            {
                for (;;)
                {
                    skipSpace();

                    if (startsWith ("<!--"))
                    {
                        if (! skipPast ("-->"))
                            return false;
                    }
                    else if (startsWith ("<?"))
                    {
                        if (! skipPast ("?>"))
                            return false;
                    }
                    else
                    {
                        return true;
                    }
                }
            }

            bool name()
            {
                if (! isNameStart (*p))
                    return false;

                while (isNameBody (*++p)) {}
                return true;
            }

            /** "&amp;", "&quot;", "&apos;", "&lt;", "&gt;" or a numeric reference to a character. */
            bool reference()
            {
                ++p;

                for (auto* named : { "amp;", "quot;", "apos;", "lt;", "gt;" })
                {
                    if (startsWith (named))
                    {
                        p += (int) std::strlen (named);
                        return true;
                    }
                }

                if (*p != '#')
                    return false;

                const auto hex = (*++p == 'x' || *p == 'X');

                if (hex)
                    ++p;

                int code = 0;
                int digits = 0;

                for (; *p != ';'; ++p)
                {
                    const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue (*p)
                                           : (*p >= '0' && *p <= '9' ? (int) (*p - '0') : -1);

                    if (digit < 0 || ++digits > 7)
                        return false;

                    code = code * (hex ? 16 : 10) + digit;
                }

                ++p;
                return code > 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
            }

            /** Characters up to the end character (not consumed), references checked; false at
                the end of the text or at a '<' first. */
            bool characterData (juce::juce_wchar end)
            {
                for (;;)
                {
                    const auto c = *p;

                    if (c == end)
                        return true;

                    if (c == 0 || c == '<')
                        return false;

                    if (c == '&')
                    {
                        if (! reference())
                            return false;
                    }
                    else
                    {
                        ++p;
                    }
                }
            }

            bool attributeValue()
            {
                const auto quote = *p;

                if (quote != '"' && quote != '\'')
                    return false;

                ++p;

                if (! characterData (quote))
                    return false;

                ++p;
                return true;
            }

            bool element (int depth)
            {
                if (depth > limits.depth || ++elements > limits.elements)
                    return false;

                ++p;
                int attributesHere = 0;

                if (! name())
                    return false;

                for (;;)
                {
                    const auto spaced = isSpace (*p);
                    skipSpace();

                    if (startsWith ("/>"))
                    {
                        p += 2;
                        return true;
                    }

                    if (*p == '>')
                    {
                        ++p;
                        return content (depth);
                    }

                    if (! spaced || ++attributesHere > limits.attributesPerElement
                        || ++attributes > limits.attributes || ! name())
                        return false;

                    skipSpace();

                    if (*p != '=')
                        return false;

                    ++p;
                    skipSpace();

                    if (! attributeValue())
                        return false;
                }
            }

            /** Child elements up to the closing tag; text between them is refused unless the
                limits allow it. */
            bool content (int depth)
            {
                for (;;)
                {
                    if (! skipMisc())
                        return false;

                    if (*p != '<')
                    {
                        // Stops at the next '<' (or fails at the end): at least one character read.
                        if (! limits.text || ! characterData ('<'))
                            return false;

                        continue;
                    }

                    if (startsWith ("</"))
                    {
                        p += 2;

                        if (! name())
                            return false;

                        skipSpace();

                        if (*p != '>')
                            return false;

                        ++p;
                        return true;
                    }

                    if (! element (depth + 1))
                        return false;
                }
            }

            juce::String::CharPointerType p;
            const Limits limits;
            int elements = 0, attributes = 0;
        };
    }

    std::unique_ptr<juce::XmlElement> parse (const juce::String& text, const Limits& limits)
    {
        if (! DocumentChecker (text, limits).check())
            return {};

        return juce::parseXML (text);
    }

    std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file)
    {
        juce::FileInputStream in (file);

        if (! in.openedOk())
            return {};

        // Read one byte past the limit: devices and pipes report no length, so the size is
        // judged by what actually arrives.
        juce::MemoryBlock data;
        in.readIntoMemoryBlock (data, static_cast<ssize_t> (maxFileBytes + 1));

        if (static_cast<juce::int64> (data.getSize()) > maxFileBytes)
            return {};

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

        const auto* text = static_cast<const char*> (data) + 8;
        const auto length = juce::jmin (sizeInBytes - 8, textLength);

        if (! juce::CharPointer_UTF8::isValidString (text, length))
            return {};

        return parse (juce::String::fromUTF8 (text, length), limits);
    }
}
