/*
 * Checks, reads and classifies paths from outside the plug-in, opening a file only after stat
 * shows a regular file within the size limit. OpenFile is the shared path: check() keeps only its
 * status, while read() drains its descriptor into a local block and hands it over only when the
 * whole file fit. classify() tells the file type from stat, or from errno when stat fails, and
 * describe() and describeUnreadable() turn that kind into message phrases.
 */
#include "OutsideFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OutsideFile
{
    namespace
    {
        // ENOENT and ENOTDIR mean the path leads to nothing; any other errno, such as EACCES or
        // ELOOP, counts as unreadable.
        Status statusOfError (int error)
        {
            return error == ENOENT || error == ENOTDIR ? Status::missing : Status::unreadable;
        }

        // The type is tested before the size, so a folder is notRegular whatever its size; a file
        // of exactly maxBytes passes.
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
                // A default-constructed juce::File counts as missing without any system call.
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

                // O_NONBLOCK keeps the open from waiting should a pipe take the file's place after
                // stat; an open interrupted by a signal (EINTR) is retried.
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

            // Stays unreadable unless a step sets it; descriptor stays -1 unless open succeeded,
            // so the destructor closes only a real descriptor.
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
        // Emptied first so that every early return leaves the block empty.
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
            // A 40000-byte file with maxBytes 40000 takes reads of 16384, 16384 and 7232, then a
            // read of 0 ends the loop.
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

            // Tested before appending, so at most maxBytes is ever kept; a file grown to 40001
            // bytes returns tooLarge with result still empty.
            if (total > maxBytes)
                return Status::tooLarge;

            data.append (buffer, static_cast<size_t> (numRead));
        }

        result.swapWith (data);
        return Status::ok;
    }

    PathKind classify (const juce::File& file)
    {
        if (file == juce::File())
            return { Kind::missing, ENOENT };

        const auto path = file.getFullPathName().toRawUTF8();
        struct stat info {};

        // stat follows symbolic links, so the kind is that of the final target, and error is 0.
        if (::stat (path, &info) == 0)
        {
            const auto mode = info.st_mode;
            return { S_ISREG (mode) ? Kind::regularFile
                   : S_ISDIR (mode) ? Kind::folder
                   : S_ISFIFO (mode) ? Kind::namedPipe
                   : S_ISSOCK (mode) ? Kind::socket
                   : S_ISCHR (mode) || S_ISBLK (mode) ? Kind::device
                   : Kind::otherKind, 0 };
        }

        const auto error = errno;

        // When stat finds nothing, lstat on the same path tells a link whose target is missing
        // from a plain missing name.
        if (error == ENOENT)
            return { ::lstat (path, &info) == 0 && S_ISLNK (info.st_mode) ? Kind::danglingLink : Kind::missing, error };

        // ELOOP comes from a link loop or too many links, EACCES from a folder on the way that may
        // not be searched.
        return { error == ENOTDIR ? Kind::missing
               : error == ELOOP ? Kind::linkLoop
               : error == EACCES ? Kind::noPermission
               : Kind::unreachable, error };
    }

    juce::String describe (const PathKind& path)
    {
        // Only the three kinds that come from a failed stat append the saved errno's strerror text
        // in parentheses.
        const auto reason = [&path] { return " (" + juce::String::fromUTF8 (std::strerror (path.error)) + ")"; };

        switch (path.kind)
        {
            case Kind::missing:         return "nothing";
            case Kind::danglingLink:    return "a symbolic link that leads nowhere";
            case Kind::regularFile:     return "a regular file";
            case Kind::folder:          return "a folder";
            case Kind::namedPipe:       return "a named pipe";
            case Kind::socket:          return "a socket";
            case Kind::device:          return "a device";
            case Kind::otherKind:       return "a special file";
            case Kind::linkLoop:        return "a symbolic link on its way leads round in a loop" + reason();
            case Kind::noPermission:    return "a folder on its way may not be entered" + reason();
            case Kind::unreachable:     return "looking it up failed" + reason();
        }

        return {};
    }

    juce::String describeUnreadable (const juce::File& file)
    {
        const auto path = classify (file);

        // Tested before exists(), since unreachable kinds do not count as existing; the order of
        // tests picks the first reason that applies.
        if (path.isUnreachable())
            return "it cannot be reached: " + describe (path);

        if (! path.exists())
            return "no such file";

        if (path.kind == Kind::folder)
            return "it is a folder";

        if (path.kind != Kind::regularFile)
            return "it is " + describe (path) + ", not a regular file";

        // AT_EACCESS tests read permission with the effective user and group IDs rather than the
        // real ones.
        if (::faccessat (AT_FDCWD, file.getFullPathName().toRawUTF8(), R_OK, AT_EACCESS) != 0)
            return "the user may not read it (" + juce::String::fromUTF8 (std::strerror (errno)) + ")";

        return {};
    }
}
