/*
 * Builds the top bar's buttons, turns their clicks into asynchronous popup menus and a delete
 * confirmation, and routes each chosen item to the preset manager or to one of the editor's
 * callbacks. showPresetMenu and showHelpMenu build a menu and hand it to showMenu, which counts
 * open menus and answers through a SafePointer, so a result that arrives after the bar is gone is
 * dropped. Preset results are matched against the list captured when the menu opened, while delete
 * reads the list again. The destructor closes whatever is still open, and hover hints work only
 * after setHintManager.
 */
#include "HeaderBar.h"

#include "AlertBoxes.h"
#include "BarIcons.h"

#include "../views/ThemePalette.h"

namespace
{
    constexpr const char* initPresetName = "Init";
    constexpr float buttonFontHeight = 14.0f;
    constexpr float itemHeight = 28.0f;
    constexpr float dividerVerticalInset = 8.0f;
    constexpr float dividerHorizontalInset = 4.0f;

    // Preset menu ids: the fixed items sit below 100, so the presets, 100 + index, never collide
    // with them. The help ids reuse 1 to 3, which is harmless because each menu has its own result
    // handler.
    constexpr int initItemId = 1;
    constexpr int savePresetItemId = 50;
    constexpr int deletePresetItemId = 51;
    constexpr int firstPresetItemId = 100;

    constexpr int aboutItemId = 1;
    constexpr int checkForUpdatesItemId = 2;
    constexpr int manualItemId = 3;
    constexpr int helpMenuMinimumWidth = 160;

    juce::String quoted (const juce::String& text)
    {
        return "\"" + text + "\"";
    }

    // With toggling off, these pills act as plain push buttons and never stay lit after a click.
    void makePushButton (PillButton& button)
    {
        button.setClickingTogglesState (false);
        button.setToggleState (false, juce::dontSendNotification);
    }
}

HeaderBar::HeaderBar (std::function<void()> onSettings)
    : presetButton (initPresetName, ThemePalette::textMuted, buttonFontHeight),
      divider (dividerVerticalInset, dividerHorizontalInset),
      settingsButton ("SETTINGS", ThemePalette::textMuted, buttonFontHeight),
      helpButton ("Help", ThemePalette::textMuted, buttonFontHeight)
{
    // All three buttons are made push buttons before the settings callback is moved in.
    for (auto* button : { &presetButton, &settingsButton, &helpButton })
        makePushButton (*button);

    settingsButton.setIcon (BarIcons::gear);
    helpButton.setIcon (BarIcons::questionMark);

    presetButton.onClick = [this] { showPresetMenu(); };
    settingsButton.onClick = std::move (onSettings);
    helpButton.onClick = [this] { showHelpMenu(); };

    addAndMakeVisible (logo);
    addAndMakeVisible (presetButton);
    addAndMakeVisible (divider);
    addAndMakeVisible (settingsButton);
    addAndMakeVisible (helpButton);
}

HeaderBar::~HeaderBar()
{
    // A menu or box left open would keep drawing with the window's look-and-feel, which goes
    // with the window; their result callbacks find this bar gone and do nothing.
    if (numOpenMenus > 0)
        juce::PopupMenu::dismissAllActiveMenus();

    AlertBoxes::dismiss (confirmationBox);
}

void HeaderBar::setPresetManager (PresetManager* manager)
{
    presetManager = manager;
    updatePresetLabel();
}

void HeaderBar::setHintManager (HintManager* manager)
{
    hintManager = manager;

    // Lets the bar receive the buttons' enter and exit events, which mouseEnter and mouseExit tell
    // apart by eventComponent.
    for (auto* button : { &presetButton, &settingsButton, &helpButton })
        button->addMouseListener (this, false);
}

void HeaderBar::updatePresetLabel()
{
    // Without a manager the label keeps its previous text, which is "Init" from the constructor.
    if (presetManager == nullptr)
        return;

    auto text = presetManager->getCurrentPresetName();

    if (presetManager->isModified())
        text << "*";

    presetButton.setButtonText (text);
}

