/*
 * Lays out the panel's three stacked sections and paints them. resized splits the height into the
 * goniometer, correlation and width areas, places the goniometer square and recreates the
 * goniometer image at the square's side, filled with the background. paint fills the background,
 * then draws the sections from top to bottom with a one-pixel border under the first two. The
 * bar-bounds getters derive their rectangles from the areas stored by the last resized call,
 * through rowsOf, so painting and any caller of those getters share the same geometry.
 */
#include "StereoMeteringPanel.h"

#include "ThemePalette.h"
#include "UIFonts.h"

namespace
{
    constexpr float textHeight = 14.0f;
    constexpr int labelRowHeight = 20;
    constexpr int barInset = 4;

    void drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                    juce::Justification justification = juce::Justification::centred)
    {
        g.drawText (text, area, justification, true);
    }

    void drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                    juce::Justification justification = juce::Justification::centred)
    {
        drawLabel (g, text, area.toFloat(), justification);
    }

    /** The part of a section below its title: (title height, rest height, label row height). */
    struct SectionRows
    {
        int title, rest, labels;
    };

    // The title takes up to 20 px and the label row up to 20 px of what remains; for the 62 px
    // correlation section that gives title 20, rest 42, labels 20, while a 10 px section gives
    // title 10, rest 0, labels 0, so nothing goes negative.
    SectionRows rowsOf (juce::Rectangle<int> section)
    {
        const auto title = juce::jmin (section.getHeight(), StereoMeteringPanel::titleHeight);
        const auto rest = section.getHeight() - title;
        return { title, rest, juce::jmin (rest, labelRowHeight) };
    }
}

//==============================================================================
void StereoMeteringPanel::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto metersHeight = correlationHeight + widthHeight;

    // The goniometer takes what the two meters leave, at least 60 px and no taller than wide.
    const auto c = h - metersHeight < minimumGoniometerSide ? minimumGoniometerSide
                                                             : juce::jmin (w, h - metersHeight);

    // With w 200 and h 400, c is min(200, 242) = 200, so the correlation area starts at y 200 with
    // height 62 and the width area at y 262 with height 138. With h 100, c is forced to 60, the
    // correlation area shrinks to 40 px and the width area to height 0, though its top is still
    // placed a full 62 px below.
    goniometerArea = { 0, 0, w, juce::jmin (h, c) };
    correlationArea = { 0, c, w, juce::jmin (juce::jmax (h - c, 0), correlationHeight) };
    widthArea = { 0, c + correlationHeight, w, juce::jmax (h - c - correlationHeight, 0) };

    // Square, centred in the area below the title.
    const auto side = juce::jmax (1, juce::jmin (w, c - titleHeight));
    // For a 200 x 200 goniometer area, side is min(200, 180) = 180, giving a square at x 10, y 20.
    goniometerSquare = { goniometerArea.getX() + (goniometerArea.getWidth() - side) / 2,
                         goniometerArea.getY() + titleHeight + (juce::jmax (goniometerArea.getHeight() - titleHeight, 0) - side) / 2,
                         side, side };

    // A new image is made on each resize, so the goniometer trail starts again from the plain
    // background whenever the size changes.
    goniometerImage = juce::Image (juce::Image::ARGB, side, side, true, juce::NativeImageType());
    goniometerFillColour = ThemePalette::background;
    juce::Graphics (goniometerImage).fillAll (goniometerFillColour);
}

juce::Rectangle<int> StereoMeteringPanel::getCorrelationBarBounds() const noexcept
{
    const auto rows = rowsOf (correlationArea);
    // Inset 4 px on both sides and 2 px below the title; in a 200 px wide, 62 px high section this
    // is 192 px wide and 42 - 20 - 4 = 18 px high.
    return { correlationArea.getX() + barInset,
             correlationArea.getY() + rows.title + 2,
             juce::jmax (correlationArea.getWidth() - 2 * barInset, 0),
             juce::jmax (rows.rest - rows.labels - 4, 0) };
}

