#pragma once

#include <juce_graphics/juce_graphics.h>

/** The window's colours, shared by every component of every editor in the process.

    The three themes are "Dark" (0), "Light" (1) and "Balanced" (2); "Balanced" is in force
    until setTheme is first called. setTheme rewrites all the colours at once and notifies
    nobody: components read these values when they paint, and the few that keep copies are
    refreshed by the editor after a theme change.

    Message thread only: the values are plain globals, written by setTheme and read while
    painting. They are set up during static initialisation: read them from running code only.
*/
namespace ThemePalette
{
    constexpr int darkTheme     = 0;
    constexpr int lightTheme    = 1;
    constexpr int balancedTheme = 2;

    /** Stores index as it is and copies the selected theme into the colours:
        1 selects "Light", 2 "Balanced", any other value "Dark". */
    void setTheme (int index);

    /** The index last given to setTheme (balancedTheme before the first call). */
    extern int themeIndex;

    extern juce::Colour background;          // window, bar and view backgrounds
    extern juce::Colour controlBase;         // base fill of buttons and pills (equals background)
    extern juce::Colour panelBackground;     // preference panel, text boxes, lists
    extern juce::Colour surface;             // view surfaces, grid lines, slider tracks
    extern juce::Colour border;              // outlines and dividers
    extern juce::Colour plotBorder;          // spectrum plot border
    extern juce::Colour axisLabel;           // grid labels, the oscilloscope's centre line
    extern juce::Colour primaryAccent;       // default primary curve, MID and STEREO switches
    extern juce::Colour secondaryAccent;     // default secondary curve, SIDE switch
    extern juce::Colour accent;              // general accent of switches, pills and sliders
    extern juce::Colour referencePrimary;    // default reference-primary curve, GHOST switch
    extern juce::Colour referenceSecondary;  // default reference-secondary curve
    extern juce::Colour textPrimary;         // primary text and marks
    extern juce::Colour textPrimaryDim;      // textPrimary at alpha 0xCC
    extern juce::Colour textSecondary;       // secondary text, a switched-on toggle's text
    extern juce::Colour textDim;             // dim and disabled text
    extern juce::Colour textMuted;           // muted text, hovered toggles
    extern juce::Colour textTranslucent;     // colour swatch outline
    extern juce::Colour pinkTranslucent;     // a translucent overlay of the spectrum view
}
