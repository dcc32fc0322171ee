#include "core/DurableFileWriter.h"
#include "ChildProcess.h"
#include "FileWriteScenarios.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    juce::MemoryBlock bytesOf (const juce::String& text)
    {
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }

    /** Bytes as a string, so that empty blocks compare (MemoryBlock's == does not) and a
        failure prints the content. */
    std::string asString (const juce::MemoryBlock& block)
    {
        return block.isEmpty() ? std::string() : std::string (static_cast<const char*> (block.getData()), block.getSize());
    }

    std::string readBytes (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return asString (bytes);
    }

    mode_t permissionsOf (const juce::File& file)
    {
        struct stat info {};
        ::stat (file.getFullPathName().toRawUTF8(), &info);
        return info.st_mode & 07777;
    }

    /** A fresh folder of its own, removed with everything in it. */
    class DurableFileWriterTest : public ::testing::Test
    {
    protected:
        DurableFileWriterTest()     { folder.createDirectory(); }
        ~DurableFileWriterTest() override
        {
            ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
            folder.deleteRecursively();
        }

        juce::StringArray folderContent() const
        {
            juce::StringArray names;

            for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
                names.add (file.getFileName());

            names.sort (false);
            return names;
        }

        bool writeBlock (const juce::File& file, const juce::MemoryBlock& block)
        {
            return DurableFileWriter::write (file, block.getData(), block.getSize());
        }

        const juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory)
                                      .getNonexistentChildFile ("qvextrel-durable", {}, false) };
        const juce::File target { folder.getChildFile ("target.xml") };
    };
}

//==============================================================================
TEST_F (DurableFileWriterTest, WritesAndReplacesEveryByteLeavingNoTemporaryFile)
{
    juce::MemoryBlock binary (70000);

    for (size_t i = 0; i < binary.getSize(); ++i)
        binary[i] = static_cast<char> (i * 7);

    for (const auto& content : { juce::MemoryBlock(), bytesOf ("first"), binary, bytesOf ("short again") })
    {
        SCOPED_TRACE (content.getSize());
        ASSERT_TRUE (writeBlock (target, content));
        EXPECT_EQ (readBytes (target), asString (content));
        EXPECT_EQ (folderContent(), juce::StringArray ("target.xml"));
    }
}

TEST_F (DurableFileWriterTest, TextIsUtf8WithoutByteOrderMarkAndXmlIsFormattedAsAsked)
{
    const juce::String text (juce::CharPointer_UTF8 (u8"Über\r\nBass"));
    ASSERT_TRUE (DurableFileWriter::writeText (target, text));
    EXPECT_EQ (readBytes (target), std::string ("\xc3\x9c" "ber\r\nBass"));

    juce::XmlElement xml ("Preset");
    xml.createNewChildElement ("Display")->setAttribute ("channelMode", 2);
    juce::XmlElement::TextFormat format;
    format.newLineChars = "\r\n";
    format.lineWrapLength = 60;

    ASSERT_TRUE (DurableFileWriter::writeXml (target, xml, format));
    EXPECT_EQ (target.loadFileAsString(), xml.toString (format));
}

// A replaced file keeps its permissions; a new file gets those of any new file (0666 less the
// umask), not the owner-only mode of a temporary file.
TEST_F (DurableFileWriterTest, PermissionsAreThoseOfTheReplacedOrOfANewFile)
{
    const auto umask = ::umask (022);

    ASSERT_TRUE (DurableFileWriter::writeText (target, "new"));
    EXPECT_EQ (permissionsOf (target), 0644u);

    ::chmod (target.getFullPathName().toRawUTF8(), 0640);
    ASSERT_TRUE (DurableFileWriter::writeText (target, "replaced"));
    EXPECT_EQ (permissionsOf (target), 0640u);

    ::umask (umask);
}

TEST_F (DurableFileWriterTest, TargetsThatCannotBeAFileAreRefused)
{
    const auto plainFile = folder.getChildFile ("plain");
    ASSERT_TRUE (plainFile.replaceWithText ("x"));
    folder.getChildFile ("sub").createDirectory();

    for (const auto& bad : { juce::File(), folder.getChildFile ("sub"), folder.getChildFile ("missing/target.xml"),
                             plainFile.getChildFile ("target.xml") })
    {
        SCOPED_TRACE (bad.getFullPathName());
        EXPECT_FALSE (DurableFileWriter::writeText (bad, "content"));
    }

    EXPECT_EQ (folderContent(), juce::StringArray ({ "plain", "sub" }));
    EXPECT_EQ (plainFile.loadFileAsString(), "x");
}

