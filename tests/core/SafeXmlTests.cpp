#include "core/SafeXml.h"
#include "ScopedFifo.h"
#include "ScopedTemporaryFolder.h"
#include "ManyNames.h"

#include <gtest/gtest.h>

#include <cstdio>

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
        "<a:b _c.d-e=\"\"/>\r\n<!-- after the root --><?pi?>\n",
        "\n  <?xml version=\"1.0\"?><a/>",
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

// Text that a scanner and JUCE's parser read two ways: comments and instructions that end
// early or late (JUCE skips "<!--" or "<?" before it looks for their end), whatever follows the
// root, a DOCTYPE behind a comment. Each is read as a conforming XML parser reads it: the
// document element named, or nothing when the text is no well-formed document.
TEST (SafeXml, DecoysAreReadAsAConformingParserReadsThem)
{
    struct Case { const char* what; const char* text; const char* root; };

    const Case cases[] {
        { "\"<!-->\" opens a comment that runs on",      "<!--><a/>--><b/>",                                 "b" },
        { "\"<!-->\" hides no root",                      "<!--><a/>-->",                                     nullptr },
        { "\"<!--->\" opens a comment that runs on",     "<!---><a/>--><b/>",                                "b" },
        { "\"<!--->\" never closed",                      "<!---><a/>",                                       nullptr },
        { "\"--\" inside a comment",                      "<!-- a -- b --><b/>",                              nullptr },
        { "\"<?>\": an instruction without a target",     "<?><a/>?><b/>",                                    nullptr },
        { "\"<?>\" inside the root",                      "<b><?><a/>?></b>",                                 nullptr },
        { "\"<?x?>\" is an instruction",                  "<?x?><b/>",                                        "b" },
        { "an element after the root",                   "<a/><b/>",                                         nullptr },
        { "a decoy root, then the real one",             "<!-- --><a/><b/>",                                 nullptr },
        { "text after the root",                         "<a/>text",                                         nullptr },
        { "a reference after the root",                  "<a/>&amp;",                                        nullptr },
        { "a comment and an instruction after the root", "<a/><!-- x --><?y z?> ",                           "a" },
        { "a DOCTYPE inside a comment",                  "<!-- <!DOCTYPE a [<!ENTITY e \"x\">]> --><a/>",   "a" },
        { "a DOCTYPE behind \"<!-->\"",                  "<!--><a/>--><!DOCTYPE b [<!ENTITY e \"x\">]><b v=\"&e;\"/>", nullptr },
        { "a DOCTYPE behind a comment",                  "<!-- c --><!DOCTYPE b><b/>",                       nullptr },
        { "a DOCTYPE behind \"<?>\"",                    "<?><a/>?><!DOCTYPE b [<!ENTITY e \"x\">]><b v=\"&e;\"/>",   nullptr },
        { "an entity never declared",                    "<!--><a/>--><b v=\"&e;\"/>",                       nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto xml = SafeXml::parse (c.text);

        if (c.root == nullptr)
            EXPECT_EQ (xml, nullptr);
        else
            EXPECT_EQ (xml != nullptr ? xml->getTagName() : juce::String ("(refused)"), c.root);
    }
}

// What JUCE's parser builds from the forms the plug-in and JUCE write (and from text, where the
// limits allow it) is built the same way: attributes in order with their references replaced,
// children in order, text elements where JUCE makes them.
TEST (SafeXml, BuildsTheTreeJucesParserBuilt)
{
    SafeXml::Limits withText;
    withText.text = true;

    // Longer than the pieces expat is handed: tags, comments and text cut anywhere.
    juce::String longDocument ("<?xml version=\"1.0\"?>\n<root>\n");

    for (int i = 0; i < 500; ++i)
        longDocument << "  <e" << i % 7 << " a=\"" << i << "\" b=\"" << juce::String::repeatedString ("&lt;x&gt;", i % 50)
                     << "\"/><!-- " << juce::String::repeatedString (".", i % 200) << "x -->\n";

    longDocument << "</root>\n";
    const auto longText = longDocument.replace ("<!-- ", "text &amp; more <!-- ");

    struct Case { juce::String text; bool needsText; };

    const Case cases[] {
        { longDocument, false },
        { longText, true },
        { "<PluginState version=\"1\"><Parameters><PARAM id=\"gain\" value=\"-6.0\"/><PARAM id=\"mid\" value=\"1.0\"/>"
          "</Parameters><Display channelMode=\"2\" curveDecay=\"0.949999988079071\"/></PluginState>", false },
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PROPERTIES>\r\n  <VALUE name=\"a&amp;b\" val=\"&lt;x&gt; &quot;y&quot; &apos;z&apos;&#10;&#13;&#9;\"/>\r\n"
          "  <VALUE name=\"tree\">\r\n    <Display a=\"1\"/>\r\n  </VALUE>\r\n</PROPERTIES>\r\n", false },
        { juce::CharPointer_UTF8 ("<a x='single' y=\"&#65;&#x42;&#x10348;\" z=\"\xc3\xa9\xe2\x82\xac\"><!-- c --><?pi data?><b/><c/><b/></a>"), false },
        { "<VST3PluginState><IComponent>419.VMjLg3U+..</IComponent><IEditController>0.</IEditController></VST3PluginState>", true },
        { "<a> x <b>y</b> &amp;&#65; <!-- c --> z<c/>\r\n  <c/>line\r\nend</a>", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text.substring (0, 200));
        const auto ours = SafeXml::parse (c.text, c.needsText ? withText : SafeXml::Limits());
        const auto juces = juce::parseXML (c.text);

        ASSERT_NE (ours, nullptr);
        ASSERT_NE (juces, nullptr);
        EXPECT_TRUE (ours->isEquivalentTo (juces.get(), false))
            << ours->toString() << "\n" << juces->toString();
    }
}

