#include "core/SafeXml.h"
#include "ScopedFifo.h"
#include "ScopedTemporaryFolder.h"
#include "ManyNames.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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

// The text is UTF-8: a declaration of UTF-8, in any case, is read; any other is refused, not
// followed (its bytes were once read as UTF-8 whatever it said).
TEST (SafeXml, ADeclaredEncodingOtherThanUtf8IsRefused)
{
    const auto value = juce::String::charToString (0xe9) + juce::String::charToString (0x20ac);

    for (const auto* encoding : { "UTF-8", "utf-8", "Utf-8", "ISO-8859-1", "UTF-16", "US-ASCII", "UTF8", "no-such-encoding" })
    {
        SCOPED_TRACE (encoding);
        const auto isUtf8 = juce::String (encoding).equalsIgnoreCase ("UTF-8");
        const auto xml = SafeXml::parse (juce::String ("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?><a v=\"" + value + "\"/>");

        EXPECT_EQ (xml != nullptr, isUtf8);

        if (xml != nullptr && isUtf8)
        {
                EXPECT_EQ (xml->getStringAttribute ("v"), value);
        }
    }
}

// A file's bytes reach the parser as they are. What a conforming parser answers for each (expat
// 2.5.0 through python3's xml.parsers.expat, and xmllint 2.9.14, which agree unless noted) is
// in the comment; where it reads a file, this reader refuses it only because it is not UTF-8.
// Each of the refused files was once read: its bytes were first turned into a string by a
// lenient reader of its own (bytes that are no UTF-8 taken as Windows-1252, the text cut at
// the first zero byte, UTF-16 decoded by its mark, one leading mark dropped).
TEST (SafeXml, AFileIsReadFromItsBytesAsUtf8)
{
    const auto utf16 = [] (const char* mark, bool bigEndian, std::initializer_list<juce::uint16> units)
    {
        std::string bytes (mark);

        for (const auto unit : units)
        {
            const auto high = static_cast<char> (unit >> 8), low = static_cast<char> (unit & 0xff);
            bytes += bigEndian ? std::string { high, low } : std::string { low, high };
        }

        return bytes;
    };

    const auto e = [] (const char* text) { return static_cast<juce::uint16> (*text); };
    const std::string eAcute ("\xc3\xa9");

    struct Case { const char* what; std::string bytes; const char* value; };

    const Case cases[] {
        // Refused by a conforming parser too.
        { "bytes that are no UTF-8 (once read as \"\xc3\xa9\xe2\x82\xac\")",  "<a v=\"\xe9\x80\"/>", nullptr },
        { "a zero byte, then a DOCTYPE (xmllint stops at the zero byte)",   std::string ("<a/>") + '\0' + "<!DOCTYPE a [<!ENTITY e \"x\">]>", nullptr },
        { "two UTF-8 marks",                                                "\xef\xbb\xbf\xef\xbb\xbf<a/>", nullptr },
        { "a UTF-8 mark after whitespace",                                  " \xef\xbb\xbf<a/>", nullptr },
        { "UTF-8 declared as UTF-16",                                       "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a v=\"x\"/>", nullptr },

        // Read by a conforming parser, and refused here as not UTF-8.
        { "UTF-16LE with its mark",
          utf16 ("\xff\xfe", false, { e ("<"), e ("a"), e (" "), e ("v"), e ("="), e ("\""), e ("x"), e ("\""), e ("/"), e (">") }), nullptr },
        { "UTF-16BE with its mark",
          utf16 ("\xfe\xff", true, { e ("<"), e ("a"), e (" "), e ("v"), e ("="), e ("\""), e ("x"), e ("\""), e ("/"), e (">") }), nullptr },
        { "ISO-8859-1 declared, the byte 0x80 (U+0080; once read as \"\xe2\x82\xac\")",
          "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a v=\"\x80\"/>", nullptr },
        { "ISO-8859-1 declared, the UTF-8 bytes of an e acute (two characters)",
          "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a v=\"" + eAcute + "\"/>", nullptr },
        { "US-ASCII declared",                                              "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><a v=\"x\"/>", nullptr },

        // Read by both.
        { "UTF-8 declared in lower case",  "<?xml version=\"1.0\" encoding=\"utf-8\"?><a v=\"" + eAcute + "\"/>", "\xc3\xa9" },
        { "one UTF-8 mark at the start",   "\xef\xbb\xbf<a v=\"" + eAcute + "\"/>", "\xc3\xa9" },
    };

    const ScopedTemporaryFolder folder ("qvextrel-xml");
    const auto file = folder.file ("bytes.xml");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (file.replaceWithData (c.bytes.data(), c.bytes.size()));
        const auto xml = SafeXml::parseFile (file);

        EXPECT_EQ (xml != nullptr, c.value != nullptr);

        if (xml != nullptr && c.value != nullptr)
        {
                EXPECT_EQ (xml->getStringAttribute ("v"), juce::String (juce::CharPointer_UTF8 (c.value)));
        }
    }
}

