/*
 * Draws the bottom strip, with a hint at the left and four labelled pills with dividers at the
 * right. resized places each group at a fixed offset from the right edge and records the label
 * rectangles. paint draws the labels from those rectangles, and getHintArea uses them to keep the
 * hint short of the leftmost visible label. setHint and setControlsVisible only change state and
 * repaint; resized derives each divider's visibility from its two neighbouring pills.
 */
#include "HintBar.h"

#include "views/ThemePalette.h"
#include "views/UIFonts.h"

namespace
{
    constexpr float hintFontHeight = 12.0f;
    constexpr int textMargin = 12;          // hint text from the left edge, and before its right limit
    constexpr int labelGap = 8;             // between the hint's right limit and the leftmost label

    // The pill groups sit from the right edge leftwards, FFT first, one group every 116 pixels.
    constexpr int groupPitch = 116;
    // With width 600, group 0 (FFT) puts the pill at x 516, the label at 484 and the divider at
    // 472. Group 1 (OVL) shifts all three 116 to the left, to 400, 368 and 356.
    constexpr int pillRightOffset = 84;     // from the bar's right edge to the FFT pill's left edge
    constexpr int labelRightOffset = 116;
    constexpr int dividerRightOffset = 128;
    constexpr int pillWidth = 64, pillHeight = 20;
    constexpr int labelWidth = 28;
    constexpr int dividerWidth = 12;

    const char* const labelTexts[] { "FFT", "OVL", "DCY", "SLP" };
}

HintBar::HintBar()
    : fftPill ({ "2048", "4096", "8192", "16384" }, ThemePalette::textMuted),
      overlapPill ({ "2x", "4x", "8x" }, ThemePalette::textMuted),
      decayPill ({ "Off", "Fast", "Med", "Slow" }, ThemePalette::textMuted),
      slopePill ({ "0", "+3", "+4.5" }, ThemePalette::textMuted),
      slopeDecayDivider (8.0f, 4.0f),
      decayOverlapDivider (8.0f, 4.0f),
      overlapFftDivider (8.0f, 4.0f)
{
    // The bar itself ignores clicks, while its pills still receive them.
    setInterceptsMouseClicks (false, true);

    // The accent of the theme in force now; a later theme change does not reach the pills.
    for (auto* pill : { &fftPill, &overlapPill, &decayPill, &slopePill })
        pill->setPillColour (ThemePalette::accent);

    for (auto* child : std::initializer_list<juce::Component*> { &fftPill, &overlapPill, &decayPill, &slopePill,
                                                                 &slopeDecayDivider, &decayOverlapDivider, &overlapFftDivider })
        addAndMakeVisible (child);
}

HintBar::~HintBar() = default;

void HintBar::setHint (const HintManager::HintContent& content)
{
    // Returning early on an unchanged hint avoids a repaint on every hover event.
    if (content.key == key && content.text == text)
        return;

    key = content.key;
    text = content.text;
    repaint();
}

void HintBar::setControlsVisible (bool visible)
{
    // The dividers are set here directly, and resized later recomputes them from the pills'
    // visibility.
    for (auto* child : std::initializer_list<juce::Component*> { &fftPill, &overlapPill, &slopePill, &decayPill,
                                                                 &slopeDecayDivider, &decayOverlapDivider, &overlapFftDivider })
        child->setVisible (visible);

    repaint();
}

juce::Rectangle<int> HintBar::getHintArea() const
{
    const auto width = getWidth();

    auto rightLimit = width;

    // The slope label is the leftmost one; the decay branch applies only if slope alone is hidden.
    if (slopePill.isVisible())
        rightLimit = labelAreas[slopeLabel].getX() - labelGap;
    else if (decayPill.isVisible())
        rightLimit = labelAreas[decayLabel].getX() - labelGap;

    // The hint ends textMargin before rightLimit. With width 600 and the pills shown, rightLimit
    // is 136 - 8 = 128, and hintWidth is 576 - 472 = 104, spanning x 12 to 116. On a narrow bar
    // the result clamps to 0.
    const auto hintWidth = juce::jmax (juce::jmax (width - 2 * textMargin, 0) - (width - rightLimit), 0);
    return { textMargin, 0, hintWidth, juce::jmax (getHeight(), 0) };
}

juce::AttributedString HintBar::makeHintText (const juce::String& keyText, const juce::String& description)
{
    juce::AttributedString hint;
    hint.setJustification (juce::Justification::centredLeft);

    // An empty key is left out entirely, so the text starts at the margin with no leading spaces.
    if (keyText.isNotEmpty())
        hint.append (keyText + "  ", UIFonts::getMonoBoldFont (hintFontHeight), ThemePalette::textPrimary);

    if (description.isNotEmpty())
        hint.append (description, UIFonts::getMonoFont (hintFontHeight), ThemePalette::textDim);

    return hint;
}

void HintBar::paint (juce::Graphics& g)
{
    g.fillAll (ThemePalette::background.withAlpha ((juce::uint8) 0xF2));

    // A bar narrower than its pill groups leaves no room for the hint.
    const auto hintArea = getHintArea().toFloat();

    if (! hintArea.isEmpty())
    {
        juce::TextLayout layout;
        layout.createLayout (makeHintText (key, text), hintArea.getWidth(), hintArea.getHeight());
        layout.draw (g, hintArea);
    }

    g.setFont (UIFonts::getMonoBoldFont (hintFontHeight));
    g.setColour (ThemePalette::textDim);

    const DropdownPill* const pills[] { &fftPill, &overlapPill, &decayPill, &slopePill };

    // pills, labelTexts and labelAreas share the LabelIndex order, so index i names the same group
    // in all three.
    for (size_t i = 0; i < labelAreas.size(); ++i)
        if (pills[i]->isVisible())
            g.drawText (labelTexts[i], labelAreas[i], juce::Justification::centredRight, true);
}

void HintBar::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto pillY = (height - pillHeight) / 2;

    DropdownPill* const pills[] { &fftPill, &overlapPill, &decayPill, &slopePill };
    VerticalDivider* const dividers[] { &overlapFftDivider, &decayOverlapDivider, &slopeDecayDivider };

    for (int group = 0; group < 4; ++group)
    {
        const auto shift = group * groupPitch;
        pills[group]->setBounds (width - pillRightOffset - shift, pillY, pillWidth, pillHeight);
        labelAreas[(size_t) group] = { width - labelRightOffset - shift, 0, labelWidth, height };

        // The divider left of this group's label, between it and the next group's pill.
        if (group < 3)
        {
            dividers[group]->setBounds (width - dividerRightOffset - shift, 0, dividerWidth, height);
            // The overlapFft divider at index 0 sits between FFT and OVL, and each divider shows
            // only when both neighbours do.
            dividers[group]->setVisible (pills[group]->isVisible() && pills[group + 1]->isVisible());
        }
    }

    // The labels are painted, not child components, so the new labelAreas need a repaint.
    repaint();
}