juce::Rectangle<float> StereoMeteringPanel::getWidthBarBounds (int band) const noexcept
{
    const auto rows = rowsOf (widthArea);
    // The ten columns share the inset width equally and each bar keeps 1 px free on either side;
    // at 200 px, columnWidth is 19.2, so band 3 starts at 4 + 57.6 + 1 = 62.6 and is 17.2 px wide.
    const auto columnWidth = (float) juce::jmax (widthArea.getWidth() - 2 * barInset, 0) / (float) numBands;
    const auto columnX = (float) (widthArea.getX() + barInset) + (float) band * columnWidth;

    return { columnX + 1.0f, (float) (widthArea.getY() + rows.title),
             juce::jmax (columnWidth - 2.0f, 0.0f), (float) juce::jmax (rows.rest - rows.labels, 0) };
}

//==============================================================================
void StereoMeteringPanel::paint (juce::Graphics& g)
{
    const auto font = UIFonts::getMonoFont (textHeight);

    g.fillAll (ThemePalette::background);

    drawGoniometerSection (g, font);

    g.setColour (ThemePalette::border);
    // Border lines sit on each area's bottom edge, which is the next section's top row.
    g.fillRect (0, goniometerArea.getBottom(), getWidth(), 1);

    drawCorrelationSection (g, font);

    g.setColour (ThemePalette::border);
    g.fillRect (0, correlationArea.getBottom(), getWidth(), 1);

    drawWidthSection (g, font);
}

void StereoMeteringPanel::drawGoniometerSection (juce::Graphics& g, const juce::Font& font)
{
    g.setFont (font);
    g.setColour (ThemePalette::textDim);
    drawLabel (g, "Goniometer", goniometerArea.withHeight (titleHeight));

    const auto square = goniometerSquare;
    g.setColour (ThemePalette::background);
    // The square is cleared first so that an invalid image still leaves a plain background under
    // the axes.
    g.fillRect (square);

    if (goniometerImage.isValid())
        g.drawImageAt (goniometerImage, square.getX(), square.getY());

    const auto qx = (float) square.getX();
    const auto qy = (float) square.getY();
    const auto qw = (float) square.getWidth();
    const auto qh = (float) square.getHeight();
    const auto midX = (float) (square.getX() + square.getWidth() / 2);
    const auto midY = (float) (square.getY() + square.getHeight() / 2);
    // The reference circle spans 90% of the square's width, centred on the axis crossing.
    const auto diameter = 0.9f * qw;

    g.setColour (ThemePalette::surface.withAlpha ((juce::uint8) 0x99));
    g.drawLine (midX, qy, midX, qy + qh, 0.5f);
    g.drawLine (qx, midY, qx + qw, midY, 0.5f);
    g.drawEllipse (midX - diameter * 0.5f, midY - diameter * 0.5f, diameter, diameter, 0.5f);

    const auto x = square.getX();
    const auto y = square.getY();
    const auto w = square.getWidth();
    const auto h = square.getHeight();

    g.setColour (ThemePalette::textDim);
    // M sits at the top and S at the bottom, with L and R on the left and right edges; the L and R
    // boxes reach 6 px outside the square.
    drawLabel (g, "M", juce::Rectangle<int> (x, y - 6, w, 18));
    drawLabel (g, "L", juce::Rectangle<int> (x - 6, y + h / 2 - 9, 18, 18));
    drawLabel (g, "R", juce::Rectangle<int> (x + w - 12, y + h / 2 - 9, 18, 18));
    drawLabel (g, "S", juce::Rectangle<int> (x, y + h - 18, w, 18));
}

