#include "core/SafeXml.h"

#include <gtest/gtest.h>

namespace
{
    juce::String nested (int depth)
    {
        return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth);
    }

    /** An empty element with that many attributes of distinct names. */
    juce::String withAttributes (int count)
    {
        juce::String text ("<e");

        for (int i = 0; i < count; ++i)
            text << " n" << i << "=\"\"";

        return text + "/>";
    }

    /** A root with rootAttributes attributes holding that many elements of attributesEach each. */
    juce::String document (int children, int attributesEach, int rootAttributes = 0)
    {
        auto text = withAttributes (rootAttributes).dropLastCharacters (2) + ">";

        for (int i = 0; i < children; ++i)
            text << withAttributes (attributesEach);

        return text + "</e>";
    }
}

TEST (SafeXml, AcceptsThePlainFormTheRestOfTheCodeWrites)
{
    const char* documents[] {
        "<PluginState version=\"1\"><Parameters><PARAM id=\"gain\" value=\"-6.0\"/></Parameters></PluginState>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Preset>\r\n  <Display\r\n      a=\"1\"/>\r\n</Preset>\r\n",
        "<!-- note --><a x='single' y=\"&amp;&quot;&apos;&lt;&gt;&#65;&#x42;\"><?pi data?><!-- c --></a >",
        "<a:b _c.d-e=\"\"/>trailing text after the root is not read",
    };

    for (const auto* text : documents)
    {
        SCOPED_TRACE (text);
        EXPECT_NE (SafeXml::parse (juce::CharPointer_UTF8 (text)), nullptr);
    }

    EXPECT_NE (SafeXml::parse (nested (SafeXml::maxDepth)), nullptr);
}

TEST (SafeXml, RefusesEverythingElse)
{
    const char* documents[] {
        "",
        "   ",
        "not xml",
        "<!DOCTYPE a SYSTEM \"/etc/passwd\"><a/>",
        "<!DOCTYPE a [<!ENTITY e \"x\">]><a v=\"&e;\"/>",
        "<a><!ENTITY e \"x\"></a>",
        "<a>text</a>",
        "<a><![CDATA[x]]></a>",
        "<a v=\"&unknown;\"/>",
        "<a v=\"&amp\"/>",
        "<a v=\"&#0;\"/>",
        "<a v=\"&#xD800;\"/>",
        "<a v=\"&#x110000;\"/>",
        "<a v=\"&#12345678;\"/>",
        "<a v=\"<\"/>",
        "<a v=unquoted/>",
        "<a v=\"unterminated/>",
        "<a v=\"1\"w=\"2\"/>",
        "<1a/>",
        "<-a/>",
        "<a 1v=\"x\"/>",
        "< a/>",
        "<a>",
        "<a><b></a>",
        "<a></>",
        "<a><!-- unterminated </a>",
        "<a><? unterminated </a>",
    };

    for (const auto* text : documents)
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (SafeXml::parse (juce::CharPointer_UTF8 (text)), nullptr);
    }

    // Nesting deeper than the limit is refused, far below what would exhaust a thread's stack.
    EXPECT_EQ (SafeXml::parse (nested (SafeXml::maxDepth + 1)), nullptr);
    EXPECT_EQ (SafeXml::parse (nested (100000)), nullptr);
}

// JUCE interns every attribute name in a sorted pool, in time that grows with the square of their
// number: documents holding far more than the plug-in writes are refused before it parses them.
TEST (SafeXml, CountsOfElementsAndAttributesAreLimited)
{
    using namespace SafeXml;
    const auto perElement = maxAttributesPerElement;
    const auto elementsForAll = maxAttributes / perElement;

    struct Case { const char* what; juce::String text; bool accepted; };

    const Case cases[] {
        { "attributes of one element at the limit", withAttributes (perElement),                      true },
        { "attributes of one element over it",      withAttributes (perElement + 1),                  false },
        { "attributes in all at the limit",         document (elementsForAll, perElement),            true },
        { "attributes in all over it",              document (elementsForAll, perElement, 1),         false },
        { "elements in all at the limit",           document (maxElements - 1, 0),                    true },
        { "elements in all over it",                document (maxElements, 0),                        false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (parse (c.text) != nullptr, c.accepted);
    }
}

// The option for documents of others that carry text (a host's state): text is read, its
// references checked; everything else is refused as without it, and the defaults refuse text.
TEST (SafeXml, TextIsReadOnlyWhereTheLimitsAllowIt)
{
    SafeXml::Limits withText;
    withText.text = true;

    struct Case { const char* text; bool accepted; };

    const Case cases[] {
        { "<a>419.VMjLg3U+..</a>",                   true },
        { "<a> x <b>y</b> &amp;&#65; <!-- c --> z</a>", true },
        { "<a>&unknown;</a>",                        false },
        { "<a>&#0;</a>",                             false },
        { "<a>text",                                 false },
        { "<a><![CDATA[x]]></a>",                    false },
        { "<a><!DOCTYPE a></a>",                     false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (SafeXml::parse (c.text, withText) != nullptr, c.accepted);
        EXPECT_EQ (SafeXml::parse (c.text), nullptr);
    }
}

TEST (SafeXml, FilesAreReadUpToTheSizeLimit)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qvextrel-xml", ".xml");
    const juce::String start ("<a>"), end ("</a>");
    const auto padding = static_cast<int> (SafeXml::maxFileBytes) - start.length() - end.length();

    file.replaceWithText (start + juce::String::repeatedString (" ", padding) + end);
    EXPECT_NE (SafeXml::parseFile (file), nullptr);

    file.replaceWithText (start + juce::String::repeatedString (" ", padding + 1) + end);
    EXPECT_EQ (SafeXml::parseFile (file), nullptr);

    file.deleteFile();
    EXPECT_EQ (SafeXml::parseFile (file), nullptr);
    EXPECT_EQ (SafeXml::parseFile (juce::File ("/dev/zero")), nullptr);
}
