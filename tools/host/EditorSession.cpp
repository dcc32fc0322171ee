#include "EditorSession.h"
#include "EditorWindow.h"
#include "PointerShield.h"
#include "ScopedEditorSize.h"
#include "X11Support.h"

EditorSession::EditorSession (juce::AudioPluginInstance& instanceToUse, Pointer pointer) : instance (instanceToUse)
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

        // Or a smaller window, where the screen takes one of the editor's sizes.
        const auto widest = juce::jmin (screen.getWidth(), ScopedEditorSize::maxWidth);
        const auto tallest = juce::jmin (screen.getHeight(), ScopedEditorSize::maxHeight);

        if (widest >= ScopedEditorSize::minWidth && tallest >= ScopedEditorSize::minHeight)
            error << ", or open the window at a size that fits with --size (from " << ScopedEditorSize::minWidth << "x"
                  << ScopedEditorSize::minHeight << " to " << widest << "x" << tallest << " on this screen)";

        close();
        return;
    }

    // Before the window maps, so that it never sees the pointer and opens at rest.
    X11Support::movePointerOutside (area);

    window = std::make_unique<EditorWindow> (*editor);
    window->setTopLeftPosition (0, 0);
    window->addToDesktop (0);

    // On a screen no larger than the window the pointer has nowhere else to go: a shield made
    // after the window (so above it) and before it maps takes the pointer's events there.
    // The plug-in draws its hover marks on enter and move events only, and gets none.
    if (pointer == Pointer::keptAway)
    {
        shield = std::make_unique<PointerShield> (area);

        if (! shield->isActive())
        {
            error = "cannot keep the pointer off the editor's window: no X display";
            close();
            return;
        }
    }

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

    // Last, so that no window of the editor is left for the pointer to enter.
    shield.reset();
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
