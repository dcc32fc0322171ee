#include "PresetManager.h"
#include "DisplayState.h"
#include "DurableFileWriter.h"
#include "OutsideFile.h"
#include "PluginState.h"
#include "SafeXml.h"
#include "UserFolders.h"

namespace
{
    bool isWindowsDeviceName (const juce::String& name)
    {
        // Windows opens the device for these names whatever extension follows.
        const auto stem = name.upToFirstOccurrenceOf (".", false, false).trimEnd();

        for (auto* device : { "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$" })
            if (stem.equalsIgnoreCase (device))
                return true;

        return stem.length() == 4
            && (stem.startsWithIgnoreCase ("COM") || stem.startsWithIgnoreCase ("LPT"))
            && juce::CharacterFunctions::isDigit (stem[3]);
    }

    /** A trimmed name must name a plain file directly in the preset folder on every system: no
        separators, control characters or characters Windows forbids, no leading "~" (a home
        folder here), no trailing dot or space (which rules out "." and ".." too), and no
        Windows device name. */
    bool isValidPresetName (const juce::String& name)
    {
        if (name.isEmpty() || name.containsAnyOf ("<>:\"/\\|?*"))
            return false;

        for (auto p = name.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();

            if (c < 0x20 || c == 0x7f)
                return false;
        }

        return ! name.startsWithChar ('~')
            && ! name.endsWithChar ('.') && ! name.endsWithChar (' ')
            && ! isWindowsDeviceName (name);
    }

    /** The names that savePreset writes. Any root is read, and tags match ignoring case, as
        loadPreset finds them. */
    const SafeXml::Vocabulary& getPresetVocabulary()
    {
        static const auto vocabulary = []
        {
            SafeXml::Vocabulary names;
            names.elements = { "Preset", PluginState::parametersType.toString().toStdString(), "PARAM",
                               DisplayState::type.toString().toStdString() };
            names.attributes = { "id", "value" };
            names.elementsIgnoreCase = true;
            names.unknownRootAs = "Preset";

            for (const auto& key : DisplayState::keys)
                names.attributes.push_back (key.toString().toStdString());

            return names;
        }();

        return vocabulary;
    }

    /** The first child element whose tag matches ignoring case (getChildByName asserts on a
        case mismatch). */
    const juce::XmlElement* findChildIgnoringCase (const juce::XmlElement& parent, const juce::String& tag)
    {
        for (auto* child : parent.getChildIterator())
            if (child->getTagName().equalsIgnoreCase (tag))
                return child;

        return nullptr;
    }
}

//==============================================================================
PresetManager::PresetManager (juce::AudioProcessorValueTreeState& parameterTree)
    : parameters (parameterTree),
      presetValues (std::make_unique<std::atomic<float>[]> ((size_t) parameterTree.processor.getParameters().size()))
{
    if (const auto base = UserFolders::findApplicationDataFolder(); base != juce::File())
    {
        presetDirectory = base.getChildFile ("KelmoAudio/qVextrel/Presets");
        presetDirectory.createDirectory();
    }

    snapshot = createDefaultDisplayState();
    rememberParameterValues();

    for (auto* parameter : parameters.processor.getParameters())
        parameter->addListener (this);
}

PresetManager::~PresetManager()
{
    for (auto* parameter : parameters.processor.getParameters())
        parameter->removeListener (this);
}

juce::ValueTree PresetManager::createDefaultDisplayState()
{
    juce::ValueTree state (DisplayState::type);
    state.setProperty (DisplayState::channelMode, 0, nullptr);
    state.setProperty (DisplayState::fftOrder, 13, nullptr);
    state.setProperty (DisplayState::curveDecay, static_cast<double> (0.95f), nullptr);
    state.setProperty (DisplayState::slopeDb, 0.0, nullptr);
    state.setProperty (DisplayState::overlapFactor, 4, nullptr);
    state.setProperty (DisplayState::viewMode, 0, nullptr);
    state.setProperty (DisplayState::vScale, 1, nullptr);
    state.setProperty (DisplayState::timeDivision, 2, nullptr);
    state.setProperty (DisplayState::spectralColoring, false, nullptr);
    return state;
}

//==============================================================================
void PresetManager::rememberParameterValues()
{
    const auto& all = parameters.processor.getParameters();

    for (int i = 0; i < all.size(); ++i)
        presetValues[(size_t) i] = all.getUnchecked (i)->getValue();
}

void PresetManager::parameterValueChanged (int parameterIndex, float)
{
    // The value written is the host's; the parameter's own value is what it made of it.
    const auto& all = parameters.processor.getParameters();

    if (! juce::isPositiveAndBelow (parameterIndex, all.size())
        || all.getUnchecked (parameterIndex)->getValue() != presetValues[(size_t) parameterIndex].load())
        modified = true;
}

