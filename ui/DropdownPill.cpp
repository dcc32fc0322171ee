/*
 * Draws a dropdown pill and runs its menu. A mouse release opens an asynchronous PopupMenu of the
 * items, and the result comes back through menuFinished, which stores the pick and calls onChange.
 * lastMenuCloseTime and the reopen guard stop the release that closed a menu from opening it
 * again. Painting centres the caption, with an optional icon, in the part left of the arrow area,
 * with a thin separator line between the two.
 */
#include "DropdownPill.h"

#include "views/ControlPlate.h"
#include "views/ThemePalette.h"
#include "views/UIFonts.h"

namespace
{
    constexpr float captionFontHeight = 14.0f;
    constexpr float iconCaptionGap = 10.0f;
    constexpr float separatorInset = 5.0f;    // top and bottom ends of the separator line
    constexpr juce::uint8 separatorAlpha = 0x40;

    // Measures the caption's drawn width by laying it out on one line with a limit so large that
    // nothing is cut off; the bounding box includes trailing whitespace.
    float textWidth (const juce::Font& font, const juce::String& text)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, 1.0e10f, false);
        return glyphs.getBoundingBox (0, -1, true).getWidth();
    }
}

DropdownPill::DropdownPill (juce::StringArray itemsToShow, juce::Colour colourToUse)
    : items (std::move (itemsToShow)), colour (colourToUse)
{
}

DropdownPill::~DropdownPill() = default;

void DropdownPill::setSelectedIndex (int index)
{
    // There is no bounds check here: getCaption and createMenu both cope with any value.
    selectedIndex = index;
    repaint();
}

juce::String DropdownPill::getCaption() const
{
    if (! juce::isPositiveAndBelow (selectedIndex, items.size()))
        return {};

    return items[selectedIndex].toUpperCase();
}

void DropdownPill::setPillColour (juce::Colour newColour)
{
    colour = newColour;
    repaint();
}

void DropdownPill::setIcon (const juce::String& svgText, float newIconSize)
{
    icon.setSvg (svgText);
    iconSize = newIconSize;
    repaint();
}

//==============================================================================
void DropdownPill::mouseEnter (const juce::MouseEvent&)   { repaint(); }
void DropdownPill::mouseExit (const juce::MouseEvent&)    { repaint(); }

void DropdownPill::mouseUp (const juce::MouseEvent&)
{
    // Any release opens the menu, wherever it happens and with whichever button.
    if (! isEnabled())
        return;

    // The subtraction is unsigned, so the difference stays right across a wrap of the millisecond
    // counter. Example: a menu closed at 1000 and a release at 1150 give 150, below 200, so
    // nothing opens.
    if (juce::Time::getMillisecondCounter() - lastMenuCloseTime < reopenGuardMs)
        return;

    showMenu();
}

juce::PopupMenu DropdownPill::createMenu() const
{
    juce::PopupMenu menu;

    // IDs start at 1 because showMenuAsync reports 0 when the menu is dismissed without a pick.
    for (int i = 0; i < items.size(); ++i)
        menu.addItem (i + 1, items[i], true, i == selectedIndex);

    // JUCE draws a menu with its own look-and-feel, else the process-wide default, which
    // belongs to whichever editor window set it last: the pill's own keeps this window's theme.
    menu.setLookAndFeel (&getLookAndFeel());
    return menu;
}

void DropdownPill::showMenu()
{
    const auto options = juce::PopupMenu::Options().withTargetComponent (this).withMinimumWidth (getWidth());

    // The SafePointer lets the callback skip a pill that was deleted while the menu was open.
    createMenu().showMenuAsync (options, [safeThis = juce::Component::SafePointer<DropdownPill> (this)] (int result)
    {
        if (safeThis != nullptr)
            safeThis->menuFinished (result);
    });
}

void DropdownPill::menuFinished (int result)
{
    // The time is recorded for every result, including 0 from a dismissal, so the guard also
    // covers the click outside the menu that closed it.
    lastMenuCloseTime = juce::Time::getMillisecondCounter();

    // Result 0 gives -1 and returns here, which leaves the selection unchanged.
    if (! juce::isPositiveAndBelow (result - 1, items.size()))
        return;

    selectedIndex = result - 1;
    repaint();

    // The handler may delete this pill: it runs last, from copies.
    const auto index = selectedIndex;

    // A copy of onChange is called so that the function object stays alive even if the handler
    // deletes the pill, and with it the member.
    if (auto handler = onChange)
        handler (index);
}

//==============================================================================
void DropdownPill::paint (juce::Graphics& g)
{
    paintPill (g, isMouseOver (false));
}

void DropdownPill::paintPill (juce::Graphics& g, bool highlighted)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto body = ControlPlate::getBounds (getWidth(), getHeight());
    const auto enabled = isEnabled();

    // The plate is highlighted only while the pill is enabled; a disabled pill gets a dim outline
    // instead.
    ControlPlate::fill (g, body, enabled && highlighted);

    if (! enabled)
    {
        g.setColour (ThemePalette::textDim.withAlpha (ControlPlate::disabledAlpha));
        g.drawRoundedRectangle (body, ControlPlate::cornerSize, 1.0f);
    }

    const auto textColour = enabled ? colour : ThemePalette::textDim.withAlpha (ControlPlate::disabledAlpha);
    // Example: a pill 84 wide puts the separator at x 66, which leaves 66 pixels for the caption
    // and 18 for the arrow.
    const auto captionWidth = w - (float) arrowWidth;

    g.setColour (textColour.withAlpha (separatorAlpha));
    g.drawLine (captionWidth, separatorInset, captionWidth, h - separatorInset, 1.0f);

    const auto font = UIFonts::getMonoBoldFont (captionFontHeight);
    const auto caption = getCaption();
    g.setFont (font);

    if (! icon.isSet())
    {
        g.setColour (textColour);
        g.drawText (caption, juce::Rectangle<float> (0.0f, 0.0f, captionWidth, h), juce::Justification::centred, true);
    }
    else
    {
        // Icon, gap and caption are centred together left of the separator.
        const auto width = textWidth (font, caption);
        // A size of zero or less follows the pill's height: a 28-pixel pill gets a 22-pixel icon.
        const auto side = iconSize > 0.0f ? iconSize : h - 6.0f;
        // Example: captionWidth 66, side 10 and a caption 30 wide give x0 = 33 - 25 = 8, so the
        // group spans 8 to 58.
        const auto x0 = captionWidth * 0.5f - (side + iconCaptionGap + width) * 0.5f;

        icon.draw (g, textColour, { x0, h * 0.5f - side * 0.5f, side, side });

        g.setColour (textColour);
        g.drawText (caption, juce::Rectangle<float> (x0 + side + iconCaptionGap, 0.0f, width, h),
                    juce::Justification::centredLeft, true);
    }

    g.setColour (textColour);
    // The arrow character is centred in the right-hand area and drawn without an ellipsis.
    g.drawText (juce::String::charToString ((juce::juce_wchar) 0x25BE),
                juce::Rectangle<float> (captionWidth, 0.0f, (float) arrowWidth, h), juce::Justification::centred, false);
}
