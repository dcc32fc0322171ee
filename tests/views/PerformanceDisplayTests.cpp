/*
 * Tests PerformanceDisplay, an overlay that shows a processor's average block time and CPU load as
 * two text lines. averageLine and loadLine build each line's text and pick its traffic-light
 * colour from the value, and painting puts the lines in those colours. Formatting must stay the
 * same under a comma-decimal locale. A click resets the processor's statistics. Without a
 * processor the overlay shows a centred white notice and ignores clicks.
 */
#include "ImageProbes.h"
#include "ScopedCommaLocale.h"
#include "SyntheticMouseEvent.h"

#include "core/PluginProcessor.h"
#include "views/PerformanceDisplay.h"

#include <gtest/gtest.h>

using namespace ImageProbes;

namespace
{
    // The traffic-light colours the lines are expected in.
    const juce::Colour green { 0xFF90EE90 };
    const juce::Colour yellow { 0xFFFFFF00 };
    const juce::Colour red { 0xFFFF0000 };

    // The two text lines of a 120 x 34 overlay, and a column of plain background beside them.
    const juce::Rectangle<int> averageRow { 5, 5, 110, 14 };
    const juce::Rectangle<int> loadRow { 5, 19, 110, 14 };
    constexpr int backgroundColumn = 117;

    // An input value with the text and colour its line must show.
    struct LineCase
    {
        double value;
        const char* text;
        juce::Colour colour;
    };

    // Average: below 1 ms green, from 1 up to below 3 yellow, 3 and above red, always with three
    // decimals.
    const LineCase averageCases[] {
        { 0.0,    "Avg: 0.000 ms", green },
        { 0.999,  "Avg: 0.999 ms", green },
        { 0.9996, "Avg: 1.000 ms", green },    // the colour follows the value, not the text
        { 1.0,    "Avg: 1.000 ms", yellow },
        { 2.5,    "Avg: 2.500 ms", yellow },
        { 3.0,    "Avg: 3.000 ms", red },
        { 12.25,  "Avg: 12.250 ms", red },
    };

    // Load: below 25% green, from 25 up to below 75 yellow, 75 and above red, with one decimal;
    // values over 100 are not capped.
    const LineCase loadCases[] {
        { 0.0,    "CPU: 0.0%",   green },
        { 24.96,  "CPU: 25.0%",  green },
        { 25.0,   "CPU: 25.0%",  yellow },
        { 74.99,  "CPU: 75.0%",  yellow },
        { 75.0,   "CPU: 75.0%",  red },
        { 150.0,  "CPU: 150.0%", red },
    };

    // Shared by the plain test and the comma-locale test so both check the same table.
    void expectLines()
    {
        for (const auto& c : averageCases)
        {
            const auto line = PerformanceDisplay::averageLine (c.value);
            EXPECT_EQ (line.text, juce::String (c.text)) << c.value;
            EXPECT_EQ (line.colour, c.colour) << c.value;
        }

        for (const auto& c : loadCases)
        {
            const auto line = PerformanceDisplay::loadLine (c.value);
            EXPECT_EQ (line.text, juce::String (c.text)) << c.value;
            EXPECT_EQ (line.colour, c.colour) << c.value;
        }
    }

    // A 120 × 34 overlay connected to a processor whose statistics each test sets directly.
    struct OverlayFixture
    {
        OverlayFixture()
        {
            display.setSize (120, 34);
            display.setProcessor (&processor);
        }

        void setStats (double averageMs, double loadPercent)
        {
            processor.performanceStats.averageMs.store (averageMs);
            processor.performanceStats.cpuLoadPercent.store (loadPercent);
        }

        qVextrelAudioProcessor processor;
        PerformanceDisplay display;
    };
}

//==============================================================================
TEST (PerformanceDisplay, LinesShowTheValuesWithTrafficLightColours)
{
    expectLines();
}

TEST (PerformanceDisplay, LinesKeepTheDecimalPointUnderACommaLocale)
{
    const ScopedCommaLocale locale;

    // The test is skipped, not failed, when no comma locale can be set.
    if (! locale.isActive())
        GTEST_SKIP() << locale.reason();

    // The host's locale is in force: printf-style formatting would write a comma here.
    ASSERT_EQ (juce::String::formatted ("%.3f", 0.999), "0,999");
    expectLines();
}

