/*
 * Answers once per process, cached in a static, whether the host is Ardour.
 */
#include "HostDetection.h"

#include <juce_audio_processors/juce_audio_processors.h>

bool HostDetection::isArdour()
{
    static const bool ardour = []
    {
        if (juce::PluginHostType().isArdour())
            return true;

        // Otherwise the host executable's folder name must begin with "ardour", case ignored.
        const auto host = juce::File::getSpecialLocation (juce::File::hostApplicationPath);
        return host.getParentDirectory().getFileName().startsWithIgnoreCase ("ardour");
    }();

    return ardour;
}
