#include "UiTestSupport.h"

#include "ui/HintBar.h"
#include "ui/qVextrelLookAndFeel.h"
#include "views/UIFonts.h"

#include <gtest/gtest.h>

using namespace UiTestSupport;
using namespace ImageProbes;

namespace
{
    using HintBarTest = ThemedTest;

    const HintManager::HintContent viewHint { "CLICK | KEY V", "Spectrum  |  Oscilloscope" };

    struct Placement
    {
        const char* name;
        juce::Component* component;
        juce::Rectangle<int> bounds;
    };
}

TEST_F (HintBarTest, LayoutAt1100By24WithAndWithoutThePills)
{
    HintBar bar;
    bar.setBounds (0, 0, 1100, 24);

    const auto children = [&] (int index) { return bar.getChildComponent (index); };
    ASSERT_EQ (bar.getNumChildComponents(), 7);

    // Children in the order fft, overlap, decay, slope pills, then the three dividers.
    const Placement placements[] {
        { "FFT pill",        &bar.fftPill,     { 1016, 2, 64, 20 } },
        { "OVL pill",        &bar.overlapPill, {  900, 2, 64, 20 } },
        { "DCY pill",        &bar.decayPill,   {  784, 2, 64, 20 } },
        { "SLP pill",        &bar.slopePill,   {  668, 2, 64, 20 } },
        { "SLP|DCY divider", children (4),     {  740, 0, 12, 24 } },
        { "DCY|OVL divider", children (5),     {  856, 0, 12, 24 } },
        { "OVL|FFT divider", children (6),     {  972, 0, 12, 24 } },
    };

    for (const auto& p : placements)
    {
        EXPECT_EQ (p.component->getBounds(), p.bounds) << p.name;
        EXPECT_TRUE (p.component->isVisible()) << p.name;
    }

    struct LabelCase { HintBar::LabelIndex index; int x; };

    for (const auto& c : { LabelCase { HintBar::fftLabel, 984 }, LabelCase { HintBar::overlapLabel, 868 },
                           LabelCase { HintBar::decayLabel, 752 }, LabelCase { HintBar::slopeLabel, 636 } })
        EXPECT_EQ (bar.getLabelArea (c.index), juce::Rectangle<int> (c.x, 0, 28, 24)) << c.x;

    // The hint ends 12 pixels before the SLP label's 8-pixel margin.
    EXPECT_EQ (bar.getHintArea(), juce::Rectangle<int> (12, 0, 604, 24));

    // The oscilloscope's bar: no pills, no dividers, the hint up to 12 pixels before the edge.
    bar.setControlsVisible (false);

    for (const auto& p : placements)
        EXPECT_FALSE (p.component->isVisible()) << p.name;

    EXPECT_EQ (bar.getHintArea(), juce::Rectangle<int> (12, 0, 1076, 24));

    bar.setControlsVisible (true);
    EXPECT_EQ (bar.getHintArea(), juce::Rectangle<int> (12, 0, 604, 24));

    // Without the SLP pill the DCY label limits the hint; a divider shows only between two shown pills.
    bar.slopePill.setVisible (false);
    bar.resized();
    EXPECT_EQ (bar.getHintArea().getRight(), 752 - 8 - 12);
    EXPECT_FALSE (children (4)->isVisible());
    EXPECT_TRUE (children (5)->isVisible());

    // Too narrow for the groups: they go to negative x and the hint area clamps at nothing.
    bar.setControlsVisible (true);
    bar.setBounds (0, 0, 300, 24);
    EXPECT_EQ (bar.slopePill.getX(), -132);
    EXPECT_EQ (bar.getHintArea(), juce::Rectangle<int> (12, 0, 0, 24));
}

TEST (HintBar, ClicksPassToThePillsOnly)
{
    HintBar bar;
    bool self = true, children = false;
    bar.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_TRUE (children);
}

