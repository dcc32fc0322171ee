/*
 * Tests PeakHoldCurves, which keeps a per-bin running maximum for a primary and a secondary curve,
 * plus a ghost pair held apart from them. It turns the held values into paths through a
 * caller-supplied path builder, then draws each path from a cached image rendered at the physical
 * pixel scale. A hold must be reset to a bin count before update records anything. Paths show only
 * after rebuildPaths or rebuildGhostPaths. draw renders an image again only when its paths, the
 * bounds, the colours or the scale have changed, and getNumImageRenders counts those renders. The
 * checks read pixels and ink through the ImageProbes helpers.
 */
#include "ImageProbes.h"

#include "views/PeakHoldCurves.h"
#include "views/ThemePalette.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace ImageProbes;

namespace
{
    // The strongest value columnInk gives for any column of the image, or 0 when it gives none; a
    // result of 0 means nothing was drawn.
    float maxInk (const juce::Image& image)
    {
        const auto ink = columnInk (image);
        return ink.empty() ? 0.0f : *std::max_element (ink.begin(), ink.end());
    }

    // The bottom of the polyline's 73 dB span, which runs up to +3 dB; the tests also reset holds
    // to this floor.
    constexpr float floorDb = -70.0f;
    // Broken values for update's input and for draw's bounds.
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();

    /** A straight polyline through the values, one point per bin, over -70..3 dB. */
    void buildPolyline (juce::Path& path, const std::vector<float>& db, float width, float height, bool closed)
    {
        path.clear();
        const auto count = (int) db.size();

        for (int i = 0; i < count; ++i)
        {
            // Bins are spread evenly across the width: with 8 bins over 200 px, bin i sits at i /
            // 7 × 200, so the last bin lands at x 200. A single bin goes to x 0, which avoids
            // dividing by zero.
            const auto x = count > 1 ? (float) i / (float) (count - 1) * width : 0.0f;
            // Maps -70 dB to the bottom edge and +3 dB to the top. For example, -10 dB over a
            // height of 100 gives (1 - 60 / 73) × 100 ≈ 17.8.
            const auto y = (1.0f - (db[(size_t) i] - floorDb) / 73.0f) * height;

            if (i == 0) path.startNewSubPath (x, y);
            else        path.lineTo (x, y);
        }

        // An empty value list leaves the path empty even when a closed path is asked for.
        if (closed && count > 0)
            path.closeSubPath();
    }

    // The CurvePathBuilder that every rebuildPaths and rebuildGhostPaths call in these tests hands
    // the held values to.
    const CurvePathBuilder polyline { buildPolyline };

    // Passed to draw in this order; red is the primary hold's colour, as the ink checks at the
    // primary row show.
    const juce::Colour red { 0xFFFF2020 }, green { 0xFF20C040 }, blue { 0xFF2040FF }, yellow { 0xFFE0C020 };

    /** A hold with flat curves at the given levels, its paths built over a 200 x 100 plot. */
    void prepareHold (PeakHoldCurves& hold, float mainDb, float ghostDb)
    {
        hold.setEnabled (true);
        // Sizes all four held vectors to 8 bins at the floor; update reports nothing before this
        // call.
        hold.reset (8, floorDb);
        // The secondaries sit 20 dB under their primaries, so their curves stay clear of the rows
        // the tests probe.
        hold.update (std::vector<float> (8, mainDb), std::vector<float> (8, mainDb - 20.0f), 8);
        hold.updateGhost (std::vector<float> (8, ghostDb), std::vector<float> (8, ghostDb - 20.0f), 8);
        // Both path pairs are built, so the first draw renders all four images.
        hold.rebuildPaths (200.0f, 100.0f, polyline);
        hold.rebuildGhostPaths (200.0f, 100.0f, polyline);
    }
}

TEST (PeakHoldCurves, StartsOffAndEmpty)
{
    PeakHoldCurves hold;
    EXPECT_FALSE (hold.isEnabled());
    EXPECT_TRUE (hold.getPrimaryHold().empty());
    // A new hold has no images yet, so both pairs count as dirty and the first draw renders them.
    EXPECT_TRUE (hold.areImagesDirty());
    EXPECT_TRUE (hold.areGhostImagesDirty());
    EXPECT_FALSE (hold.update ({ 1.0f }, { 1.0f }, 1));   // nothing to hold before a reset
}

