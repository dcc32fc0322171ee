#pragma once

#include <juce_core/juce_core.h>

/** Where the plug-in keeps the user's own files. */
namespace UserFolders
{
    /** The user's application-data folder, or an empty File when there is none. On Linux JUCE
        derives it from the home folder and, without one, would name a folder under the root. */
    juce::File findApplicationDataFolder();
}
