#pragma once

#include <juce_core/juce_core.h>

/** Reads files that come from outside the plug-in (presets, the settings file, target curves,
    the host tool's state files) without ever waiting on them.

    Opening a named pipe for reading blocks until a writer comes, for ever if none does, and
    juce::File::existsAsFile is true for pipes and devices alike. So a file is opened only when
    it names a regular file, and then without blocking (O_NONBLOCK), and the descriptor itself is
    checked with fstat (the name may have been replaced in between): anything but a regular file
    of at most the given size is refused before a byte is read. A file that grows past the size
    while it is read is refused too. */
namespace OutsideFile
{
    enum class Status
    {
        ok,
        missing,        ///< no such file, or a link that leads nowhere
        notRegular,     ///< a folder, a named pipe, a device or a socket
        tooLarge,       ///< more bytes than allowed
        unreadable      ///< no permission, a link loop, a read error
    };

    /** Whether the file could be read: opens and checks it as read() does, reads nothing. */
    Status check (const juce::File& file, juce::int64 maxBytes);

    /** Replaces the block's content by the whole file; on any other status than ok the block is
        left empty. */
    Status read (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& result);

    //==============================================================================
    /** What a path names, its symbolic links followed, as stat tells it. juce::File::isDirectory
        and existsAsFile test bits of the mode that a socket and a block device share with a
        folder, so they take those for folders; this is told by the file type itself. */
    enum class Kind
    {
        missing,            ///< nothing there (also a path through something that is no folder)
        danglingLink,       ///< a symbolic link (or a chain of them) that leads nowhere
        regularFile,
        folder,
        namedPipe,
        socket,
        device,             ///< a character or block device
        otherKind,
        linkLoop,           ///< symbolic links on the way lead round in a loop (or through too many links)
        noPermission,       ///< a folder on the way may not be entered
        unreachable         ///< stat failed for another reason (error holds it)
    };

    struct PathKind
    {
        Kind kind = Kind::missing;
        int error = 0;      ///< stat's errno when the kind could not be told

        /** Something is there, and what it is is known. */
        bool exists() const noexcept    { return kind >= Kind::regularFile && kind <= Kind::otherKind; }

        /** The path cannot be followed to its end (a loop, a folder that may not be entered...). */
        bool isUnreachable() const noexcept    { return kind >= Kind::linkLoop; }
    };

    PathKind classify (const juce::File& file);

    /** The kind as a message names it: "a folder", "a named pipe", "a socket", "a device",
        "a regular file", "a special file"; for a path that cannot be followed, why ("a symbolic
        link on its way leads round in a loop (Too many levels of symbolic links)", "a folder on
        its way may not be entered (Permission denied)", "looking it up failed (...)"); "nothing" for
        a missing path. */
    juce::String describe (const PathKind& path);

    /** Why the file cannot be read as a regular file, for a message: "no such file", "it is a
        folder", "it is a socket, not a regular file", "it cannot be reached: " and why, "the
        user may not read it (Permission denied)"; empty for a regular file that the user may
        read. */
    juce::String describeUnreadable (const juce::File& file);
}
