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
}
