/*
 * Tests for the preferences panel. They cover its layout, its combo-id maps, the live effect of
 * each control on the display settings, the transient parameter and the theme palette, and the
 * three exits. Save writes the file and hands over. Reset applies defaults and writes the file but
 * stays open. Revert restores what was found at opening and leaves the file alone. A fixture
 * builds the panel the way the editor does, against a RecordingDisplaySettings that logs each
 * setter call, a real processor's parameters and a temporary home folder. Each test then drives
 * the panel's public controls and callbacks and checks the log, the parameter, the palette and the
 * settings file.
 */
#include "SettingsTestSupport.h"
#include "UiTestSupport.h"

#include "core/ParameterIDs.h"
#include "core/ParameterTestHelpers.h"
#include "core/PluginProcessor.h"
#include "core/SafeXml.h"
#include "ui/PanelBackdrop.h"
#include "ui/PreferencePanel.h"
#include "ui/qVextrelLookAndFeel.h"
#include "views/ImageProbes.h"
#include "views/SpectrumAnalyzer.h"
#include "views/ThemePalette.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
    using ParameterTestHelpers::parameterValue;
    using ParameterTestHelpers::setParameter;

    /** The panel as the editor makes it: on the heap, 350 × 398, deleted by its onClose handler.
        The theme is "Balanced" around each test, as the palette starts. */
    class PreferencePanelTest : public UiTestSupport::ThemedTest
    {
    protected:
        // The panel is destroyed before the base class tears down, so no panel outlives the theme
        // restore that ThemedTest does.
        void TearDown() override   { panel.reset(); UiTestSupport::ThemedTest::TearDown(); }

        // Each call replaces any earlier panel. This lets the per-theme and per-path loops open a
        // fresh one on every pass.
        PreferencePanel& openPanel()
        {
            // The third argument is the panel's theme-changed callback; counting its calls lets
            // tests check that only a real theme change fires it.
            panel = std::make_unique<PreferencePanel> (&settings, &processor.parameters, [this] { ++themeChanges; });
            panel->setSize (350, 398);
            // The handler deletes the very panel whose handler is running, as the editor does.
            // Tests therefore see panel == nullptr after any closing path.
            panel->onClose = [this] { ++closes; panel.reset(); };
            return *panel;
        }

        // Redirects the home folder so the settings file read and written here is a temporary one
        // that starts absent.
        ScopedTemporaryHome home;
        qVextrelAudioProcessor processor;
        RecordingDisplaySettings settings;
        // Owned here so onClose can delete it; a reference from openPanel is only valid until a
        // closing action runs.
        std::unique_ptr<PreferencePanel> panel;
        int themeChanges = 0;
        int closes = 0;
    };

    /** A colour picked in a selector, delivered to the swatch as the selector's change message does. */
    void pickColour (PreferencePanel::ColourSwatch& swatch, juce::Colour colour)
    {
        // A real ColourSelector is needed because the swatch is handed it as the change source;
        // any other broadcaster is ignored.
        juce::ColourSelector selector (juce::ColourSelector::showColourAtTop | juce::ColourSelector::showSliders
                                       | juce::ColourSelector::showColourspace);
        selector.setCurrentColour (colour, juce::dontSendNotification);
        // Called directly rather than through a message loop, so the swatch reacts synchronously
        // within the test.
        swatch.changeListenerCallback (&selector);
    }

    // Raw bytes let a test check that the file is left exactly as it was. If the file can't be
    // read, the block comes back empty.
    juce::MemoryBlock settingsFileBytes()
    {
        juce::MemoryBlock bytes;
        ScopedTemporaryHome::settingsFile().loadFileAsData (bytes);
        return bytes;
    }
}

