#include "ImageProbes.h"
#include "ScopedCommaLocale.h"
#include "ScopedFifo.h"
#include "ScopedTemporaryFolder.h"

#include "views/TargetCurve.h"
#include "views/TargetCurveFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace ImageProbes;

namespace
{
    /** Two held curves with awkward floats: tiny, negative, many digits, the floor. */
    std::pair<std::vector<float>, std::vector<float>> awkwardCurves (int numBins)
    {
        std::mt19937 random (7);
        std::uniform_real_distribution<float> levels (-90.0f, 6.0f);
        std::vector<float> primary ((size_t) numBins), secondary ((size_t) numBins);

        for (size_t i = 0; i < primary.size(); ++i)
        {
            primary[i] = levels (random);
            secondary[i] = levels (random);
        }

        primary[0] = -70.0f;
        primary[1] = 1.0e-7f;
        primary[2] = -1.0e-30f;
        primary[3] = 0.1f;
        primary[4] = -89.123456789f;
        secondary[0] = 0.0f;
        secondary[1] = 999.99994f;
        secondary[2] = -1000.0f;
        return { primary, secondary };
    }

    bool bitIdentical (const std::vector<float>& a, const std::vector<float>& b)
    {
        return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
    }

    TargetCurveFile::Settings settings48k()
    {
        TargetCurveFile::Settings settings;
        settings.fftSize = 8192;
        settings.numBins = 4097;
        settings.sampleRate = 48000.0;
        settings.minDb = -80.0f;
        settings.maxDb = 6.0f;
        settings.minFreq = 30.0f;
        settings.maxFreq = 18000.0f;
        settings.channelMode = 1;
        return settings;
    }

    /** count unknown keys, each with the value 0, to put into a file. */
    juce::String extraKeys (int count)
    {
        juce::String text;

        for (int i = count; --i >= 0;)
            text << "\"k" << i << "\": 0, ";

        return text;
    }

    /** An unknown array of that many values, to put into a file. */
    juce::String extraValues (int count)
    {
        return "\"pad\": [" + juce::String::repeatedString ("0,", count - 1) + "0], ";
    }

    /** A text that JSON readers may read two ways: opening, then count times repeated, with
        each # in it replaced by the repetition's number. */
    juce::String decoy (const char* opening, const char* repeated, int count)
    {
        const juce::String pattern (repeated);
        const auto before = pattern.upToFirstOccurrenceOf ("#", false, false);
        const auto after = pattern.fromFirstOccurrenceOf ("#", false, false);
        const auto numbered = pattern.containsChar ('#');

        juce::MemoryOutputStream text;
        text << opening;

        for (int i = 0; i < count; ++i)
        {
            text << before;

            if (numbered)
                text << i << after;
        }

        return text.toString();
    }

    /** A valid file's text with numBins bins, in which one fragment can be replaced. */
    juce::String smallFile (int numBins = 3)
    {
        juce::String primary, secondary;

        for (int i = 0; i < numBins; ++i)
        {
            primary << (i > 0 ? ", " : "") << -10 - i;
            secondary << (i > 0 ? ", " : "") << -20 - i;
        }

        return "{\r\n\"version\": 1,\r\n\"type\": \"target_curve\",\r\n\"fftSize\": 4,\r\n\"numBins\": " + juce::String (numBins)
             + ",\r\n\"sampleRate\": 48000,\r\n\"primaryDb\": [" + primary + "],\r\n\"secondaryDb\": [" + secondary + "]\r\n}\r\n";
    }
}

