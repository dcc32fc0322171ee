/*
 * Exercises the header bar's layout, its push buttons, the preset and help menus, the delete
 * confirmation and the hover hints, using a real processor and preset manager set up in a
 * temporary home. The fixture puts the header inside a parent that carries a look-and-feel, then
 * attaches the preset manager. describe flattens a PopupMenu into "id text" lines, so a test can
 * compare a whole menu, item IDs included, in one check. Modal boxes and button clicks finish
 * asynchronously, so tests pump the message loop before checking. Tests that open a real
 * confirmation box are skipped when no display is available.
 */
#include "BarTestSupport.h"
#include "SettingsTestSupport.h"

#include "core/ParameterIDs.h"
#include "core/PluginProcessor.h"
#include "core/PresetManager.h"
#include "ui/HeaderBar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    /** The menu as lines: "id text", with " [ticked]" and " [disabled]" marks; "---" for a
        separator. */
    Calls describe (const juce::PopupMenu& menu)
    {
        // Lines are collected in iteration order. An item that is both ticked and disabled reads
        // "id text [ticked] [disabled]".
        Calls lines;

        // The iterator is built without recursion, so items inside submenus are not listed.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();

            if (item.isSeparator)
            {
                lines.push_back ("---");
                continue;
            }

            // The ID leads each line, so a test checks both the text and the number the result
            // handler will receive.
            auto line = std::to_string (item.itemID) + " " + item.text.toStdString();

            if (item.isTicked)
                line += " [ticked]";

            if (! item.isEnabled)
                line += " [disabled]";

            lines.push_back (line);
        }

        return lines;
    }

    void changeGain (qVextrelAudioProcessor& processor)
    {
        auto* gain = processor.parameters.getParameter (ParameterIDs::gain);
        // The gain always moves to a different value: from 0.8 it goes to 0.2, and from any value
        // at or below 0.5 it goes to 0.8. This is how tests make the state differ from the loaded
        // preset.
        gain->setValueNotifyingHost (gain->getValue() > 0.5f ? 0.2f : 0.8f);
    }

    /** A processor and its preset manager in a private home, and a header inside a parent that
        carries the window's look-and-feel. */
    class HeaderBarTest : public ::testing::Test
    {
    protected:
        HeaderBarTest()
        {
            // The look-and-feel is set on the parent before the header is added, so the header and
            // the boxes it opens inherit it.
            window.setLookAndFeel (&lookAndFeel);
            window.setBounds (0, 0, 1076, HeaderBar::barHeight);
            header = std::make_unique<HeaderBar> ([this] { ++settingsClicks; });
            header->setBounds (window.getLocalBounds());
            window.addAndMakeVisible (*header);
            // The preset manager is attached last, once the header already has its bounds and
            // parent.
            header->setPresetManager (&presets);
        }

        ~HeaderBarTest() override
        {
            // The header is destroyed while the parent still holds the look-and-feel, so nothing
            // it opened outlives that link. Member order then destroys lookAndFeel only after
            // window.
            header.reset();
            window.setLookAndFeel (nullptr);
        }

        PresetEntry entryNamed (const juce::String& name) const
        {
            for (const auto& entry : presets.getPresetList())
                if (entry.name == name)
                    return entry;

            // A default entry is returned when no name matches exactly. The comparison is
            // case-sensitive, which the case-only test relies on.
            return {};
        }

        juce::StringArray presetNames() const
        {
            juce::StringArray names;

            for (const auto& entry : presets.getPresetList())
                names.add (entry.name);

            return names;
        }

        juce::AlertWindow* openBox() const
        {
            // Null when no confirmation is open or the open component is not an AlertWindow.
            return dynamic_cast<juce::AlertWindow*> (header->getOpenConfirmationBox());
        }

        // Declaration order matters: the home exists before the preset manager, and the processor
        // is built before presets binds to its parameters.
        ScopedTemporaryHome home;
        qVextrelAudioProcessor processor;
        PresetManager presets { processor.parameters };
        juce::LookAndFeel_V4 lookAndFeel;
        juce::Component window;
        std::unique_ptr<HeaderBar> header;
        int settingsClicks = 0;
    };

    /** Whether any window on the desktop still draws with this look-and-feel. */
    bool desktopUses (juce::LookAndFeel& lookAndFeel)
    {
        auto& desktop = juce::Desktop::getInstance();

        // Covers top-level desktop components, such as popup menus and alert windows, that the
        // header may have opened.
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (&desktop.getComponent (i)->getLookAndFeel() == &lookAndFeel)
                return true;

        return false;
    }
}