// The text is read as the UTF-8 it is given, whatever its declaration names.
TEST (SafeXml, TheDeclaredEncodingIsNotFollowed)
{
    for (const auto* encoding : { "UTF-8", "ISO-8859-1", "UTF-16", "US-ASCII", "no-such-encoding" })
    {
        SCOPED_TRACE (encoding);
        const auto text = juce::String ("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?><a v=\""
                        + juce::String::charToString (0xe9) + juce::String::charToString (0x20ac) + "\"/>";
        const auto xml = SafeXml::parse (text);

        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("v"), juce::String::charToString (0xe9) + juce::String::charToString (0x20ac));
    }
}

// Each limit stops the reader where it is passed, so that what lies behind it costs nothing:
// in-process here, through the bundle in the end-to-end tests. A tag is read whole before its
// attributes can be counted, so a far longer one than maxMarkupBytes is refused unread; a value
// of references up to that is built in time linear in its length.
TEST (SafeXml, HostileDocumentsAreReadOrRefusedQuickly)
{
    const juce::String decoy ("<!--><PluginState version=\"1\"/>-->");
    juce::MemoryOutputStream manyNames;
    manyNames << decoy << "<PluginState version=\"1\"><Parameters><PARAM";
    writeDistinctAttributeNames (manyNames, 280000);
    manyNames << "/></Parameters></PluginState>";

    const auto references = [] (int count)
    {
        return "<a v=\"" + juce::String::repeatedString ("&amp;", count) + "\"/>";
    };

    constexpr int referencesBelowTheLimit = static_cast<int> (SafeXml::maxMarkupBytes) / 5 - 4;

    struct Case { const char* what; juce::String text; int valueLength; };

    const Case cases[] {
        { "100000 levels behind a decoy",         decoy + nested (100000),                     -1 },
        { "280000 names behind a decoy",          manyNames.toString(),                        -1 },
        { "1000000 references in a value",        references (1000000),                        -1 },
        { "references up to the markup limit",    references (referencesBelowTheLimit),        referencesBelowTheLimit },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto xml = SafeXml::parse (c.text);
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
        std::printf ("%s: %s in %.1f ms\n", c.what, xml != nullptr ? "read" : "refused", elapsed);

        EXPECT_LT (elapsed, 500.0);
        EXPECT_EQ (xml != nullptr, c.valueLength >= 0);

        if (xml != nullptr)
        {
            EXPECT_TRUE (xml->getStringAttribute ("v") == juce::String::repeatedString ("&", c.valueLength));
        }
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

// A named pipe in place of a file is refused at once: opening it to read would wait for a writer.
TEST (SafeXml, ANamedPipeIsRefusedWithoutWaiting)
{
    const ScopedTemporaryFolder folder ("qvextrel-xml");
    const ScopedFifo fifo (folder.file ("pipe.xml"));
    ASSERT_TRUE (fifo.isValid());

    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ (SafeXml::parseFile (fifo.getFile()), nullptr);
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    std::printf ("a named pipe refused in %.1f ms\n", elapsed);
    EXPECT_LT (elapsed, 1000.0);
}
