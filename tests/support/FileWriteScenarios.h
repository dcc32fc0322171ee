#pragma once

#include "ChildProcess.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

/** The situations around a file that the plug-in saves (a preset, a target curve, the settings
    file), shared by the durable writer's tests and those of each of its callers: the target may
    be a symbolic link (to a file, to another link, into another folder, to nothing), the file
    may be read-only, or its folder.

    A test names the target as its caller saves it, arranges a scenario around it, saves through
    the caller (as the ordinary user "nobody" in a child process where permissions matter, since
    the tests run as root), and checks the outcome with expectOutcome. */
namespace FileWriteScenarios
{
    enum class Kind
    {
        plainFile,          // the earlier case: a regular file, replaced
        linkToFile,         // target -> "real-<name>" beside it
        linkToLink,         // target -> "hop-<name>" -> "real-<name>", both relative
        linkIntoOtherFolder,// target -> <elsewhere>/dotfile, absolute
        danglingLink,       // target -> <elsewhere>/missing
        readOnlyFile,       // a regular file the user may not write, in a folder they may
        readOnlyFolder      // a regular file the user may write, in a folder they may not
    };

    struct Scenario
    {
        Kind kind;
        const char* name;
        bool saved;            // whether the save succeeds
        bool asOrdinaryUser;   // saved by "nobody" in a child process
    };

    inline const std::vector<Scenario>& all()
    {
        static const std::vector<Scenario> scenarios {
            { Kind::plainFile,           "plain file",              true,  false },
            { Kind::linkToFile,          "link to a file",          true,  false },
            { Kind::linkToLink,          "link to a link",          true,  false },
            { Kind::linkIntoOtherFolder, "link into another folder", true, false },
            { Kind::danglingLink,        "dangling link",           false, false },
            { Kind::readOnlyFile,        "read-only file",          false, true  },
            { Kind::readOnlyFolder,      "read-only folder",        false, true  },
        };

        return scenarios;
    }

    inline juce::String linkText (const juce::File& link)
    {
        char text[4096];
        const auto length = ::readlink (link.getFullPathName().toRawUTF8(), text, sizeof (text));
        return length < 0 ? juce::String() : juce::String::fromUTF8 (text, (int) length);
    }

