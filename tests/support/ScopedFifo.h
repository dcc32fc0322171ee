#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

/** A named pipe (FIFO) made at a path for the life of the object, in place of a file that a
    reader must refuse without waiting on it.

    A reader that does wait (the fault under test) would block for ever; after a few seconds a
    writer opens the pipe and closes it again, as often as a reader waits there, so that the
    reader sees an empty file and the test fails by the time it measured instead of hanging. */
class ScopedFifo
{
public:
    explicit ScopedFifo (const juce::File& pathToUse, std::chrono::milliseconds releaseAfter = std::chrono::seconds (5))
        : path (pathToUse)
    {
        path.getParentDirectory().createDirectory();
        made = ::mkfifo (path.getFullPathName().toRawUTF8(), 0600) == 0;

        if (made)
            releaser = std::thread ([this, releaseAfter] { releaseWaitingReaders (releaseAfter); });
    }

    ~ScopedFifo()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }

        wake.notify_all();

        if (releaser.joinable())
            releaser.join();

        if (made)
            ::unlink (path.getFullPathName().toRawUTF8());
    }

    bool isValid() const noexcept                { return made; }
    const juce::File& getFile() const noexcept   { return path; }

private:
    void releaseWaitingReaders (std::chrono::milliseconds releaseAfter)
    {
        std::unique_lock<std::mutex> lock (mutex);

        if (wake.wait_for (lock, releaseAfter, [this] { return stopping; }))
            return;

        do
        {
            // Succeeds only while a reader has the pipe open: it then reads the end at once.
            const auto descriptor = ::open (path.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);

            if (descriptor >= 0)
                ::close (descriptor);
        }
        while (! wake.wait_for (lock, std::chrono::milliseconds (20), [this] { return stopping; }));
    }

    const juce::File path;
    bool made = false;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::thread releaser;

    JUCE_DECLARE_NON_COPYABLE (ScopedFifo)
};
