#include "EditorSnapshot.h"
#include "EditorWindow.h"
#include "X11Support.h"

namespace EditorSnapshot
{
    namespace
    {
        // The plug-in has drawn something once any pixel differs from the window's own fill.
        bool showsEditor (const juce::Image& image)
        {
            if (! image.isValid())
                return false;

            const auto windowFill = EditorWindow::getFillColour();

            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    if (image.getPixelAt (x, y) != windowFill)
                        return true;

            return false;
        }

        juce::Image waitForContent (EditorWindow& window, int timeoutMs)
        {
            constexpr int settleMs = 500, pollMs = 100;
            const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (juce::jmax (settleMs, timeoutMs));
            auto* messageManager = juce::MessageManager::getInstance();

            messageManager->runDispatchLoopUntil (settleMs);

            for (;;)
            {
                auto* peer = window.getPeer();
                auto image = peer != nullptr ? X11Support::captureWindow (peer->getNativeHandle()) : juce::Image();

                if (showsEditor (image) || juce::Time::getMillisecondCounter() >= deadline)
                    return image;

                messageManager->runDispatchLoopUntil (pollMs);
            }
        }
    }

    juce::Image capture (juce::AudioPluginInstance& instance, int timeoutMs, juce::String& error)
    {
        if (! X11Support::hasDisplay())
        {
            error = "no X display: run under xvfb-run";
            return {};
        }

        if (! instance.hasEditor())
        {
            error = "the plug-in has no editor";
            return {};
        }

        std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());

        if (editor == nullptr)
        {
            error = "the plug-in did not create its editor";
            return {};
        }

        juce::Image image;

        {
            EditorWindow window (*editor);
            window.setTopLeftPosition (0, 0);
            window.addToDesktop (0);
            window.setVisible (true);

            image = waitForContent (window, timeoutMs);
        }

        instance.editorBeingDeleted (editor.get());
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        if (! showsEditor (image))
        {
            error = "the editor's window showed nothing";
            return {};
        }

        return image;
    }

    bool writePng (const juce::Image& image, const juce::File& file, juce::String& error)
    {
        file.deleteFile();
        juce::FileOutputStream stream (file);

        if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
        {
            error = "cannot write " + file.getFullPathName();
            return false;
        }

        return true;
    }
}
