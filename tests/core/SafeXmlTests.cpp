#include "core/SafeXml.h"

#include <gtest/gtest.h>

namespace
{
    juce::String nested (int depth)
    {
        return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth);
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
