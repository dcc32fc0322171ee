#include "SettingsFile.h"

#include "core/DurableFileWriter.h"
#include "core/OutsideFile.h"
#include "core/SafeXml.h"

#include <cstdio>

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

    if (doNotSave || location == juce::File() || location.isDirectory()
         || ! location.getParentDirectory().createDirectory())
        return false;

    // A file that the last reload could not use is kept under another name, unless it has
    // become readable since (another instance saved over it).
    bool refused = false;
    const auto keepOld = unreadableOnDisk && readDocument (refused) == nullptr && refused;
    auto keptName = keepOld ? location.getFileName() + unreadableSuffix : juce::String();

    // The writer replaces only regular files (where links lead): a named pipe or a device in
    // the file's place, or a link to one, is moved aside here, by its name.
    if (keepOld && OutsideFile::check (location, SafeXml::maxFileBytes) == OutsideFile::Status::notRegular)
    {
        const auto kept = location.getSiblingFile (keptName);

        if (::rename (location.getFullPathName().toRawUTF8(), kept.getFullPathName().toRawUTF8()) != 0)
            return false;

        keptName = {};
    }

    if (! DurableFileWriter::writeXml (location, *createXml(), {}, keptName))
        return false;

    unreadableOnDisk = false;
    setNeedsToBeSaved (false);
    return true;
}

std::unique_ptr<juce::XmlElement> SettingsFile::readDocument (bool& refused) const
{
    refused = false;

    if (location == juce::File() || ! location.existsAsFile())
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
