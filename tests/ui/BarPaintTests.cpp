/*
 * Renders the header and footer bars into images in each of the three palette themes and at two
 * widths, then checks chosen pixels and areas against the current ThemePalette colours: plain
 * background inside the bar, a blended edge line on its border rows, and the logo, icon and
 * MID/SIDE colours somewhere inside their areas. Each case calls setTheme before building its bar,
 * and the fixture's TearDown puts the balanced theme back after every test. Every render is also
 * handed to ImageProbes::writePng under a name built from theme, width and view, e.g.
 * "header-dark-1076".
 */
#include "BarTestSupport.h"

#include "core/PluginProcessor.h"
#include "ui/FooterBar.h"
#include "ui/HeaderBar.h"
#include "views/ImageProbes.h"
#include "views/ThemePalette.h"

#include <gtest/gtest.h>

namespace
{
    // Pairs a ThemePalette theme index with the name used in trace messages and image names.
    struct Theme { int index; const char* name; };
    constexpr Theme themes[] { { ThemePalette::darkTheme, "dark" }, { ThemePalette::lightTheme, "light" },
                               { ThemePalette::balancedTheme, "balanced" } };

    // The bars at the inner width of the smallest and of the largest window.
    constexpr int barWidths[] { 1076, 2176 };

    /** Restores the start-up theme whatever a test selected. */
    class BarPaintTest : public ::testing::Test
    {
    protected:
        // gtest runs TearDown after each test whether it passed or failed, so a theme chosen
        // inside one test cannot carry over into the next.
        void TearDown() override    { ThemePalette::setTheme (ThemePalette::balancedTheme); }
    };

    // The expected colour of a bar's edge row: the palette border at a fixed partial alpha
    // composited over the given background; callers compare against it with tolerance 1.
    juce::Colour edgeLineOver (juce::Colour background)
    {
        return background.overlaidWith (ThemePalette::border.withAlpha (static_cast<juce::uint8> (0x4C)));
    }

