#include "SettingsTestSupport.h"

#include "views/SpectrumAnalyzer.h"

#include <gtest/gtest.h>


namespace
{
    /** Every setting moved away from its default, within the analyser's bounds. */
    void changeEverySetting (ISpectrumDisplaySettings& s)
    {
        s.setDbRange (-97.3f, 7.1f);
        s.setFreqRange (33.3f, 17777.7f);
        s.setMidColour (juce::Colour (0x80123456));
        s.setSideColour (juce::Colour (0xff000001));
        s.setRefMidColour (juce::Colour (0x00ffffff));
        s.setRefSideColour (juce::Colour (0xfffefdfc));
        s.setSmoothingMode (3);
        s.setFftOrder (11);
        s.setOverlapFactor (8);
        s.setCurveDecay (0.123456789f);
        s.setSlopeDb (-4.5f);
    }
}

TEST (SettingsStoreWithTheAnalyser, AFirstStartLeavesTheAnalyserAtItsDefaults)
{
    const ScopedTemporaryHome home;
    SpectrumAnalyzer fresh, started;

    int theme = 2;
    SettingsStore::loadDisplaySettingsFromFile (started);
    SettingsStore::loadDisplaySettingsFromState (started, theme, juce::ValueTree ("DisplaySettings"));

    expectSameValues (SpectrumSettingsValues::of (started), SpectrumSettingsValues::of (fresh));
    EXPECT_EQ (theme, 2);
}

TEST (SettingsStoreWithTheAnalyser, FileAndTreeRoundTripsReproduceEverySetting)
{
    const ScopedTemporaryHome home;
    SpectrumAnalyzer original;
    changeEverySetting (original);
    const auto expected = SpectrumSettingsValues::of (original);

    SettingsStore::saveDisplaySettingsToFile (original);
    SpectrumAnalyzer fromFile;
    SettingsStore::loadDisplaySettingsFromFile (fromFile);
    expectSameValues (SpectrumSettingsValues::of (fromFile), expected);

    juce::ValueTree tree ("DisplaySettings");
    SettingsStore::saveDisplaySettingsToState (original, 0, tree);
    SpectrumAnalyzer fromTree;
    int theme = 2;
    SettingsStore::loadDisplaySettingsFromState (fromTree, theme, tree);
    expectSameValues (SpectrumSettingsValues::of (fromTree), expected);
    EXPECT_EQ (theme, 0);
}

TEST (SettingsStoreWithTheAnalyser, NoStoredValueThatIsNotFiniteReachesTheAnalyser)
{
    const ScopedTemporaryHome home;
    ScopedTemporaryHome::writeSettingsFile (ScopedTemporaryHome::propertiesXml ({
        { "minDb", "nan" }, { "maxDb", "0" }, { "minFreq", "1e999" }, { "maxFreq", "inf" },
        { "curveDecay", "nan" }, { "slopeDb", "-inf" }, { "fftOrder", "1e999" }, { "overlapFactor", "nan" },
        { "smoothingMode", "text" } }));

    SpectrumAnalyzer fresh, loaded;
    SettingsStore::loadDisplaySettingsFromFile (loaded);

    auto values = SpectrumSettingsValues::of (loaded);
    EXPECT_TRUE (values.allFinite());
    values.smoothing = fresh.getSmoothingMode();    // text reads as 0, the default anyway
    expectSameValues (values, SpectrumSettingsValues::of (fresh));

    juce::ValueTree tree ("DisplaySettings");
    tree.setProperty ("minDb", std::nan (""), nullptr);
    tree.setProperty ("maxDb", 0.0, nullptr);
    tree.setProperty ("curveDecay", "inf", nullptr);
    tree.setProperty ("slopeDb", 1e300, nullptr);
    int theme = 2;
    SettingsStore::loadDisplaySettingsFromState (loaded, theme, tree);
    EXPECT_TRUE (SpectrumSettingsValues::of (loaded).allFinite());
    expectSameValues (SpectrumSettingsValues::of (loaded), SpectrumSettingsValues::of (fresh));
}

TEST (SettingsStoreWithTheAnalyser, StoredEdgeCasesReachTheAnalyserAsItBoundsThem)
{
    struct Case
    {
        const char* name;
        std::initializer_list<std::pair<const char*, const char*>> file;
        std::function<void (SpectrumAnalyzer&)> check;
    };

    const std::initializer_list<Case> cases {
        { "min dB alone",  { { "minDb", "-100" } },          [] (SpectrumAnalyzer& a) { EXPECT_EQ (a.getMinDb(), -100.0f); EXPECT_EQ (a.getMaxDb(), 3.0f); } },
        { "order 20",      { { "fftOrder", "20" } },          [] (SpectrumAnalyzer& a) { EXPECT_EQ (a.getFftOrder(), 14); } },
        { "order 5",       { { "fftOrder", "5" } },           [] (SpectrumAnalyzer& a) { EXPECT_EQ (a.getFftOrder(), 11); } },
        { "signed colour", { { "midColour", "-12207748" } },  [] (SpectrumAnalyzer& a) { EXPECT_EQ (a.getMidColour(), juce::Colour (0xff45b97c)); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const ScopedTemporaryHome home;
        ScopedTemporaryHome::writeSettingsFile (ScopedTemporaryHome::propertiesXml (c.file));

        SpectrumAnalyzer analyser;
        SettingsStore::loadDisplaySettingsFromFile (analyser);
        c.check (analyser);
    }

    // A tree with "maxFreq" alone leaves the range as the file set it.
    const ScopedTemporaryHome home;
    ScopedTemporaryHome::writeSettingsFile (ScopedTemporaryHome::propertiesXml ({ { "minFreq", "30" }, { "maxFreq", "15000" } }));
    SpectrumAnalyzer analyser;
    SettingsStore::loadDisplaySettingsFromFile (analyser);

    juce::ValueTree tree ("DisplaySettings");
    tree.setProperty ("maxFreq", 9000.0, nullptr);
    int theme = 2;
    SettingsStore::loadDisplaySettingsFromState (analyser, theme, tree);
    EXPECT_EQ (analyser.getMinFreq(), 30.0f);
    EXPECT_EQ (analyser.getMaxFreq(), 15000.0f);
}