// Each failure leaves the old file byte for byte and no temporary file. The conditions are real:
// a file-size limit fails the write part-way (as a full disk does), and an ordinary user (the
// tests may run as root, which ignores permissions) can neither create a file in a read-only
// folder nor, in a sticky folder like /tmp, rename over a file that someone else owns.
TEST_F (DurableFileWriterTest, FailuresLeaveTheOldFileAndNoTemporaryFile)
{
    juce::MemoryBlock large (64 * 1024);
    large.fillWith (0x5a);
    const auto old = bytesOf ("<Preset>the old content</Preset>");
    const auto isRoot = ::geteuid() == 0;

    struct Case
    {
        const char* name;
        int folderMode;
        std::function<bool()> restrictChild;
        bool needsRoot;
    };

    const std::vector<Case> cases {
        { "disk full part-way", 0755, [] { return ChildProcess::limitFileSize (4096); }, false },
        { "disk full at once", 0755, [] { return ChildProcess::limitFileSize (0); }, false },
        { "read-only folder", 0555, [] { return ChildProcess::becomeOrdinaryUser(); }, false },
        { "sticky folder, file of another user", 01777, [] { return ChildProcess::becomeOrdinaryUser(); }, true },
        { "disk full part-way, unnamed files refused", 0755,
          [] { return ChildProcess::refuseUnnamedFiles() && ChildProcess::limitFileSize (4096); }, false },
        { "read-only folder, unnamed files refused", 0555,
          [] { return ChildProcess::refuseUnnamedFiles() && ChildProcess::becomeOrdinaryUser(); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        if (c.needsRoot && ! isRoot)
            continue;

        ASSERT_TRUE (writeBlock (target, old));
        ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), static_cast<mode_t> (c.folderMode)), 0);

        const auto result = ChildProcess::run ([&]
        {
            if (! c.restrictChild())
                return ChildProcess::setUpFailed;

            return writeBlock (target, large) ? 1 : 0;
        });

        ::chmod (folder.getFullPathName().toRawUTF8(), 0755);

        EXPECT_EQ (result, 0) << "1: the write reported success";
        EXPECT_EQ (readBytes (target), asString (old));
        EXPECT_EQ (folderContent(), juce::StringArray ("target.xml"));
    }
}

// Until the commit the file written has no name, so that a process ended in any way meanwhile
// (SIGKILL here) leaves the folder as it was. Where the file system refuses unnamed files it has
// a temporary name from the start (which the host tool removes on the endings it can catch), and
// the write works as before: the new content, the replaced file's mode, nothing left behind.
TEST_F (DurableFileWriterTest, UntilItIsCompleteTheFileHasNoName)
{
    const auto old = bytesOf ("<Preset>the old content</Preset>");
    constexpr int killed = -1, named = 2, unnamed = 3, failed = 4;

    struct Case { const char* name; bool unnamedFilesRefused; int result; };

    for (const auto& c : { Case { "unnamed files", false, killed }, Case { "unnamed files refused", true, 0 } })
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (writeBlock (target, old));
        ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0640), 0);

        const auto result = ChildProcess::run ([&]
        {
            if (c.unnamedFilesRefused && ! ChildProcess::refuseUnnamedFiles())
                return ChildProcess::setUpFailed;

            DurableFileWriter::Stream stream;

            if (! stream.open (target) || ! stream.write ("new", 3))
                return failed;

            const auto hasName = juce::File (stream.getTemporaryPath()).existsAsFile()
                              && folderContent().size() == 2;

            if (hasName != c.unnamedFilesRefused)
                return hasName ? named : unnamed;

            if (! c.unnamedFilesRefused)
                ::raise (SIGKILL);

            return stream.commit() && readBytes (target) == "new" && permissionsOf (target) == 0640
                       && folderContent() == juce::StringArray ("target.xml") ? 0 : failed;
        });

        EXPECT_EQ (result, c.result) << "2: the file had a name, 3: it had none, 4: the write failed";

        if (c.result == killed)
        {
            EXPECT_EQ (readBytes (target), asString (old));
        }

        EXPECT_EQ (folderContent(), juce::StringArray ("target.xml"));
    }
}