TEST (HintBar, PillsHoldTheAnalysisItems)
{
    HintBar bar;

    struct Case { const DropdownPill* pill; juce::StringArray items; };

    const Case cases[] {
        { &bar.fftPill,     { "2048", "4096", "8192", "16384" } },
        { &bar.overlapPill, { "2x", "4x", "8x" } },
        { &bar.decayPill,   { "Off", "Fast", "Med", "Slow" } },
        { &bar.slopePill,   { "0", "+3", "+4.5" } },
    };

    for (const auto& c : cases)
    {
        juce::StringArray listed;
        const auto menu = c.pill->createMenu();

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            listed.add (it.getItem().text);

        EXPECT_EQ (listed, c.items);
        EXPECT_EQ (c.pill->getSelectedIndex(), 0);
    }
}

TEST_F (HintBarTest, HintTextIsTheBoldKeyTwoSpacesThenTheText)
{
    struct Case { juce::String key, text; int attributes; };

    for (const auto& c : { Case { "CLICK | KEY V", "Spectrum  |  Oscilloscope", 2 }, Case { "HOVER", "", 1 },
                           Case { "", "To see tooltips", 1 }, Case { "", "", 0 } })
    {
        SCOPED_TRACE (c.key + " / " + c.text);
        const auto hint = HintBar::makeHintText (c.key, c.text);

        EXPECT_EQ (hint.getText(), (c.key.isEmpty() ? juce::String() : c.key + "  ") + c.text);
        EXPECT_EQ (hint.getJustification(), juce::Justification::centredLeft);
        ASSERT_EQ (hint.getNumAttributes(), c.attributes);

        int attribute = 0;

        if (c.key.isNotEmpty())
        {
            const auto& bold = hint.getAttribute (attribute++);
            EXPECT_EQ (bold.range, juce::Range<int> (0, c.key.length() + 2));
            EXPECT_TRUE (bold.font.isBold());
            EXPECT_FLOAT_EQ (bold.font.getHeight(), 12.0f);
            EXPECT_EQ (bold.colour, ThemePalette::textPrimary);
        }

        if (c.text.isNotEmpty())
        {
            const auto& plain = hint.getAttribute (attribute);
            EXPECT_EQ (plain.range.getLength(), c.text.length());
            EXPECT_FALSE (plain.font.isBold());
            EXPECT_FLOAT_EQ (plain.font.getHeight(), 12.0f);
            EXPECT_EQ (plain.colour, ThemePalette::textDim);
        }
    }
}

TEST (HintBar, RepaintsOnlyForANewHint)
{
    juce::Component editor;
    editor.setBounds (0, 0, 1100, 24);
    HintBar bar;
    editor.addAndMakeVisible (bar);
    bar.setBounds (0, 0, 1100, 24);

    auto& repaints = RepaintCounter::install (bar);

    struct Step { HintManager::HintContent hint; int repaints; };

    const Step steps[] {
        { viewHint,                                            1 },
        { viewHint,                                            0 },   // the same hint again
        { { "CLICK | KEY V", "Oscilloscope" },                 1 },   // only the text changes
        { { "CLICK | KEY W", "Oscilloscope" },                 1 },   // only the key changes
        { { "CLICK | KEY W", "Oscilloscope" },                 0 },
        { { "", "" },                                          1 },
        { { "", "" },                                          0 },
    };

    for (const auto& s : steps)
    {
        repaints.count = 0;
        bar.setHint (s.hint);
        EXPECT_EQ (repaints.count, s.repaints) << s.hint.key << " / " << s.hint.text;
    }
}

