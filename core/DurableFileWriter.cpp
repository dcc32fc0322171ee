#include "DurableFileWriter.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    /** Writes every byte, retrying after interruptions and partial writes; false on any error. */
    bool writeAll (int fd, const char* data, size_t numBytes)
    {
        while (numBytes > 0)
        {
            const auto written = ::write (fd, data, numBytes);

            if (written < 0)
            {
                if (errno == EINTR)
                    continue;

                return false;
            }

            if (written == 0)
                return false;

            data += written;
            numBytes -= static_cast<size_t> (written);
        }

        return true;
    }

    /** Makes a rename inside the folder durable too; a failure here does not undo the save. */
    void syncFolder (const juce::File& folder)
    {
        const auto fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

        if (fd >= 0)
        {
            ::fsync (fd);
            ::close (fd);
        }
    }

    /** Creates a new, empty temporary file beside the target. The name is hidden and ends in
        neither the target's extension nor ".xml", so that listings of the folder never show it;
        only a short stem of the target's name goes in, so that a long target name that fits the
        file system still gets a temporary name that fits too. The file is created exclusively
        with mode 0666, which the process's umask narrows as for any new file (umask itself
        cannot be read without changing it, which would race with other threads). */
    int createTemporaryFile (const juce::File& folder, const juce::File& target, juce::String& path)
    {
        // The process id and a counter make the name unique among writers; O_EXCL settles a
        // clash with a file left behind by a process that was killed mid-write.
        static std::atomic<int> counter { 0 };
        const auto stem = target.getFileName().substring (0, 32);

        for (int attempt = 0; attempt < 100; ++attempt)
        {
            const auto unique = juce::String (static_cast<int> (::getpid())) + "-" + juce::String (++counter);
            path = folder.getChildFile ("." + stem + "." + unique + ".tmp").getFullPathName();

            const auto fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

            if (fd >= 0 || errno != EEXIST)
                return fd;
        }

        return -1;
    }
}

namespace DurableFileWriter
{
    bool write (const juce::File& target, const void* data, size_t numBytes)
    {
        if (target == juce::File() || target.isDirectory() || (data == nullptr && numBytes > 0))
            return false;

        const auto folder = target.getParentDirectory();

        if (! folder.isDirectory())
            return false;

        // In the target's own folder, so that the final rename never crosses file systems and
        // replaces the target in one step.
        juce::String temporaryPath;
        const auto fd = createTemporaryFile (folder, target, temporaryPath);

        if (fd < 0)
            return false;

        auto ok = writeAll (fd, static_cast<const char*> (data), numBytes);

        // A file that is replaced keeps its permissions.
        struct stat existing {};

        if (ok && ::stat (target.getFullPathName().toRawUTF8(), &existing) == 0 && S_ISREG (existing.st_mode))
            ok = ::fchmod (fd, existing.st_mode & 07777) == 0;

        ok = ok && ::fsync (fd) == 0;
        ok = (::close (fd) == 0) && ok;
        ok = ok && std::rename (temporaryPath.toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;

        if (! ok)
        {
            ::unlink (temporaryPath.toRawUTF8());
            return false;
        }

        syncFolder (folder);
        return true;
    }

    bool writeText (const juce::File& target, const juce::String& text)
    {
        const auto utf8 = text.toUTF8();
        return write (target, utf8.getAddress(), utf8.sizeInBytes() - 1);
    }

    bool writeXml (const juce::File& target, const juce::XmlElement& xml,
                   const juce::XmlElement::TextFormat& format)
    {
        juce::MemoryOutputStream stream;
        xml.writeTo (stream, format);
        return write (target, stream.getData(), stream.getDataSize());
    }
}
