#include "DurableFileWriter.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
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

    /** The folder part of an absolute path ("/" for a file in the root). */
    std::string folderOf (const std::string& path)
    {
        const auto slash = path.find_last_of ('/');

        if (slash == std::string::npos)
            return ".";

        return slash == 0 ? std::string ("/") : path.substr (0, slash);
    }

    std::string nameOf (const std::string& path)
    {
        const auto slash = path.find_last_of ('/');
        return slash == std::string::npos ? path : path.substr (slash + 1);
    }

    std::string childOf (const std::string& folder, const std::string& name)
    {
        return folder == "/" ? folder + name : folder + "/" + name;
    }

    /** The file that a write to target replaces or creates. */
    struct Destination
    {
        std::string path;    // the regular file at the end of the links, or the target itself
        bool exists = false;
    };

    /** Follows the target's symbolic links, at most maxLinkHops of them, to the regular file
        they end at. Paths stay byte strings as the kernel reads them, and a relative link is
        read from the folder that holds the link, as the kernel does. Nothing for a chain
        that leads nowhere (a dangling link, a loop, too many links), to something that is not
        a regular file, or through a path that cannot be looked at. A target that does not
        exist at all is a new file. */
    std::optional<Destination> resolve (const std::string& target)
    {
        auto path = target;

        for (int hops = 0;; ++hops)
        {
            struct stat info {};

            if (::lstat (path.c_str(), &info) != 0)
            {
                if (errno == ENOENT && hops == 0)
                    return Destination { target, false };

                return {};
            }

            if (S_ISREG (info.st_mode))
            {
                if (hops == 0)
                    return Destination { target, true };

                // Its full path with every link and ".." on the way settled, as the kernel reads them.
                char* real = ::realpath (path.c_str(), nullptr);

                if (real == nullptr)
                    return {};

                Destination found { real, true };
                std::free (real);
                return found;
            }

            if (! S_ISLNK (info.st_mode) || hops == DurableFileWriter::maxLinkHops)
                return {};

            char text[PATH_MAX];
            const auto length = ::readlink (path.c_str(), text, sizeof (text));

            if (length <= 0 || static_cast<size_t> (length) >= sizeof (text))
                return {};

            const std::string linked (text, static_cast<size_t> (length));
            path = linked.front() == '/' ? linked : childOf (folderOf (path), linked);
        }
    }

    /** Makes a rename inside the folder durable too; a failure here does not undo the save. */
    void syncFolder (int folder)
    {
        const auto fd = ::openat (folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);

        if (fd >= 0)
        {
            ::fsync (fd);
            ::close (fd);
        }
    }

    /** The start of a hidden name for a temporary file beside the destination, which a number
        new with each call completes (makeTemporaryName). It ends in neither the destination's
        extension nor ".xml", so that listings of the folder never show it; only a short stem of
        the destination's name goes in, so that a long name that fits the file system still gets
        a temporary name that fits too. The process id and the number make it unique among
        writers. A name, not a path: the files are reached through the folder's descriptor, so
        that a destination whose path comes near the longest path still has room for it. */
    std::string temporaryNamePrefix (const std::string& destinationName)
    {
        const auto stem = juce::String::fromUTF8 (destinationName.c_str()).substring (0, 32);
        return ("." + stem + "." + juce::String (static_cast<int> (::getpid())) + "-").toStdString();
    }

    /** The prefix, a new number and ".tmp", put into name without allocating where its capacity
        suffices (a commit names its file where nothing may allocate). */
    void makeTemporaryName (const std::string& prefix, std::string& name)
    {
        static std::atomic<unsigned int> counter { 0 };
        auto number = ++counter;
        char digits[16];
        int numDigits = 0;

        do
        {
            digits[numDigits++] = static_cast<char> ('0' + number % 10);
            number /= 10;
        }
        while (number != 0);

        name.assign (prefix);

        while (numDigits > 0)
            name.push_back (digits[--numDigits]);

        name.append (".tmp");
    }

    std::string temporaryName (const std::string& destinationName)
    {
        std::string name;
        makeTemporaryName (temporaryNamePrefix (destinationName), name);
        return name;
    }

    std::atomic<DurableFileWriter::CommitObserver*> commitObserver { nullptr };

    /** Tells the process's observer, if any, of one naming step, from its start to the end of
        the object's life, and of the temporary file that the step leaves with a name (leaves);
        the reason of a failure stays readable in errno. */
    class NamingSteps
    {
    public:
        NamingSteps (DurableFileWriter::CommitObserver::Step stepToTell, int folderToTell) noexcept
            : step (stepToTell), folder (folderToTell)
        {
            if (observer != nullptr)
                observer->namingStarts (step);
        }

        ~NamingSteps()
        {
            if (observer != nullptr)
            {
                const auto reason = errno;
                observer->namingEnds (folder, temporaryName);
                errno = reason;
            }
        }

        void namedAside() const noexcept
        {
            if (observer != nullptr)
                observer->namedAside();
        }

        void leaves (const char* name) noexcept    { temporaryName = name; }

    private:
        DurableFileWriter::CommitObserver* const observer = commitObserver.load();
        const DurableFileWriter::CommitObserver::Step step;
        const int folder;
        const char* temporaryName = nullptr;

        JUCE_DECLARE_NON_COPYABLE (NamingSteps)
    };

    /** Creates a new, empty temporary file beside the destination under a temporary name. The
        file is created exclusively with mode 0666, which the process's umask narrows as for any
        new file (umask itself cannot be read without changing it, which would race with other
        threads). Each creation is a naming step of its own, so that an observer that removes
        the file at an ending knows of it from the instant it exists; the name is made before
        it, since nothing may allocate during the step. */
    int createTemporaryFile (int folder, const std::string& destinationName, std::string& name)
    {
        // O_EXCL settles a clash with a file left behind by a process that was killed mid-write.
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            name = temporaryName (destinationName);
            NamingSteps step (DurableFileWriter::CommitObserver::Step::creating, folder);
            const auto fd = ::openat (folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

            if (fd >= 0)
                step.leaves (name.c_str());

            if (fd >= 0 || errno != EEXIST)
                return fd;
        }

        return -1;
    }

    /** The path through which the kernel gives an unnamed file a name. */
    std::string procPathOf (int fd)
    {
        return "/proc/self/fd/" + std::to_string (fd);
    }

    /** Creates a new, empty file in the folder that has no name (O_TMPFILE): whatever ends the
        process before the file is given one, it leaves nothing behind. Its mode is that of
        createTemporaryFile. -1 where it cannot be given a name later: a file system that
        refuses unnamed files, or no /proc (the only way for an ordinary user to name one). */
    int createUnnamedFile (int folder)
    {
        const auto fd = ::openat (folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);

        if (fd < 0)
            return -1;

        struct stat info {};

        if (::stat (procPathOf (fd).c_str(), &info) != 0)
        {
            ::close (fd);
            return -1;
        }

        return fd;
    }

    /** A temporary name that no file has now, for the unnamed file to get at commit. */
    std::string unusedTemporaryName (int folder, const std::string& destinationName)
    {
        for (int attempt = 0;; ++attempt)
        {
            auto name = temporaryName (destinationName);
            struct stat info {};

            if (attempt == 99 || (::fstatat (folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT))
                return name;
        }
    }

    /** A name that stands for a file directly in a folder. */
    bool isPlainFileName (const juce::String& name)
    {
        return name.isNotEmpty() && ! name.containsChar ('/') && name != "." && name != "..";
    }
}