// The unnamed file gets a temporary name only at the commit, to replace a file; one that another
// process took meanwhile is passed over, and its file left alone. A new file needs no other
// name, and the taken one is not even looked at.
TEST_F (DurableFileWriterTest, ANameTakenBeforeTheCommitIsPassedOver)
{
    for (const auto replaces : { true, false })
    {
        SCOPED_TRACE (replaces ? "file replaced" : "new file");
        target.deleteFile();

        if (replaces)
        {
            ASSERT_TRUE (DurableFileWriter::writeText (target, "old"));
        }

        DurableFileWriter::Stream stream;
        ASSERT_TRUE (stream.open (target));
        const juce::File taken (stream.getTemporaryPath());
        ASSERT_TRUE (taken.replaceWithText ("another process's"));

        ASSERT_TRUE (stream.write ("new", 3));
        ASSERT_TRUE (stream.commit());
        EXPECT_EQ (readBytes (target), "new");
        EXPECT_EQ (taken.loadFileAsString(), "another process's");
        EXPECT_EQ (folderContent().size(), 2);
        taken.deleteFile();
    }
}

// Every name that a save gives in the folder, as the kernel reports them (inotify): a new file
// only ever has its own name, so that nothing can be left under another whatever ends the
// process; a file that replaces another has a hidden temporary name for the moment before the
// rename, the one window in which a SIGKILL leaves something; where unnamed files are refused,
// the temporary name is there from the start.
TEST_F (DurableFileWriterTest, ANewFileOnlyEverHasItsOwnName)
{
    struct Case { const char* name; bool replaces, unnamedFilesRefused; bool hasTemporaryName; };

    for (const auto& c : { Case { "new file", false, false, false }, Case { "file replaced", true, false, true },
                           Case { "new file, unnamed files refused", false, true, true } })
    {
        SCOPED_TRACE (c.name);
        target.deleteFile();

        if (c.replaces)
        {
            ASSERT_TRUE (DurableFileWriter::writeText (target, "old"));
        }

        const auto watch = ::inotify_init1 (IN_CLOEXEC | IN_NONBLOCK);
        ASSERT_GE (watch, 0);
        ASSERT_GE (::inotify_add_watch (watch, folder.getFullPathName().toRawUTF8(), IN_CREATE | IN_MOVED_TO), 0);

        const auto result = ChildProcess::run ([&]
        {
            if (c.unnamedFilesRefused && ! ChildProcess::refuseUnnamedFiles())
                return ChildProcess::setUpFailed;

            return DurableFileWriter::writeText (target, "new") ? 0 : 1;
        });

        EXPECT_EQ (result, 0);
        EXPECT_EQ (readBytes (target), "new");

        juce::StringArray names;
        alignas (inotify_event) char events[4096];

        for (ssize_t length; (length = ::read (watch, events, sizeof (events))) > 0;)
            for (auto* p = events; p < events + length;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (p);
                names.add (event->len > 0 ? juce::String::fromUTF8 (event->name) : juce::String());
                p += sizeof (inotify_event) + event->len;
            }

        ::close (watch);

        EXPECT_EQ (names.contains ("target.xml"), true) << names.joinIntoString (", ");
        EXPECT_EQ (names.size(), c.hasTemporaryName ? 2 : 1) << names.joinIntoString (", ");

        if (c.hasTemporaryName && names.size() == 2)
        {
            EXPECT_TRUE (names[0].matchesWildcard (".target.xml.*.tmp", false)) << names[0];
        }

        EXPECT_EQ (folderContent(), juce::StringArray ("target.xml"));
    }
}

//==============================================================================
// A target that is a symbolic link stays a link and the file at its end gets the content, in
// that file's own folder; a link that leads nowhere is refused, and so is a file that the user
// may not write (although the rename would need only the folder's permission) and a folder
// they may not write. A refusal changes nothing and leaves nothing behind.
TEST_F (DurableFileWriterTest, LinksStayLinksAndFilesTheUserMayNotWriteAreRefused)
{
    for (const auto& scenario : FileWriteScenarios::all())
    {
        SCOPED_TRACE (scenario.name);
        const auto here = folder.getChildFile (juce::String ("here-") + juce::String ((int) scenario.kind));
        const auto elsewhere = folder.getChildFile (juce::String ("elsewhere-") + juce::String ((int) scenario.kind));
        ASSERT_TRUE (here.createDirectory() && elsewhere.createDirectory());

        const auto arranged = FileWriteScenarios::arrange (scenario, here.getChildFile ("target.xml"), elsewhere,
                                                           "<Preset>the old content</Preset>");
        const auto saved = FileWriteScenarios::save (scenario, [&] { return DurableFileWriter::writeText (arranged.target, "new content"); });
        FileWriteScenarios::restorePermissions (arranged);

        FileWriteScenarios::expectOutcome (scenario, arranged, saved, [] (const std::string& bytes) { return bytes == "new content"; });
    }
}