// Rows are 30 high on a 34 pixel pitch starting at y 38. Labels take x 8 to 88, and controls run
// from 88 to 334, leaving 16 pixels on the right. The four swatches share 246 pixels with three 4
// pixel gaps: 234 / 4 = 58.5, so three get 58 and the last takes the remaining 60. Buttons sit 12
// pixels below the colour row.
TEST_F (PreferencePanelTest, RowsAndColumnsAt350By398)
{
    auto& p = openPanel();

    const std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> expected {
        { &p.themeLabel,      { 8, 38, 80, 30 } },  { &p.themeBox,        { 88, 38, 246, 30 } },
        { &p.smoothingLabel,  { 8, 72, 80, 30 } },  { &p.smoothingBox,    { 88, 72, 246, 30 } },
        { &p.transientLabel,  { 8, 106, 80, 30 } }, { &p.transientSlider, { 88, 106, 246, 30 } },
        { &p.minDbLabel,      { 8, 140, 80, 30 } }, { &p.minDbSlider,     { 88, 140, 246, 30 } },
        { &p.maxDbLabel,      { 8, 174, 80, 30 } }, { &p.maxDbSlider,     { 88, 174, 246, 30 } },
        { &p.minFreqLabel,    { 8, 208, 80, 30 } }, { &p.minFreqSlider,   { 88, 208, 246, 30 } },
        { &p.maxFreqLabel,    { 8, 242, 80, 30 } }, { &p.maxFreqSlider,   { 88, 242, 246, 30 } },
        { &p.coloursLabel,    { 8, 276, 80, 30 } },
        { &p.swatches[0],     { 88, 276, 58, 30 } },  { &p.swatches[1], { 150, 276, 58, 30 } },
        { &p.swatches[2],     { 212, 276, 58, 30 } }, { &p.swatches[3], { 274, 276, 60, 30 } },
        { &p.saveButton,      { 88, 318, 74, 30 } },  { &p.cancelButton, { 166, 318, 74, 30 } },
        { &p.resetButton,     { 244, 318, 90, 30 } },
    };

    for (const auto& [component, bounds] : expected)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName() << " " << component->getBounds().toString();

    // Opaque means the panel paints every pixel itself, which the backdrop beneath relies on.
    EXPECT_TRUE (p.isOpaque());
    // Twenty-two children, one per entry above, so no control exists that the layout leaves
    // unplaced.
    EXPECT_EQ (p.getNumChildComponents(), (int) expected.size());
}

// Sizes run from zero up to ones smaller than the margins and rows need. The layout must clamp
// rather than produce negative widths or heights.
TEST_F (PreferencePanelTest, ANarrowPanelPlacesNothingAtANegativeSize)
{
    auto& p = openPanel();

    for (const auto& size : { juce::Point<int> (0, 0), juce::Point<int> (10, 10), juce::Point<int> (60, 50),
                              juce::Point<int> (100, 200), juce::Point<int> (120, 398), juce::Point<int> (350, 300) })
    {
        SCOPED_TRACE (size.toString());
        p.setSize (size.x, size.y);

        for (auto* child : p.getChildren())
        {
            EXPECT_GE (child->getWidth(), 0);
            EXPECT_GE (child->getHeight(), 0);
        }
    }
}

