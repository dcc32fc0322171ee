#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The top-level window that holds a plug-in's editor and follows its size, filled black where
    the editor leaves it uncovered. The editor stays its owner's: the window only lets it go. */
class EditorWindow final : public juce::Component
{
public:
    explicit EditorWindow (juce::AudioProcessorEditor& editorToShow) : editor (editorToShow)
    {
        setOpaque (true);
        addAndMakeVisible (editor);
        setSize (editor.getWidth(), editor.getHeight());
    }

    ~EditorWindow() override    { removeChildComponent (&editor); }

    /** What the window shows where the editor draws nothing. */
    static juce::Colour getFillColour()    { return juce::Colours::black; }

    void paint (juce::Graphics& g) override    { g.fillAll (getFillColour()); }

    void childBoundsChanged (juce::Component* child) override
    {
        if (child == &editor)
            setSize (editor.getWidth(), editor.getHeight());
    }

private:
    juce::AudioProcessorEditor& editor;

    JUCE_DECLARE_NON_COPYABLE (EditorWindow)
};