TEST_F (HeaderBarTest, LayoutGivesTheLogoAllButTheFixedItemsAtTheRight)
{
    struct Expected { const char* name; juce::Component* control; juce::Rectangle<int> bounds; };

    // In a 1076-wide bar, help sits flush right at 1048..1076 with an 8-pixel gap before settings
    // (1012..1040). The 12-wide divider is at 1000 and the 120-wide preset pill at 880, so the
    // logo gets the remaining 0..880.
    const Expected cases[] = {
        { "logo", &header->logo, { 0, 6, 880, 28 } },
        { "preset pill", &header->presetButton, { 880, 6, 120, 28 } },
        { "divider", &header->divider, { 1000, 6, 12, 28 } },
        { "settings", &header->settingsButton, { 1012, 6, 28, 28 } },
        { "help", &header->helpButton, { 1048, 6, 28, 28 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.control->getBounds(), c.bounds) << c.name;
}

TEST_F (HeaderBarTest, ButtonsArePushButtonsAndSettingsRunsItsCallback)
{
    for (auto* button : { &header->presetButton, &header->settingsButton, &header->helpButton })
    {
        // All three buttons are momentary: a click never leaves them toggled.
        EXPECT_FALSE (button->getClickingTogglesState());
        EXPECT_FALSE (button->getToggleState());
    }

    EXPECT_EQ (header->settingsButton.getButtonText(), "SETTINGS");
    EXPECT_EQ (header->helpButton.getButtonText(), "Help");

    // triggerClick posts its click asynchronously, so the callback runs only after the messages
    // are pumped.
    header->settingsButton.triggerClick();
    pumpMessages();
    EXPECT_EQ (settingsClicks, 1);
    EXPECT_FALSE (header->settingsButton.getToggleState());
}

TEST_F (HeaderBarTest, PresetLabelShowsTheNameAndAModifiedMark)
{
    EXPECT_EQ (header->presetButton.getButtonText(), "Init");

    changeGain (processor);
    header->updatePresetLabel();
    EXPECT_EQ (header->presetButton.getButtonText(), "Init*");

    // Saving makes the new preset current and unmodified, so the modified mark disappears.
    ASSERT_TRUE (presets.savePreset ("Bright"));
    header->updatePresetLabel();
    EXPECT_EQ (header->presetButton.getButtonText(), "Bright");

    // Without a preset manager the label stays as it is and the pill opens nothing.
    HeaderBar bare (nullptr);
    bare.updatePresetLabel();
    bare.showPresetMenu();
    // The text is the button's initial "Init", since there is no manager to read a name from.
    EXPECT_EQ (bare.presetButton.getButtonText(), "Init");
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_TRUE (describe (bare.createPresetMenu ({})).empty());
}

TEST_F (HeaderBarTest, PresetMenuListsInitPresetsSaveAndDelete)
{
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        Calls expected;
    };

    // The cases run in order on shared state, each building on the ones before. Delete names the
    // current preset and is disabled for Init. Saved presets start at ID 100 in list order,
    // between separators.
    const Case cases[] = {
        { "empty folder, Init current", [] {},
          { "1 Init", "---", "50 Save Preset...", "51 Delete \"Init\" [disabled]" } },
        { "Init current and modified", [this] { changeGain (processor); },
          { "1 Init", "---", "50 Save Preset...", "51 Delete \"Init\" [disabled]" } },
        { "the current preset is ticked", [this]
          {
              ASSERT_TRUE (presets.savePreset ("Bass"));
              ASSERT_TRUE (presets.savePreset ("Lead"));
          },
          { "1 Init", "---", "100 Bass", "101 Lead [ticked]", "---", "50 Save Preset...", "51 Delete \"Lead\"" } },
        { "a modified state ticks nothing", [this] { changeGain (processor); },
          { "1 Init", "---", "100 Bass", "101 Lead", "---", "50 Save Preset...", "51 Delete \"Lead\"" } },
        { "Init loaded again", [this] { presets.loadInit(); },
          { "1 Init", "---", "100 Bass", "101 Lead", "---", "50 Save Preset...", "51 Delete \"Init\" [disabled]" } },
        { "what could not be loaded is not listed", [this]
          {
              // A FIFO, a symlink to a device and a dangling symlink, all named .xml, sit in the
              // preset folder, yet none of them is listed.
              const auto folder = entryNamed ("Bass").file.getParentDirectory();
              ASSERT_EQ (::mkfifo (folder.getChildFile ("Pipe.xml").getFullPathName().toRawUTF8(), 0600), 0);
              ASSERT_EQ (::symlink ("/dev/zero", folder.getChildFile ("Device.xml").getFullPathName().toRawUTF8()), 0);
              ASSERT_EQ (::symlink ("Nowhere.xml", folder.getChildFile ("Gone.xml").getFullPathName().toRawUTF8()), 0);
          },
          { "1 Init", "---", "100 Bass", "101 Lead", "---", "50 Save Preset...", "51 Delete \"Init\" [disabled]" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.arrange();
        EXPECT_EQ (describe (header->createPresetMenu (presets.getPresetList())), c.expected);
    }
}

TEST_F (HeaderBarTest, NamesDifferingOnlyInCaseAreTickedAndDeletedExactly)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no X display: run under xvfb-run";

    // Both names are kept as separate presets. Only "Bass", the later save and current preset, is
    // ticked, and the lowercase one appears exactly once.
    ASSERT_TRUE (presets.savePreset ("bass"));
    ASSERT_TRUE (presets.savePreset ("Bass"));

    const auto lines = describe (header->createPresetMenu (presets.getPresetList()));
    EXPECT_EQ (std::count (lines.begin(), lines.end(), "100 bass") + std::count (lines.begin(), lines.end(), "101 bass"), 1);
    EXPECT_EQ (std::count (lines.begin(), lines.end(), "100 Bass [ticked]") + std::count (lines.begin(), lines.end(), "101 Bass [ticked]"), 1);

    // With an empty shown list, ID 51 still targets the current preset, "Bass", so only "bass"
    // remains.
    header->handlePresetMenuResult (51, {});
    ASSERT_NE (openBox(), nullptr);
    openBox()->triggerButtonClick ("Delete");
    pumpMessages();
    EXPECT_EQ (presetNames(), juce::StringArray ({ "bass" }));
}

TEST_F (HeaderBarTest, PresetMenuResultsLoadSaveAndIgnoreTheRest)
{
    ASSERT_TRUE (presets.savePreset ("Alpha"));
    ASSERT_TRUE (presets.savePreset ("Beta"));
    // This snapshot is taken before "Aardvark" is saved. The list is ordered by name, so Aardvark
    // would take ID 100 in a fresh list, but here ID 100 still means Alpha.
    const auto shown = presets.getPresetList();

    int saveRequests = 0;
    header->onSavePresetRequested = [&saveRequests] { ++saveRequests; };

    // The list as the menu showed it decides, even after the folder changed.
    ASSERT_TRUE (presets.savePreset ("Aardvark"));
    header->handlePresetMenuResult (100, shown);
    EXPECT_EQ (presets.getCurrentPresetName(), "Alpha");
    EXPECT_EQ (header->presetButton.getButtonText(), "Alpha");

    changeGain (processor);
    header->handlePresetMenuResult (1, shown);
    EXPECT_EQ (presets.getCurrentPresetName(), "Init");
    EXPECT_EQ (header->presetButton.getButtonText(), "Init");

    header->handlePresetMenuResult (50, shown);
    EXPECT_EQ (saveRequests, 1);

    // Only 1, 50, 51 and 100..101 act on this list. 102 is one past the two shown presets, and 99
    // is one below them.
    for (const auto ignored : { 0, 2, 49, 52, 99, 102, 1000, -1 })
    {
        header->handlePresetMenuResult (ignored, shown);
        EXPECT_EQ (presets.getCurrentPresetName(), "Init") << ignored;
    }

    EXPECT_EQ (saveRequests, 1);

    // Save with no callback assigned does nothing.
    header->onSavePresetRequested = nullptr;
    // The expectation is just that an empty callback is not called.
    header->handlePresetMenuResult (50, shown);
}

TEST_F (HeaderBarTest, HelpMenuItemsAndResults)
{
    EXPECT_EQ (describe (HeaderBar::createHelpMenu()),
               (Calls { "1 About qVextrel", "2 Check for Updates", "---", "3 Manual" }));

    Calls called;
    header->onAbout = [&called] { called.push_back ("about"); };
    header->onCheckForUpdates = [&called] { called.push_back ("updates"); };
    header->onManual = [&called] { called.push_back ("manual"); };

    // 0, 4 and -1 are ignored, and each valid result fires its callback once, in order.
    for (const auto result : { 1, 2, 3, 0, 4, -1 })
        header->handleHelpMenuResult (result);

    EXPECT_EQ (called, (Calls { "about", "updates", "manual" }));

    header->onAbout = nullptr;
    header->handleHelpMenuResult (1);    // an empty callback is skipped
}

TEST (HeaderBarConfirmation, DeleteBoxAsksWithWarningTitleTextAndTwoButtons)
{
    const auto options = HeaderBar::createDeleteConfirmationOptions ("My \"Mix\"");
    EXPECT_EQ (options.getIconType(), juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (options.getTitle(), "Delete Preset");
    // The preset name is quoted as given; its own quotes are not escaped.
    EXPECT_EQ (options.getMessage(), "Delete \"My \"Mix\"\"? This cannot be undone.");
    EXPECT_EQ (options.getNumButtons(), 2);
    EXPECT_EQ (options.getButtonText (0), "Delete");
    EXPECT_EQ (options.getButtonText (1), "Cancel");
}

TEST_F (HeaderBarTest, DeleteThroughTheConfirmationRemovesTheFileAndCancelChangesNothing)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no X display: run under xvfb-run";

    ASSERT_TRUE (presets.savePreset ("Keep"));
    ASSERT_TRUE (presets.savePreset ("Doomed"));
    const auto file = entryNamed ("Doomed").file;
    ASSERT_TRUE (file.existsAsFile());
    // The modified state is set before the confirmation and must survive the delete.
    changeGain (processor);    // the delete keeps the modified mark

    // Cancel: the box closes and nothing changes.
    header->handlePresetMenuResult (51, {});
    auto* box = openBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Delete Preset");
    EXPECT_EQ (box->getAlertType(), juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (box->getNumButtons(), 2);
    EXPECT_EQ (&box->getLookAndFeel(), &lookAndFeel) << "the box is drawn with the window's look-and-feel";

    juce::StringArray buttonTexts;
    for (auto* child : box->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            buttonTexts.add (button->getButtonText());

    EXPECT_EQ (buttonTexts, juce::StringArray ({ "Delete", "Cancel" }));

    // The box closes asynchronously, so it is gone only after pumping.
    box->triggerButtonClick ("Cancel");
    pumpMessages();
    EXPECT_EQ (openBox(), nullptr);
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (presetNames(), juce::StringArray ({ "Doomed", "Keep" }));
    EXPECT_EQ (presets.getCurrentPresetName(), "Doomed");

    // Delete: the file and the list entry go, the label falls back to "Init" with the mark.
    header->handlePresetMenuResult (51, {});
    ASSERT_NE (openBox(), nullptr);
    openBox()->triggerButtonClick ("Delete");
    pumpMessages();
    EXPECT_EQ (openBox(), nullptr);
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (presetNames(), juce::StringArray ({ "Keep" }));
    // Deleting the current preset makes the label fall back to Init, keeping the modified mark.
    EXPECT_EQ (header->presetButton.getButtonText(), "Init*");
}

TEST_F (HeaderBarTest, DeleteOfAPresetNoLongerInTheFolderShowsNothing)
{
    ASSERT_TRUE (presets.savePreset ("Gone"));
    ASSERT_TRUE (entryNamed ("Gone").file.deleteFile());

    // The file is already missing when the delete is requested, so no box opens.
    header->handlePresetMenuResult (51, {});
    EXPECT_EQ (openBox(), nullptr);

    // A confirmation for a file that vanished meanwhile only refreshes the label.
    changeGain (processor);
    // Result 1 for an entry whose file does not exist deletes nothing. The current name stays
    // "Gone", still marked modified. Result 0 with a default entry is expected to do nothing.
    header->deleteConfirmed (1, PresetEntry { "Gone", home.getHome().getChildFile ("Gone.xml") });
    EXPECT_EQ (header->presetButton.getButtonText(), "Gone*");
    header->deleteConfirmed (0, entryNamed ("Gone"));
}

TEST_F (HeaderBarTest, MenusAndBoxStillOpenWhenTheHeaderGoesAreDismissedAndReachNothing)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no X display: run under xvfb-run";

    ASSERT_TRUE (presets.savePreset ("Victim"));
    const auto file = entryNamed ("Victim").file;
    auto* modal = juce::ModalComponentManager::getInstance();

    struct Case { const char* what; std::function<void (HeaderBar&)> open; };

    const Case cases[] = {
        { "preset menu", [] (HeaderBar& h) { h.showPresetMenu(); } },
        { "help menu", [] (HeaderBar& h) { h.showHelpMenu(); } },
        { "delete confirmation", [] (HeaderBar& h) { h.handlePresetMenuResult (51, {}); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.open (*header);
        pumpMessages();
        // Exactly one modal component (menu or box) is open before the header is destroyed.
        ASSERT_EQ (modal->getNumModalComponents(), 1);
        EXPECT_TRUE (desktopUses (lookAndFeel));

        // Destroying the header must dismiss the modal without running any action: the file and
        // the current preset are unchanged afterwards.
        header.reset();
        pumpMessages();

        EXPECT_EQ (modal->getNumModalComponents(), 0);
        EXPECT_FALSE (desktopUses (lookAndFeel)) << "nothing left drawing with the window's look-and-feel";
        EXPECT_TRUE (file.existsAsFile());
        EXPECT_EQ (presets.getCurrentPresetName(), "Victim");

        // The replacement header has a no-op settings callback, so settingsClicks is not counted
        // from here on.
        header = std::make_unique<HeaderBar> ([] {});
        window.addAndMakeVisible (*header);
        header->setBounds (window.getLocalBounds());
        header->setPresetManager (&presets);
    }
}

TEST_F (HeaderBarTest, EachButtonPushesItsHintOnEntryAndReleasesItOnExit)
{
    HintManager hints;
    ShownHints shown;
    shown.attachTo (hints);
    header->setHintManager (&hints);

    expectHintWhileInside (*header, shown, {
        { &header->presetButton, "CLICK|Preset menu" },
        { &header->settingsButton, "CLICK|Analyzer settings" },
        { &header->helpButton, "CLICK|Help menu" },
    });

    shown.shown.clear();
    // Entering help after preset replaces the hint. Leaving the header itself keeps it, and only
    // leaving help restores "HOVER|default".
    header->mouseEnter (mouseEventFor (header->presetButton));
    header->mouseEnter (mouseEventFor (header->helpButton));
    EXPECT_EQ (shown.current(), "CLICK|Help menu");
    header->mouseExit (mouseEventFor (*header));
    EXPECT_EQ (shown.current(), "CLICK|Help menu");
    header->mouseExit (mouseEventFor (header->helpButton));
    EXPECT_EQ (shown.current(), "HOVER|default");

    shown.shown.clear();
    // The logo, the divider and the header itself push no hint.
    for (auto* quiet : std::initializer_list<juce::Component*> { &header->logo, &header->divider, header.get() })
        header->mouseEnter (mouseEventFor (*quiet));

    EXPECT_TRUE (shown.shown.empty());
}
