#include "core/DurableFileWriter.h"
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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
