/*
 * Implements the pointer probe over the spectrum plot. setPosition turns the pointer's component
 * position into a frequency on the logarithmic axis and a level on the linear dB range, and marks
 * the probe active. pushReading writes one value per curve into four rings of 20 slots, which
 * getReadingRange scans for the smallest and largest value. drawRangeBars and drawReadout only
 * paint from this stored state; the readout also looks up the current spectra at the bin nearest
 * the probe's frequency.
 */
#include "FrequencyProbe.h"

#include "NoteNames.h"
#include "ThemePalette.h"
#include "UIFonts.h"

#include <cmath>

namespace
{
    /** The value at bin of an array that may be shorter (the last value then); NaN when empty. */
    float valueAtBin (const std::vector<float>& values, int bin) noexcept
    {
        if (values.empty())
            return std::numeric_limits<float>::quiet_NaN();

        // A bin past the end reads the last value and a negative bin reads the first: with 5
        // values, bin 9 reads index 4.
        return values[(size_t) juce::jlimit (0, (int) values.size() - 1, bin)];
    }

    /** A level's height in component pixels, kept within the plot (a reading far outside the
        level range would otherwise reach over the labels or off the window). */
    float plotYForDb (const SpectrumDisplayRange& range, float db, juce::Rectangle<float> plotBounds) noexcept
    {
        const auto y = range.yForDb (db, plotBounds.getHeight());
        // The jmax keeps the upper limit from dropping below the lower one when the height is
        // negative.
        return plotBounds.getY() + juce::jlimit (0.0f, juce::jmax (0.0f, plotBounds.getHeight()), y);
    }

    int textWidth (const juce::Font& font, const juce::String& text)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, 0.0f, 0.0f);
        // The true flag counts whitespace in the width, and -1 takes every glyph; rounding up
        // keeps the text from being clipped.
        return (int) std::ceil (glyphs.getBoundingBox (0, -1, true).getWidth());
    }

    void drawMarker (juce::Graphics& g, float x, float y, juce::Colour colour)
    {
        // A radial gradient centred on the point that fades to transparent 10 pixels out, matching
        // the 20-pixel ellipse drawn next.
        g.setGradientFill (juce::ColourGradient (colour.brighter (0.6f).withAlpha ((juce::uint8) 0xD9), x, y,
                                                 colour.withAlpha ((juce::uint8) 0), x + 10.0f, y, true));
        g.fillEllipse (x - 10.0f, y - 10.0f, 20.0f, 20.0f);
    }
}

void FrequencyProbe::setPosition (float x, float y, const SpectrumDisplayRange& range, juce::Rectangle<float> plotBounds)
{
    pointerX = x;
    pointerY = y;

    // With no width the frequency falls back to the minimum, which avoids dividing by zero in
    // frequencyForX.
    frequency = plotBounds.getWidth() > 0.0f
                  ? range.axis.frequencyForX (x - plotBounds.getX(), plotBounds.getWidth())
                  : range.axis.minFreq;

    // The top of the plot is maxDb and the bottom is minDb, with no clamping. For a range of
    // -90..0 dB and a height of 200, a pointer 50 pixels below the top gives -90 + 0.75 * 90 =
    // -22.5 dB.
    levelDb = plotBounds.getHeight() > 0.0f
                ? range.minDb + (1.0f - (y - plotBounds.getY()) / plotBounds.getHeight()) * (range.maxDb - range.minDb)
                : range.minDb;

    active = true;
}

void FrequencyProbe::pushReading (int bin, const std::vector<float>& primaryDb, const std::vector<float>& secondaryDb,
                                  const std::vector<float>& ghostPrimaryDb, const std::vector<float>& ghostSecondaryDb) noexcept
{
    // The order of the sources sets the ring indices 0..3 that getReadingRange and drawRangeBars
    // read.
    const std::vector<float>* sources[] { &primaryDb, &secondaryDb, &ghostPrimaryDb, &ghostSecondaryDb };

    for (size_t ring = 0; ring < readings.size(); ++ring)
        readings[ring][(size_t) ringPos] = valueAtBin (*sources[ring], bin);

    ringPos = (ringPos + 1) % ringSize;

    // ringFull stays set after the 20th reading, so getNumReadings keeps reporting 20 while
    // ringPos wraps; only clearReadings clears it.
    if (ringPos == 0)
        ringFull = true;
}