TEST (PeakHoldCurves, UpdateKeepsTheHighestFiniteValuePerBin)
{
    // One call to update: its input, its bin count, the rise it should report and the held values
    // expected afterwards.
    struct Step
    {
        std::vector<float> primary, secondary;
        int numBins;
        bool rose;
        std::vector<float> heldPrimary, heldSecondary;
    };

    // update reports a rise only when some held value goes strictly up. -80 dB stays at the -70
    // floor set by reset, NaN and both infinities leave bins unchanged, and a bin count of 0 or
    // below changes nothing. With one input value and a count of 3, only bin 0 changes.
    const Step steps[] {
        { { -20, -70, -80 }, { -70, -70, -70 }, 3, true,  { -20, -70, -70 }, { -70, -70, -70 } },   // tone starts
        { { -50, -70, -70 }, { -70, -70, -70 }, 3, false, { -20, -70, -70 }, { -70, -70, -70 } },   // lower: kept
        { { -20, -70, -70 }, { -70, -70, -70 }, 3, false, { -20, -70, -70 }, { -70, -70, -70 } },   // equal: no rise
        { { -90, -90, -90 }, { -70, -60, -70 }, 3, true,  { -20, -70, -70 }, { -70, -60, -70 } },   // secondary alone
        { { notANumber,  infinity, -infinity }, { infinity, notANumber, notANumber }, 3, false, { -20, -70, -70 }, { -70, -60, -70 } }, // broken input ignored
        { { -10, -10, -10 }, { -10, -10, -10 }, 1, true,  { -10, -70, -70 }, { -10, -60, -70 } },   // only numBins bins
        { {   0,   0,   0 }, {   0,   0,   0 }, 0, false, { -10, -70, -70 }, { -10, -60, -70 } },
        { {   0,   0,   0 }, {   0,   0,   0 }, -5, false, { -10, -70, -70 }, { -10, -60, -70 } },
        { {  -5 }, {  -5 }, 3, true, { -5, -70, -70 }, { -5, -60, -70 } },                         // short input: bounded
    };

    PeakHoldCurves hold;
    hold.reset (3, floorDb);

    for (size_t i = 0; i < std::size (steps); ++i)
    {
        const auto& step = steps[i];
        // update's return value is checked together with the held values after every step.
        EXPECT_EQ (hold.update (step.primary, step.secondary, step.numBins), step.rose) << "step " << i;
        EXPECT_EQ (hold.getPrimaryHold(), step.heldPrimary) << "step " << i;
        EXPECT_EQ (hold.getSecondaryHold(), step.heldSecondary) << "step " << i;
    }

    // The ghost pair is held apart from the main pair.
    EXPECT_EQ (hold.getGhostPrimaryHold(), std::vector<float> (3, floorDb));
    // Raising the ghost pair leaves the main pair's -5 dB untouched, as the next checks show.
    EXPECT_TRUE (hold.updateGhost ({ -30, -30, -30 }, { -70, -70, -70 }, 3));
    EXPECT_EQ (hold.getGhostPrimaryHold(), std::vector<float> (3, -30.0f));
    EXPECT_EQ (hold.getPrimaryHold()[0], -5.0f);

    // A reset brings every held value back to the floor, paths and images gone.
    hold.rebuildPaths (100.0f, 50.0f, polyline);
    // A new size of 4 and a floor of -90 dB apply to all four held vectors at once.
    hold.reset (4, -90.0f);

    // Pointers let one loop check the four held vectors in turn.
    for (const auto* held : { &hold.getPrimaryHold(), &hold.getSecondaryHold(), &hold.getGhostPrimaryHold(), &hold.getGhostSecondaryHold() })
        EXPECT_EQ (*held, std::vector<float> (4, -90.0f));

    EXPECT_TRUE (hold.getPrimaryPath().isEmpty());
    EXPECT_TRUE (hold.areImagesDirty() && hold.areGhostImagesDirty());
}