//==============================================================================
TEST (PerformanceDisplay, PaintsEachLineInTheColourOfItsValue)
{
    struct Case { double averageMs, loadPercent; juce::Colour averageColour, loadColour; };

    // The last case mixes colours, so each line must follow its own value.
    const Case cases[] {
        { 0.999, 24.96, green,  green },
        { 1.0,   25.0,  yellow, yellow },
        { 3.0,   75.0,  red,    red },
        { 0.5,   80.0,  green,  red },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.averageMs << " ms, " << c.loadPercent << " %");
        OverlayFixture f;
        f.setStats (c.averageMs, c.loadPercent);
        // A white backdrop makes the overlay's 0xCC black fill show as 0x333333.
        const auto image = render (f.display, 1.0f, juce::Colours::white);

        // The strongest ink in each text row must match that line's expected colour.
        EXPECT_TRUE (coloursNear (strongestInk (image, averageRow, backgroundColumn), c.averageColour, 2));
        EXPECT_TRUE (coloursNear (strongestInk (image, loadRow, backgroundColumn), c.loadColour, 2));

        // Black at 0xCC over the white backdrop, inside a grey outline.
        EXPECT_TRUE (coloursNear (image.getPixelAt (backgroundColumn, 2), juce::Colour (0xFF333333), 1));
        // The outline: a left-edge pixel and the bottom-right corner.
        EXPECT_EQ (image.getPixelAt (0, 10), juce::Colour (0xFF808080));
        EXPECT_EQ (image.getPixelAt (119, 33), juce::Colour (0xFF808080));
    }
}

TEST (PerformanceDisplay, PaintsTheSamePictureUnderACommaLocale)
{
    OverlayFixture f;
    f.setStats (0.999, 24.96);
    // The reference is painted before the locale changes.
    const auto reference = render (f.display);
    writePng (render (f.display, 2.0f), "PerformanceDisplay_values");

    const ScopedCommaLocale locale;

    if (! locale.isActive())
        GTEST_SKIP() << locale.reason();

    const auto underLocale = render (f.display);

    // The pictures must match pixel for pixel.
    for (int y = 0; y < reference.getHeight(); ++y)
        for (int x = 0; x < reference.getWidth(); ++x)
            ASSERT_EQ (underLocale.getPixelAt (x, y), reference.getPixelAt (x, y)) << x << ", " << y;
}

TEST (PerformanceDisplay, WithoutAProcessorShowsACentredNoticeAndIgnoresClicks)
{
    PerformanceDisplay display;
    display.setSize (120, 34);
    // A click with no processor must do nothing.
    display.mouseDown (syntheticMouseEvent (display));

    const auto image = render (display, 1.0f, juce::Colours::black);
    writePng (render (display, 2.0f), "PerformanceDisplay_noProcessor");

    EXPECT_TRUE (coloursNear (strongestInk (image, { 1, 1, 118, 32 }, backgroundColumn), juce::Colours::white, 2));

    // The text is centred both ways: as much room on the left as on the right, above as below.
    const auto inside = image.getClippedImage ({ 1, 1, 118, 32 });
    // Each pixel becomes white with alpha equal to its brightness, so the ink probes measure only
    // the text.
    auto white = juce::Image (juce::Image::ARGB, inside.getWidth(), inside.getHeight(), true);

    for (int y = 0; y < inside.getHeight(); ++y)
        for (int x = 0; x < inside.getWidth(); ++x)
            white.setPixelAt (x, y, juce::Colours::white.withAlpha ((float) inside.getPixelAt (x, y).getBrightness()));

    const auto columns = inkRuns (columnInk (white), 0.2f);
    ASSERT_FALSE (columns.empty());
    // Left and right margins must match within 3 px, and the top and bottom margins below within 4
    // px.
    EXPECT_NEAR (columns.front().start, 118.0f - columns.back().end, 3.0f);

    const auto rows = inkRuns (rowInk (white, 0, 117), 0.2f);
    ASSERT_FALSE (rows.empty());
    EXPECT_NEAR (rows.front().start, 32.0f - rows.back().end, 4.0f);
}

TEST (PerformanceDisplay, AClickRestartsAllFourStatistics)
{
    OverlayFixture f;
    auto& stats = f.processor.performanceStats;
    stats.averageMs.store (2.0);
    stats.peakMs.store (9.0);
    stats.cpuLoadPercent.store (40.0);
    stats.blockCount.store (1234);

    // One click zeroes the average, the peak, the load and the block count.
    f.display.mouseDown (syntheticMouseEvent (f.display));

    EXPECT_EQ (stats.averageMs.load(), 0.0);
    EXPECT_EQ (stats.peakMs.load(), 0.0);
    EXPECT_EQ (stats.cpuLoadPercent.load(), 0.0);
    EXPECT_EQ (stats.blockCount.load(), 0);
}

TEST (PerformanceDisplay, RefreshesEveryHundredMillisecondsFromConstruction)
{
    // The timer starts in the constructor, even before any processor is set.
    PerformanceDisplay display;
    EXPECT_TRUE (display.isTimerRunning());
    EXPECT_EQ (display.getTimerInterval(), 100);
}

TEST (PerformanceDisplay, ANarrowOverlayDrawsNoText)
{
    OverlayFixture f;
    f.setStats (5.0, 90.0);

    // At widths of 10 and 6 the overlay draws no text: every inner pixel stays the background
    // colour.
    for (const auto width : { 10, 6 })
    {
        SCOPED_TRACE (width);
        f.display.setSize (width, 34);
        const auto image = render (f.display, 1.0f, juce::Colours::white);

        for (int y = 1; y < 33; ++y)
            for (int x = 1; x < width - 1; ++x)
                ASSERT_TRUE (coloursNear (image.getPixelAt (x, y), juce::Colour (0xFF333333), 1)) << x << ", " << y;
    }
}
