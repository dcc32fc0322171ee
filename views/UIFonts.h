#pragma once

#include <juce_graphics/juce_graphics.h>

/** The one monospaced family of the plug-in's text, and fonts of it.

    The family is chosen once, at the first request, and kept for the life of the module.
    Message thread only, like all painting.
*/
namespace UIFonts
{
    /** The first of the preferred monospaced families that installedNames holds (compared
        ignoring case, returned as the preference list spells it), else JUCE's placeholder
        for the system's default monospaced family. */
    juce::String chooseMonospaceFamily (const juce::StringArray& installedNames);

    /** chooseMonospaceFamily over the installed families, asked of the system on the first call only. */
    juce::String getMonospaceFamilyName();

    /** Plain, bold and light fonts of the given height in the chosen family. The bold flag is
        set whether or not the family has a bold face. */
    juce::Font getMonoFont (float height);
    juce::Font getMonoBoldFont (float height);
    juce::Font getMonoLightFont (float height);
}