TEST (TargetCurveFile, RoundTripGivesBitIdenticalCurvesAndTheSettings)
{
    const auto [primary, secondary] = awkwardCurves (4097);
    const auto text = TargetCurveFile::createText (settings48k(), primary, secondary);

    TargetCurve curve;
    ASSERT_TRUE (curve.loadFromText (text));
    EXPECT_TRUE (curve.isValid());
    EXPECT_TRUE (bitIdentical (curve.getPrimaryDb(), primary));
    EXPECT_TRUE (bitIdentical (curve.getSecondaryDb(), secondary));
    EXPECT_EQ (curve.getFftSize(), 8192);
    EXPECT_EQ (curve.getNumBins(), 4097);
    EXPECT_EQ (curve.getSampleRate(), 48000.0);

    // The keys a reader of the format relies on, with their values.
    const auto parsed = juce::JSON::parse (text);
    EXPECT_EQ ((int) parsed["version"], 1);
    EXPECT_EQ (parsed["type"].toString(), "target_curve");
    EXPECT_EQ (parsed["channelMode"].toString(), "L/R");
    EXPECT_EQ ((double) parsed["minDb"], -80.0);
    EXPECT_EQ ((double) parsed["maxDb"], 6.0);
    EXPECT_EQ ((double) parsed["minFreq"], 30.0);
    EXPECT_EQ ((double) parsed["maxFreq"], 18000.0);
    EXPECT_EQ (parsed.getDynamicObject()->getProperties().getName (0).toString(), "version");
    EXPECT_EQ (parsed.getDynamicObject()->getProperties().getName (11).toString(), "secondaryDb");

    // Line ends are CR LF only (counted in one pass: JUCE's replace copies the rest of the text
    // at each match).
    const std::string bytes = text.toStdString();
    EXPECT_NE (bytes.find ("\r\n"), std::string::npos);
    int loneLineFeeds = 0;

    for (auto i = bytes.find ('\n'); i != std::string::npos; i = bytes.find ('\n', i + 1))
        if (i == 0 || bytes[i - 1] != '\r')
            ++loneLineFeeds;

    EXPECT_EQ (loneLineFeeds, 0);
}

TEST (TargetCurveFile, WrittenSettingsAndChannelModeTexts)
{
    struct Case { int mode; double rate; const char* modeText; double writtenRate; };

    for (const auto& c : { Case { 0, 44100.0, "M/S", 44100.0 }, Case { 2, 96000.0, "TRN", 96000.0 },
                           Case { 7, 0.0, "M/S", 44100.0 }, Case { -1, -5.0, "M/S", 44100.0 } })
    {
        auto settings = settings48k();
        settings.channelMode = c.mode;
        settings.sampleRate = c.rate;

        const auto parsed = juce::JSON::parse (TargetCurveFile::createText (settings, { 1.0f, 2.0f }, { 3.0f, 4.0f }));
        EXPECT_EQ (parsed["channelMode"].toString(), c.modeText) << c.mode;
        EXPECT_EQ ((double) parsed["sampleRate"], c.writtenRate) << c.rate;
        EXPECT_EQ ((int) parsed["numBins"], 2) << "bounded by the arrays";
        EXPECT_EQ (parsed["primaryDb"].size(), 2);
    }
}

TEST (TargetCurveFile, FileRoundTripIsUtf8WithoutByteOrderMark)
{
    ScopedTemporaryFolder temp ("qvextrel-target");
    const auto file = temp.file ("curve.json");
    const auto [primary, secondary] = awkwardCurves (1025);

    ASSERT_TRUE (TargetCurveFile::write (file, TargetCurveFile::createText (settings48k(), primary, secondary)));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_EQ (static_cast<const char*> (bytes.getData())[0], '{');

    TargetCurve curve;
    ASSERT_TRUE (curve.loadFromFile (file));
    EXPECT_TRUE (bitIdentical (curve.getPrimaryDb(), primary));
    EXPECT_TRUE (bitIdentical (curve.getSecondaryDb(), secondary));
}