TEST (PeakHoldCurves, SwitchingOffDropsPathsAndImagesAtOnceAndOnShowsNothingUntilRebuilt)
{
    PeakHoldCurves hold;
    prepareHold (hold, -10.0f, -30.0f);

    // The canvas is larger than the plot, which starts at (20, 30).
    juce::Image canvas (juce::Image::ARGB, 300, 200, true);
    {
        juce::Graphics g (canvas);
        // The three flags show the primary, the secondary and the ghost curves.
        hold.draw (g, { 20.0f, 30.0f, 200.0f, 100.0f }, true, true, true, red, green, blue, yellow);
    }
    // These are asserts because the checks after switching off only mean something if images
    // existed first.
    ASSERT_TRUE (hold.getPrimaryImage().isValid());
    ASSERT_TRUE (hold.getGhostSecondaryImage().isValid());

    // Switching off clears paths and images at this call, not at the next draw.
    hold.setEnabled (false);
    EXPECT_TRUE (hold.getPrimaryPath().isEmpty() && hold.getGhostSecondaryPath().isEmpty());
    EXPECT_FALSE (hold.getPrimaryImage().isValid() || hold.getSecondaryImage().isValid()
                  || hold.getGhostPrimaryImage().isValid() || hold.getGhostSecondaryImage().isValid());
    EXPECT_EQ (hold.getPrimaryHold(), std::vector<float> (8, -10.0f));   // the values stay

    // Switching back on restores no paths, so this draw leaves the canvas blank until the paths
    // are rebuilt.
    hold.setEnabled (true);
    juce::Image after (juce::Image::ARGB, 300, 200, true);
    {
        juce::Graphics g (after);
        hold.draw (g, { 20.0f, 30.0f, 200.0f, 100.0f }, true, true, true, red, green, blue, yellow);
    }
    EXPECT_EQ (maxInk (after), 0.0f);

    hold.rebuildPaths (200.0f, 100.0f, polyline);
    {
        juce::Graphics g (after);
        hold.draw (g, { 20.0f, 30.0f, 200.0f, 100.0f }, true, true, true, red, green, blue, yellow);
    }
    // Column 100 lies inside the plot, which spans x 20 to 220. Only the main pair was rebuilt
    // here.
    EXPECT_GT (columnInk (after)[100], 0.5f);
}

TEST (PeakHoldCurves, ImagesAreRenderedAgainOnlyWhenPathsBoundsOrColoursChange)
{
    PeakHoldCurves hold;
    prepareHold (hold, -10.0f, -30.0f);

    juce::Image canvas (juce::Image::ARGB, 400, 300, true);
    // One Graphics serves every draw, so only the render counter tells cached images from new
    // ones.
    juce::Graphics g (canvas);

    const juce::Rectangle<float> bounds { 20.0f, 30.0f, 200.0f, 100.0f };
    hold.draw (g, bounds, true, true, true, red, green, blue, yellow);
    // One render for each image: primary, secondary, ghost primary and ghost secondary.
    EXPECT_EQ (hold.getNumImageRenders(), 4);
    EXPECT_FALSE (hold.areImagesDirty() || hold.areGhostImagesDirty());

    hold.draw (g, bounds, true, true, true, red, green, blue, yellow);
    EXPECT_EQ (hold.getNumImageRenders(), 4) << "nothing changed: the cached images";

    // Rebuilding the main paths dirties only the main images, so the next draw adds 2 renders, not
    // 4.
    hold.rebuildPaths (200.0f, 100.0f, polyline);
    EXPECT_TRUE (hold.areImagesDirty());
    EXPECT_FALSE (hold.areGhostImagesDirty());
    hold.draw (g, bounds, true, true, true, red, green, blue, yellow);
    EXPECT_EQ (hold.getNumImageRenders(), 6) << "only the main pair";

    hold.rebuildGhostPaths (200.0f, 100.0f, polyline);
    hold.draw (g, bounds, true, true, true, red, green, blue, yellow);
    EXPECT_EQ (hold.getNumImageRenders(), 8) << "only the ghost pair";

    // Each entry changes one more thing than the entry before it: the width, then x, then the
    // first colour, then x becomes NaN.
    struct Change { const char* what; juce::Rectangle<float> bounds; juce::Colour c1; };
    const Change changes[] {
        { "resize",       { 20.0f, 30.0f, 240.0f, 100.0f }, red },
        { "move",         { 21.0f, 30.0f, 240.0f, 100.0f }, red },
        { "colour",       { 21.0f, 30.0f, 240.0f, 100.0f }, juce::Colours::orange },
        { "NaN bounds",   { notANumber, 30.0f, 240.0f, 100.0f }, juce::Colours::orange },
    };

    for (const auto& change : changes)
    {
        const auto before = hold.getNumImageRenders();
        hold.draw (g, change.bounds, true, true, true, change.c1, green, blue, yellow);
        // A change of bounds or colour renders all four images again.
        EXPECT_EQ (hold.getNumImageRenders(), before + 4) << change.what;

        // NaN compares unequal to itself, so the repeat-draw check is made only for finite bounds.
        if (! std::isnan (change.bounds.getX()))
        {
            hold.draw (g, change.bounds, true, true, true, change.c1, green, blue, yellow);
            EXPECT_EQ (hold.getNumImageRenders(), before + 4) << change.what << ": rendered once";
        }
    }

    // A plot below one pixel, or a NaN size, renders no image rather than failing.
    hold.draw (g, { 0.0f, 0.0f, 0.5f, notANumber }, true, true, true, red, green, blue, yellow);
    // Bounds half a pixel wide with a NaN height leave the primary image invalid.
    EXPECT_FALSE (hold.getPrimaryImage().isValid());
}

