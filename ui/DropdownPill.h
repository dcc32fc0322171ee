#pragma once

#include "views/SvgIcon.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A rounded pill showing the selected item of a short list in capitals, with a "▾" arrow at
    its right end and an optional icon left of the caption. Releasing the mouse on it opens a
    menu of the items; a pick stores the new index and reports it through onChange.

    Code sets the index with setSelectedIndex, which reports nothing. An index outside the list
    shows an empty caption and ticks no menu item; nothing reads outside the list.
*/
class DropdownPill : public juce::Component
{
public:
    DropdownPill (juce::StringArray items, juce::Colour colour);
    ~DropdownPill() override;

    /** Called with the new index after a menu pick (also when the item picked was already
        selected). It may delete the pill. */
    std::function<void (int)> onChange;

    /** Stores the index and repaints, without calling onChange. */
    void setSelectedIndex (int index);
    int getSelectedIndex() const noexcept   { return selectedIndex; }

    /** The caption text shown for the stored index: the item in capitals, or empty when the
        index lies outside the list. */
    juce::String getCaption() const;

    /** The colour of the caption, arrow and icon while the pill is enabled. */
    void setPillColour (juce::Colour newColour);

    /** An icon from SVG text drawn in black, iconSize pixels square (0 or less: the pill's
        height less 6). Text that is not XML keeps the current icon; XML that is not SVG removes
        it. The size is taken either way. */
    void setIcon (const juce::String& svgText, float iconSize);

    /** The menu of the items as it opens: IDs from 1 in list order, the selected item ticked. */
    juce::PopupMenu createMenu() const;

    /** Width of the area at the right that holds the arrow, right of the separator line. */
    static constexpr int arrowWidth = 18;

    /** A release within this many milliseconds of the previous menu's result opens no menu: it
        is the release of the click that closed that menu. */
    static constexpr juce::uint32 reopenGuardMs = 200;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;

protected:
    /** Paints the pill as it looks with or without the pointer over it. */
    void paintPill (juce::Graphics& g, bool highlighted);

private:
    void showMenu();
    void menuFinished (int result);

    juce::StringArray items;
    juce::Colour colour;
    int selectedIndex = 0;
    juce::uint32 lastMenuCloseTime = 0;
    SvgIcon icon;
    float iconSize = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DropdownPill)
};
