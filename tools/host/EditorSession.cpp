#include "EditorSession.h"
#include "EditorWindow.h"
#include "X11Support.h"

EditorSession::EditorSession (juce::AudioPluginInstance& instanceToUse) : instance (instanceToUse)
{
    if (! X11Support::hasDisplay())
    {
        const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
        error = display.isEmpty() ? juce::String ("no X display: run under xvfb-run")
                                  : "cannot open the X display \"" + display + "\" (DISPLAY): run under xvfb-run, or name a running one";
        return;
    }

    if (! instance.hasEditor())
    {
        error = "the plug-in has no editor";
        return;
    }

    editor.reset (instance.createEditorIfNeeded());

    if (editor == nullptr)
    {
        error = "the plug-in did not create its editor";
        return;
    }

    // The window opens in the screen's top left corner; a larger window than the screen would
    // show only part of itself (and under Xvfb nothing at all).
    const auto screen = X11Support::getScreenArea();
    const juce::Rectangle<int> area (editor->getWidth(), editor->getHeight());

    if (! screen.contains (area))
    {
        error = "the screen (" + describeSize (screen) + ") is smaller than the editor's window (" + describeSize (area)
              + "): run with a larger one, e.g. xvfb-run -a -s \"-screen 0 2560x1440x24\" ...";
        close();
        return;
    }

    // Before the window maps, so that it never sees the pointer and opens at rest.
    X11Support::movePointerOutside (area);

    window = std::make_unique<EditorWindow> (*editor);
    window->setTopLeftPosition (0, 0);
    window->addToDesktop (0);
    window->setVisible (true);
}

juce::String EditorSession::describeSize (juce::Rectangle<int> area)
{
    return juce::String (area.getWidth()) + " x " + juce::String (area.getHeight());
}

EditorSession::~EditorSession()
{
    close();
}

void EditorSession::close()
{
    window.reset();

    if (editor != nullptr)
    {
        instance.editorBeingDeleted (editor.get());
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
}

void EditorSession::run (int milliseconds, const std::function<void()>& betweenSlices, int sliceMs)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (juce::jmax (0, milliseconds));

    do
    {
        if (betweenSlices)
            betweenSlices();

        juce::MessageManager::getInstance()->runDispatchLoopUntil (sliceMs);
    }
    while (juce::Time::getMillisecondCounter() < end);
}

void* EditorSession::getNativeWindowHandle() const
{
    auto* peer = window != nullptr ? window->getPeer() : nullptr;
    return peer != nullptr ? peer->getNativeHandle() : nullptr;
}

juce::Image EditorSession::capture() const
{
    if (window == nullptr)
        return {};

    auto* peer = window->getPeer();
    return peer != nullptr ? X11Support::captureWindow (peer->getNativeHandle()) : juce::Image();
}