//==============================================================================
TEST_F (HintBarTest, DrawsHintLabelsAndPillsInEveryTheme)
{
    // Built under "Dark": the pills keep that accent through later theme changes.
    ThemePalette::setTheme (ThemePalette::darkTheme);
    const auto builtAccent = ThemePalette::accent;
    HintBar bar;
    bar.setBounds (0, 0, 1100, 24);
    bar.setHint (viewHint);
    bar.decayPill.setSelectedIndex (1);

    for (const auto theme : allThemes)
    {
        SCOPED_TRACE (themeName (theme));
        ThemePalette::setTheme (theme);

        bar.setControlsVisible (true);
        const auto image = render (bar);
        writePng (reviewPicture (bar), juce::String ("ui-hintbar-spectrum-") + themeName (theme));
        bar.setControlsVisible (false);
        const auto bare = render (bar);
        writePng (reviewPicture (bar), juce::String ("ui-hintbar-scope-") + themeName (theme));

        // Background: the window colour, slightly translucent.
        const auto background = ThemePalette::background.withAlpha ((juce::uint8) 0xF2);
        EXPECT_TRUE (coloursNear (image.getPixelAt (5, 12), background, 1));

        // The bold key in the primary text colour starts the hint; the description follows in
        // dim text (thin regular strokes cover no pixel fully: near the colour, not on it).
        EXPECT_TRUE (coloursNear (strongestInk (image, { 12, 0, 60, 24 }, 5), ThemePalette::textPrimary, 3));
        const auto keyWidth = juce::roundToInt (UIFonts::getMonoBoldFont (12.0f).getStringWidthFloat (viewHint.key + "  "));
        const auto description = strongestInk (image, { 12 + keyWidth + 4, 0, 60, 24 }, 5);
        EXPECT_TRUE (coloursNear (description, ThemePalette::textDim, 16));
        EXPECT_GT (channelDistance (description, ThemePalette::textPrimary), 40);

        // Labels, right-aligned against their pills, in dim text.
        for (const auto index : { HintBar::fftLabel, HintBar::overlapLabel, HintBar::decayLabel, HintBar::slopeLabel })
        {
            const auto area = bar.getLabelArea (index);
            const auto columns = inkRuns (inkOverBackground (image, area, background, ThemePalette::textDim, true), 0.2f);
            ASSERT_FALSE (columns.empty()) << area.getX();
            EXPECT_GE (columns.back().end, (float) area.getRight() - 2.5f) << area.getX();
            EXPECT_TRUE (inkRuns (inkOverBackground (bare, area, background, ThemePalette::textDim, true), 0.2f).empty());
        }

        // The captions keep the accent of the theme the bar was built in.
        EXPECT_TRUE (coloursNear (strongestInk (image, bar.decayPill.getBounds().withWidth (40).reduced (2), 790),
                                  builtAccent, 4));

        // With the pills shown, nothing of the hint reaches past its area, even for a long text.
        bar.setControlsVisible (true);
        bar.setHint ({ "CLICK | KEY V", juce::String::repeatedString ("Spectrum  |  Oscilloscope  ", 40) });
        const auto crowded = render (bar);
        const auto gap = juce::Rectangle<int> (bar.getHintArea().getRight(), 0, 636 - bar.getHintArea().getRight(), 24);
        EXPECT_TRUE (inkRuns (inkOverBackground (crowded, gap, background, ThemePalette::textDim, true), 0.05f).empty());
        bar.setHint (viewHint);
    }
}

TEST_F (HintBarTest, ReviewPictureInTheEmbeddedFace)
{
    // As the editor shows it: its look-and-feel is the default, every text in the embedded face.
    qVextrelLookAndFeel lookAndFeel;
    const ScopedDefaultLookAndFeel installed (lookAndFeel);

    HintBar bar;
    bar.setBounds (0, 0, 1100, 24);
    bar.setHint (viewHint);
    bar.fftPill.setSelectedIndex (2);

    const auto image = render (bar);
    writePng (reviewPicture (bar), "ui-hintbar-embedded-face");

    // The key is drawn, and the pills' captions with it.
    EXPECT_TRUE (coloursNear (strongestInk (image, { 12, 0, 60, 24 }, 5), ThemePalette::textPrimary, 3));
    EXPECT_FALSE (inkRuns (inkOverBackground (image, bar.fftPill.getBounds().reduced (3), ThemePalette::controlBase,
                                              ThemePalette::accent, true), 0.3f).empty());
}

TEST_F (HintBarTest, ABarNarrowerThanItsGroupsDrawsNoHint)
{
    // The groups sit partly at negative x and the hint area has no width: the bar looks the
    // same with or without a hint.
    HintBar bar;
    bar.setBounds (0, 0, 300, 24);
    const auto withoutHint = render (bar);

    bar.setHint (viewHint);
    const auto withHint = render (bar);

    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 300; ++x)
            ASSERT_EQ (withHint.getPixelAt (x, y), withoutHint.getPixelAt (x, y)) << x << ", " << y;
}
