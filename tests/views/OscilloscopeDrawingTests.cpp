/*
 * Tests the oscilloscope view's label texts, time grid, mouse zoom and pan, and the pictures it
 * draws. Mouse events are built by hand and sent straight to the view's handlers. Drawing tests
 * render the view and compare its waveform image with the grid image beneath it to find the
 * columns a trace covers. A Scope from the fixture feeds samples and host play positions into the
 * view. Because the theme is set through a static ThemePalette call, the drawing fixture restores
 * the balanced theme after each test.
 */
#include "ImageProbes.h"
#include "OscilloscopeTestFixture.h"

#include "core/ChannelMode.h"
#include "views/ThemePalette.h"
#include "views/UIFonts.h"

#include <cmath>

using namespace ImageProbes;
using namespace OscilloscopeTesting;

namespace
{
    // An event from the main mouse source at position, with the component as both event component
    // and originator, no modifiers, and zero pressure, orientation, rotation and tilt. It counts
    // as one click with no drag.
    juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), position, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &component, &component, now, position, now, 1, false };
    }

    void wheel (OscilloscopeView& view, juce::Point<float> position, float deltaX, float deltaY)
    {
        juce::MouseWheelDetails details {};
        details.deltaX = deltaX;
        details.deltaY = deltaY;
        view.mouseWheelMove (mouseAt (view, position), details);
    }

    // Press, one drag step, then release, so the view sees the whole gesture from the start point
    // to the end point.
    void drag (OscilloscopeView& view, juce::Point<float> from, juce::Point<float> to)
    {
        view.mouseDown (mouseAt (view, from));
        view.mouseDrag (mouseAt (view, to));
        view.mouseUp (mouseAt (view, to));
    }

    /** Per column of the waveform image: 1 where a trace covers some pixel of the grid
        under it, else 0. */
    std::vector<float> traceColumns (const OscilloscopeView& view)
    {
        // A column counts as traced as soon as one of its pixels differs from the grid pixel under
        // it; origin maps waveform coordinates onto the grid image, which is offset by the plot's
        // top-left corner.
        const auto& waveform = view.getWaveformImage();
        const auto& grid = view.getGridImage();
        const auto origin = view.getPlotArea().getPosition().toInt();
        std::vector<float> traced ((size_t) waveform.getWidth(), 0.0f);

        const juce::Image::BitmapData wave (waveform, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData under (grid, juce::Image::BitmapData::readOnly);

        for (int x = 0; x < waveform.getWidth(); ++x)
            for (int y = 0; y < waveform.getHeight(); ++y)
                if (wave.getPixelColour (x, y) != under.getPixelColour (x + origin.x, y + origin.y))
                {
                    traced[(size_t) x] = 1.0f;
                    break;
                }

        return traced;
    }

    /** The first and last column of the waveform image that a trace covers. */
    std::pair<int, int> inkedColumns (const OscilloscopeView& view)
    {
        // Every traced column is 1, above inkRuns' default threshold, so the first run's start and
        // the last run's end give the span; an undrawn picture yields (-1, -1).
        const auto runs = inkRuns (traceColumns (view));

        if (runs.empty())
            return { -1, -1 };

        return { runs.front().first, runs.back().last };
    }

    const char* themeName (int theme)
    {
        if (theme == ThemePalette::lightTheme)  return "light";
        if (theme == ThemePalette::darkTheme)   return "dark";
        return "balanced";
    }

    class OscilloscopeDrawing : public ::testing::Test
    {
    protected:
        void TearDown() override   { ThemePalette::setTheme (ThemePalette::balancedTheme); }
    };

    /** Two sines in the two channels: a lively picture for a reviewer. */
    void feedMusic (Scope& scope, int count)
    {
        scope.feed (count,
                    [] (juce::int64 k) { return 0.6f * std::sin ((float) k * 0.013f) * (0.5f + 0.5f * std::sin ((float) k * 0.0004f)); },
                    [] (juce::int64 k) { return 0.4f * std::sin ((float) k * 0.021f) + 0.2f * std::sin ((float) k * 0.11f); });
    }

    /** The same while a host at 120 bpm plays from startPpq on, in blocks of 768 samples. */
    void feedMusicPlaying (Scope& scope, int count, double startPpq)
    {
        // Each block of 768 samples is followed by a play position 768 / 24000 quarters further
        // on; 24000 samples is one beat at 120 bpm at 48 kHz.
        for (int done = 0; done < count; done += 768)
        {
            feedMusic (scope, 768);
            scope.play (startPpq + (double) (done + 768) / 24000.0);
        }
    }
}