// A reader given a vocabulary builds only its names: an element outside it is skipped with
// everything it holds, an attribute outside it is skipped, and the limits still count both.
TEST (SafeXml, OnlyTheNamesOfTheVocabularyAreBuilt)
{
    SafeXml::Vocabulary names;
    names.elements = { "Root", "Item" };
    names.attributes = { "id", "value" };

    auto anyCase = names;
    anyCase.elementsIgnoreCase = true;
    anyCase.unknownRootAs = "Root";

    auto keepingMarkup = names;
    keepingMarkup.markupKeptIn = "Item";

    struct Case { const char* what; const SafeXml::Vocabulary* vocabulary; bool allowText; juce::String document; const char* built; };

    const Case cases[] {
        { "known names",                         &names, false, "<Root><Item id=\"a\" value=\"1\"/></Root>",                   "<Root><Item id=\"a\" value=\"1\"/></Root>" },
        { "an unknown attribute",                &names, false, "<Root><Item id=\"a\" later=\"x\" value=\"1\"/></Root>",       "<Root><Item id=\"a\" value=\"1\"/></Root>" },
        { "an unknown element and its children", &names, false, "<Root><Later a=\"1\"><Item id=\"b\"/><X/></Later><Item id=\"a\"/></Root>",
                                                                "<Root><Item id=\"a\"/></Root>" },
        { "text inside an unknown element",      &names, true,  "<Root><Later>words<Item/></Later>more</Root>",             "<Root>more</Root>" },
        { "a name that differs in case",         &names, false, "<Root><item ID=\"a\"/><Item id=\"b\"/></Root>",               "<Root><Item id=\"b\"/></Root>" },
        { "an unknown root",                     &names, false, "<Other><Item id=\"a\"/></Other>",                             nullptr },
        { "an unknown root read as the known",   &anyCase, false, "<Other id=\"r\"><Item id=\"a\"/></Other>",                  "<Root id=\"r\"><Item id=\"a\"/></Root>" },
        { "tags in any case take the vocabulary's spelling", &anyCase, false, "<ROOT><item id=\"a\"/><iTeM ID=\"b\"/></ROOT>",
                                                                "<Root><Item id=\"a\"/><Item/></Root>" },
        { "nesting past the limit inside an unknown element", &names, false, "<Root><Later>" + nested (SafeXml::maxDepth) + "</Later></Root>", nullptr },
        { "elements past the limit inside an unknown element", &names, false,
          "<Root><Later>" + juce::String::repeatedString ("<X/>", SafeXml::maxElements) + "</Later></Root>", nullptr },
        { "attributes past the limit, unknown ones", &names, false, "<Root>" + withAttributes (SafeXml::maxAttributesPerElement + 1) + "</Root>", nullptr },
        { "text inside an unknown element without the limits' leave", &names, false, "<Root><Later>words</Later></Root>", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SafeXml::Limits limits;
        limits.vocabulary = c.vocabulary;
        limits.text = c.allowText;
        const auto xml = SafeXml::parse (c.document, limits);

        ASSERT_EQ (xml != nullptr, c.built != nullptr);

        if (xml != nullptr)
        {
                EXPECT_EQ (xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()), c.built);
        }
    }

    // Child elements where markup is kept: each becomes a text element of its markup as written.
    SafeXml::Limits limits;
    limits.vocabulary = &keepingMarkup;
    const auto xml = SafeXml::parse ("<Root><Item id=\"a\"> <x:y z=\"&amp;\">\n <w/><!-- c --></x:y> </Item><Item><v/></Item></Root>", limits);
    ASSERT_NE (xml, nullptr);
    ASSERT_EQ (xml->getNumChildElements(), 2);

    const auto markupOf = [] (const juce::XmlElement* item)
    {
        juce::StringArray markup;

        for (auto* child : item->getChildIterator())
            markup.add (child->isTextElement() ? child->getText() : "(element)");

        return markup;
    };

    EXPECT_EQ (markupOf (xml->getChildElement (0)), juce::StringArray ("<x:y z=\"&amp;\">\n <w/><!-- c --></x:y>"));
    EXPECT_EQ (markupOf (xml->getChildElement (1)), juce::StringArray ("<v/>"));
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