TEST (PeakHoldCurves, ImageDrawnAgainInPlaceEqualsANewRendering)
{
    // The held curve moves (a louder frame, then a new colour): the image, reused, must hold
    // exactly what a fresh rendering of the new path holds, with nothing left of the old curve.
    for (float scale : { 1.0f, 2.0f })
    {
        PeakHoldCurves hold;
        prepareHold (hold, -40.0f, -60.0f);

        // The canvas and the transform give the images physical pixels at 1× and 2×.
        juce::Image canvas (juce::Image::ARGB, (int) (300 * scale), (int) (200 * scale), true);
        juce::Graphics g (canvas);
        g.addTransform (juce::AffineTransform::scale (scale));
        const juce::Rectangle<float> bounds { 20.0f, 30.0f, 200.0f, 100.0f };
        hold.draw (g, bounds, true, true, true, red, green, blue, yellow);

        // Raising bins 3 and 4 to 0 and -5 dB moves the held curve upward between them.
        std::vector<float> louder (8, -40.0f);
        louder[3] = 0.0f;
        louder[4] = -5.0f;
        hold.update (louder, louder, 8);
        hold.rebuildPaths (200.0f, 100.0f, polyline);

        for (auto colour : { red, juce::Colours::orange })
        {
            // The first pass draws after the paths moved, and the second after the colour changed;
            // each redraws the reused image.
            hold.draw (g, bounds, true, true, true, colour, green, blue, yellow);

            // A fresh image of the same path at 200 × 100 plot units and the same scale; drawn and
            // fresh must have equal bounds.
            const auto fresh = PeakHoldCurves::renderHoldImage (hold.getPrimaryPath(), PeakHoldCurves::holdColour (colour),
                                                                200, 100, scale);
            const auto& drawn = hold.getPrimaryImage();
            ASSERT_EQ (drawn.getBounds(), fresh.getBounds());

            // Counts exact pixel mismatches, so any trace left of the old curve would count.
            int differing = 0;
            for (int y = 0; y < fresh.getHeight(); ++y)
                for (int x = 0; x < fresh.getWidth(); ++x)
                    differing += drawn.getPixelAt (x, y) != fresh.getPixelAt (x, y) ? 1 : 0;

            EXPECT_EQ (differing, 0) << "scale " << scale;
        }
    }
}