TEST (TargetCurveFile, LenientElementsAsTheFormatAllows)
{
    // A number in a string loads as that number; any other text as 0; keys the reader does not
    // use may be missing; unknown keys are ignored, brackets and digits inside strings and long
    // fractions do not count against the nesting and integer limits.
    const auto text = smallFile().replace ("[-10, -11, -12]", "[\"-6.5\", \"loud\", -12]")
                                 .replace ("\"version\": 1,", "\"comment\": { \"a\": [[1]] }, \"note\": \"[[[[[[ \\\" 123456789012345678901234\","
                                                                "\"precise\": 0.000012345678901234567890123,");
    TargetCurve curve;
    ASSERT_TRUE (curve.loadFromText (text));
    EXPECT_EQ (curve.getPrimaryDb(), (std::vector<float> { -6.5f, 0.0f, -12.0f }));
    EXPECT_EQ (curve.getSecondaryDb(), (std::vector<float> { -20.0f, -21.0f, -22.0f }));

    // Values convert as a var converts them: true is 1, null, arrays and objects 0, text as far
    // as it reads as a number, for the settings too. A key given twice takes its last value;
    // the same names inside another object are not the file's.
    const auto other = smallFile().replace ("[-10, -11, -12]", "[true, null, [1, 2]]")
                                  .replace ("[-20, -21, -22]", "[{ \"a\": 5 }, false, \" -21.5dB\"]")
                                  .replace ("\"numBins\": 3", "\"numBins\": \"3\"")
                                  .replace ("\"version\": 1,", "\"fftSize\": 0, \"primaryDb\": [1], \"type\": \"preset\","
                                                                "\"inner\": { \"type\": \"x\", \"numBins\": 0, \"primaryDb\": [] }, \"\": 0,");
    ASSERT_TRUE (curve.loadFromText (other));
    EXPECT_EQ (curve.getPrimaryDb(), (std::vector<float> { 1.0f, 0.0f, 0.0f }));
    EXPECT_EQ (curve.getSecondaryDb(), (std::vector<float> { 0.0f, 0.0f, -21.5f }));
    EXPECT_EQ (curve.getFftSize(), 4);
    EXPECT_EQ (curve.getNumBins(), 3);
    EXPECT_FALSE (curve.loadFromText (other.replace ("\"secondaryDb\": [", "\"primaryDb\": \"x\", \"secondaryDb\": [")));
}

TEST (TargetCurveFile, ReadsTheSameUnderAHostsCommaLocale)
{
    const auto [primary, secondary] = awkwardCurves (4097);
    const auto text = TargetCurveFile::createText (settings48k(), primary, secondary);

    const ScopedCommaLocale locale;

    if (! locale.isActive())
        GTEST_SKIP() << locale.reason();

    TargetCurve curve;
    ASSERT_TRUE (curve.loadFromText (text));
    EXPECT_TRUE (bitIdentical (curve.getPrimaryDb(), primary));
    EXPECT_TRUE (bitIdentical (curve.getSecondaryDb(), secondary));
    EXPECT_EQ (curve.getSampleRate(), 48000.0);
}