//==============================================================================
TEST (OscilloscopeLabels, TimeAndAmplitudeTexts)
{
    struct TimeCase { float ms; const char* text; };

    // Below one second, whole milliseconds are cut rather than rounded (62.5 gives 62ms, 999.9
    // gives 999ms); from one second up, seconds are shown with one decimal.
    for (const auto& c : { TimeCase { 0.0f, "0ms" }, TimeCase { 62.5f, "62ms" }, TimeCase { 125.0f, "125ms" },
                           TimeCase { 999.9f, "999ms" }, TimeCase { 1000.0f, "1.0s" }, TimeCase { 1500.0f, "1.5s" },
                           TimeCase { 21845.3f, "21.8s" } })
        EXPECT_EQ (OscilloscopeView::formatTimeLabel (c.ms), c.text) << c.ms;

    struct AmplitudeCase { float level, scale; const char* text; };

    // The label is the level divided by the vertical scale, with two decimals: 1 / 0.75 gives 1.33
    // and 0.5 / 0.1 gives 5.00, while zero is written as a bare 0.
    for (const auto& c : { AmplitudeCase { 0.0f, 0.75f, "0" }, AmplitudeCase { 1.0f, 0.75f, "1.33" },
                           AmplitudeCase { -1.0f, 0.75f, "-1.33" }, AmplitudeCase { 0.5f, 0.75f, "0.67" },
                           AmplitudeCase { -0.5f, 0.75f, "-0.67" }, AmplitudeCase { 1.0f, 5.0f, "0.20" },
                           AmplitudeCase { 0.5f, 0.1f, "5.00" }, AmplitudeCase { -1.0f, 0.1f, "-10.00" } })
        EXPECT_EQ (OscilloscopeView::formatAmplitudeLabel (c.level, c.scale), c.text) << c.level << " at " << c.scale;
}

