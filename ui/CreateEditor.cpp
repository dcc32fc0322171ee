// The processor's editor is made here, beside the editor, so that the core includes nothing of
// the editor or the views: the processor only declares createEditor.

#include "PluginEditor.h"

juce::AudioProcessorEditor* qVextrelAudioProcessor::createEditor()
{
    return new qVextrelAudioProcessorEditor (*this);
}