TEST (PeakHoldCurves, GlowIsFourStrokesInTheLightenedColour)
{
    juce::Path line;
    // The line runs along y 10.5, the centre of pixel row 10, so each stroke covers rows evenly on
    // both sides.
    line.startNewSubPath (0.0f, 10.5f);
    line.lineTo (60.0f, 10.5f);

    // holdColour moves the colour 45% of the way toward white.
    const auto colour = PeakHoldCurves::holdColour (red);
    EXPECT_EQ (colour, red.interpolatedWith (juce::Colours::white, 0.45f));

    // With no scale argument the image is 60 × 24, one pixel per unit.
    const auto image = PeakHoldCurves::renderHoldImage (line, colour, 60, 24);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 60);
    EXPECT_EQ (image.getHeight(), 24);

    // Rows by distance from the line's centre: the 9 px pass alone, then 9 + 5, then all four.
    const auto alphaAfter = [] (std::initializer_list<int> bytes)
    {
        // Stacked strokes combine by multiplying their transparencies. For example, {10, 20} gives
        // (1 - 10/255)(1 - 20/255) ≈ 0.885, so 255 × 0.115 ≈ 29.
        double transparency = 1.0;
        for (auto b : bytes)
            transparency *= 1.0 - b / 255.0;
        return (int) std::lround (255.0 * (1.0 - transparency));
    };

    struct Row { int y; int alpha; };
    // Rows 14 and 6 have centres 3.5 from the line: inside the 9 px stroke but outside the 5 px
    // one. Row 12 is 2 away, and rows 3 and 17 are 7 away, past all four strokes.
    for (const auto& row : { Row { 14, alphaAfter ({ 10 }) }, Row { 6, alphaAfter ({ 10 }) },
                             Row { 12, alphaAfter ({ 10, 20 }) },
                             Row { 10, alphaAfter ({ 10, 20, 46, 204 }) }, Row { 3, 0 }, Row { 17, 0 } })
    {
        const auto pixel = image.getPixelAt (30, row.y);
        // A margin of 3 absorbs antialiasing and rounding.
        EXPECT_NEAR ((int) pixel.getAlpha(), row.alpha, 3) << "row " << row.y;

        // Colour is only checked where there is ink to carry it.
        if (row.alpha > 0)
        {
            // Premultiplied storage loses colour precision at low alpha.
            EXPECT_TRUE (coloursNear (pixel.withAlpha ((juce::uint8) 255), colour, row.alpha > 150 ? 3 : 12)) << "row " << row.y;
        }
    }

    // An empty path or a zero width or height gives no image.
    EXPECT_FALSE (PeakHoldCurves::renderHoldImage ({}, colour, 60, 24).isValid());
    EXPECT_FALSE (PeakHoldCurves::renderHoldImage (line, colour, 0, 24).isValid());
    EXPECT_FALSE (PeakHoldCurves::renderHoldImage (line, colour, 60, 0).isValid());
}

TEST (PeakHoldCurves, DrawsOnlyWhatIsShownAndNothingWhileOff)
{
    PeakHoldCurves hold;
    prepareHold (hold, -10.0f, -45.0f);

    // Over a plot 100 high from y 30: primary hold at -10 dB near y 47.8, ghost primary at
    // -45 dB near y 95.8; the secondaries 20 dB lower, far from both.
    const juce::Rectangle<float> bounds { 20.0f, 30.0f, 200.0f, 100.0f };
    // -10 dB is 60 dB above the floor: 30 + (int) 17.8 = row 47. The ghost at -45 dB is 25 dB
    // above the floor: 30 + (int) 65.8 = row 95.
    const auto mainRow = 30 + (int) ((1.0f - 60.0f / 73.0f) * 100.0f);
    const auto ghostRow = 30 + (int) ((1.0f - 25.0f / 73.0f) * 100.0f);

    // Which curves draw shows, and whether strong ink is expected on the main row and on the ghost
    // row.
    struct Case { const char* name; bool primary, secondary, ghost; bool mainInk, ghostInk; };
    // In the "no primary" case the ghost primary stays hidden even with the ghost flag on, so it
    // needs both flags.
    const Case cases[] {
        { "all",          true,  true,  true,  true,  true  },
        { "no ghost",     true,  true,  false, true,  false },
        { "no primary",   false, true,  true,  false, false },
    };

    for (const auto& c : cases)
    {
        juce::Image canvas (juce::Image::ARGB, 300, 200, true);
        {
            juce::Graphics g (canvas);
            hold.draw (g, bounds, c.primary, c.secondary, c.ghost, red, green, blue, yellow);
        }

        EXPECT_EQ (canvas.getPixelAt (100, mainRow).getAlpha() > 150, c.mainInk) << c.name;
        EXPECT_EQ (canvas.getPixelAt (100, ghostRow).getAlpha() > 150, c.ghostInk) << c.name;
        // Column 10 lies left of the plot's x 20: nothing is drawn outside the bounds.
        EXPECT_EQ (canvas.getPixelAt (10, mainRow).getAlpha(), 0) << c.name << ": nothing left of the plot";

        if (c.mainInk)
        {
            // The wide margin allows for the glow blended under the line.
            EXPECT_TRUE (coloursNear (canvas.getPixelAt (100, mainRow).withAlpha ((juce::uint8) 255),
                                      PeakHoldCurves::holdColour (red), 40)) << c.name;
        }
    }

    // While the hold is off, draw paints nothing even with every flag on.
    hold.setEnabled (false);
    juce::Image canvas (juce::Image::ARGB, 300, 200, true);
    {
        juce::Graphics g (canvas);
        hold.draw (g, bounds, true, true, true, red, green, blue, yellow);
    }
    EXPECT_EQ (canvas.getPixelAt (100, mainRow).getAlpha(), 0);
}