TEST (TargetCurveFile, HostileFilesAreRefusedAndClearThePreviousCurve)
{
    const auto valid = smallFile();

    // Timed rows must be refused in well under a second (a text of that kind once took 43 s or
    // overflowed the stack).
    struct Case { const char* name; juce::String text; bool timed = false; };
    const std::vector<Case> cases {
        { "wrong type",               valid.replace ("\"target_curve\"", "\"preset\"") },
        { "no type",                  valid.replace ("\"type\"", "\"kind\"") },
        { "numBins 0",                valid.replace ("\"numBins\": 3", "\"numBins\": 0") },
        { "numBins 70000",            valid.replace ("\"numBins\": 3", "\"numBins\": 70000") },
        { "numBins 4097.5",           valid.replace ("\"numBins\": 3", "\"numBins\": 4097.5") },
        { "numBins 2^32 + 3",         valid.replace ("\"numBins\": 3", "\"numBins\": 4294967299") },     // an int cast gives 3
        { "numBins wraps int64",      valid.replace ("\"numBins\": 3", "\"numBins\": 18446744073709551619") },
        { "numBins text",             valid.replace ("\"numBins\": 3", "\"numBins\": \"three\"") },
        { "numBins missing",          valid.replace ("\"numBins\": 3,", "") },
        { "fftSize 0",                valid.replace ("\"fftSize\": 4", "\"fftSize\": 0") },
        { "fftSize beyond int",       valid.replace ("\"fftSize\": 4", "\"fftSize\": 4294967300") },
        { "fftSize 1e300",            valid.replace ("\"fftSize\": 4", "\"fftSize\": 1e300") },
        { "primary too short",        valid.replace ("[-10, -11, -12]", "[-10, -11]") },
        { "secondary too long",       valid.replace ("[-20, -21, -22]", "[-20, -21, -22, -23]") },
        { "primary not an array",     valid.replace ("[-10, -11, -12]", "{ \"0\": -10 }") },
        { "secondary missing",        valid.replace (",\r\n\"secondaryDb\": [-20, -21, -22]", "") },
        { "element 1e39",             valid.replace ("[-10, -11, -12]", "[-10, 1e39, -12]") },
        { "element 1e39 as text",     valid.replace ("[-10, -11, -12]", "[-10, \"1e39\", -12]") },
        { "element beyond 1000 dB",   valid.replace ("[-20, -21, -22]", "[-20, -1000.5, -22]") },
        { "element 1e999",            valid.replace ("[-20, -21, -22]", "[-20, 1e999, -22]") },
        { "sampleRate 0",             valid.replace ("\"sampleRate\": 48000", "\"sampleRate\": 0") },
        { "sampleRate 1e999",         valid.replace ("\"sampleRate\": 48000", "\"sampleRate\": 1e999") },
        { "sampleRate negative",      valid.replace ("\"sampleRate\": 48000", "\"sampleRate\": -48000") },
        { "sampleRate missing",       valid.replace ("\"sampleRate\": 48000,", "") },
        { "nesting of 5",             valid.replace ("\"version\": 1,", "\"deep\": [[[[1]]]],") },
        { "a million [",              juce::String::repeatedString ("[", 1000000) },
        { "nesting of 5 after a \" in single quotes", valid.replace ("\"version\": 1,", "\"quote\": '\"', \"deep\": [[[[1]]]],") },
        { "keys over the limit",      valid.replace ("\"version\": 1,", extraKeys (TargetCurveFile::maxKeys - 5)) },
        { "keys over it after a \" in single quotes", valid.replace ("\"version\": 1,", "\"quote\": '\"', "
                                                                      + extraKeys (TargetCurveFile::maxKeys - 6)) },
        { "values over the limit",    valid.replace ("\"version\": 1,", extraValues (TargetCurveFile::maxValues - 8)) },
        { "over 4 MiB",               valid.replace ("\"version\": 1,", "\"version\": 1," + juce::String::repeatedString (" ", 4 * 1024 * 1024)) },
        { "array at the root",        "[1, 2, 3]" },
        { "not JSON",                 "target_curve" },
        { "empty",                    "" },
        { "truncated",                valid.substring (0, valid.length() / 2) },

        // A minus sign followed by a quote is no number, and opens no string: whatever follows
        // it is not read as the rest of a file.
        { "[-\", then 100 000 [",       decoy ("[-\",", "[", 100000), true },
        { "[-', then 100 000 [",        decoy ("[-',", "[", 100000), true },
        { "{\"a\":-\", then 280 000 keys", decoy ("{\"a\":-\",", "\"k#\":0,", 280000), true },
        { "{\"a\":-', then 280 000 keys",  decoy ("{\"a\":-',", "\"k#\":0,", 280000), true },
        { "-\" before a valid file's keys", valid.replace ("\"version\": 1,", "\"a\": -\", \"deep\": [[[[[1]]]]],") },
        { "-' before a valid file's keys",  valid.replace ("\"version\": 1,", "\"a\": -', \"deep\": [[[[[1]]]]],") },
        { "{ then 100 000 [ in a value",  decoy ("{\"a\":", "[", 100000), true },
        { "280 000 keys in a value",    valid.replace ("\"version\": 1,", decoy ("\"a\": {", "\"k#\":0,", 280000) + "\"z\":0},"), true },

        // What JUCE's own reader let through, though no file was ever written so: a single-quoted
        // string, a space after a minus sign, a leading zero, a trailing comma, text after the
        // object, a comment.
        { "single-quoted string",     valid.replace ("\"target_curve\"", "'target_curve'") },
        { "minus, space, digits",     valid.replace ("[-10, -11, -12]", "[-10, - 11, -12]") },
        { "leading zero",             valid.replace ("\"fftSize\": 4", "\"fftSize\": 04") },
        { "trailing comma in array",  valid.replace ("[-10, -11, -12]", "[-10, -11, -12,]") },
        { "trailing comma in object", valid.replace ("\r\n}", ",\r\n}") },
        { "text after the object",    valid + "{}" },
        { "comment",                  valid.replace ("\"version\": 1,", "/* curve */ \"version\": 1,") },
    };

    const auto [primary, secondary] = awkwardCurves (64);
    auto settings = settings48k();
    settings.numBins = 64;
    const auto good = TargetCurveFile::createText (settings, primary, secondary);

    for (const auto& c : cases)
    {
        TargetCurve curve;
        ASSERT_TRUE (curve.loadFromText (good)) << c.name;
        curve.updateDisplayPaths ({}, 400.0f, 200.0f);
        ASSERT_FALSE (curve.getPrimaryPath().isEmpty());

        const auto start = juce::Time::getMillisecondCounterHiRes();
        EXPECT_FALSE (curve.loadFromText (c.text)) << c.name;
        const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - start;

        if (c.timed)
        {
            std::printf ("refused %-36s %8.2f ms (%d KB)\n", c.name, elapsedMs, (int) (c.text.getNumBytesAsUTF8() / 1024));
            EXPECT_LT (elapsedMs, 500.0) << c.name;
        }

        EXPECT_FALSE (curve.isValid()) << c.name;
        EXPECT_TRUE (curve.getPrimaryDb().empty() && curve.getSecondaryDb().empty()) << c.name;
        EXPECT_EQ (curve.getNumBins(), 0) << c.name;
        EXPECT_EQ (curve.getSampleRate(), 44100.0) << c.name;
        EXPECT_TRUE (curve.getPrimaryPath().isEmpty() && curve.getSecondaryPath().isEmpty()) << c.name;
    }

    // The same with a full-size file: 4294971393 read as an int is 4097, the arrays' length.
    const auto [full, fullSecondary] = awkwardCurves (4097);
    const auto fullText = TargetCurveFile::createText (settings48k(), full, fullSecondary);
    ASSERT_TRUE (fullText.contains ("\"numBins\": 4097"));

    TargetCurve curve;
    EXPECT_TRUE (curve.loadFromText (fullText));
    EXPECT_FALSE (curve.loadFromText (fullText.replace ("\"numBins\": 4097", "\"numBins\": 4294971393")));
    EXPECT_FALSE (curve.isValid());

    // A nesting of 4 is still read, and keys and values up to their limits: the limits do not
    // refuse what a file may carry. (The valid file has 7 keys and 10 commas.)
    EXPECT_TRUE (curve.loadFromText (valid.replace ("\"version\": 1,", "\"deep\": [[[1]]],")));
    EXPECT_TRUE (curve.loadFromText (valid.replace ("\"version\": 1,", extraKeys (TargetCurveFile::maxKeys - 6))));
    EXPECT_TRUE (curve.loadFromText (valid.replace ("\"version\": 1,", extraValues (TargetCurveFile::maxValues - 9))));
}

