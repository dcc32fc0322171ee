#pragma once

#include "Logo.h"
#include "PillButton.h"
#include "VerticalDivider.h"

#include "../core/PresetManager.h"
#include "../views/HintManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The strip across the top of the window: the logo, the preset pill (current preset name, "*"
    while modified; opens the preset menu), a divider, the settings button and the help button
    (opens the help menu). Menu choices become calls on the preset manager and the four callbacks
    that the editor assigns; each empty callback is skipped.

    Menus and the delete confirmation are asynchronous and reach the bar only while it exists;
    any of them still open when the bar is destroyed is dismissed with it, so none outlives the
    window's look-and-feel. Message thread only.
*/
class HeaderBar : public juce::Component
{
public:
    /** onSettings runs when the settings button is clicked. */
    explicit HeaderBar (std::function<void()> onSettings);
    ~HeaderBar() override;

    std::function<void()> onAbout;
    std::function<void()> onCheckForUpdates;
    std::function<void()> onManual;
    std::function<void()> onSavePresetRequested;

    /** The editor's preset manager (not owned); the pill shows its current name at once. */
    void setPresetManager (PresetManager* manager);

    /** Where hover hints of the three buttons go (not owned). */
    void setHintManager (HintManager* manager);

    /** Shows the current preset name, with "*" while the state differs from it. */
    void updatePresetLabel();

    void showPresetMenu();
    void showHelpMenu();

    /** The preset menu for this list: "Init" (1), the presets (100 + index; the current one
        ticked unless modified), "Save Preset..." (50) and "Delete" of the current preset (51,
        disabled for "Init"). Empty without a preset manager. */
    juce::PopupMenu createPresetMenu (const juce::Array<PresetEntry>& presets) const;

    /** "About qVextrel" (1), "Check for Updates" (2), a separator and "Manual" (3). */
    static juce::PopupMenu createHelpMenu();

    /** The options of the box that asks before a preset file is deleted: "Delete" gives 1,
        "Cancel" 0. */
    static juce::MessageBoxOptions createDeleteConfirmationOptions (const juce::String& presetName);

    /** Acts on a preset menu result; shownPresets is the list the menu was built from. */
    void handlePresetMenuResult (int result, const juce::Array<PresetEntry>& shownPresets);
    void handleHelpMenuResult (int result);

    /** Deletes the entry when the confirmation's result is 1, then refreshes the label. */
    void deleteConfirmed (int result, const PresetEntry& entry);

    /** The delete confirmation while it is open, else null. */
    juce::Component* getOpenConfirmationBox() const noexcept    { return confirmationBox.getComponent(); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;

private:
    HintManager* hintManager = nullptr;
    HintManager::ScopedHint currentHint;
    PresetManager* presetManager = nullptr;

    int numOpenMenus = 0;
    juce::Component::SafePointer<juce::Component> confirmationBox;

    void showMenu (const juce::PopupMenu& menu, const juce::Component& target, int minimumWidth,
                   std::function<void (HeaderBar&, int)> onResult);
    void showDeleteConfirmation (const PresetEntry& entry);

public:
    Logo logo;
    PillButton presetButton;
    VerticalDivider divider;
    PillButton settingsButton;
    PillButton helpButton;

    static constexpr int barHeight = 40;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderBar)
};
