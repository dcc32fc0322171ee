/*
 * Returns the user's application-data folder, or an empty File on Linux and BSD without a home
 * folder.
 */
#include "UserFolders.h"

namespace UserFolders
{
    juce::File findApplicationDataFolder()
    {
       #if JUCE_LINUX || JUCE_BSD
        if (juce::File::getSpecialLocation (juce::File::userHomeDirectory) == juce::File())
            return {};
       #endif

        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    }
}