TEST (TargetCurveFile, HostileFilesOnDiskAreRefused)
{
    ScopedTemporaryFolder temp ("qvextrel-target");

    const auto big = temp.file ("big.json");
    big.replaceWithText (smallFile().replace ("\"version\": 1,", "\"version\": 1," + juce::String::repeatedString (" ", 4 * 1024 * 1024)));
    ASSERT_GT (big.getSize(), TargetCurveFile::maxFileBytes);

    const auto exactlyAtLimit = temp.file ("limit.json");
    const auto padded = smallFile();
    exactlyAtLimit.replaceWithText (padded.replace ("\"version\": 1,", "\"version\": 1,"
                                                    + juce::String::repeatedString (" ", (int) TargetCurveFile::maxFileBytes - padded.length())));
    ASSERT_EQ (exactlyAtLimit.getSize(), TargetCurveFile::maxFileBytes);

    const auto brackets = temp.file ("brackets.json");
    brackets.replaceWithText (juce::String::repeatedString ("[", 1000000));

    const auto empty = temp.file ("empty.json");
    empty.create();

    const auto folder = temp.file ("folder.json");
    folder.createDirectory();

    // Neither is opened: reading a named pipe would wait for a writer for ever.
    const ScopedFifo pipe (temp.file ("pipe.json"));
    ASSERT_TRUE (pipe.isValid());
    const auto device = temp.file ("device.json");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (device, false));

    TargetCurve curve;
    EXPECT_TRUE (curve.loadFromFile (exactlyAtLimit));

    for (const auto& file : { big, brackets, empty, folder, temp.file ("missing.json"), pipe.getFile(), device })
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        EXPECT_FALSE (curve.loadFromFile (file)) << file.getFileName();
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
        EXPECT_FALSE (curve.isValid()) << file.getFileName();
        EXPECT_LT (elapsed, 1000.0) << file.getFileName();

        if (file == pipe.getFile())
            std::printf ("a named pipe as a target curve: refused in %.1f ms\n", elapsed);
    }
}

