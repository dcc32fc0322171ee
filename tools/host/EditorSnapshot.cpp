/*
 * Captures what a hosted plug-in's editor draws and saves it as an image. capture opens an
 * EditorSession with the pointer kept away, and waitForContent runs the message loop until the
 * window shows any pixel other than the window's fill colour or its deadline passes. The session
 * closes before the image is judged. writeImage picks an encoder from the file's extension,
 * encodes into memory and hands the bytes to OutputFiles::write.
 */
#include "EditorSnapshot.h"
#include "EditorSession.h"
#include "EditorWindow.h"
#include "OutputFiles.h"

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

            // Every pixel is compared, so an editor that paints only black is taken to show
            // nothing.
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    if (image.getPixelAt (x, y) != windowFill)
                        return true;

            return false;
        }

        juce::Image waitForContent (EditorSession& session, int timeoutMs)
        {
            constexpr int settleMs = 500, pollMs = 100;
            // The deadline is at least settleMs away: with timeoutMs 200 it is 500 ms, so after
            // the settle run usually one capture is taken.
            const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (juce::jmax (settleMs, timeoutMs));

            session.run (settleMs);

            for (;;)
            {
                auto image = session.capture();

                // At the deadline the last image is returned even if blank, and capture rejects
                // it.
                if (showsEditor (image) || juce::Time::getMillisecondCounter() >= deadline)
                    return image;

                session.run (pollMs);
            }
        }
    }

    juce::Image capture (juce::AudioPluginInstance& instance, int timeoutMs, juce::String& error)
    {
        juce::Image image;

        {
            // The inner scope destroys the session, closing the editor, before the image is
            // checked or returned.
            EditorSession session (instance, EditorSession::Pointer::keptAway);

            if (! session.isOpen())
            {
                error = session.getError();
                return {};
            }

            image = waitForContent (session, timeoutMs);
        }

        if (! showsEditor (image))
        {
            error = "the editor's window showed nothing";
            return {};
        }

        return image;
    }

    std::unique_ptr<juce::ImageFileFormat> findFormatFor (const juce::File& file, juce::String& error)
    {
        if (file.hasFileExtension ("png"))
            return std::make_unique<juce::PNGImageFormat>();

        // The semicolon list matches either extension.
        if (file.hasFileExtension ("jpg;jpeg"))
            return std::make_unique<juce::JPEGImageFormat>();

        error = "cannot write " + file.getFullPathName() + ": give it the extension .png, .jpg or .jpeg";
        return {};
    }

    bool writeImage (const juce::Image& image, const juce::File& file, juce::String& error)
    {
        const auto format = findFormatFor (file, error);

        if (format == nullptr)
            return false;

        // Encoded in memory, then written through the checked writer (see OutputFiles).
        juce::MemoryOutputStream stream;

        if (! format->writeImageToStream (image, stream))
        {
            error = "cannot encode the snapshot for " + file.getFullPathName();
            return false;
        }

        return OutputFiles::write (file, stream.getData(), stream.getDataSize(), error);
    }
}