    inline bool isLink (const juce::File& file)
    {
        struct stat info {};
        return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode);
    }

    inline bool makeLink (const juce::String& text, const juce::File& link)
    {
        return ::symlink (text.toRawUTF8(), link.getFullPathName().toRawUTF8()) == 0;
    }

    inline std::string bytesOf (const juce::File& file)
    {
        juce::MemoryBlock bytes;

        if (! file.loadFileAsData (bytes) || bytes.isEmpty())
            return {};

        return std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
    }

    /** Every name in a folder (hidden ones included), links not followed, sorted. */
    inline juce::StringArray namesIn (const juce::File& folder)
    {
        juce::StringArray names;

        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories,
                                                    false, "*", juce::File::FollowSymlinks::no))
            names.add (f.getFileName());

        names.sort (false);
        return names;
    }

    /** What a scenario arranged, for expectOutcome. */
    struct Arranged
    {
        juce::File target;        // what the caller names
        juce::File content;       // the file that holds the content: the end of the links
        juce::File elsewhere;     // the second folder
        std::string oldBytes;
        std::vector<std::pair<juce::File, juce::String>> links;   // each link with its text
        juce::StringArray namesHere, namesElsewhere;              // the folders' names before the save
    };

    /** Arranges the scenario around target, whose folder must exist, with elsewhere a second
        existing folder: the file that holds the content gets oldContent. Permissions are set
        for the ordinary user where the scenario needs it; restorePermissions undoes that. */
    inline Arranged arrange (const Scenario& s, const juce::File& target, const juce::File& elsewhere,
                             const juce::String& oldContent)
    {
        Arranged a;
        a.target = target;
        a.elsewhere = elsewhere;
        a.oldBytes = oldContent.toStdString();

        const auto folder = target.getParentDirectory();
        const auto name = target.getFileName();
        const auto real = folder.getChildFile ("real-" + name);

        const auto link = [&a] (const juce::String& text, const juce::File& at)
        {
            EXPECT_TRUE (makeLink (text, at)) << at.getFullPathName();
            a.links.push_back ({ at, text });
        };

        switch (s.kind)
        {
            case Kind::plainFile:
            case Kind::readOnlyFile:
            case Kind::readOnlyFolder:
                a.content = target;
                break;

            case Kind::linkToFile:
                a.content = real;
                link (real.getFileName(), target);
                break;

            case Kind::linkToLink:
                a.content = real;
                link ("hop-" + name, target);
                link (real.getFileName(), folder.getChildFile ("hop-" + name));
                break;

            case Kind::linkIntoOtherFolder:
                a.content = elsewhere.getChildFile ("dotfile");
                link (a.content.getFullPathName(), target);
                break;

            case Kind::danglingLink:
                link (elsewhere.getChildFile ("missing").getFullPathName(), target);
                break;
        }

        if (a.content != juce::File())
        {
            EXPECT_TRUE (a.content.replaceWithText (oldContent));
        }

        const auto path = [] (const juce::File& f) { return f.getFullPathName().toRawUTF8(); };

        if (s.kind == Kind::readOnlyFile)
        {
            EXPECT_EQ (::chmod (path (folder), 0777), 0);
            EXPECT_EQ (::chmod (path (target), 0444), 0);
        }
        else if (s.kind == Kind::readOnlyFolder)
        {
            EXPECT_EQ (::chmod (path (target), 0666), 0);
            EXPECT_EQ (::chmod (path (folder), 0555), 0);
        }

        a.namesHere = namesIn (folder);
        a.namesElsewhere = namesIn (elsewhere);
        return a;
    }

    inline void restorePermissions (const Arranged& a)
    {
        ::chmod (a.target.getParentDirectory().getFullPathName().toRawUTF8(), 0755);
    }

    /** Runs the save, in a child process as the ordinary user when the scenario says so. */
    inline bool save (const Scenario& s, const std::function<bool()>& saveIt)
    {
        if (! s.asOrdinaryUser)
            return saveIt();

        const auto result = ChildProcess::run ([&]
        {
            if (! ChildProcess::becomeOrdinaryUser())
                return ChildProcess::setUpFailed;

            return saveIt() ? 1 : 0;
        });

        EXPECT_NE (result, ChildProcess::setUpFailed);
        EXPECT_NE (result, -1) << "the child did not exit normally";
        return result == 1;
    }

    /** Checks what a save left: each link is still the same link; the file at their end holds
        new content when the save succeeded (isNewContent decides) and the old bytes otherwise;
        a dangling link's target was not created; and both folders hold exactly the names they
        held before (no temporary file, nothing replaced by a regular file). */
    inline void expectOutcome (const Scenario& s, const Arranged& a, bool saved,
                               const std::function<bool (const std::string&)>& isNewContent)
    {
        EXPECT_EQ (saved, s.saved);

        for (const auto& [link, text] : a.links)
        {
            EXPECT_TRUE (isLink (link)) << link.getFullPathName() << " is no longer a link";
            EXPECT_EQ (linkText (link), text);
        }

        if (a.content != juce::File())
        {
            const auto bytes = bytesOf (a.content);

            if (s.saved)
            {
                EXPECT_TRUE (isNewContent (bytes)) << bytes;
            }
            else
            {
                EXPECT_EQ (bytes, a.oldBytes);
            }
        }

        EXPECT_EQ (namesIn (a.target.getParentDirectory()), a.namesHere);
        EXPECT_EQ (namesIn (a.elsewhere), a.namesElsewhere);
    }
}
