#pragma once

#include "SettingsTestSupport.h"
#include "core/PluginProcessor.h"
#include "ui/PluginEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace juce
{
    // JUCE's own Linux message dispatch; modal loops are off, so tests pump through it.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

/** What the editor tests share: a processor with its editor open as a host opens it, and a
    message pump for timers and asynchronous results. */
namespace EditorTestSupport
{
    inline bool displayAvailable()
    {
        const auto* display = std::getenv ("DISPLAY");
        return display != nullptr && *display != 0;
    }

    /** Delivers waiting messages for at most the given time. */
    inline void pump (int maxMilliseconds = 200)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) maxMilliseconds;

        while (juce::Time::getMillisecondCounter() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
    }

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