//==============================================================================
juce::PopupMenu HeaderBar::createPresetMenu (const juce::Array<PresetEntry>& presets) const
{
    juce::PopupMenu menu;

    if (presetManager == nullptr)
        return menu;

    const auto& currentName = presetManager->getCurrentPresetName();
    const auto modified = presetManager->isModified();

    menu.addItem (initItemId, initPresetName, true, false);
    menu.addSeparator();

    // Preset i gets id 100 + i, so the third preset is 102. It is ticked only when its name
    // matches the current one and nothing is modified; a modified state ticks nothing.
    for (int i = 0; i < presets.size(); ++i)
        menu.addItem (firstPresetItemId + i, presets.getReference (i).name, true,
                      ! modified && presets.getReference (i).name == currentName);

    // Skipped for an empty list so that two separators never follow each other.
    if (! presets.isEmpty())
        menu.addSeparator();

    menu.addItem (savePresetItemId, "Save Preset...", true, false);
    // Disabled while "Init" is current, because Init has no file to delete.
    menu.addItem (deletePresetItemId, "Delete " + quoted (currentName), currentName != initPresetName, false);
    return menu;
}

juce::PopupMenu HeaderBar::createHelpMenu()
{
    juce::PopupMenu menu;
    menu.addItem (aboutItemId, "About qVextrel", true, false);
    menu.addItem (checkForUpdatesItemId, "Check for Updates", true, false);
    menu.addSeparator();
    menu.addItem (manualItemId, "Manual", true, false);
    return menu;
}

juce::MessageBoxOptions HeaderBar::createDeleteConfirmationOptions (const juce::String& presetName)
{
    return juce::MessageBoxOptions()
        .withIconType (juce::MessageBoxIconType::WarningIcon)
        .withTitle ("Delete Preset")
        .withMessage ("Delete " + quoted (presetName) + "? This cannot be undone.")
        .withButton ("Delete")
        .withButton ("Cancel");
}

void HeaderBar::showPresetMenu()
{
    if (presetManager == nullptr)
        return;

    // Captured by value in the result lambda, so the menu index maps to the exact list shown even
    // if the folder changes before the choice.
    auto presets = presetManager->getPresetList();

    showMenu (createPresetMenu (presets), presetButton, presetButton.getWidth(),
              [presets] (HeaderBar& header, int result) { header.handlePresetMenuResult (result, presets); });
}

void HeaderBar::showHelpMenu()
{
    showMenu (createHelpMenu(), helpButton, helpMenuMinimumWidth,
              [] (HeaderBar& header, int result) { header.handleHelpMenuResult (result); });
}

void HeaderBar::showMenu (const juce::PopupMenu& menu, const juce::Component& target, int minimumWidth,
                          std::function<void (HeaderBar&, int)> onResult)
{
    // Setting the look-and-feel on a copy leaves the caller's menu untouched.
    auto menuToShow = menu;
    menuToShow.setLookAndFeel (&getLookAndFeel());
    // Counted before showing, so the destructor knows a menu may still be on screen.
    ++numOpenMenus;

    menuToShow.showMenuAsync (juce::PopupMenu::Options()
                                  .withTargetScreenArea (target.getScreenBounds())
                                  .withMinimumWidth (minimumWidth),
                              [safeThis = juce::Component::SafePointer<HeaderBar> (this),
                               onResult = std::move (onResult)] (int result)
                              {
                                  // A result for a destroyed bar is ignored, and its count is
                                  // never decremented, which does not matter because the bar is
                                  // gone.
                                  if (auto* header = safeThis.getComponent())
                                  {
                                      --header->numOpenMenus;
                                      onResult (*header, result);
                                  }
                              });
}

void HeaderBar::handlePresetMenuResult (int result, const juce::Array<PresetEntry>& shownPresets)
{
    if (presetManager == nullptr)
        return;

    // A dismissed menu gives 0, which matches no branch and does nothing.
    if (result == initItemId)
    {
        presetManager->loadInit();
        updatePresetLabel();
    }
    else if (result == savePresetItemId)
    {
        if (onSavePresetRequested)
            onSavePresetRequested();
    }
    else if (result == deletePresetItemId)
    {
        // The folder may have changed while the menu was open: look the current preset up afresh.
        const auto& currentName = presetManager->getCurrentPresetName();

        // If the current preset has no entry, for example Init, no confirmation is shown.
        for (const auto& entry : presetManager->getPresetList())
        {
            if (entry.name == currentName)
            {
                showDeleteConfirmation (entry);
                break;
            }
        }
    }
    else if (result >= firstPresetItemId && result - firstPresetItemId < shownPresets.size())
    {
        // The range check above drops any id that does not index shownPresets. For example, result
        // 102 loads shownPresets[2] only when the list has at least three entries.
        presetManager->loadPreset (shownPresets.getReference (result - firstPresetItemId));
        updatePresetLabel();
    }
}