// Links are followed from the folder that holds each one ("../" included), up to the limit; a
// longer chain, a loop, a link to a folder or to a dangling link is refused.
TEST_F (DurableFileWriterTest, ChainsOfLinksAreFollowedUpToTheLimit)
{
    using FileWriteScenarios::makeLink;
    const auto sub = folder.getChildFile ("sub");
    ASSERT_TRUE (sub.createDirectory());
    const auto real = folder.getChildFile ("real");
    ASSERT_TRUE (real.replaceWithText ("old"));

    // sub/up -> ../real, and a chain of links each naming the next, the last naming sub/up.
    ASSERT_TRUE (makeLink ("../real", sub.getChildFile ("up")));
    const auto chainTo = [&] (int length)
    {
        auto next = juce::String ("sub/up");

        for (int i = length - 1; i >= 1; --i)
        {
            const auto name = "chain-" + juce::String (length) + "-" + juce::String (i);
            makeLink (next, folder.getChildFile (name));
            next = name;
        }

        return folder.getChildFile (next);
    };

    const auto longest = chainTo (DurableFileWriter::maxLinkHops);
    const auto tooLong = chainTo (DurableFileWriter::maxLinkHops + 1);

    ASSERT_TRUE (makeLink ("loop-b", folder.getChildFile ("loop-a")));
    ASSERT_TRUE (makeLink ("loop-a", folder.getChildFile ("loop-b")));
    ASSERT_TRUE (makeLink ("sub", folder.getChildFile ("to-folder")));
    ASSERT_TRUE (makeLink ("nothing", sub.getChildFile ("gone")));
    ASSERT_TRUE (makeLink ("sub/gone", folder.getChildFile ("to-dangling-link")));

    const auto namesBefore = folderContent();

    EXPECT_TRUE (DurableFileWriter::writeText (sub.getChildFile ("up"), "through ../"));
    EXPECT_EQ (real.loadFileAsString(), "through ../");

    EXPECT_TRUE (DurableFileWriter::writeText (longest, "through the longest chain"));
    EXPECT_EQ (real.loadFileAsString(), "through the longest chain");

    for (const auto& refused : { tooLong, folder.getChildFile ("loop-a"), folder.getChildFile ("to-folder"),
                                 folder.getChildFile ("to-dangling-link") })
    {
        SCOPED_TRACE (refused.getFileName());
        EXPECT_FALSE (DurableFileWriter::writeText (refused, "refused"));
    }

    EXPECT_EQ (real.loadFileAsString(), "through the longest chain");
    EXPECT_EQ (folderContent(), namesBefore);
    EXPECT_EQ (FileWriteScenarios::namesIn (sub), juce::StringArray ({ "gone", "up" }));
    EXPECT_TRUE (FileWriteScenarios::isLink (longest) && FileWriteScenarios::isLink (sub.getChildFile ("up")));
}

// The file at the end of a link keeps its permissions, as a file replaced directly does.
TEST_F (DurableFileWriterTest, AFileReachedThroughALinkKeepsItsPermissions)
{
    const auto real = folder.getChildFile ("real");
    ASSERT_TRUE (real.replaceWithText ("old"));
    ASSERT_EQ (::chmod (real.getFullPathName().toRawUTF8(), 0640), 0);
    ASSERT_TRUE (FileWriteScenarios::makeLink ("real", target));

    ASSERT_TRUE (DurableFileWriter::writeText (target, "new"));
    EXPECT_EQ (permissionsOf (real), 0640u);
    EXPECT_EQ (real.loadFileAsString(), "new");
}

