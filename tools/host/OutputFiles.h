#pragma once

#include "core/DurableFileWriter.h"

#include <juce_core/juce_core.h>

#include <string>

/** Writing the files that the host program makes (WAV files, states, editor snapshots). */
namespace OutputFiles
{
    /** Replaces the file with these bytes through the plug-in's checked writer: every write and
        the flush to disk are checked, and a file that did not reach the disk completely (a full
        disk, a file-size limit, the tool ended meanwhile) is removed, leaving an earlier file of
        that name as it was. False with a message when the file was not written. */
    bool write (const juce::File& file, const void* data, size_t numBytes, juce::String& error);

    /** The message for a file that was not written, with the reason that errno holds ("File
        too large", "No space left on device"). */
    juce::String describeFailure (const juce::File& file);

    /** Why the writer refuses the file as an output, named for the user: a symbolic link whose
        chain of links leads nowhere ("it is a symbolic link to /x/out.wav, which does not
        exist", "... in a loop"), or something that is not a regular file (a named pipe, a
        device), directly or at the end of the links. Empty when the file does not exist, or is
        a regular file or a folder, directly or through its links. */
    juce::String describeRefusedOutput (const juce::File& file);

    /** Opens the stream for the file (DurableFileWriter::Stream::open), its temporary file
        watched: when a signal ends the tool (any whose default action ends a process and that
        can be caught: SIGINT, SIGTERM, SIGUSR1, SIGALRM, ...; SIGPIPE is ignored, so that a
        reader gone from standard output is reported as a failure to write the report), the
        file is removed before the signal ends the tool as it would have. One file at a time.
        The file written has no name until it is complete where the file system allows it,
        so a name where no file is (yet) is not watched: it is no one's yet, or another
        process's. Elsewhere the temporary file is watched from the instant it is created (its
        creation is one step: a signal that comes meanwhile waits for it). A signal that comes
        while a commit names the file waits until the naming has ended (the commit then leaves
        nothing to remove), and the watch ends with the commit, or with the stream abandoned.
        A fault signal (SIGSEGV, SIGBUS, ...) that a process sends waits for those steps too;
        a real fault does not (blocked, it would end the tool without a word).

        Test hook: with QVEXTREL_HOST_TEST_STEP_PAUSE_MS=N in the environment, each naming step
        of a commit, the moment after the creation of a named temporary file and the ending of
        the tool by a signal pause N ms, and the start of the naming and of the creation are
        told on stderr, so that a test can end the tool at a chosen step. */
    bool open (DurableFileWriter::Stream& stream, const juce::File& file);

    /** Removes the watched temporary file now, for a tool that is about to end abruptly (out of
        memory, the X display lost); when a signal is already ending the tool, waits for it.
        Async-signal-safe. */
    void removeWatchedFile() noexcept;
}