// By this table, smoothing combo ids 1 to 4 map to modes 0 to 3 and back, and anything else falls
// to mode 1 / id 2. Theme ids 2 and 3 map to themes 0 and 1, and any other id to theme 2. Themes 0
// and 1 map to ids 2 and 3, and any other theme to id 1.
TEST (PreferencePanelMaps, ComboIdsAndValuesWithTheirFallbacks)
{
    // Each column is the expected output of one of the four static maps for the same input.
    struct Case { int input, smoothingFromId, idFromSmoothing, themeFromId, idFromTheme; };

    const Case cases[] {
        { -1, 1, 2, 2, 1 },
        {  0, 1, 1, 2, 2 },
        {  1, 0, 2, 2, 3 },
        {  2, 1, 3, 0, 1 },
        {  3, 2, 4, 1, 1 },
        {  4, 3, 2, 2, 1 },
        {  5, 1, 2, 2, 1 },
        {  7, 1, 2, 2, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        EXPECT_EQ (PreferencePanel::smoothingFromComboId (c.input), c.smoothingFromId);
        EXPECT_EQ (PreferencePanel::comboIdFromSmoothing (c.input), c.idFromSmoothing);
        EXPECT_EQ (PreferencePanel::themeFromComboId (c.input), c.themeFromId);
        EXPECT_EQ (PreferencePanel::comboIdFromTheme (c.input), c.idFromTheme);
    }
}

TEST_F (PreferencePanelTest, OpensShowingTheCurrentValuesWithoutChangingAnything)
{
    // All of these differ from the defaults, so the test can tell the controls were loaded and not
    // merely defaulted.
    settings.minDb = -96.0f;
    settings.maxDb = 6.0f;
    settings.minFreq = 31.0f;
    settings.maxFreq = 16000.0f;
    settings.smoothing = 7;
    settings.side = juce::Colour (0x40123456);
    setParameter (processor, ParameterIDs::transientLength, 3.3f);
    // Index 5 is outside the known themes. The combo shows the fallback (id 1), yet the palette
    // index itself is left at 5.
    ThemePalette::setTheme (5);

    auto& p = openPanel();

    EXPECT_EQ (p.minDbSlider.getValue(), -96.0);
    EXPECT_EQ (p.maxDbSlider.getValue(), 6.0);
    EXPECT_EQ (p.minFreqSlider.getValue(), 31.0);
    EXPECT_EQ (p.maxFreqSlider.getValue(), 16000.0);
    EXPECT_NEAR (p.transientSlider.getValue(), 3.3, 1e-6);
    // The slider text formats show one decimal for milliseconds and none for hertz.
    EXPECT_EQ (p.transientSlider.getTextFromValue (p.transientSlider.getValue()), "3.3 ms");
    EXPECT_EQ (p.minFreqSlider.getTextFromValue (31.0), "31 Hz");

    // A smoothing mode of 7 shows "1/3 Oct"; a theme index of 5 shows "Balanced".
    EXPECT_EQ (p.smoothingBox.getText(), "1/3 Oct");
    EXPECT_EQ (p.themeBox.getText(), "Balanced");

    const juce::StringArray captions { "Prim", "Sec", "Ref P", "Ref S" };
    const juce::Colour colours[] { settings.mid, settings.side, settings.refMid, settings.refSide };

    for (size_t i = 0; i < 4; ++i)
    {
        // StringArray is indexed by int, hence the cast.
        EXPECT_EQ (p.swatches[i].caption, captions[(int) i]);
        EXPECT_EQ (p.swatches[i].colour, colours[i]);
    }

    for (const auto& [label, text] : { std::pair<juce::Label*, const char*> { &p.minDbLabel, "Min dB" }, { &p.maxDbLabel, "Max dB" },
                                       { &p.minFreqLabel, "Min Hz" }, { &p.maxFreqLabel, "Max Hz" }, { &p.coloursLabel, "Colours" },
                                       { &p.smoothingLabel, "Smooth" }, { &p.transientLabel, "Trans Len" }, { &p.themeLabel, "Theme" } })
        EXPECT_EQ (label->getText(), text);

    // Opening writes nothing anywhere.
    EXPECT_TRUE (settings.calls.isEmpty()) << settings.calls.joinIntoString (", ");
    // Opening must not normalise the out-of-range theme index.
    EXPECT_EQ (ThemePalette::themeIndex, 5);
    EXPECT_EQ (themeChanges, 0);
    EXPECT_FALSE (ScopedTemporaryHome::settingsFile().exists());
}

TEST_F (PreferencePanelTest, EveryControlTakesEffectAtOnce)
{
    auto& p = openPanel();

    p.minDbSlider.setValue (-40.0, juce::sendNotificationSync);
    p.maxFreqSlider.setValue (12000.0, juce::sendNotificationSync);
    p.smoothingBox.setSelectedId (4, juce::sendNotificationSync);
    pickColour (p.swatches[2], juce::Colour (0xff102030));
    p.transientSlider.setValue (5.5, juce::sendNotificationSync);
    p.themeBox.setSelectedId (3, juce::sendNotificationSync);

    // Only four calls are recorded, although six controls moved. The transient length goes to the
    // processor parameter and the theme to the palette, not to the settings object. Moving one end
    // of a range sends both ends, with the other end at its current value.
    EXPECT_EQ (settings.calls.joinIntoString ("\n"), juce::StringArray ({ "setDbRange -40 3", "setFreqRange 20 12000",
                                                                          "setSmoothingMode 3", "setRefMidColour ff102030" })
                                                        .joinIntoString ("\n"));
    EXPECT_EQ (p.swatches[2].colour, juce::Colour (0xff102030));
    EXPECT_NEAR (parameterValue (processor, ParameterIDs::transientLength), 5.5f, 1e-5f);
    // Combo id 3 maps to theme 1 by the table above.
    EXPECT_EQ (ThemePalette::themeIndex, ThemePalette::lightTheme);
    EXPECT_EQ (themeChanges, 1);
    EXPECT_EQ (p.findColour (juce::Label::textColourId), p.findColour (juce::Label::textColourId));
    // Labels take their text colour from the palette of the theme just selected.
    EXPECT_EQ (p.themeLabel.findColour (juce::Label::textColourId), ThemePalette::textPrimary);

    // Nothing reaches the disk before Save or Reset.
    EXPECT_FALSE (ScopedTemporaryHome::settingsFile().exists());
    EXPECT_EQ (closes, 0);
}

TEST_F (PreferencePanelTest, ColoursPickedInTheSelectorAreOpaqueAndOtherBroadcastersAreIgnored)
{
    // A translucent starting colour shows that opening copies colours as they are.
    settings.mid = juce::Colour (0x40ff0000);
    auto& p = openPanel();

    // A translucent colour stays so until its swatch is used.
    EXPECT_EQ (p.swatches[0].colour, juce::Colour (0x40ff0000));

    pickColour (p.swatches[0], juce::Colour (0x2000ff00));
    // The picked alpha of 0x20 is replaced by full opacity before the colour reaches the settings
    // and the swatch.
    EXPECT_EQ (settings.mid, juce::Colour (0xff00ff00));
    EXPECT_EQ (p.swatches[0].colour, juce::Colour (0xff00ff00));

    juce::ChangeBroadcaster somethingElse;
    p.swatches[0].changeListenerCallback (&somethingElse);
    // Still one call, from the pick above; the unrelated broadcaster changed nothing.
    EXPECT_EQ (settings.calls.size(), 1);
}

TEST_F (PreferencePanelTest, ResetAppliesTheDefaultsWithThePaletteInForceWritesTheFileAndStaysOpen)
{
    // The dark accents are captured before Reset. Reset takes its default colours from the palette
    // in force at that moment, even though it then switches the theme to Balanced.
    ThemePalette::setTheme (ThemePalette::darkTheme);
    const juce::Colour darkAccents[] { ThemePalette::primaryAccent, ThemePalette::secondaryAccent,
                                       ThemePalette::referencePrimary, ThemePalette::referenceSecondary };
    settings.minDb = -100.0f;
    settings.maxFreq = 9000.0f;
    settings.smoothing = 2;
    auto& p = openPanel();
    bool saved = false;
    // Set so the test can show that Reset never calls the save hand-over.
    p.onSaved = [&saved] { saved = true; };

    p.resetButton.onClick();

    // Formats a colour as the eight-digit ARGB hex the recorder logs, for example ff102030.
    const auto hex = [] (juce::Colour c) { return juce::String::toHexString ((int) c.getARGB()).paddedLeft ('0', 8); };
    const juce::StringArray expectedCalls { "setDbRange -70 3", "setFreqRange 20 20000",
                                            "setMidColour " + hex (darkAccents[0]), "setSideColour " + hex (darkAccents[1]),
                                            "setRefMidColour " + hex (darkAccents[2]), "setRefSideColour " + hex (darkAccents[3]),
                                            "setSmoothingMode 0" };
    EXPECT_EQ (settings.calls.joinIntoString ("\n"), expectedCalls.joinIntoString ("\n"));

    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (p.swatches[i].colour, darkAccents[i]);

    EXPECT_EQ (p.minDbSlider.getValue(), -70.0);
    EXPECT_EQ (p.maxDbSlider.getValue(), 3.0);
    EXPECT_EQ (p.minFreqSlider.getValue(), 20.0);
    EXPECT_EQ (p.maxFreqSlider.getValue(), 20000.0);
    EXPECT_EQ (p.smoothingBox.getText(), "Off");
    // Reset sets the transient length parameter to 2.0 as well as moving the slider.
    EXPECT_FLOAT_EQ (parameterValue (processor, ParameterIDs::transientLength), 2.0f);
    EXPECT_FLOAT_EQ ((float) p.transientSlider.getValue(), 2.0f);
    EXPECT_EQ (ThemePalette::themeIndex, ThemePalette::balancedTheme);
    EXPECT_EQ (p.themeBox.getText(), "Balanced");
    EXPECT_EQ (themeChanges, 1);

    // All of it in the file at once; the panel stays open and nothing is handed to the editor.
    const auto values = ScopedTemporaryHome::readSettingsFile();
    EXPECT_EQ (values.at ("minDb"), "-70.0");
    EXPECT_EQ (values.at ("maxFreq"), "20000.0");
    EXPECT_EQ (values.at ("smoothingMode"), "0");
    // The file stores a colour as the signed decimal of its ARGB integer.
    EXPECT_EQ (values.at ("midColour"), juce::String ((int) darkAccents[0].getARGB()));
    EXPECT_EQ (values.at ("uiTheme"), "2");
    EXPECT_EQ (values.size(), 14u);
    EXPECT_EQ (closes, 0);
    EXPECT_FALSE (saved);
    // Stops here if Reset had closed the panel, because p would then be dangling.
    ASSERT_NE (panel, nullptr);

    // A later Cancel returns to what was found at opening; the file keeps what Reset wrote.
    const auto fileAfterReset = settingsFileBytes();
    // Cancel restores the opening values, not the defaults Reset wrote, and closes.
    p.cancelButton.onClick();

    EXPECT_EQ (closes, 1);
    EXPECT_EQ (settings.minDb, -100.0f);
    EXPECT_EQ (settings.maxFreq, 9000.0f);
    EXPECT_EQ (settings.smoothing, 2);
    EXPECT_EQ (ThemePalette::themeIndex, ThemePalette::darkTheme);
    // No transient value was set before opening, so Cancel returns to the parameter's value at
    // that time, 1.0.
    EXPECT_FLOAT_EQ (parameterValue (processor, ParameterIDs::transientLength), 1.0f);
    EXPECT_EQ (settingsFileBytes(), fileAfterReset);
}

TEST_F (PreferencePanelTest, SaveWritesTheFileThenTheThemeThenHandsOverAndCloses)
{
    auto& p = openPanel();
    p.minDbSlider.setValue (-50.0, juce::sendNotificationSync);
    p.themeBox.setSelectedId (2, juce::sendNotificationSync);

    juce::StringArray events;
    // Reads the file from inside the hand-over to prove the file is complete before onSaved runs.
    p.onSaved = [&events]
    {
        const auto values = ScopedTemporaryHome::readSettingsFile();
        events.add ("saved: minDb " + values.at ("minDb") + ", uiTheme " + values.at ("uiTheme")
                    + ", " + juce::String ((int) values.size()) + " keys");
    };
    // Replaces the fixture's handler to log the order of events, but still deletes the panel as
    // the editor would.
    p.onClose = [this, &events]
    {
        events.add ("closed");
        panel.reset();
    };

    p.saveButton.onClick();

    // Combo id 2 maps to theme 0, written as uiTheme 0. The file holds all fourteen keys before
    // the hand-over, and closing comes last.
    EXPECT_EQ (events.joinIntoString ("; "), "saved: minDb -50.0, uiTheme 0, 14 keys; closed");
    EXPECT_EQ (panel, nullptr);

    // Save keeps what was chosen.
    EXPECT_EQ (settings.minDb, -50.0f);
    EXPECT_EQ (ThemePalette::themeIndex, ThemePalette::darkTheme);
}

TEST_F (PreferencePanelTest, EveryWayOfLeavingWithoutSavingPutsEachValueBackAndLeavesTheFile)
{
    using Action = std::function<void (PreferencePanel&)>;

    // Each change made while the panel is open, and each way out: the Cancel button, and the
    // editor's Escape key, backdrop click and settings button, which all revert and close.
    const std::vector<std::pair<const char*, Action>> changes {
        { "dB range",         [] (PreferencePanel& p) { p.minDbSlider.setValue (-40.0, juce::sendNotificationSync);
                                                        p.maxDbSlider.setValue (-6.0, juce::sendNotificationSync); } },
        { "frequency range",  [] (PreferencePanel& p) { p.minFreqSlider.setValue (50.0, juce::sendNotificationSync);
                                                        p.maxFreqSlider.setValue (12000.0, juce::sendNotificationSync); } },
        { "a colour",         [] (PreferencePanel& p) { pickColour (p.swatches[1], juce::Colour (0xff0000ff)); } },
        { "smoothing",        [] (PreferencePanel& p) { p.smoothingBox.setSelectedId (4, juce::sendNotificationSync); } },
        { "transient length", [] (PreferencePanel& p) { p.transientSlider.setValue (7.5, juce::sendNotificationSync); } },
        { "theme",            [] (PreferencePanel& p) { p.themeBox.setSelectedId (2, juce::sendNotificationSync); } },
    };

    const std::vector<std::pair<const char*, Action>> closePaths {
        { "Cancel",          [] (PreferencePanel& p) { p.cancelButton.onClick(); } },
        { "Escape",          [] (PreferencePanel& p) { p.revertAndClose(); } },
        { "backdrop",        [] (PreferencePanel& p)
                                {
                                    // The editor's backdrop beneath the panel: its handler reverts and closes.
                                    PanelBackdrop backdrop;
                                    backdrop.setBounds (0, 0, 1100, 600);
                                    backdrop.onClick = [&p] { p.revertAndClose(); };
                                    // The backdrop's mouse-down runs its onClick; the point lies
                                    // inside its bounds.
                                    backdrop.mouseDown (UiTestSupport::mouseEventAt (backdrop, { 20.0f, 500.0f }));
                                } },
        { "settings button", [] (PreferencePanel& p) { p.revertAndClose(); } },
    };

    // The extra editorWidth key is one the panel doesn't manage. Leaving the file byte for byte as
    // it was shows that reverting doesn't rewrite it.
    const auto previousFile = ScopedTemporaryHome::propertiesXml ({ { "minDb", "-80" }, { "uiTheme", "1" }, { "editorWidth", "1500" } });

    // Every close path is crossed with every change: 4 × 6 = 24 runs, each on a fresh panel.
    for (const auto& [closeName, close] : closePaths)
    {
        for (const auto& [changeName, change] : changes)
        {
            SCOPED_TRACE (juce::String (changeName) + " then " + closeName);

            // Restored each pass so an earlier run can't influence the byte comparison.
            ScopedTemporaryHome::writeSettingsFile (previousFile);
            const auto fileBefore = settingsFileBytes();

            // Values that differ from every default, so a revert to defaults would show.
            settings = RecordingDisplaySettings();
            settings.minDb = -80.0f;
            settings.maxDb = 0.0f;
            settings.minFreq = 25.0f;
            settings.maxFreq = 18000.0f;
            settings.side = juce::Colour (0x80aabbcc);
            settings.smoothing = 2;
            setParameter (processor, ParameterIDs::transientLength, 3.3f);
            ThemePalette::setTheme (ThemePalette::lightTheme);
            closes = 0;

            // The change and the close act on the same panel. The close deletes it through the
            // fixture's onClose.
            change (openPanel());
            close (*panel);

            EXPECT_EQ (closes, 1);
            EXPECT_EQ (panel, nullptr);
            EXPECT_EQ (settings.minDb, -80.0f);
            EXPECT_EQ (settings.maxDb, 0.0f);
            EXPECT_EQ (settings.minFreq, 25.0f);
            EXPECT_EQ (settings.maxFreq, 18000.0f);
            EXPECT_EQ (settings.side, juce::Colour (0x80aabbcc));
            EXPECT_EQ (settings.smoothing, 2);
            EXPECT_NEAR (parameterValue (processor, ParameterIDs::transientLength), 3.3f, 1e-5f);
            EXPECT_EQ (ThemePalette::themeIndex, ThemePalette::lightTheme);
            // No exit except Save or Reset may touch the file.
            EXPECT_EQ (settingsFileBytes(), fileBefore);
        }
    }
}

// The panel must work when the transient parameter is missing or no parameter tree is given at
// all. The slider alone moves, between 2.0 on Reset and 1.0 on revert.
TEST_F (PreferencePanelTest, WithoutATransientParameterTheSliderAloneMoves)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // A tree holding only a gain parameter, so the lookup of the transient length parameter finds
    // nothing.
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "gain", 1 }, "Gain", 0.0f, 1.0f, 0.5f));

    struct BareProcessor : juce::AudioProcessor
    {
        const juce::String getName() const override                  { return "bare"; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        using juce::AudioProcessor::processBlock;
        double getTailLengthSeconds() const override                 { return 0.0; }
        bool acceptsMidi() const override                            { return false; }
        bool producesMidi() const override                           { return false; }
        juce::AudioProcessorEditor* createEditor() override          { return nullptr; }
        bool hasEditor() const override                              { return false; }
        int getNumPrograms() override                                { return 1; }
        int getCurrentProgram() override                             { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override             { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}
    } bare;

    juce::AudioProcessorValueTreeState tree (bare, nullptr, "Bare", std::move (layout));

    // Runs the same steps with the parameterless tree and with a null tree pointer.
    for (auto* parameters : { &tree, static_cast<juce::AudioProcessorValueTreeState*> (nullptr) })
    {
        // No callback and no size: only the value logic is under test here.
        PreferencePanel p (&settings, parameters, {});
        p.transientSlider.setValue (4.0, juce::dontSendNotification);
        p.resetToDefaults();
        EXPECT_FLOAT_EQ ((float) p.transientSlider.getValue(), 2.0f);
        p.revertChanges();
        EXPECT_FLOAT_EQ ((float) p.transientSlider.getValue(), 1.0f);
    }
}

TEST_F (PreferencePanelTest, DrawsInEveryTheme)
{
    qVextrelLookAndFeel lookAndFeel;
    const UiTestSupport::ScopedDefaultLookAndFeel scopedLookAndFeel (lookAndFeel);

    for (const auto theme : UiTestSupport::allThemes)
    {
        SCOPED_TRACE (UiTestSupport::themeName (theme));
        ThemePalette::setTheme (theme);
        // Applied after setTheme so the look and feel picks up the new palette before drawing.
        lookAndFeel.applyThemeColours();

        settings = RecordingDisplaySettings();
        // Swatches get the theme's own accents, so the pixel checks below can compare against the
        // palette.
        settings.mid = ThemePalette::primaryAccent;
        settings.side = ThemePalette::secondaryAccent;
        settings.refMid = ThemePalette::referencePrimary;
        settings.refSide = ThemePalette::referenceSecondary;
        auto& p = openPanel();

        // A double-scale PNG per theme for visual inspection; the pixel checks use the 1x render
        // below it.
        ImageProbes::writePng (ImageProbes::render (p, 2.0f), juce::String ("ui-preference-panel-") + UiTestSupport::themeName (theme));
        const auto image = ImageProbes::render (p);

        // Opaque: the panel's colour everywhere between the controls; the title in the top strip,
        // each swatch filled with its curve's colour.
        EXPECT_EQ (image.getPixelAt (2, 390), ThemePalette::panelBackground);
        EXPECT_EQ (image.getPixelAt (340, 200), ThemePalette::panelBackground);
        // Measures how much title ink covers the top strip. A peak above 0.5 shows the title text
        // was drawn there.
        const auto title = UiTestSupport::inkOverBackground (image, { 100, 0, 150, 30 }, ThemePalette::panelBackground,
                                                             ThemePalette::textPrimaryDim, true);
        EXPECT_GT (*std::max_element (title.begin(), title.end()), 0.5f);
        // Sampled 4 to 5 pixels inside each swatch, away from any border, so the fill colour
        // itself is read.
        EXPECT_EQ (image.getPixelAt (p.swatches[0].getX() + 4, p.swatches[0].getY() + 4), ThemePalette::primaryAccent);
        EXPECT_EQ (image.getPixelAt (p.swatches[3].getRight() - 5, p.swatches[3].getBottom() - 5), ThemePalette::referenceSecondary);
    }
}

TEST_F (PreferencePanelTest, OnTheRealAnalyserCancelRestoresWhatResetAndTheControlsChanged)
{
    // A real analyser instead of the recorder, so its own clamping and getters are part of the
    // round trip.
    SpectrumAnalyzer analyser;
    analyser.setDbRange (-90.0f, 0.0f);
    analyser.setFreqRange (30.0f, 16000.0f);
    analyser.setSideColour (juce::Colour (0x80406080));
    analyser.setSmoothingMode (2);

    // Panel and analyser are locals here; there is no onClose, and nothing is deleted.
    PreferencePanel p (&analyser, &processor.parameters, {});
    p.setSize (350, 398);

    p.minDbSlider.setValue (-20.0, juce::sendNotificationSync);
    p.maxDbSlider.setValue (-24.0, juce::sendNotificationSync);     // below the minimum: the analyser bounds it
    p.minFreqSlider.setValue (200.0, juce::sendNotificationSync);
    pickColour (p.swatches[1], juce::Colour (0xff00ff00));
    p.smoothingBox.setSelectedId (4, juce::sendNotificationSync);

    EXPECT_EQ (analyser.getMinDb(), -20.0f);
    // The analyser keeps its maximum at least 1 dB above its minimum: -20 + 1 = -19.
    EXPECT_EQ (analyser.getMaxDb(), -19.0f);
    // Combo id 4 is smoothing mode 3.
    EXPECT_EQ (analyser.getSmoothingMode(), 3);

    p.resetToDefaults();
    EXPECT_EQ (analyser.getMinDb(), -70.0f);
    EXPECT_EQ (analyser.getMaxFreq(), 20000.0f);
    // The default side colour is the palette's secondary accent.
    EXPECT_EQ (analyser.getSideColour(), ThemePalette::secondaryAccent);

    // Revert restores the analyser's state from construction, undoing both the control changes and
    // Reset.
    p.revertChanges();
    EXPECT_EQ (analyser.getMinDb(), -90.0f);
    EXPECT_EQ (analyser.getMaxDb(), 0.0f);
    EXPECT_EQ (analyser.getMinFreq(), 30.0f);
    EXPECT_EQ (analyser.getMaxFreq(), 16000.0f);
    EXPECT_EQ (analyser.getSideColour(), juce::Colour (0x80406080));
    EXPECT_EQ (analyser.getSmoothingMode(), 2);
}