// A file's bytes reach the JSON parser as they are. What python3's json module answers for the
// same bytes is in the comment. Each refused file was once read: its bytes were first turned into
// a string by a lenient reader of its own (bytes that are no UTF-8 taken as Windows-1252, the
// text cut at the first zero byte, UTF-16 decoded by its mark, one leading mark dropped).
TEST (TargetCurveFile, AFileIsReadFromItsBytesAsUtf8)
{
    const auto curve = smallFile().replace ("\"version\": 1,", "\"version\": 1,\r\n\"channelMode\": \"M/S\",");
    const auto utf8 = [] (const juce::String& text) { return std::string (text.toRawUTF8(), text.getNumBytesAsUTF8()); };

    std::string utf16 ("\xff\xfe");

    for (auto p = curve.toUTF16(); ! p.isEmpty(); ++p)
    {
        const auto unit = static_cast<juce::uint16> (*p);
        utf16 += std::string { static_cast<char> (unit & 0xff), static_cast<char> (unit >> 8) };
    }

    auto noUtf8 = utf8 (curve);
    noUtf8.replace (noUtf8.find ("M/S"), 3, "M\xe9\x80");

    struct Case { const char* what; std::string bytes; bool read; };

    const Case cases[] {
        { "bytes that are no UTF-8 in a string (refused)",   noUtf8, false },
        { "a zero byte after the object (refused)",          utf8 (curve) + '\0' + "garbage", false },
        { "two UTF-8 marks (refused)",                       "\xef\xbb\xbf\xef\xbb\xbf" + utf8 (curve), false },
        { "UTF-16LE with its mark (read; UTF-8 only here)",  utf16, false },
        { "one UTF-8 mark (read)",                           "\xef\xbb\xbf" + utf8 (curve), true },
        { "the plain text (read)",                           utf8 (curve), true },
    };

    const ScopedTemporaryFolder temp ("qvextrel-target");
    const auto file = temp.file ("curve.json");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (file.replaceWithData (c.bytes.data(), c.bytes.size()));
        TargetCurve loaded;
        EXPECT_EQ (loaded.loadFromFile (file), c.read);
    }
}

