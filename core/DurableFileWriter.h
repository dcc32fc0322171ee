#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** Writes the files the plug-in owns (presets, the settings file, target curves) so that a
    failure can never leave a truncated file behind reported as saved.

    The content is written to a temporary file in the target's folder, every byte is checked to
    have reached it, it is flushed to disk (fsync), and only then renamed over the target. On any
    failure the temporary file is removed, the old target stays byte for byte as it was, and the
    call returns false. JUCE's FileOutputStream ignores short writes, so it is not used here.

    The temporary file has no name until it is complete (Linux's O_TMPFILE), so that a process
    ended in any way while it writes (SIGKILL too) leaves nothing behind. A new file is then
    linked straight under the target's name: nothing else ever has a name. A file that replaces
    another is linked under a temporary name and at once renamed over the target; a SIGKILL
    between those two calls (microseconds) leaves the complete new file under that hidden
    temporary name beside the target, which keeps its old content. Where the file system
    refuses unnamed files, or /proc is missing (an ordinary user names such a file through it),
    the temporary file has its name from the start. The names in the target's folder are given
    through a descriptor of the folder, so that a target whose path comes near the longest path
    (PATH_MAX) can be replaced too, although the temporary name may be longer than its own.

    A target that is a symbolic link (a file kept elsewhere, say in a dotfiles folder, and linked
    into place) stays a link: the links are followed, links to links included, up to
    maxLinkHops of them, and the file they end at is replaced in its own folder. A link that
    leads nowhere (dangling, or too many links) or to something that is not a regular file is
    refused. So is an existing file that the user may not write (access (W_OK) fails), although
    the rename would need only the folder's permission: a file protected with chmod stays as it
    is. A refusal is a failure like any other: false, nothing changed, nothing left behind. */
namespace DurableFileWriter
{
    /** The most symbolic links followed from the target to the file written; the kernel's own
        limit for one path. */
    inline constexpr int maxLinkHops = 40;

    /** Told of the steps that give, change or remove a name of a stream's files, for a program
        that removes the temporary file of an unfinished write when a signal ends it (the host
        tool). namingStarts comes before such a step and namingEnds after it; in between
        nothing allocates or takes a lock, so a signal handler on another thread may wait for
        namingEnds. The steps: the creation of a temporary file that has its name from the
        start (where the file system refuses unnamed files); a commit, after which the target
        is complete or as it was and no temporary file is left; the removal of a temporary
        file by a stream that is abandoned. namingEnds names the temporary file that the step
        leaves in the folder (a descriptor, open until the stream lets the file go), nullptr
        when it leaves none. namedAside comes when the complete file has a temporary name
        beside the target that it is about to replace. All on the stream's thread; one
        observer for the whole process, none by default. */
    class CommitObserver
    {
    public:
        enum class Step { creating, naming, removing };

        virtual ~CommitObserver() = default;
        virtual void namingStarts (Step step) noexcept = 0;
        virtual void namedAside() noexcept {}
        virtual void namingEnds (int folder, const char* temporaryName) noexcept = 0;
    };

    /** Sets the process's observer of commits (nullptr for none). */
    void setCommitObserver (CommitObserver* observer) noexcept;

    /** Replaces the target with the given bytes. With keepReplacedAs, a plain file name, the
        file that the write replaces is not dropped but renamed to that name in its own folder
        (replacing an older file of that name) just before the new content takes its place;
        nothing is renamed when there was no file to replace or the write fails. */
    bool write (const juce::File& target, const void* data, size_t numBytes,
                const juce::String& keepReplacedAs = {});

    /** The same replacement for content that is written piece by piece (a long render that is
        never held in memory as a whole): open() resolves the target and creates the temporary
        file, write() appends to it, commit() flushes it and renames it over the target. Until
        a commit succeeds the target stays as it was; a stream destroyed or abandoned before
        that removes its temporary file. */
    class Stream
    {
    public:
        Stream() = default;
        ~Stream();

        /** Resolves the target as write() does and creates the temporary file, unnamed where
            the file system allows it; false when the target is refused or the file cannot be
            created. */
        bool open (const juce::File& target);

        /** Appends the bytes; false on any error, after which the stream only fails. */
        bool write (const void* data, size_t numBytes);

        /** Flushes the temporary file and gives it the target's name (linked straight under it
            when there is no file to replace, else renamed over it), keepReplacedAs as for
            write(); false, with the temporary file removed, on any failure. */
        bool commit (const juce::String& keepReplacedAs = {});

        /** Removes the temporary file, leaving the target as it was. */
        void abandon();

        /** While the stream is open, the path of the temporary file, or the path it is to get
            at commit while it has none (no file is there until then); empty otherwise. The
            name may change during a commit (one taken meanwhile is passed over): a process
            that removes the file at an ending learns of it through the CommitObserver. */
        const std::string& getTemporaryPath() const noexcept    { return temporaryPath; }

    private:
        bool giveName (const std::string& source, const std::string& namePrefix, std::string& spareName);
        void discard() noexcept;

        std::string path, name, temporaryName, temporaryPath;
        bool targetExists = false, failed = false, named = false;
        unsigned int targetMode = 0;
        int fd = -1, folder = -1;

        JUCE_DECLARE_NON_COPYABLE (Stream)
    };

    /** Replaces the target with the text, encoded as UTF-8 without a byte-order mark. */
    bool writeText (const juce::File& target, const juce::String& text);

    /** Replaces the target with the XML document, formatted as the options say; keepReplacedAs
        as for write. */
    bool writeXml (const juce::File& target, const juce::XmlElement& xml,
                   const juce::XmlElement::TextFormat& format = {},
                   const juce::String& keepReplacedAs = {});
}
