#include "ScopedEditorSize.h"
#include "TemporaryHome.h"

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

ScopedEditorSize::ScopedEditorSize (juce::Rectangle<int> size) : home (std::make_unique<TemporaryHome>())
{
    if (setsAuthority)
        ::setenv ("XAUTHORITY", authorityFile.toRawUTF8(), 1);

    // JUCE's property format: <PROPERTIES><VALUE name="key" val="text"/>...</PROPERTIES>.
    auto document = userSettings.existsAsFile() ? juce::parseXML (userSettings.loadFileAsString()) : nullptr;

    if (document == nullptr || ! document->hasTagName ("PROPERTIES"))
        document = std::make_unique<juce::XmlElement> ("PROPERTIES");

    for (const auto* key : { "editorWidth", "editorHeight" })
        if (auto* old = document->getChildByAttribute ("name", key))
            document->removeChildElement (old, true);

    for (const auto& [key, value] : { std::pair ("editorWidth", size.getWidth()), std::pair ("editorHeight", size.getHeight()) })
    {
        auto* element = document->createNewChildElement ("VALUE");
        element->setAttribute ("name", key);
        element->setAttribute ("val", value);
    }

    const auto copy = getSettingsFile();
    copy.getParentDirectory().createDirectory();
    copy.replaceWithText (document->toString());
}

ScopedEditorSize::~ScopedEditorSize()
{
    if (setsAuthority)
        ::unsetenv ("XAUTHORITY");

    home.reset();
}