namespace DurableFileWriter
{
    Stream::~Stream()
    {
        abandon();
    }

    bool Stream::open (const juce::File& target)
    {
        abandon();
        failed = false;

        if (target == juce::File())
            return false;

        const auto destination = resolve (target.getFullPathName().toStdString());

        if (! destination.has_value())
            return false;

        path = destination->path;
        name = nameOf (path);
        targetExists = destination->exists;

        // Every name in the folder is given through this descriptor: a temporary name may be
        // longer than the destination's, which would not fit a path near the longest.
        folder = ::open (folderOf (path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);

        if (folder < 0)
            return false;

        // A file that the user may not write is not replaced behind their back.
        struct stat existing {};

        if (targetExists && (::faccessat (folder, name.c_str(), W_OK, 0) != 0
                             || ::fstatat (folder, name.c_str(), &existing, 0) != 0))
        {
            abandon();
            return false;
        }

        targetMode = static_cast<unsigned int> (existing.st_mode & 07777);

        // In the destination's own folder, so that the final rename never crosses file systems
        // and replaces the file in one step. Unnamed until the commit where the file system
        // allows it; else under a temporary name from the start, of which the observer of
        // commits learns as it is created.
        fd = createUnnamedFile (folder);
        named = fd < 0;

        if (named)
            fd = createTemporaryFile (folder, name, temporaryName);
        else
            temporaryName = unusedTemporaryName (folder, name);

        if (fd < 0)
        {
            named = false;
            abandon();
            return false;
        }

        temporaryPath = childOf (folderOf (path), temporaryName);
        return true;
    }

    bool Stream::write (const void* data, size_t numBytes)
    {
        if (fd < 0 || failed || (data == nullptr && numBytes > 0))
            return false;

        failed = ! writeAll (fd, static_cast<const char*> (data), numBytes);
        return ! failed;
    }

    bool Stream::commit (const juce::String& keepReplacedAs)
    {
        if (fd < 0)
            return false;

        const auto keepOld = keepReplacedAs.isNotEmpty();
        auto ok = ! failed && (! keepOld || isPlainFileName (keepReplacedAs));

        // A file that is replaced keeps its permissions.
        if (ok && targetExists)
            ok = ::fchmod (fd, static_cast<mode_t> (targetMode)) == 0;

        ok = ok && ::fsync (fd) == 0;

        // Everything that naming the file needs is made here: from the first name on nothing
        // allocates (a signal handler on another thread may wait for the naming to end).
        const auto keptName = keepReplacedAs.toStdString();
        const auto source = procPathOf (fd);
        const auto namePrefix = temporaryNamePrefix (name);
        std::string spareName;
        spareName.reserve (namePrefix.size() + 16);
        temporaryName.reserve (namePrefix.size() + 16);

        {
            const NamingSteps steps (CommitObserver::Step::naming, folder);

            // With no file to replace, the complete file is linked straight under the target's
            // name: no other name is ever seen, and an ending at any instant leaves either
            // nothing or the whole file. A file that took the name since open() is replaced
            // as any other would be, through a temporary name.
            auto linkedAsTarget = false;

            if (ok && ! named && ! targetExists)
            {
                linkedAsTarget = ::linkat (AT_FDCWD, source.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
                ok = linkedAsTarget || errno == EEXIST;
            }

            ok = ok && (linkedAsTarget || named || giveName (source, namePrefix, spareName));

            if (::close (fd) != 0 && ok)
            {
                ok = false;

                // Not reported as written, so not left under the target's name either.
                if (linkedAsTarget)
                {
                    const auto reason = errno;
                    ::unlinkat (folder, name.c_str(), 0);
                    errno = reason;
                }
            }

            fd = -1;

            const auto movedAside = ok && ! linkedAsTarget && keepOld && targetExists;

            if (ok && ! linkedAsTarget)
                steps.namedAside();

            if (movedAside)
                ok = ::renameat (folder, name.c_str(), folder, keptName.c_str()) == 0;

            if (ok && ! linkedAsTarget && ::renameat (folder, temporaryName.c_str(), folder, name.c_str()) != 0)
            {
                ok = false;

                // Put the old file back where it was.
                if (movedAside)
                    ::renameat (folder, keptName.c_str(), folder, name.c_str());
            }

            if (! ok)
                discard();

            named = false;
        }

        if (ok)
            syncFolder (folder);

        abandon();
        return ok;
    }

    void Stream::abandon()
    {
        if (named)
        {
            const NamingSteps steps (CommitObserver::Step::removing, folder);
            discard();
        }

        discard();

        if (folder >= 0)
        {
            const auto reason = errno;
            ::close (folder);
            folder = -1;
            errno = reason;
        }

        temporaryName.clear();
        temporaryPath.clear();
    }

    void Stream::discard() noexcept
    {
        // The reason of the failure that led here stays readable in errno.
        const auto reason = errno;

        if (fd >= 0)
        {
            ::close (fd);
            fd = -1;
        }

        if (named)
            ::unlinkat (folder, temporaryName.c_str(), 0);

        named = false;
        errno = reason;
    }

    bool Stream::giveName (const std::string& source, const std::string& namePrefix, std::string& spareName)
    {
        // A link never replaces a name: a name taken since open() (by another process) is
        // passed over for a fresh one, made in the spare string's room.
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            if (::linkat (AT_FDCWD, source.c_str(), folder, temporaryName.c_str(), AT_SYMLINK_FOLLOW) == 0)
            {
                named = true;
                return true;
            }

            if (errno != EEXIST)
                return false;

            makeTemporaryName (namePrefix, spareName);
            temporaryName.swap (spareName);
        }

        return false;
    }

    void setCommitObserver (CommitObserver* observer) noexcept
    {
        commitObserver = observer;
    }

    bool write (const juce::File& target, const void* data, size_t numBytes, const juce::String& keepReplacedAs)
    {
        if (target == juce::File() || (data == nullptr && numBytes > 0))
            return false;

        if (keepReplacedAs.isNotEmpty() && ! isPlainFileName (keepReplacedAs))
            return false;

        Stream stream;
        return stream.open (target) && stream.write (data, numBytes) && stream.commit (keepReplacedAs);
    }

    bool writeText (const juce::File& target, const juce::String& text)
    {
        const auto utf8 = text.toUTF8();
        return write (target, utf8.getAddress(), utf8.sizeInBytes() - 1);
    }

    bool writeXml (const juce::File& target, const juce::XmlElement& xml,
                   const juce::XmlElement::TextFormat& format, const juce::String& keepReplacedAs)
    {
        juce::MemoryOutputStream stream;
        xml.writeTo (stream, format);
        return write (target, stream.getData(), stream.getDataSize(), keepReplacedAs);
    }
}
