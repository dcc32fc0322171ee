#include "SettingsFile.h"

#include "core/DurableFileWriter.h"
#include "core/OutsideFile.h"
#include "core/SafeXml.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{
    // JUCE's XML property format: <PROPERTIES><VALUE name="key" val="text"/>...</PROPERTIES>,
    // a value that holds an XML element being stored as a child element instead.
    constexpr const char* fileTag        = "PROPERTIES";
    constexpr const char* valueTag       = "VALUE";
    constexpr const char* nameAttribute  = "name";
    constexpr const char* valueAttribute = "val";
}

SettingsFile::SettingsFile (const juce::File& locationToUse, const Options& optionsToUse)
    : juce::PropertiesFile (juce::File(), optionsToUse),
      location (locationToUse),
      doNotSave (optionsToUse.doNotSave)
{
    reload();
}

SettingsFile::~SettingsFile()
{
    saveIfNeeded();

    // Whatever happened above, the base class has no file to write and must not try.
    setNeedsToBeSaved (false);
}

bool SettingsFile::saveIfNeeded()
{
    const juce::ScopedLock sl (getLock());
    return (! needsToBeSaved()) || save();
}

std::unique_ptr<juce::XmlElement> SettingsFile::createXml()
{
    const juce::ScopedLock sl (getLock());

    auto doc = std::make_unique<juce::XmlElement> (fileTag);
    const auto& props = getAllProperties();

    for (int i = 0; i < props.size(); ++i)
    {
        auto* e = doc->createNewChildElement (valueTag);
        e->setAttribute (nameAttribute, props.getAllKeys()[i]);

        const auto& value = props.getAllValues()[i];

        if (auto element = SafeXml::parse (value))
            e->addChildElement (element.release());
        else
            e->setAttribute (valueAttribute, value);
    }

    return doc;
}

bool SettingsFile::save()
{
    const juce::ScopedLock sl (getLock());

    if (doNotSave || location == juce::File())
        return false;

    // Kinds told by stat: juce::File::isDirectory takes a socket or a block device for a folder.
    if (OutsideFile::classify (location).kind == OutsideFile::Kind::folder
         || ! location.getParentDirectory().createDirectory())
        return failed();

    // A file that the last reload could not use is kept under another name, unless it has
    // become readable since (another instance saved over it).
    bool refused = false;
    const auto keepOld = unreadableOnDisk && readDocument (refused) == nullptr && refused;
    auto keptName = keepOld ? location.getFileName() + unreadableSuffix : juce::String();

    // The writer replaces only regular files (where links lead): a named pipe, a socket or a
    // device in the file's place, a link to one, or a link in a loop, is moved aside here, by
    // its name.
    if (keepOld && OutsideFile::classify (location).kind != OutsideFile::Kind::regularFile)
    {
        const auto kept = location.getSiblingFile (keptName);

        if (::rename (location.getFullPathName().toRawUTF8(), kept.getFullPathName().toRawUTF8()) != 0)
            return failed();

        keptName = {};
    }

    if (! DurableFileWriter::writeXml (location, *createXml(), {}, keptName))
        return failed();

    unreadableOnDisk = false;
    setNeedsToBeSaved (false);
    return true;
}

bool SettingsFile::failed() const
{
    // The editor has no place to show this (a save may come as it closes), and the settings
    // are saved again at each change: the host's log gets a reason once, not at each save.
    static juce::String lastReported;
    const auto error = errno;
    const auto path = OutsideFile::classify (location);
    juce::String reason;

    if (path.kind == OutsideFile::Kind::regularFile
         && ::faccessat (AT_FDCWD, location.getFullPathName().toRawUTF8(), W_OK, AT_EACCESS) != 0)
        reason = "the user may not write it";
    else if (path.isUnreachable())
        reason = "it cannot be reached: " + OutsideFile::describe (path);
    else if (path.kind != OutsideFile::Kind::regularFile && path.kind != OutsideFile::Kind::missing)
        reason = "it is " + OutsideFile::describe (path);
    else
        reason = "it could not be written (" + juce::String::fromUTF8 (std::strerror (error)) + ")";

    const auto message = "qVextrel: the settings are not saved to " + location.getFullPathName() + ": " + reason;

    if (message != lastReported)
    {
        lastReported = message;
        juce::Logger::writeToLog (message);
    }

    return false;
}

std::unique_ptr<juce::XmlElement> SettingsFile::readDocument (bool& refused) const
{
    refused = false;

    // Missing, a link that leads nowhere, or a folder: nothing to read, and nothing to keep.
    // Anything else there is read, or refused (a pipe, a socket or a device unopened).
    if (const auto path = OutsideFile::classify (location);
        path.kind == OutsideFile::Kind::missing || path.kind == OutsideFile::Kind::danglingLink || path.kind == OutsideFile::Kind::folder)
        return {};

    SafeXml::Limits limits;
    limits.vocabulary = &SafeXml::getPropertiesVocabulary();
    auto doc = SafeXml::parseFile (location, limits);

    // Tags are compared exactly: JUCE's own name matching ignores case but asserts on a mismatch.
    if (doc == nullptr || doc->getTagName() != fileTag)
    {
        refused = true;
        return {};
    }

    return doc;
}

bool SettingsFile::reload()
{
    const juce::ScopedLock sl (getLock());

    auto& props = getAllProperties();
    props.clear();

    const auto doc = readDocument (unreadableOnDisk);

    if (doc == nullptr)
        return ! unreadableOnDisk;

    for (auto* e : doc->getChildIterator())
    {
        if (e->getTagName() != valueTag)
            continue;

        const auto name = e->getStringAttribute (nameAttribute);

        if (name.isEmpty())
            continue;

        // A value that holds XML is read as the markup of its element.
        if (auto* child = e->getFirstChildElement())
            props.set (name, child->isTextElement() ? child->getText()
                                                    : child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
        else
            props.set (name, e->getStringAttribute (valueAttribute));
    }

    return true;
}
