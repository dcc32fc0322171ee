#include "OutsideFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OutsideFile
{
    namespace
    {
        Status statusOfError (int error)
        {
            return error == ENOENT || error == ENOTDIR ? Status::missing : Status::unreadable;
        }

        Status judge (const struct stat& info, juce::int64 maxBytes)
        {
            if (! S_ISREG (info.st_mode))
                return Status::notRegular;

            return static_cast<juce::int64> (info.st_size) > maxBytes ? Status::tooLarge : Status::ok;
        }

        /** A descriptor open on a regular file of at most maxBytes, closed when it goes. */
        struct OpenFile
        {
            OpenFile (const juce::File& file, juce::int64 maxBytes)
            {
                if (file == juce::File())
                {
                    status = Status::missing;
                    return;
                }

                const auto path = file.getFullPathName().toRawUTF8();
                struct stat info {};

                // Judged by name first, so that no pipe or device is even opened (opening some
                // devices does something)...
                if (::stat (path, &info) != 0)
                {
                    status = statusOfError (errno);
                    return;
                }

                if (status = judge (info, maxBytes); status != Status::ok)
                    return;

                do
                    descriptor = ::open (path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
                while (descriptor < 0 && errno == EINTR);

                if (descriptor < 0)
                {
                    status = statusOfError (errno);
                    return;
                }

                // ...then by what was opened, which may be another file by now.
                status = ::fstat (descriptor, &info) != 0 ? Status::unreadable : judge (info, maxBytes);
            }

            ~OpenFile()
            {
                if (descriptor >= 0)
                    ::close (descriptor);
            }

            Status status = Status::unreadable;
            int descriptor = -1;

            JUCE_DECLARE_NON_COPYABLE (OpenFile)
        };
    }

    Status check (const juce::File& file, juce::int64 maxBytes)
    {
        return OpenFile (file, maxBytes).status;
    }

    Status read (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& result)
    {
        result.reset();
        const OpenFile open (file, maxBytes);

        if (open.status != Status::ok)
            return open.status;

        // Up to one byte past the limit: a file that grew since fstat is judged by what arrives.
        juce::MemoryBlock data;
        char buffer[16384];
        juce::int64 total = 0;

        for (;;)
        {
            const auto numRead = ::read (open.descriptor, buffer, sizeof (buffer));

            if (numRead < 0)
            {
                if (errno == EINTR)
                    continue;

                return Status::unreadable;
            }

            if (numRead == 0)
                break;

            total += numRead;

            if (total > maxBytes)
                return Status::tooLarge;

            data.append (buffer, static_cast<size_t> (numRead));
        }

        result.swapWith (data);
        return Status::ok;
    }
}
