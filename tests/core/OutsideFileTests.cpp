/*
 * Exercises OutsideFile::check and OutsideFile::read on each kind of path that can stand where a
 * file is expected: regular files, links, named pipes, devices, folders, missing paths, a link
 * loop, and a file the running user may not read. For each case both calls must give the same
 * Status, and read must leave the block empty unless it succeeds. A time bound shows that no case
 * blocks. The permission case runs in a child process that drops to an ordinary user.
 */
#include "core/OutsideFile.h"
#include "ChildProcess.h"
#include "ScopedFifo.h"
#include "ScopedTemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

// Every kind of thing that can stand where a file is expected: only a regular file within the
// size is read, and nothing is waited on (a named pipe's open would wait for a writer).
TEST (OutsideFile, OnlyRegularFilesWithinTheSizeAreRead)
{
    using Status = OutsideFile::Status;
    const ScopedTemporaryFolder folder ("qvextrel-outside");
    // At 10 bytes, the ten-character regular file sits exactly at the limit and the
    // eleven-character one is one byte over.
    constexpr juce::int64 limit = 10;

    const auto regular = folder.file ("regular");
    regular.replaceWithText ("0123456789");
    const auto tooLarge = folder.file ("large");
    tooLarge.replaceWithText ("0123456789a");
    const auto empty = folder.file ("empty");
    empty.create();
    // A named pipe with no writer, so any call that opened it for reading would stall and trip the
    // time bound below.
    const ScopedFifo fifo (folder.file ("fifo"));
    ASSERT_TRUE (fifo.isValid());

    const auto link = [&folder] (const char* name, const juce::String& target)
    {
        const auto file = folder.file (name);
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a lambda that must return a
        // file; a failed symlink is still reported.
        EXPECT_EQ (::symlink (target.toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);
        return file;
    };

    // size is the block's expected size after read: the file's length on ok, zero on every
    // refusal.
    struct Case { const char* what; juce::File file; Status status; juce::int64 size; };

    const Case cases[] {
        { "a regular file at the limit",  regular,                                          Status::ok,          10 },
        { "an empty file",                empty,                                            Status::ok,          0 },
        { "a link to a regular file",     link ("link", regular.getFullPathName()),         Status::ok,          10 },
        { "a file over the limit",        tooLarge,                                         Status::tooLarge,    0 },
        { "a named pipe",                 fifo.getFile(),                                   Status::notRegular,  0 },
        { "a link to a named pipe",       link ("pipe-link", fifo.getFile().getFullPathName()), Status::notRegular, 0 },
        { "an endless device",            juce::File ("/dev/zero"),                         Status::notRegular,  0 },
        { "a terminal device",            juce::File ("/dev/tty"),                          Status::notRegular,  0 },
        { "a folder",                     folder.getFolder(),                               Status::notRegular,  0 },
        { "a missing file",               folder.file ("missing"),                          Status::missing,     0 },
        { "a dangling link",              link ("dangling", folder.file ("nowhere").getFullPathName()), Status::missing, 0 },
        { "a link loop",                  link ("loop", folder.file ("loop").getFullPathName()), Status::unreadable, 0 },
        { "below a file",                 regular.getChildFile ("child"),                   Status::missing,     0 },
        { "no file at all",               juce::File(),                                     Status::missing,     0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Starting with five stale bytes shows that a refused read empties the block rather than
        // leaving its old contents.
        juce::MemoryBlock data ("stale", 5);
        const auto start = juce::Time::getMillisecondCounterHiRes();

        EXPECT_EQ (OutsideFile::check (c.file, limit), c.status);
        EXPECT_EQ (OutsideFile::read (c.file, limit, data), c.status);
        EXPECT_EQ (static_cast<juce::int64> (data.getSize()), c.size);

        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
        // One second bounds each case, so a call that waited on the pipe or terminal, or kept
        // reading /dev/zero, fails here.
        EXPECT_LT (elapsed, 1000.0);

        if (c.status == Status::notRegular)
            std::printf ("%s refused in %.1f ms\n", c.what, elapsed);
    }

    juce::MemoryBlock data;
    // The loop only compares sizes; this checks that read delivers the file's actual bytes.
    ASSERT_EQ (OutsideFile::read (regular, limit, data), Status::ok);
    EXPECT_EQ (data.toString(), "0123456789");
}

// Without read permission, checked as an ordinary user (the superuser reads every file).
TEST (OutsideFile, AFileWithoutReadPermissionIsUnreadable)
{
    const ScopedTemporaryFolder folder ("qvextrel-outside");
    const auto file = folder.file ("secret");
    file.replaceWithText ("x");
    // 0200 leaves the owner only write permission, so opening for reading fails for anyone but the
    // superuser.
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0200), 0);

    const auto result = ChildProcess::run ([&file]
    {
        // 100 separates a failure to drop privileges from the check's own failure, which returns
        // 1.
        if (! ChildProcess::becomeOrdinaryUser())
            return 100;

        juce::MemoryBlock data;
        const auto checked = OutsideFile::check (file, 10);
        const auto read = OutsideFile::read (file, 10, data);
        // 0 only when both calls report unreadable and read left the block empty.
        return checked == OutsideFile::Status::unreadable && read == checked && data.isEmpty() ? 0 : 1;
    });

    EXPECT_EQ (result, 0);
}