void PresetManager::parameterGestureChanged (int, bool)   {}

bool PresetManager::isModified() const
{
    if (modified)
        return true;

    if (getDisplayState == nullptr || ! snapshot.isValid())
        return false;

    return ! getDisplayState().isEquivalentTo (snapshot);
}

juce::ValueTree PresetManager::getCurrentDisplayState() const
{
    return getDisplayState != nullptr ? getDisplayState() : createDefaultDisplayState();
}

bool PresetManager::isInPresetFolder (const juce::File& file) const
{
    return presetDirectory != juce::File() && file.getParentDirectory() == presetDirectory;
}

//==============================================================================
juce::Array<PresetEntry> PresetManager::getPresetList() const
{
    juce::Array<PresetEntry> presets;

    if (presetDirectory == juce::File())
        return presets;

    // Only what loadPreset could read: no pipe (whose reading would wait for a writer), device,
    // link leading nowhere or unreadable file. Opened and checked, not read: a file that holds
    // no preset is still listed, and refused when it is chosen.
    for (const auto& file : presetDirectory.findChildFiles (juce::File::findFiles, false, "*.xml"))
        if (OutsideFile::check (file, SafeXml::maxFileBytes) == OutsideFile::Status::ok)
            presets.add ({ file.getFileNameWithoutExtension(), file });

    std::sort (presets.begin(), presets.end(), [] (const PresetEntry& a, const PresetEntry& b)
    {
        return a.name.compareIgnoreCase (b.name) < 0;
    });

    return presets;
}

bool PresetManager::loadPreset (const PresetEntry& entry)
{
    SafeXml::Limits limits;
    limits.vocabulary = &getPresetVocabulary();
    const auto xml = SafeXml::parseFile (entry.file, limits);

    if (xml == nullptr)
        return false;

    auto applied = false;

    if (auto* parameterXml = findChildIgnoringCase (*xml, PluginState::parametersType.toString()))
    {
        if (const auto parameterState = juce::ValueTree::fromXml (*parameterXml); parameterState.isValid())
        {
            PluginState::applyParameterState (parameters, parameterState);
            applied = true;
        }
    }

    auto display = createDefaultDisplayState();

    if (auto* displayXml = findChildIgnoringCase (*xml, DisplayState::type.toString()))
    {
        if (const auto saved = juce::ValueTree::fromXml (*displayXml); saved.isValid())
        {
            // Whatever the tag's case, the tree is a DisplayState, so that comparing it with the
            // editor's state for the modified mark works.
            display = juce::ValueTree (DisplayState::type);
            display.copyPropertiesAndChildrenFrom (saved, nullptr);
        }
    }

    if (applyDisplayState != nullptr)
        applyDisplayState (display);

    // A copy: ValueTrees share their data, and the editor may keep and change what it is given.
    snapshot = display.createCopy();
    currentPresetName = entry.name;
    rememberParameterValues();
    modified = false;
    return applied;
}

void PresetManager::loadInit()
{
    for (auto* parameter : parameters.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ranged->setValueNotifyingHost (ranged->getDefaultValue());

    const auto display = createDefaultDisplayState();

    if (applyDisplayState != nullptr)
        applyDisplayState (display);

    currentPresetName = "Init";
    snapshot = display.createCopy();
    rememberParameterValues();
    modified = false;
}

bool PresetManager::savePreset (const juce::String& name)
{
    const auto trimmed = name.trim();

    if (! isValidPresetName (trimmed))
        return false;

    // getChildFile reads a leading "~" or "/" as an absolute path: check where it really lands.
    const auto file = presetDirectory.getChildFile (trimmed + ".xml");

    if (! isInPresetFolder (file))
        return false;

    const auto parameterState = parameters.copyState();
    const auto display = getCurrentDisplayState();

    juce::XmlElement preset ("Preset");

    for (const auto& tree : { parameterState, display })
        if (tree.isValid())
            if (auto xml = tree.createXml())
                preset.addChildElement (xml.release());

    juce::XmlElement::TextFormat format;
    format.addDefaultHeader = true;
    format.lineWrapLength = 60;
    format.newLineChars = "\r\n";

    // A failed write (a full disk, a read-only folder) leaves an existing preset as it was.
    if (! DurableFileWriter::writeXml (file, preset, format))
        return false;

    currentPresetName = trimmed;
    snapshot = display.createCopy();
    rememberParameterValues();
    modified = false;
    return true;
}

bool PresetManager::deletePreset (const PresetEntry& entry)
{
    const auto& file = entry.file;

    if (! file.existsAsFile() || ! file.hasFileExtension ("xml") || ! isInPresetFolder (file))
        return false;

    if (! file.deleteFile())
        return false;

    if (currentPresetName == entry.name)
    {
        currentPresetName = "Init";
        snapshot = getCurrentDisplayState().createCopy();
    }

    return true;
}
