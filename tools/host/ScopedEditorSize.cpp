#include "ScopedEditorSize.h"
#include "PrivateHome.h"

#include "core/OutsideFile.h"
#include "core/SafeXml.h"

bool ScopedEditorSize::parse (const juce::String& text, juce::Rectangle<int>& size, juce::String& error)
{
    const auto width = text.upToFirstOccurrenceOf ("x", false, true).trim();
    const auto height = text.fromFirstOccurrenceOf ("x", false, true).trim();
    const auto isWhole = [] (const juce::String& number)
    {
        return number.isNotEmpty() && number.length() < 6 && number.containsOnly ("0123456789");
    };

    if (isWhole (width) && isWhole (height))
    {
        size = { width.getIntValue(), height.getIntValue() };

        if (juce::isPositiveAndNotGreaterThan (size.getWidth() - minWidth, maxWidth - minWidth)
            && juce::isPositiveAndNotGreaterThan (size.getHeight() - minHeight, maxHeight - minHeight))
            return true;
    }

    error = "--size must be WIDTHxHEIGHT within the editor's limits, " + juce::String (minWidth) + "x" + juce::String (minHeight)
          + " to " + juce::String (maxWidth) + "x" + juce::String (maxHeight) + ", got \"" + text + "\"";
    return false;
}

juce::File ScopedEditorSize::getSettingsFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
               .getChildFile ("KelmoAudio/qVextrel/qVextrel.settings");
}

ScopedEditorSize::ScopedEditorSize (std::optional<juce::Rectangle<int>> size)
{
    const auto userSettings = getSettingsFile();
    home = std::make_unique<PrivateHome>();

    if (home->getError().isNotEmpty())
    {
        error = home->getError();
        return;
    }

    const auto copy = getSettingsFile();

    if (! copy.getParentDirectory().createDirectory())
    {
        error = "cannot write in the private home folder " + home->getFolder().getFullPathName();
        return;
    }

    if (! size.has_value())
    {
        // Read as the plug-in reads it: a named pipe, a socket or a device (which the plug-in
        // refuses unread, and whose reading could wait for ever), a symbolic link in a loop or a
        // file over its size limit is not copied, so that the plug-in starts from its defaults,
        // as it would with that file.
        juce::MemoryBlock settings;
        const auto status = OutsideFile::read (userSettings, SafeXml::maxFileBytes, settings);
        const auto inALoop = status == OutsideFile::Status::unreadable
                          && OutsideFile::classify (userSettings).kind == OutsideFile::Kind::linkLoop;

        if ((status == OutsideFile::Status::ok && ! copy.replaceWithData (settings.getData(), settings.getSize()))
            || (status == OutsideFile::Status::unreadable && ! inALoop))
            error = "cannot copy the settings file " + userSettings.getFullPathName() + " into the private home folder";

        return;
    }

    // JUCE's property format: <PROPERTIES><VALUE name="key" val="text"/>...</PROPERTIES>.
    // Read as the plug-in reads it: a file it would refuse is replaced by one with the size alone.
    SafeXml::Limits limits;
    limits.vocabulary = &SafeXml::getPropertiesVocabulary();
    auto document = SafeXml::parseFile (userSettings, limits);

    if (document == nullptr || document->getTagName() != "PROPERTIES")
        document = std::make_unique<juce::XmlElement> ("PROPERTIES");

    // A value that holds XML was read as its markup: written as the value's text, which the
    // plug-in reads as the same value.
    for (auto* value : document->getChildIterator())
    {
        if (auto* markup = value->getFirstChildElement(); markup != nullptr && markup->isTextElement())
        {
            value->setAttribute ("val", markup->getText());
            value->deleteAllTextElements();
        }
    }

    for (const auto* key : { "editorWidth", "editorHeight" })
        if (auto* old = document->getChildByAttribute ("name", key))
            document->removeChildElement (old, true);

    for (const auto& [key, value] : { std::pair ("editorWidth", size->getWidth()), std::pair ("editorHeight", size->getHeight()) })
    {
        auto* element = document->createNewChildElement ("VALUE");
        element->setAttribute ("name", key);
        element->setAttribute ("val", value);
    }

    if (! copy.replaceWithText (document->toString()))
        error = "cannot write the settings file's copy in the private home folder " + home->getFolder().getFullPathName();
}

// Out of line: PrivateHome is complete here.
ScopedEditorSize::~ScopedEditorSize() = default;