int FrequencyProbe::binForFrequency (float hz, double sampleRate, int fftSize, int numBins) noexcept
{
    if (numBins <= 0 || fftSize <= 0 || ! (sampleRate > 0.0))
        return 0;

    // The bin spacing is sampleRate / fftSize. At 48000 Hz with an FFT of 4096 that is 11.71875
    // Hz, so 1000 Hz lies at 85.33 and rounds to bin 85.
    const auto position = (double) hz / (sampleRate / fftSize);

    // Compared before converting: NaN, negative and huge positions never reach the int.
    if (! (position >= 0.0))
        return 0;

    if (position >= (double) (numBins - 1))
        return numBins - 1;

    return (int) std::round (position);
}

juce::Range<float> FrequencyProbe::getReadingRange (int ring) const noexcept
{
    // Only counted slots are scanned; before the ring fills, the slots from ringPos on hold older
    // values that no longer count.
    const auto count = getNumReadings();

    if (count == 0 || ring < 0 || ring >= (int) readings.size())
        return {};

    const auto& values = readings[(size_t) ring];
    // Because comparisons with NaN are false, a NaN in slot 0 stays in both lo and hi, while a NaN
    // in a later slot is passed over.
    auto lo = values[0], hi = values[0];

    for (int i = 1; i < count; ++i)
    {
        lo = juce::jmin (lo, values[(size_t) i]);
        hi = juce::jmax (hi, values[(size_t) i]);
    }

    return { lo, hi };
}

void FrequencyProbe::drawBar (juce::Graphics& g, juce::Rectangle<float> plotBounds, const SpectrumDisplayRange& range,
                              int ring, float x, juce::Colour colour) const
{
    const auto levels = getReadingRange (ring);

    // A NaN range, for example one that comes from an empty spectrum, draws no bar.
    if (! std::isfinite (levels.getStart()) || ! std::isfinite (levels.getEnd()))
        return;

    g.setColour (colour.withAlpha ((juce::uint8) 0x1F));
    // A faint track runs over the full height, and the brighter min-to-max segment is drawn on top
    // of it.
    g.fillRect (juce::Rectangle<float> (x, plotBounds.getY(), 6.0f, plotBounds.getHeight()));

    // The highest level maps to the smallest y, so the top of the bar comes from the range's end.
    const auto top = plotYForDb (range, levels.getEnd(), plotBounds);
    const auto bottom = plotYForDb (range, levels.getStart(), plotBounds);

    g.setColour (colour.withAlpha ((juce::uint8) 0x8C));
    g.fillRoundedRectangle (x, top, 6.0f, bottom - top, 1.5f);
}

void FrequencyProbe::drawRangeBars (juce::Graphics& g, juce::Rectangle<float> plotBounds, const SpectrumDisplayRange& range,
                                    bool showPrimary, bool showSecondary, bool showGhost, bool referenceMode,
                                    const CurveColours& colours) const
{
    if (! active || getNumReadings() == 0)
        return;

    const auto x = plotBounds.getX();
    // In reference mode the main and ghost colour pairs swap.
    const auto mainPrimary   = referenceMode ? colours.refMid  : colours.mid;
    const auto mainSecondary = referenceMode ? colours.refSide : colours.side;
    const auto ghostPrimary   = referenceMode ? colours.mid  : colours.refMid;
    const auto ghostSecondary = referenceMode ? colours.side : colours.refSide;

    // The bars are 6 pixels wide at offsets 0, 7, 16 and 23. That leaves a 1-pixel gap inside each
    // pair and a 3-pixel gap between the pairs. The ghost bars follow the same primary and
    // secondary toggles.
    if (showPrimary)
        drawBar (g, plotBounds, range, 0, x, mainPrimary);

    if (showSecondary)
        drawBar (g, plotBounds, range, 1, x + 7.0f, mainSecondary);

    if (showGhost)
    {
        if (showPrimary)
            drawBar (g, plotBounds, range, 2, x + 16.0f, ghostPrimary);

        if (showSecondary)
            drawBar (g, plotBounds, range, 3, x + 23.0f, ghostSecondary);
    }
}

juce::String FrequencyProbe::frequencyText (float hz)
{
    // Two decimals are used here, so 1250 Hz gives "1.25 kHz".
    if (hz >= 1000.0f)
        return juce::String (hz / 1000.0f, 2) + " kHz";

    // The cast truncates toward zero. NaN, negative infinity and very negative values print "0 Hz"
    // and never reach the int conversion.
    return juce::String (std::isfinite (hz) && hz > -1.0e9f ? (int) hz : 0) + " Hz";
}