void StereoMeteringPanel::drawCorrelationSection (juce::Graphics& g, const juce::Font& font)
{
    const auto area = correlationArea;
    const auto rows = rowsOf (area);

    g.setFont (font);
    g.setColour (ThemePalette::textDim);
    drawLabel (g, "Correlation", area.withHeight (rows.title));

    const auto bar = getCorrelationBarBounds();
    const auto barF = bar.toFloat();
    g.setColour (ThemePalette::background);
    g.fillRect (bar);

    const auto barColour = correlation >= 0.0f ? ThemePalette::primaryAccent : juce::Colour (0xFFCC4444);
    const auto centreX = barF.getX() + barF.getWidth() * 0.5f;
    // Correlation -1 maps to the bar's left edge, 0 to its centre and +1 to its right edge; with a
    // 192 px bar, 0.5 lands 144 px from the left.
    const auto valueX = barF.getX() + (correlation + 1.0f) * 0.5f * barF.getWidth();

    // Values within 0.01 of zero draw no fill and no marker, only the centre tick and the text.
    if (std::abs (correlation) > 0.01f)
    {
        g.setGradientFill (juce::ColourGradient (barColour.withAlpha ((juce::uint8) 0), centreX, barF.getY(),
                                                 barColour.withAlpha ((juce::uint8) 0x4C), valueX, barF.getY(), false));
        // Taking the min and max of the two x positions lets negative values fill to the left of
        // the centre; the gradient fades from transparent at the centre to alpha 0x4C at the
        // value.
        g.fillRect (juce::Rectangle<float>::leftTopRightBottom (juce::jmin (centreX, valueX), barF.getY(),
                                                                juce::jmax (centreX, valueX), barF.getBottom()));

        g.setColour (barColour);
        g.fillRect (valueX - 0.5f, barF.getY(), 1.0f, barF.getHeight());
    }

    // The centre tick is rounded to a whole pixel and skipped when the bar has no height.
    if (bar.getHeight() > 0)
    {
        g.setColour (ThemePalette::textDim);
        g.fillRect ((float) juce::roundToInt (centreX), barF.getY(), 1.0f, barF.getHeight());
    }

    // The -1, 0 and +1 labels sit in the bottom label row of the section, below the bar.
    const auto labelRow = juce::Rectangle<int> (area.getX(), area.getY() + rows.title + rows.rest - rows.labels,
                                                area.getWidth(), rows.labels);
    g.setColour (ThemePalette::textDim);
    drawLabel (g, "-1", labelRow.withWidth (16), juce::Justification::centredLeft);
    drawLabel (g, "0", labelRow);
    drawLabel (g, "+1", labelRow.withTrimmedLeft (labelRow.getWidth() - 16), juce::Justification::centredRight);

    g.setColour (ThemePalette::textSecondary);
    // The value, with two decimals, is drawn over the middle of the bar itself.
    drawLabel (g, juce::String (correlation, 2), bar);
}

void StereoMeteringPanel::drawWidthSection (juce::Graphics& g, const juce::Font& font)
{
    const auto area = widthArea;
    const auto rows = rowsOf (area);

    g.setFont (font);
    g.setColour (ThemePalette::textDim);
    drawLabel (g, "Width / Octave", juce::Rectangle<int> (area.getX(), area.getY() + 2, area.getWidth(),
                                                          juce::jmax (rows.title - 2, 0)));

    for (int band = 0; band < numBands; ++band)
    {
        // The bar colour moves from the primary towards the secondary accent as the band's width
        // value rises.
        const auto colour = ThemePalette::primaryAccent.interpolatedWith (ThemePalette::secondaryAccent,
                                                                          bandWidths[(size_t) band]);
        drawLevelBar (g, getWidthBarBounds (band), bandWidths[(size_t) band], colour, ThemePalette::background);
    }

    // One label under each pair of bars, for the even bands.
    const auto labelY = (float) (area.getY() + rows.title + rows.rest - rows.labels);
    g.setColour (ThemePalette::textDim);

    // Only even bands get a label, spanning two columns; for band 0 at 200 px wide the bar starts
    // at 5, so the label starts at 4 and is 38.4 px wide.
    for (int band = 0; band < numBands; band += 2)
    {
        const auto bar = getWidthBarBounds (band);
        const auto columnWidth = bar.getWidth() + 2.0f;
        drawLabel (g, bandLabels[(size_t) band], juce::Rectangle<float> (bar.getX() - 1.0f, labelY, 2.0f * columnWidth, (float) labelRowHeight));
    }
}
