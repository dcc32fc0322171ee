#pragma once

/** Which host the plug-in runs in, where the plug-in has to meet one host's ways.

    Self-contained (no JUCE header): the patched VST3 wrapper includes it.
*/
namespace HostDetection
{
    /** True inside Ardour: its application (JUCE's host detection, from the executable's name)
        or one of the tools in Ardour's own library folder that run its engine, such as the
        headless "luasession" behind ardour7-lua, which JUCE does not know. */
    bool isArdour();
}
