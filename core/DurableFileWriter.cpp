#include "DurableFileWriter.h"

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

        // mkstemp creates the file exclusively with a unique name, in the target's own folder so
        // that the final rename never crosses file systems.
        auto pattern = folder.getChildFile ("." + target.getFileName() + ".tmp-XXXXXX").getFullPathName().toStdString();
        const auto fd = ::mkstemp (pattern.data());

        if (fd < 0)
            return false;

        auto ok = writeAll (fd, static_cast<const char*> (data), numBytes) && ::fsync (fd) == 0;

        // mkstemp makes the file readable by its owner only; give it the usual permissions.
        if (ok)
        {
            const auto mask = ::umask (0);
            ::umask (mask);
            ::fchmod (fd, static_cast<mode_t> (0666 & ~mask));
        }

        ok = (::close (fd) == 0) && ok;
        ok = ok && std::rename (pattern.c_str(), target.getFullPathName().toRawUTF8()) == 0;

        if (! ok)
        {
            ::unlink (pattern.c_str());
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