juce::String FrequencyProbe::levelText (float db)
{
    return juce::String (db, 1) + " dB";
}

juce::Rectangle<float> FrequencyProbe::placeBox (float pointerX, float pointerY, float boxWidth, float boxHeight,
                                                 juce::Rectangle<float> plotBounds) noexcept
{
    auto x = pointerX + 12.0f;

    // The box flips to the left of the pointer. For a plot spanning 0..400 and a box 146 wide, a
    // pointer at 350 gives 362 + 146 > 400, so x becomes 350 - 146 - 12 = 192.
    if (x + boxWidth > plotBounds.getRight())
        x = pointerX - boxWidth - 12.0f;

    // The left edge is checked first, so a box wider than the plot starts at the plot's left and
    // runs past its right edge.
    x = x < plotBounds.getX() ? plotBounds.getX() : juce::jmin (x, plotBounds.getRight() - boxWidth);

    auto y = pointerY - boxHeight - 8.0f;
    // A box 60 high with the pointer at y 20 would start at -48, so it moves down to the plot's
    // top.
    y = y < plotBounds.getY() ? plotBounds.getY() : juce::jmin (y, plotBounds.getBottom() - boxHeight);

    return { x, y, boxWidth, boxHeight };
}

void FrequencyProbe::drawReadout (juce::Graphics& g, juce::Rectangle<float> plotBounds, const SpectrumDisplayRange& range,
                                  int fftSize, int numBins, double sampleRate,
                                  const std::vector<float>& primaryDb, const std::vector<float>& secondaryDb,
                                  bool showPrimary, bool showSecondary, bool referenceMode, const CurveColours& colours) const
{
    if (! active)
        return;

    // Crosshair.
    g.setColour (ThemePalette::textDim.withAlpha ((juce::uint8) 0x66));

    if (plotBounds.getHeight() > 0.0f)
        g.fillRect (juce::Rectangle<float> (std::trunc (pointerX), plotBounds.getY(), 1.0f, plotBounds.getHeight()));

    if (plotBounds.getWidth() > 0.0f)
        g.fillRect (juce::Rectangle<float> (plotBounds.getX(), std::trunc (pointerY), plotBounds.getWidth(), 1.0f));

    // A marker where each shown curve crosses the pointer's frequency.
    const auto bin = binForFrequency (frequency, sampleRate, fftSize, numBins);

    const auto marker = [&] (const std::vector<float>& values, juce::Colour colour)
    {
        const auto db = valueAtBin (values, bin);

        if (std::isfinite (db))
            drawMarker (g, pointerX, plotBounds.getY() + range.yForDb (db, plotBounds.getHeight()), colour);
    };

    if (showPrimary)
        marker (primaryDb, referenceMode ? colours.refMid : colours.mid);

    if (showSecondary)
        marker (secondaryDb, referenceMode ? colours.refSide : colours.side);

    // The box.
    const juce::String texts[] { frequencyText (frequency), levelText (levelDb), frequencyToNoteName (frequency) };

    const auto font = UIFonts::getMonoFont (14.0f);
    // The row height is the font height rounded up, plus 4 pixels of spacing.
    const auto lineHeight = std::ceil (font.getHeight()) + 4.0f;

    int widest = 0;
    for (const auto& text : texts)
        widest = juce::jmax (widest, textWidth (font, text));

    // The box is at least 146 wide, or the widest text plus 10 on each side; it holds three rows
    // with 7 pixels of padding above and below.
    const auto box = placeBox (pointerX, pointerY, (float) juce::jmax (widest + 20, 146), 3.0f * lineHeight + 14.0f, plotBounds);

    g.setColour (ThemePalette::background.withAlpha ((juce::uint8) 0xE6));
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (ThemePalette::border.withAlpha ((juce::uint8) 0x80));
    g.drawRoundedRectangle (box, 4.0f, 1.0f);

    g.setFont (font);

    for (int row = 0; row < 3; ++row)
    {
        // The frequency and level rows use the secondary text colour, and the note name uses the
        // accent colour.
        g.setColour (row < 2 ? ThemePalette::textSecondary : ThemePalette::primaryAccent);
        g.drawText (texts[row],
                    juce::Rectangle<float> (std::trunc (box.getX()) + 10.0f,
                                            std::trunc (box.getY()) + 7.0f + (float) row * lineHeight,
                                            box.getWidth() - 20.0f, lineHeight),
                    juce::Justification::centredLeft, true);
    }
}