TEST (OscilloscopeLabels, TimeGridAtSeveralScales)
{
    struct Case
    {
        const char* name;
        float windowMs, startMs, endMs, zoom;
        std::vector<const char*> labels;
        int lines;
    };

    // Lines stay on a grid of an eighth of the window, and only those inside startMs..endMs come
    // back. At zoom 1 and 1.25 every other line is labelled; at 1.5 and 4 every line is. An empty
    // span or window yields no lines.
    const Case cases[] {
        { "a quarter at 120 bpm",      500.0f,    0.0f,  500.0f, 1.0f,  { "0ms", "125ms", "250ms", "375ms", "500ms" }, 9 },
        { "four beats at 60 bpm",     4000.0f,    0.0f, 4000.0f, 1.0f,  { "0ms", "1.0s", "2.0s", "3.0s", "4.0s" }, 9 },
        { "zoom 4, third quarter",    4000.0f, 2000.0f, 3000.0f, 4.0f,  { "2.0s", "2.5s", "3.0s" }, 3 },
        { "zoom 4 between lines",     4000.0f, 2100.0f, 3100.0f, 4.0f,  { "2.5s", "3.0s" }, 2 },
        { "zoom 1.25: every other",   1000.0f,  100.0f,  900.0f, 1.25f, { "125ms", "375ms", "625ms", "875ms" }, 7 },
        { "zoom 1.5: every line",     1000.0f,  100.0f,  766.6f, 1.5f,  { "125ms", "250ms", "375ms", "500ms", "625ms", "750ms" }, 6 },
        { "capped 8 bars at 48 kHz", 21845.334f,  0.0f, 21845.334f, 1.0f,
          { "0ms", "5.5s", "10.9s", "16.4s", "21.8s" }, 9 },
        { "no span",                   500.0f,  100.0f,  100.0f, 1.0f,  {}, 0 },
        { "no window",                   0.0f,    0.0f,    0.0f, 1.0f,  {}, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto grid = OscilloscopeView::computeTimeGrid (c.windowMs, c.startMs, c.endMs, c.zoom);
        EXPECT_EQ ((int) grid.size(), c.lines);

        juce::StringArray labels;
        for (const auto& line : grid)
            if (line.labelled)
                labels.add (OscilloscopeView::formatTimeLabel (line.ms));

        EXPECT_EQ (labels.joinIntoString (" "), juce::StringArray (c.labels.data(), (int) c.labels.size()).joinIntoString (" "));
    }
}

TEST (OscilloscopeLabels, ACappedWindowIsLabelledWithTheLengthItReallyShows)
{
    Scope scope;
    scope.view.setBpm (60.0);
    scope.view.setTimeDivision (7);

    // The musical length stays 32000 ms, while the length actually shown is capped at 1048576 / 48
    // ms, about 21845 ms.
    EXPECT_FLOAT_EQ (scope.view.getDisplayMs(), 32000.0f);
    EXPECT_NEAR (scope.view.getShownWindowMs(), 1048576.0f / 48.0f, 0.01f);

    // The label at the window's right end, drawn as the grid draws it, matches the shown
    // length and not the musical one.
    const auto& grid = scope.view.getGridImage();
    const auto plot = scope.view.getPlotArea();
    const juce::Rectangle<float> labelArea (plot.getRight() - 24.0f, plot.getBottom() + 2.0f, 48.0f, 14.0f);

    // Paints text just as the grid paints a label (same font, colour and background) into a probe
    // of the grid's size, then compares every pixel of the label area with the grid image.
    const auto labelMatches = [&] (const juce::String& text)
    {
        juce::Image probe (juce::Image::RGB, grid.getWidth(), grid.getHeight(), true);
        juce::Graphics g (probe);
        g.fillAll (ThemePalette::background);
        g.setFont (UIFonts::getMonoLightFont (12.0f));
        g.setColour (ThemePalette::axisLabel);
        g.drawText (text, labelArea, juce::Justification::centred, true);

        const auto area = labelArea.getSmallestIntegerContainer().getIntersection (grid.getBounds());

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (probe.getPixelAt (x, y) != grid.getPixelAt (x, y))
                    return false;

        return true;
    };

    EXPECT_TRUE (labelMatches ("21.8s"));
    EXPECT_FALSE (labelMatches ("32.0s"));

    scope.view.setBpm (120.0);   // 16 s fit in the history
    EXPECT_FLOAT_EQ (scope.view.getShownWindowMs(), 16000.0f);
}

//==============================================================================
TEST (OscilloscopeMouse, WheelZoomsAboutThePointerWithinItsLimits)
{
    Scope scope;
    auto& view = scope.view;
    const auto plot = view.getPlotArea();
    const juce::Point<float> quarter { plot.getX() + 0.25f * plot.getWidth(), plot.getCentreY() };

    // One wheel step of 0.5 doubles the zoom. The time under a pointer at 0.25 of the plot is 0.25
    // of the window, so at zoom 2 the visible half must start at 0.25 - 0.25 / 2 = 0.125.
    wheel (view, quarter, 0.0f, 0.5f);
    EXPECT_FLOAT_EQ (view.getZoom(), 2.0f);
    EXPECT_FLOAT_EQ (view.getScroll(), 0.125f);   // the time at a quarter stays under the pointer

    for (int i = 0; i < 10; ++i)
        wheel (view, quarter, 0.0f, 0.5f);

    // The zoom stops at maxZoom, and the scroll stays within 0 .. 1 - 1 / maxZoom so the visible
    // span never leaves the window.
    EXPECT_FLOAT_EQ (view.getZoom(), OscilloscopeView::maxZoom);
    EXPECT_GE (view.getScroll(), 0.0f);
    EXPECT_LE (view.getScroll(), 1.0f - 1.0f / OscilloscopeView::maxZoom);

    for (int i = 0; i < 20; ++i)
        wheel (view, quarter, 0.0f, -0.4f);

    EXPECT_FLOAT_EQ (view.getZoom(), 1.0f);
    EXPECT_FLOAT_EQ (view.getScroll(), 0.0f);

    // Outside the plot (on the labels) the wheel does nothing.
    wheel (view, { 10.0f, plot.getCentreY() }, 0.0f, 0.5f);
    EXPECT_FLOAT_EQ (view.getZoom(), 1.0f);
}

TEST (OscilloscopeMouse, DragAndSidewaysWheelPanOnlyWhenZoomedAndStopAtTheEnds)
{
    Scope scope;
    auto& view = scope.view;
    const auto plot = view.getPlotArea();
    const auto centre = plot.getCentre();

    // At zoom 1 the whole window is visible, so neither a drag nor a sideways wheel can move it.
    drag (view, centre, centre.translated (-200.0f, 0.0f));
    EXPECT_FLOAT_EQ (view.getScroll(), 0.0f);
    wheel (view, centre, 0.5f, 0.0f);
    EXPECT_FLOAT_EQ (view.getScroll(), 0.0f);

    wheel (view, { plot.getX(), centre.y }, 0.0f, 0.5f);   // zoom 2 about the left edge
    ASSERT_FLOAT_EQ (view.getZoom(), 2.0f);
    ASSERT_FLOAT_EQ (view.getScroll(), 0.0f);

    // Dragging left shows later samples: a quarter of the plot is an eighth of the window.
    drag (view, centre, centre.translated (-0.25f * plot.getWidth(), 0.0f));
    // The tolerance is one pixel's worth of scroll at this plot width.
    EXPECT_NEAR (view.getScroll(), 0.125f, 1.0f / plot.getWidth());

    // However long the drag, the scroll is clamped to 0 .. 1 - 1 / zoom, which is 0.5 at zoom 2.
    drag (view, centre, centre.translated (-3.0f * plot.getWidth(), 0.0f));
    EXPECT_FLOAT_EQ (view.getScroll(), 0.5f);
    drag (view, centre, centre.translated (3.0f * plot.getWidth(), 0.0f));
    EXPECT_FLOAT_EQ (view.getScroll(), 0.0f);

    wheel (view, centre, -0.1f, 0.0f);   // scroll - (1/2) x (-0.1) x 2
    EXPECT_NEAR (view.getScroll(), 0.1f, 1.0e-6f);
    // A step of -5 would overshoot, so the scroll stops at its 0.5 limit.
    wheel (view, centre, -5.0f, 0.0f);
    EXPECT_FLOAT_EQ (view.getScroll(), 0.5f);
}

//==============================================================================
TEST_F (OscilloscopeDrawing, TheHeldPictureSurvivesResizeThemeZoomAndPan)
{
    Scope scope;
    auto& view = scope.view;
    scope.play (10.75);   // three quarters into the beat: positions 0 .. 17999
    feedMusic (scope, 20000);
    scope.stop (10.8);
    feedMusic (scope, 8000);
    // Rendering brings the waveform image up to date; the held samples reach three quarters of the
    // window.
    render (view);

    const auto drawnColumns = [&] { return inkedColumns (view); };
    // The last traced column when visibleFraction of the window is shown: the samples end at 0.75
    // of the window, so at fraction 1.0 in a 1000 px image this is column 750.
    const auto expectedLast = [&] (float visibleFraction)
    {
        return (int) (0.75f / visibleFraction * (float) view.getWaveformImage().getWidth());
    };

    const auto before = drawnColumns();
    EXPECT_EQ (before.first, 0);
    EXPECT_NEAR (before.second, expectedLast (1.0f), 2);

    // Resizing, switching the theme and zooming each redraw the picture, and the held samples must
    // still reach the same point of the window.
    view.setSize (1400, 800);
    render (view);
    EXPECT_EQ (drawnColumns().first, 0);
    EXPECT_NEAR (drawnColumns().second, expectedLast (1.0f), 2);

    ThemePalette::setTheme (ThemePalette::lightTheme);
    view.applyThemeColours();
    render (view);
    EXPECT_NEAR (drawnColumns().second, expectedLast (1.0f), 2);

    // Zoom 2 about the left edge: the first half of the window, drawn up to its end.
    wheel (view, { view.getPlotArea().getX(), view.getPlotArea().getCentreY() }, 0.0f, 0.5f);
    render (view);
    // At zoom 2 the visible first half lies entirely before the 0.75 end of the samples, so every
    // column is traced.
    EXPECT_EQ (drawnColumns(), std::make_pair (0, view.getWaveformImage().getWidth() - 1));

    // Pan to the second half: drawn up to three quarters of the window.
    wheel (view, view.getPlotArea().getCentre(), -5.0f, 0.0f);
    render (view);
    EXPECT_EQ (drawnColumns().first, 0);
    // Scrolled to 0.5 .. 1, samples that end at 0.75 fill half the image.
    EXPECT_NEAR (drawnColumns().second, view.getWaveformImage().getWidth() / 2, 2);
}

TEST_F (OscilloscopeDrawing, CursorStandsAtThePlayPositionAndTheTraceStopsThere)
{
    Scope scope;
    scope.view.setSize (1062, 600);   // a plot 1000 px wide
    scope.play (10.5);                // half the window
    feedMusic (scope, 16000);

    const auto image = render (scope.view);
    const auto plot = scope.view.getPlotArea().toNearestInt();
    const auto cursorX = plot.getX() + 500;

    // The cursor line, full height of the plot, in the text colour.
    EXPECT_TRUE (coloursNear (image.getPixelAt (cursorX, plot.getY() + 5),
                              ThemePalette::background.interpolatedWith (ThemePalette::textPrimary, 0.8f), 12));
    EXPECT_TRUE (coloursNear (image.getPixelAt (cursorX, plot.getBottom() - 5),
                              ThemePalette::background.interpolatedWith (ThemePalette::textPrimary, 0.8f), 12));

    const auto waveform = inkedColumns (scope.view);
    EXPECT_EQ (waveform.first, 0);
    // The trace starts at the plot's left edge and stops at the cursor, half way across.
    EXPECT_NEAR (waveform.second, 500, 1);
}

TEST_F (OscilloscopeDrawing, AVisibleSpanWithoutSamplesDrawsNoCursor)
{
    // 999 bpm, a sixteenth, at 1 kHz: a window of 15 samples; the play position at sample 6.
    Scope scope (1000.0);
    scope.view.setBpm (999.0);
    scope.view.setTimeDivision (0);
    scope.play (0.1);
    scope.feedConstant (64, 0.5f, 0.5f);
    ASSERT_EQ (scope.view.getWindowLength(), 15);
    ASSERT_EQ (scope.view.getWriteIndex(), 6);

    // Zoom 32 about the pointer until the visible span starts and ends at the cursor's sample.
    const auto plot = scope.view.getPlotArea();

    // Each step doubles the zoom, and the pointer at 0.4335 of the plot keeps sample 6 under it
    // until the zoom stops rising.
    for (int i = 0; i < 12; ++i)
        wheel (scope.view, { plot.getX() + 0.4335f * plot.getWidth(), plot.getCentreY() }, 0.0f, 0.5f);

    const auto s = scope.view.getScroll();
    // With a window of 15 samples, 15 × scroll and 15 × (scroll + 1/32) both truncate to 6, so the
    // visible span begins and ends inside sample 6.
    ASSERT_EQ ((int) (15.0f * s), 6);
    ASSERT_EQ ((int) ((s + 1.0f / 32.0f) * 15.0f), 6);

    const auto image = render (scope.view);
    const auto plotBounds = plot.toNearestInt();
    const auto cursorColour = ThemePalette::background.interpolatedWith (ThemePalette::textPrimary, 0.8f);

    // No pixel of the row 3 px below the plot's top may come near the cursor colour.
    for (int x = plotBounds.getX(); x < plotBounds.getRight(); ++x)
        ASSERT_FALSE (coloursNear (image.getPixelAt (x, plotBounds.getY() + 3), cursorColour, 12)) << x;
}

TEST_F (OscilloscopeDrawing, ClearingTheDisplayClearsThePicture)
{
    Scope scope;
    feedMusic (scope, 10000);
    render (scope.view);
    ASSERT_GE (inkedColumns (scope.view).second, 0);

    // Changing the time division clears the held picture, so afterwards no column is traced.
    scope.view.setTimeDivision (1);
    render (scope.view);
    EXPECT_EQ (inkedColumns (scope.view).second, -1);
}

TEST_F (OscilloscopeDrawing, SnapshotsInEveryTheme)
{
    struct Variant
    {
        const char* name;
        int mode;
        bool colouring, playing, reference;
        float scale;
    };

    const Variant variants[] {
        { "ms-free",         ChannelMode::midSide,        false, false, false, 0.75f },
        { "lr-playing",      ChannelMode::leftRight,      false, true,  false, 1.5f },
        { "trn-coloured",    ChannelMode::tonalTransient, true,  true,  false, 0.75f },
        { "ms-reference",    ChannelMode::midSide,        true,  false, true,  0.5f },
    };

    // Each theme, variant and size writes one PNG for a reviewer; the larger size is twice the
    // smaller in both directions.
    for (const auto theme : { ThemePalette::darkTheme, ThemePalette::lightTheme, ThemePalette::balancedTheme })
    {
        ThemePalette::setTheme (theme);

        for (const auto& v : variants)
        {
            for (const auto& size : { juce::Point<int> (1100, 600), juce::Point<int> (2200, 1200) })
            {
                Scope scope (rate, size.x, size.y);
                scope.view.applyThemeColours();
                scope.view.setChannelMode (v.mode);
                scope.view.setSpectralColoring (v.colouring);
                scope.view.setReferenceMode (v.reference);
                scope.view.setVerticalScale (v.scale);

                if (v.playing)
                    feedMusicPlaying (scope, 40000, 9.0);
                else
                    feedMusic (scope, 30000);
                const auto image = render (scope.view);
                writePng (image, juce::String ("oscilloscope-") + v.name + "-" + themeName (theme)
                                     + "-" + juce::String (size.x));

                // The plot's corners are background; the traces draw ink in its middle.
                EXPECT_TRUE (coloursNear (image.getPixelAt (size.x - 5, 5), ThemePalette::background, 0));
                // A third of the way across the waveform image, the traces must cover the column.
                EXPECT_GT (traceColumns (scope.view)[(size_t) scope.view.getWaveformImage().getWidth() / 3], 0.5f);
            }
        }
    }
}

TEST_F (OscilloscopeDrawing, HuesSwitchedOnLateAreCaughtUpAndDrawnOverAFewPasses)
{
    // A 100 Hz tone over a one-bar window (96000 samples) while the host plays; colouring is
    // switched on three quarters into the bar. The first pass colours only a few blocks (the
    // message thread must not stall), the following ones catch up and redraw those columns.
    const auto tone = [] (juce::int64 k) { return 0.5f * std::sin ((float) k * 2.0f * juce::MathConstants<float>::pi * 100.0f / 48000.0f); };
    // Hue expected for the 100 Hz tone: 0.83 × log2 5 / log2 1000, about 0.193.
    const auto expectedHue = 0.83f * std::log2 (5.0f) / std::log2 (1000.0f);

    Scope scope;
    scope.view.setTimeDivision (4);
    render (scope.view);

    auto ppq = 8.0;
    const auto playPass = [&]
    {
        // Each pass advances the host by a 32nd of a quarter and feeds 750 samples, matching 24000
        // samples per quarter.
        ppq += 1.0 / 32.0;
        scope.play (ppq);
        scope.feed (750, tone, tone);
    };

    // 96 passes of 750 samples make 72000, three quarters of the 96000-sample bar.
    for (int pass = 0; pass < 96; ++pass)
        playPass();

    ASSERT_EQ (scope.view.getWriteIndex(), 72000);

    scope.view.setSpectralColoring (true);
    render (scope.view);
    // After one pass with colouring on, early positions (index 100) already carry the hue while
    // position 60000 does not yet.
    playPass();

    const auto& hues = scope.view.getPrimaryHues();
    EXPECT_NEAR (hues[100], expectedHue, 0.05f);
    EXPECT_EQ (hues[60000], 0.0f);   // not yet

    // Twenty more passes let the catch-up reach position 60000.
    for (int pass = 0; pass < 20; ++pass)
        playPass();

    EXPECT_NEAR (hues[60000], expectedHue, 0.05f);

    // The column of position 60000 was redrawn in its hue without a full rebuild: the first
    // fully covered pixel below the trace's top edge carries the hue.
    const auto& waveform = scope.view.getWaveformImage();
    const auto& grid = scope.view.getGridImage();
    const auto origin = scope.view.getPlotArea().getPosition().toInt();
    // Position 60000 of a 96000-sample window lies at 0.625 of the image width.
    const auto column = (int) (60000.0f / 96000.0f * (float) waveform.getWidth());

    int top = 0;
    // Walks down from the top while the waveform still equals the grid beneath it; top then lands
    // on the trace's edge pixel, which may be only partly covered, so the pixel below it is the
    // one read.
    while (top < waveform.getHeight() && waveform.getPixelAt (column, top) == grid.getPixelAt (column + origin.x, top + origin.y))
        ++top;

    ASSERT_LT (top + 1, waveform.getHeight());
    EXPECT_NEAR (waveform.getPixelAt (column, top + 1).getHue(), expectedHue, 0.05f);
}