// Asked to, the writer keeps the file it replaces under another name in that file's folder,
// replacing an older one of that name, and renames nothing when there was no file to replace
// or the write does not happen.
TEST_F (DurableFileWriterTest, TheReplacedFileCanBeKeptUnderAnotherName)
{
    const auto kept = folder.getChildFile ("target.xml.kept");
    const auto write = [this] (const juce::String& text, const juce::String& keepAs)
    {
        return DurableFileWriter::write (target, text.toRawUTF8(), text.getNumBytesAsUTF8(), keepAs);
    };

    EXPECT_TRUE (write ("first", "target.xml.kept"));
    EXPECT_EQ (folderContent(), juce::StringArray ("target.xml")) << "nothing to keep for a new file";

    EXPECT_TRUE (write ("second", "target.xml.kept"));
    EXPECT_EQ (kept.loadFileAsString(), "first");
    EXPECT_EQ (target.loadFileAsString(), "second");

    EXPECT_TRUE (write ("third", "target.xml.kept"));
    EXPECT_EQ (kept.loadFileAsString(), "second") << "an older kept file is replaced";
    EXPECT_EQ (target.loadFileAsString(), "third");

    // A name that is not a plain file name is refused before anything happens.
    for (const auto* bad : { "sub/kept", "..", "." })
    {
        SCOPED_TRACE (bad);
        EXPECT_FALSE (write ("refused", bad));
    }

    EXPECT_EQ (target.loadFileAsString(), "third");
    EXPECT_EQ (kept.loadFileAsString(), "second");
    EXPECT_EQ (folderContent(), juce::StringArray ({ "target.xml", "target.xml.kept" }));

    // A write that fails keeps nothing aside: the target stays where and as it was.
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0555), 0);
    const auto result = ChildProcess::run ([&]
    {
        if (! ChildProcess::becomeOrdinaryUser())
            return ChildProcess::setUpFailed;

        return write ("refused", "target.xml.kept") ? 1 : 0;
    });
    ::chmod (folder.getFullPathName().toRawUTF8(), 0755);

    EXPECT_EQ (result, 0);
    EXPECT_EQ (target.loadFileAsString(), "third");
    EXPECT_EQ (kept.loadFileAsString(), "second");
    EXPECT_EQ (folderContent(), juce::StringArray ({ "target.xml", "target.xml.kept" }));

    // Through a link, the file at its end is kept aside in its own folder; the link stays.
    const auto elsewhere = folder.getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());
    const auto dotfile = elsewhere.getChildFile ("dotfile");
    ASSERT_TRUE (dotfile.replaceWithText ("linked old"));
    const auto link = folder.getChildFile ("link");
    ASSERT_TRUE (FileWriteScenarios::makeLink (dotfile.getFullPathName(), link));

    const juce::String text ("linked new");
    EXPECT_TRUE (DurableFileWriter::write (link, text.toRawUTF8(), text.getNumBytesAsUTF8(), "kept"));
    EXPECT_TRUE (FileWriteScenarios::isLink (link));
    EXPECT_EQ (dotfile.loadFileAsString(), "linked new");
    EXPECT_EQ (elsewhere.getChildFile ("kept").loadFileAsString(), "linked old");
    EXPECT_FALSE (folder.getChildFile ("kept").exists());
}

// A target whose path is as long as a path may be (PATH_MAX with its NUL) is written and
// replaced as any other: its temporary name, longer than its own, would not fit a path, so
// the names in its folder are given through the folder. Where unnamed files are refused the
// temporary file has that longer name from the start.
TEST_F (DurableFileWriterTest, ATargetWhosePathIsTheLongestIsWrittenAndReplaced)
{
    const juce::String fileName ("t.xml");
    const auto folderLength = PATH_MAX - 1 - 1 - fileName.length();
    auto path = folder.getFullPathName();

    while (folderLength - path.length() > 1 + NAME_MAX + 2)
        path += "/" + juce::String::repeatedString ("d", NAME_MAX);

    path += "/" + juce::String::repeatedString ("e", folderLength - path.length() - 1);
    const juce::File deep (path);
    ASSERT_TRUE (deep.createDirectory());
    const auto longest = deep.getChildFile (fileName);
    ASSERT_EQ (longest.getFullPathName().getNumBytesAsUTF8(), static_cast<size_t> (PATH_MAX - 1));

    struct Case { const char* name; bool replaces, unnamedFilesRefused; };

    for (const auto& c : { Case { "new file", false, false }, Case { "file replaced", true, false },
                           Case { "new file, unnamed files refused", false, true },
                           Case { "file replaced, unnamed files refused", true, true } })
    {
        SCOPED_TRACE (c.name);
        ::unlink (longest.getFullPathName().toRawUTF8());

        if (c.replaces)
        {
            const auto fd = ::open (longest.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            ASSERT_GE (fd, 0);
            ASSERT_EQ (::write (fd, "old", 3), 3);
            ::close (fd);
        }

        const auto result = ChildProcess::run ([&]
        {
            if (c.unnamedFilesRefused && ! ChildProcess::refuseUnnamedFiles())
                return ChildProcess::setUpFailed;

            return DurableFileWriter::writeText (longest, "new") ? 0 : 1;
        });

        EXPECT_EQ (result, 0);
        EXPECT_EQ (readBytes (longest), "new");
        EXPECT_EQ (deep.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "a temporary file was left behind";
    }
}
