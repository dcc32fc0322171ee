#include "AlertBoxes.h"
#include "PluginEditor.h"
#include "SettingsStore.h"
#include "views/ThemePalette.h"

namespace
{
    /** Gives the window it listens to the keyboard focus whenever the window is brought to the
        front (also when the X server maps it), unless the window has the focus already; goes
        with the window. A window takes the focus on entering its modal state, but under a
        window manager it is not mapped yet then, and the X server cannot focus it; the window
        manager may not give it the focus either (openbox keeps it where the user clicked in
        the last half second, and JUCE gives its windows no user time to tell otherwise). */
    class KeyboardFocusWhenShown final : public juce::ComponentListener
    {
    public:
        static void attachTo (juce::Component& window)
        {
            window.addComponentListener (new KeyboardFocusWhenShown());
        }

        void componentBroughtToFront (juce::Component& window) override
        {
            if (window.isShowing() && ! window.hasKeyboardFocus (true))
                window.grabKeyboardFocus();
        }

        void componentBeingDeleted (juce::Component& window) override
        {
            window.removeComponentListener (this);
            delete this;
        }

    private:
        KeyboardFocusWhenShown() = default;
    };
}

//==============================================================================
void qVextrelAudioProcessorEditor::togglePreferencePanel()
{
    if (preferencePanel != nullptr)
    {
        // Closing deletes the panel: nothing of it is touched afterwards.
        preferencePanel->revertAndClose();
        return;
    }

    preferencePanel = std::make_unique<PreferencePanel> (&spectrumAnalyzer, &pluginProcessor.parameters,
                                                         [this] { applyTheme(); });

    preferencePanel->onSaved = [this]
    {
        // Key by key into the processor's tree: a whole-tree replace could drop what a host's
        // state restore on another thread put there in between.
        juce::ValueTree saved ("DisplaySettings");
        SettingsStore::saveDisplaySettingsToState (spectrumAnalyzer, ThemePalette::themeIndex, saved);

        for (int i = 0; i < saved.getNumProperties(); ++i)
        {
            const auto key = saved.getPropertyName (i);
            pluginProcessor.setDisplaySetting (key, saved[key]);
        }
    };

    preferencePanel->onClose = [this] { closePreferencePanel(); };

    panelBackdrop = std::make_unique<PanelBackdrop>();
    panelBackdrop->onClick = [this]
    {
        if (preferencePanel != nullptr)
            preferencePanel->revertAndClose();
    };

    addAndMakeVisible (*panelBackdrop);
    addAndMakeVisible (*preferencePanel);
    resized();
}

void qVextrelAudioProcessorEditor::closePreferencePanel()
{
    // Runs inside a handler that the panel or the backdrop owns: both are taken out first and
    // deleted last, and the caller touches nothing of them afterwards.
    auto panel = std::move (preferencePanel);
    auto backdrop = std::move (panelBackdrop);
    panel.reset();
    backdrop.reset();
}

//==============================================================================
void qVextrelAudioProcessorEditor::showSavePresetDialog()
{
    if (savePresetDialog != nullptr)
    {
        savePresetDialog->toFront (true);
        return;
    }

    auto* window = new juce::AlertWindow ("Save Preset", "Enter preset name:", juce::MessageBoxIconType::NoIcon, nullptr);
    window->setLookAndFeel (&lookAndFeel);

    const auto& currentName = presetManager.getCurrentPresetName();
    window->addTextEditor ("name", currentName == "Init" ? juce::String() : currentName, {}, false);
    window->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // JUCE gives an alert window's buttons the first place in its focus order and its text
    // fields none, so the window's keyboard focus went to "Save" and a name typed at once went
    // nowhere. Placed with the buttons, the field comes first, being above them: it takes the
    // focus with its text selected, Return still saves and Escape still cancels.
    if (auto* nameField = window->getTextEditor ("name"))
        nameField->setExplicitFocusOrder (1);

    KeyboardFocusWhenShown::attachTo (*window);

    // The window may outlive the editor (the host can close it meanwhile): the handler reaches
    // the editor only through a safe pointer, and the modal manager deletes the window once.
    savePresetDialog = window;
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create ([safeThis = juce::Component::SafePointer<qVextrelAudioProcessorEditor> (this),
                                                                   safeWindow = juce::Component::SafePointer<juce::AlertWindow> (window)] (int result)
                             {
                                 if (safeThis != nullptr)
                                     safeThis->savePresetDialogFinished (result, safeWindow.getComponent());
                             }),
                             true);
}

void qVextrelAudioProcessorEditor::savePresetDialogFinished (int result, juce::AlertWindow* window)
{
    if (result != 1 || window == nullptr)
        return;

    const auto name = window->getTextEditorContents ("name").trim();

    if (name.isEmpty())
        return;

    presetManager.savePreset (name);

    if (headerBar != nullptr)
        headerBar->updatePresetLabel();
}

void qVextrelAudioProcessorEditor::showAboutBox()
{
    if (aboutBox != nullptr)
    {
        aboutBox->toFront (true);
        return;
    }

    const auto message = juce::String ("Version: ") + "1.0.0" + "\n"
                       + "Manufacturer: KelmoAudio\n"
                       + "\n"
                       + "Spectrum Analyzer\n"
                       + "kelmoaudio.example";

    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::InfoIcon)
                             .withTitle ("qVextrel")
                             .withMessage (message)
                             .withButton ("OK")
                             .withAssociatedComponent (this);

    aboutBox = AlertBoxes::show (options, *this, [] (int) {});
}
