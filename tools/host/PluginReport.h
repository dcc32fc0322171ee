#pragma once

#include "HostedPlugin.h"

/** A readable account of a hosted plug-in as a host sees it: identity, buses and parameters. */
namespace PluginReport
{
    juce::String describe (HostedPlugin& plugin);

    /** One line per parameter: index, name, current value with its unit, default value. */
    juce::String describeParameters (HostedPlugin& plugin);
}
