/*
 * Forwards changes of the six parameters to the engine, converted to the setters' units. It
 * registers for every ID on construction and unregisters on destruction, so the tree must outlive
 * it.
 */
#include "ParameterListener.h"
#include "ParameterIDs.h"

ParameterListener::ParameterListener (juce::AudioProcessorValueTreeState& tree, IDSPProcessor& dspEngine)
    : parameters (tree), engine (dspEngine)
{
    for (auto* id : ParameterIDs::all)
        parameters.addParameterListener (id, this);
}

ParameterListener::~ParameterListener()
{
    for (auto* id : ParameterIDs::all)
        parameters.removeParameterListener (id, this);
}

void ParameterListener::parameterChanged (const juce::String& parameterID, float newValue)
{
    // Dry/wet is divided by 100, so 50 becomes 0.5, and a switch counts as on above 0.5.
    if (parameterID == ParameterIDs::gain)                       engine.setGainDb (newValue);
    else if (parameterID == ParameterIDs::dryWet)                engine.setDryWet (newValue / 100.0f);
    else if (parameterID == ParameterIDs::bypass)                engine.setBypass (newValue > 0.5f);
    else if (parameterID == ParameterIDs::outputPrimaryEnable)   engine.setOutputPrimaryEnabled (newValue > 0.5f);
    else if (parameterID == ParameterIDs::outputSecondaryEnable) engine.setOutputSecondaryEnabled (newValue > 0.5f);
    else if (parameterID == ParameterIDs::transientLength)       engine.setTransientLength (newValue);
}

void ParameterListener::syncAllParameters()
{
    // Pushes every current value through parameterChanged so that the engine matches the tree
    // without a change being announced; an ID with no raw value is skipped.
    for (auto* id : ParameterIDs::all)
        if (auto* value = parameters.getRawParameterValue (id))
            parameterChanged (id, value->load());
}