void HeaderBar::handleHelpMenuResult (int result)
{
    const auto callIfSet = [] (const std::function<void()>& callback)
    {
        if (callback)
            callback();
    };

    if (result == aboutItemId)
        callIfSet (onAbout);
    else if (result == checkForUpdatesItemId)
        callIfSet (onCheckForUpdates);
    else if (result == manualItemId)
        callIfSet (onManual);
}

void HeaderBar::showDeleteConfirmation (const PresetEntry& entry)
{
    // Only one confirmation is open at a time; an earlier box is closed before a new one is shown.
    AlertBoxes::dismiss (confirmationBox);

    // The entry is copied into the callback, so the file confirmed is the one named in the box.
    confirmationBox = AlertBoxes::show (createDeleteConfirmationOptions (entry.name), *this,
                                        [safeThis = juce::Component::SafePointer<HeaderBar> (this), entry] (int result)
                                        {
                                            if (auto* header = safeThis.getComponent())
                                                header->deleteConfirmed (result, entry);
                                        });
}

void HeaderBar::deleteConfirmed (int result, const PresetEntry& entry)
{
    // Only "Delete" (1) acts; "Cancel" (0) or a missing manager leaves everything as it is.
    if (result != 1 || presetManager == nullptr)
        return;

    presetManager->deletePreset (entry);
    updatePresetLabel();
}

//==============================================================================
void HeaderBar::paint (juce::Graphics& g)
{
    g.fillAll (ThemePalette::background);

    // The 1-pixel bottom line is skipped at zero width.
    if (getWidth() > 0)
    {
        g.setColour (ThemePalette::border.withAlpha (static_cast<juce::uint8> (0x4C)));
        g.fillRect (0, getHeight() - 1, getWidth(), 1);
    }
}

void HeaderBar::resized()
{
    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::row;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.alignItems = juce::FlexBox::AlignItems::center;
    box.justifyContent = juce::FlexBox::JustifyContent::flexStart;

    // The logo takes whatever width the fixed items leave: 120 + 12 + 28 + 8 + 28 = 196 pixels, so
    // an 800-pixel bar gives the logo 604.
    box.items.add (juce::FlexItem (logo).withFlex (1.0f).withHeight (itemHeight));
    box.items.add (juce::FlexItem (presetButton).withWidth (120.0f).withHeight (itemHeight));
    box.items.add (juce::FlexItem (divider).withWidth (12.0f).withHeight (itemHeight));
    box.items.add (juce::FlexItem (settingsButton).withWidth (28.0f).withHeight (itemHeight));
    // A component-less item that only adds an 8-pixel gap between settings and help.
    box.items.add (juce::FlexItem().withWidth (8.0f).withHeight (itemHeight));
    box.items.add (juce::FlexItem (helpButton).withWidth (28.0f).withHeight (itemHeight));

    box.performLayout (getLocalBounds().toFloat());
}

//==============================================================================
void HeaderBar::mouseEnter (const juce::MouseEvent& event)
{
    // Events on the bar itself are ignored, so only the three listened-to buttons push hints.
    if (hintManager == nullptr || event.eventComponent == this)
        return;

    if (event.eventComponent == &presetButton)
        currentHint = hintManager->pushHint ("CLICK", "Preset menu");
    else if (event.eventComponent == &settingsButton)
        currentHint = hintManager->pushHint ("CLICK", "Analyzer settings");
    else if (event.eventComponent == &helpButton)
        currentHint = hintManager->pushHint ("CLICK", "Help menu");
}

void HeaderBar::mouseExit (const juce::MouseEvent& event)
{
    if (event.eventComponent == this || hintManager == nullptr)
        return;

    // Leaving any button releases whichever hint is held.
    currentHint.release();
}
