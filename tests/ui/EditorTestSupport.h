#pragma once

#include "MessageLoop.h"
#include "SettingsTestSupport.h"
#include "core/PluginProcessor.h"
#include "ui/PluginEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <memory>

/** What the editor tests share: a processor with its editor open as a host opens it, and a
    message pump for timers and asynchronous results. */
namespace EditorTestSupport
{
    using testing_helpers::hasDisplay;
    using testing_helpers::pumpMessages;

    /** The processor's editor, opened through createEditor and closed as a host closes it. */
    class OpenEditor
    {
    public:
        explicit OpenEditor (qVextrelAudioProcessor& processorToUse)
            : processor (processorToUse),
              editor (dynamic_cast<qVextrelAudioProcessorEditor*> (processorToUse.createEditor()))
        {
        }

        ~OpenEditor()    { close(); }

        void close()
        {
            if (editor != nullptr)
            {
                processor.editorBeingDeleted (editor.get());
                editor.reset();
            }
        }

        qVextrelAudioProcessorEditor* operator->() const noexcept   { return editor.get(); }
        qVextrelAudioProcessorEditor& operator*() const noexcept    { return *editor; }
        qVextrelAudioProcessorEditor* get() const noexcept          { return editor.get(); }

    private:
        qVextrelAudioProcessor& processor;
        std::unique_ptr<qVextrelAudioProcessorEditor> editor;

        JUCE_DECLARE_NON_COPYABLE (OpenEditor)
    };

    inline juce::Rectangle<int> boundsOf (const juce::Component& component)    { return component.getBounds(); }
}