TEST (TargetCurve, ValueAtFrequencyUsesTheFilesOwnBinSpacing)
{
    // Bin k holds -k: a curve saved at 48 kHz with an FFT of 8192 places bin 1024 at 6 kHz,
    // whatever FFT size or rate the view has now.
    std::vector<float> ramp (4097);
    for (size_t k = 0; k < ramp.size(); ++k)
        ramp[k] = -(float) k * 0.01f;

    TargetCurve curve;
    ASSERT_TRUE (curve.loadFromText (TargetCurveFile::createText (settings48k(), ramp, ramp)));

    struct Case { float hz; float expected; };
    const Case cases[] {
        { 6000.0f,  -10.24f },
        { 0.0f,     0.0f },
        { -50.0f,   0.0f },                        // below the first bin: the first value
        { 2.9296875f, -0.005f },                   // half-way between bins 0 and 1
        { 24000.0f, -40.96f },                     // the last bin
        { 1.0e30f,  -40.96f },                     // far beyond: the last value, no overflow
        { std::numeric_limits<float>::quiet_NaN(), 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (curve.valueAtFrequency (curve.getPrimaryDb(), c.hz), c.expected, 1.0e-4f) << c.hz;

    EXPECT_EQ (curve.valueAtFrequency ({}, 1000.0f), -100.0f);
}

TEST (TargetCurve, DisplayPathsFollowTheRangeAndStayNearThePlot)
{
    auto settings = settings48k();
    settings.numBins = 2;
    TargetCurve curve;

    // Flat curves: -35 dB, and 1000 dB, which lies about 14 plot heights above a -70..3 plot.
    ASSERT_TRUE (curve.loadFromText (TargetCurveFile::createText (settings, { -35.0f, -35.0f }, { 1000.0f, 1000.0f })));
    curve.updateDisplayPaths ({}, 838.0f, 350.0f);

    const auto primary = curve.getPrimaryPath().getBounds();
    EXPECT_NEAR (primary.getX(), 0.0f, 1.0e-3f);
    EXPECT_NEAR (primary.getRight(), 838.0f, 1.0e-2f);
    EXPECT_NEAR (primary.getY(), (1.0f - 35.0f / 73.0f) * 350.0f, 1.0e-2f);
    EXPECT_NEAR (primary.getHeight(), 0.0f, 1.0e-3f);

    const auto secondary = curve.getSecondaryPath().getBounds();
    EXPECT_NEAR (secondary.getY(), -2.0f * 350.0f, 1.0e-2f);

    // A narrow level range puts the value millions of pixels away without the clamp.
    SpectrumDisplayRange narrow;
    narrow.minDb = -70.0f;
    narrow.maxDb = -69.9999f;
    curve.updateDisplayPaths (narrow, 838.0f, 350.0f);
    EXPECT_GE (curve.getSecondaryPath().getBounds().getY(), -2.0f * 350.0f);
    EXPECT_LE (curve.getPrimaryPath().getBounds().getBottom(), 3.0f * 350.0f);

    // No size, or not valid: the paths are left as they are.
    const auto before = curve.getPrimaryPath().getBounds();
    curve.updateDisplayPaths ({}, 0.0f, 350.0f);
    curve.updateDisplayPaths ({}, 838.0f, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (curve.getPrimaryPath().getBounds(), before);
}

TEST (TargetCurve, DrawsDashedCurvesClippedToThePlot)
{
    auto settings = settings48k();
    settings.numBins = 2;
    const juce::Colour mid { 0xFF30C0FF }, side { 0xFFFF60A0 };
    const juce::Rectangle<float> plot { 40.0f, 24.0f, 838.0f, 350.0f };

    const auto render = [&] (std::vector<float> primary, std::vector<float> secondary, bool showPrimary, bool showSecondary)
    {
        TargetCurve curve;
        EXPECT_TRUE (curve.loadFromText (TargetCurveFile::createText (settings, primary, secondary)));
        curve.updateDisplayPaths ({}, plot.getWidth(), plot.getHeight());

        juce::Image image (juce::Image::ARGB, 900, 400, true);
        juce::Graphics g (image);
        curve.draw (g, plot, showPrimary, showSecondary, mid, side);
        return image;
    };

    const auto rowOf = [&] (float db) { return 24 + (int) ((1.0f - (db + 70.0f) / 73.0f) * 350.0f); };

    const auto both = render ({ -20.0f, -20.0f }, { -50.0f, -50.0f }, true, true);
    writePng (both, "target-curve-both");

    const auto inkOnRow = [] (const juce::Image& image, int row, juce::Colour colour)
    {
        int dashes = 0, inked = 0;
        bool wasInked = false;

        for (int x = 40; x < 878; ++x)
        {
            const auto pixel = image.getPixelAt (x, row);
            const auto isInked = pixel.getAlpha() > 60 && coloursNear (pixel.withAlpha ((juce::uint8) 255), colour, 40);
            inked += isInked ? 1 : 0;
            dashes += (isInked && ! wasInked) ? 1 : 0;
            wasInked = isInked;
        }

        return std::pair<int, int> { inked, dashes };
    };

    // Dashes of 4 with gaps of 3 along 838 pixels: about 120 dashes, neither solid nor empty.
    const auto [primaryInk, primaryDashes] = inkOnRow (both, rowOf (-20.0f), mid);
    EXPECT_GT (primaryDashes, 90);
    EXPECT_LT (primaryInk, 800);
    EXPECT_GT (inkOnRow (both, rowOf (-50.0f), side).second, 90);

    const auto secondaryOnly = render ({ -20.0f, -20.0f }, { -50.0f, -50.0f }, false, true);
    EXPECT_EQ (inkOnRow (secondaryOnly, rowOf (-20.0f), mid).first, 0);
    EXPECT_GT (inkOnRow (secondaryOnly, rowOf (-50.0f), side).second, 90);

    const auto primaryOnly = render ({ -20.0f, -20.0f }, { -50.0f, -50.0f }, true, false);
    EXPECT_GT (inkOnRow (primaryOnly, rowOf (-20.0f), mid).second, 90);
    EXPECT_EQ (inkOnRow (primaryOnly, rowOf (-50.0f), side).first, 0);

    // Below min dB the curve lies under the plot and is clipped away entirely.
    const auto below = render ({ -85.0f, -85.0f }, { 10.0f, 10.0f }, true, true);
    for (int y = 0; y < below.getHeight(); ++y)
        for (int x = 0; x < below.getWidth(); x += 3)
            ASSERT_EQ (below.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
}

// Drawn straight into a scene image, the dashes give the pixels that drawing them through the
// context gives: at scales 1 and 2, for a plot reaching past the image, on a second drawing
// from the kept tables and after a range change that rebuilds them. A fractional scale goes
// through the context.
TEST (TargetCurve, DashesDrawnStraightIntoASceneMatchTheContextsDrawing)
{
    const auto [primary, secondary] = awkwardCurves (257);
    auto settings = settings48k();
    settings.numBins = 257;
    TargetCurve curve;
    ASSERT_TRUE (curve.loadFromText (TargetCurveFile::createText (settings, primary, secondary)));
    const juce::Colour mid { 0xFF30C0FF }, side { 0xFFFF60A0 };

    SpectrumDisplayRange wide, narrow;
    narrow.minDb = -40.0f;
    narrow.maxDb = -10.0f;

    struct DrawCase
    {
        float scale;
        juce::Rectangle<float> plot;
        const SpectrumDisplayRange* range;
    };

    const DrawCase cases[] {
        { 1.0f,  { 40.0f, 24.0f, 400.0f, 200.0f }, &wide },
        { 1.0f,  { 40.0f, 24.0f, 400.0f, 200.0f }, &wide },     // from the kept tables
        { 1.0f,  { 40.0f, 24.0f, 400.0f, 200.0f }, &narrow },   // rebuilt for the range
        { 2.0f,  { 40.0f, 24.0f, 400.0f, 200.0f }, &narrow },   // rebuilt for the scale
        { 2.0f,  { 300.0f, -30.0f, 400.0f, 200.0f }, &wide },   // past the image's edges
        { 1.5f,  { 40.0f, 24.0f, 400.0f, 200.0f }, &wide },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.scale) + " " + c.plot.toString());
        curve.updateDisplayPaths (*c.range, c.plot.getWidth(), c.plot.getHeight());

        const auto scene = [&] (bool direct)
        {
            juce::Image image (juce::Image::RGB, juce::roundToInt (500 * c.scale), juce::roundToInt (260 * c.scale), false);
            juce::Graphics g (image);
            g.fillAll (juce::Colour (0xFF15171C));
            const auto userToImage = juce::AffineTransform::scale (c.scale);
            g.addTransform (userToImage);
            const CurveAreaFill::Target target { direct ? &image : nullptr, userToImage };
            curve.draw (g, c.plot, true, true, mid, side, target);
            return image;
        };

        const auto expected = scene (false);
        const auto actual = scene (true);
        int differing = 0, inked = 0;

        for (int y = 0; y < expected.getHeight(); ++y)
        {
            for (int x = 0; x < expected.getWidth(); ++x)
            {
                differing += expected.getPixelAt (x, y) != actual.getPixelAt (x, y) ? 1 : 0;
                inked += expected.getPixelAt (x, y) != juce::Colour (0xFF15171C) ? 1 : 0;
            }
        }

        EXPECT_EQ (differing, 0);
        EXPECT_GT (inked, 500);
    }
}
