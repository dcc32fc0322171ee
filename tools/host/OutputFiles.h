#pragma once

#include <juce_core/juce_core.h>

/** Writing the files that the host program makes (WAV files, states, editor snapshots). */
namespace OutputFiles
{
    /** Replaces the file with these bytes through the plug-in's checked writer: every write and
        the flush to disk are checked, and a file that did not reach the disk completely (a full
        disk, a file-size limit) is removed, leaving an earlier file of that name as it was.
        False with a message when the file was not written. */
    bool write (const juce::File& file, const void* data, size_t numBytes, juce::String& error);
}
