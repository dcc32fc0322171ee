#include "SafeXml.h"

namespace SafeXml
{
    namespace
    {
        bool hasDeclarations (const juce::String& text)
        {
            return text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY");
        }

        /** Every element JUCE builds starts at a '<' of the text that is not followed by '/',
            so counting those bounds both the number of elements and the nesting depth. */
        bool hasTooManyElements (const juce::String& text)
        {
            int starts = 0;

            for (auto p = text.getCharPointer(); ! p.isEmpty();)
                if (p.getAndAdvance() == '<' && *p != '/' && ++starts > maxElements)
                    return true;

            return false;
        }
    }

    std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
    {
        if (hasDeclarations (text) || hasTooManyElements (text))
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
}