TEST (PeakHoldCurves, ImagesFollowThePhysicalPixelScale)
{
    PeakHoldCurves hold;
    prepareHold (hold, -10.0f, -45.0f);
    const juce::Rectangle<float> bounds { 20.0f, 30.0f, 200.0f, 100.0f };

    // Each call draws the same hold onto a new canvas at the given scale.
    const auto drawAt = [&] (float scale)
    {
        juce::Image canvas (juce::Image::ARGB, (int) (300 * scale), (int) (200 * scale), true);
        juce::Graphics g (canvas);
        g.addTransform (juce::AffineTransform::scale (scale));
        hold.draw (g, bounds, true, true, true, red, green, blue, yellow);
        return canvas;
    };

    const auto single = drawAt (1.0f);
    // At scale 1 the image is as wide as the plot, 200 px.
    EXPECT_EQ (hold.getPrimaryImage().getWidth(), 200);
    EXPECT_EQ (hold.getNumImageRenders(), 4);

    const auto dense = drawAt (2.0f);
    EXPECT_EQ (hold.getPrimaryImage().getWidth(), 400);
    EXPECT_EQ (hold.getPrimaryImage().getHeight(), 200);
    // Going from scale 1 to 2 renders all four images again.
    EXPECT_EQ (hold.getNumImageRenders(), 8) << "a new scale renders again";

    drawAt (2.0f);
    EXPECT_EQ (hold.getNumImageRenders(), 8) << "once";

    // The 1 px line lies at y 47.8 in plot terms: two physical rows around 95.6 carry it at
    // full strength, and the picture lines up with the one at scale 1.
    const auto lineY = 30.0f + (1.0f - 60.0f / 73.0f) * 100.0f;
    // The line sits at plot y ≈ 47.8, which is physical row 95 at 2×.
    EXPECT_GT (dense.getPixelAt (200, (int) (lineY * 2.0f)).getAlpha(), 200);
    EXPECT_GT (single.getPixelAt (100, (int) lineY).getAlpha(), 150);
    EXPECT_EQ (dense.getPixelAt (200, (int) (lineY * 2.0f) + 12).getAlpha(), 0) << "the glow ends 4.5 plot pixels away";
    EXPECT_EQ (dense.getPixelAt (30, (int) (lineY * 2.0f)).getAlpha(), 0) << "left of the plot";
    writePng (dense, "peak-hold-x2");
    writePng (single, "peak-hold-x1");
}

TEST (PeakHoldCurves, ClippedBlitDrawsEveryPixelOfTheImage)
{
    // Sharp zigzags (mitered corners reach furthest) and a flat run at the plot's edge.
    const std::vector<float> zigzag { -70, 3, -70, 3, -60, -50, 3, 3, 3, -70, -65, -70, 3, -70 };

    for (float scale : { 1.0f, 2.0f })
    {
        PeakHoldCurves hold;
        hold.setEnabled (true);
        // One bin per zigzag value, 14 in all.
        hold.reset ((int) zigzag.size(), floorDb);
        hold.update (zigzag, zigzag, (int) zigzag.size());
        hold.rebuildPaths (300.0f, 120.0f, polyline);

        // The plot starts at an odd offset with the same size as the paths.
        const juce::Rectangle<float> bounds { 17.0f, 23.0f, 300.0f, 120.0f };
        juce::Image clipped (juce::Image::ARGB, (int) (340 * scale), (int) (170 * scale), true);
        {
            juce::Graphics g (clipped);
            g.addTransform (juce::AffineTransform::scale (scale));
            // Only the primary curve is drawn, so the canvas holds that one image.
            hold.draw (g, bounds, true, false, false, red, green, blue, yellow);
        }

        // The cached primary image is blitted whole at the plot's physical origin; equal pixels
        // show that draw neither cut nor added anything.
        juce::Image whole (juce::Image::ARGB, clipped.getWidth(), clipped.getHeight(), true);
        {
            juce::Graphics g (whole);
            g.drawImageAt (hold.getPrimaryImage(), (int) (17 * scale), (int) (23 * scale));
        }

        int differing = 0;
        for (int y = 0; y < whole.getHeight(); ++y)
            for (int x = 0; x < whole.getWidth(); ++x)
                differing += whole.getPixelAt (x, y) != clipped.getPixelAt (x, y) ? 1 : 0;

        EXPECT_EQ (differing, 0) << "scale " << scale;
        // Guards against two blank canvases comparing equal.
        EXPECT_GT (maxInk (clipped), 0.5f);
    }
}
