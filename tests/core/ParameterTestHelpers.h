/*
 * Writes a parameter in its own units through convertTo0to1 and setValueNotifyingHost, and reads
 * back its raw, unnormalised value from the processor's parameter tree.
 */
#pragma once

#include "core/PluginProcessor.h"

/** Setting and reading the processor's parameters in their own units. */
namespace ParameterTestHelpers
{
    inline void setParameter (qVextrelAudioProcessor& processor, const char* id, float value)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    inline float parameterValue (qVextrelAudioProcessor& processor, const char* id)
    {
        return processor.parameters.getRawParameterValue (id)->load();
    }
}