    /** Whether some pixel of the area carries the colour (within a small tolerance). */
    bool areaHolds (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
    {
        // Scans the half-open rectangle row by row and returns at the first pixel within channel
        // distance 8, so one matching pixel is enough; an empty rectangle yields false.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (ImageProbes::channelDistance (image.getPixelAt (x, y), colour) <= 8)
                    return true;

        return false;
    }
}

TEST_F (BarPaintTest, HeaderDrawsBackgroundEdgeLogoAndIconsInEveryTheme)
{
    for (const auto& theme : themes)
    {
        ThemePalette::setTheme (theme.index);

        for (const auto width : barWidths)
        {
            // Labels any failure inside this iteration with theme and width, e.g. "light 2176".
            SCOPED_TRACE (juce::String (theme.name) + " " + juce::String (width));

            // Built after the theme change: the buttons take the muted text colour when built.
            HeaderBar header (nullptr);
            header.setBounds (0, 0, width, HeaderBar::barHeight);
            // Gives the preset button a caption so that its text is part of the render.
            header.presetButton.setButtonText ("Init*");

            const auto image = ImageProbes::render (header);
            ImageProbes::writePng (image, juce::String ("header-") + theme.name + "-" + juce::String (width));

            // Row 2 at the horizontal centre is compared with tolerance 0, so it must be exactly
            // the background.
            EXPECT_TRUE (ImageProbes::coloursNear (image.getPixelAt (width / 2, 2), ThemePalette::background, 0));
            // The last row, barHeight - 1, must hold the edge line.
            EXPECT_TRUE (ImageProbes::coloursNear (image.getPixelAt (width / 2, HeaderBar::barHeight - 1),
                                                   edgeLineOver (ThemePalette::background), 1));

            // The logo's first letter in the accent colour, the rest of the name in the text colour.
            EXPECT_TRUE (areaHolds (image, { 0, 6, 16, 28 }, ThemePalette::primaryAccent));
            // Rectangles are x, y, width, height: this one spans columns 16 to 115 and the next
            // columns 100 to 359, each over rows 6 to 33.
            EXPECT_TRUE (areaHolds (image, { 16, 6, 100, 28 }, ThemePalette::textPrimary));
            EXPECT_TRUE (areaHolds (image, { 100, 6, 260, 28 }, ThemePalette::textSecondary));

            // The icons of the settings and help buttons in the buttons' colour.
            EXPECT_TRUE (areaHolds (image, header.settingsButton.getBounds(), ThemePalette::textMuted));
            EXPECT_TRUE (areaHolds (image, header.helpButton.getBounds(), ThemePalette::textMuted));
        }
    }
}

TEST_F (BarPaintTest, FooterDrawsBothEdgesAndItsControlsInEveryThemeAndView)
{
    // One processor and one pair of recording views are shared by every footer built in the loops
    // below.
    qVextrelAudioProcessor processor;
    RecordingSpectrum spectrum;
    RecordingScope scope;

    for (const auto& theme : themes)
    {
        ThemePalette::setTheme (theme.index);

        for (const auto width : barWidths)
        {
            for (const auto viewMode : { 0, 1 })
            {
                // View mode 0 is named "spectrum" and 1 "scope", giving names such as
                // "footer-balanced-1076-scope".
                const auto name = juce::String ("footer-") + theme.name + "-" + juce::String (width)
                                + (viewMode == 0 ? "-spectrum" : "-scope");
                SCOPED_TRACE (name);

                // A fresh footer per case, built after setTheme so it starts in that theme.
                FooterBar footer (processor, &spectrum, &scope);
                footer.setBounds (0, 0, width, FooterBar::barHeight);
                footer.setViewMode (viewMode);

                const auto image = ImageProbes::render (footer);
                ImageProbes::writePng (image, name);

                // Ten pixels left of the view pill is treated as empty bar: its middle row must be
                // exactly the background, its top and bottom rows the edge line.
                const auto gapX = footer.viewPill.getX() - 10;
                EXPECT_TRUE (ImageProbes::coloursNear (image.getPixelAt (gapX, FooterBar::barHeight / 2), ThemePalette::background, 0));
                EXPECT_TRUE (ImageProbes::coloursNear (image.getPixelAt (gapX, 0), edgeLineOver (ThemePalette::background), 1));
                EXPECT_TRUE (ImageProbes::coloursNear (image.getPixelAt (gapX, FooterBar::barHeight - 1),
                                                       edgeLineOver (ThemePalette::background), 1));

                // Switched-on MID and SIDE show their colours on their dots.
                EXPECT_TRUE (areaHolds (image, footer.midButton.getBounds(), ThemePalette::primaryAccent));
                EXPECT_TRUE (areaHolds (image, footer.sideButton.getBounds(), ThemePalette::secondaryAccent));
            }
        }
    }
}

// Builds under dark, switches to light, and calls applyThemeColours instead of rebuilding; the MID
// and SIDE checks then pass only if that call brought the light palette's accents to the buttons.
TEST_F (BarPaintTest, ThemeRefreshRecoloursTheFooterBuiltInAnotherTheme)
{
    qVextrelAudioProcessor processor;
    RecordingSpectrum spectrum;
    RecordingScope scope;

    ThemePalette::setTheme (ThemePalette::darkTheme);
    FooterBar footer (processor, &spectrum, &scope);
    footer.setBounds (0, 0, 1076, FooterBar::barHeight);

    ThemePalette::setTheme (ThemePalette::lightTheme);
    footer.applyThemeColours();

    const auto image = ImageProbes::render (footer);
    EXPECT_TRUE (areaHolds (image, footer.midButton.getBounds(), ThemePalette::primaryAccent));
    EXPECT_TRUE (areaHolds (image, footer.sideButton.getBounds(), ThemePalette::secondaryAccent));
}
