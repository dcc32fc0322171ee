// The drop-down pill's menu, opened for real: needs an X display (the test script runs the
// suites under Xvfb).
#include "UiTestSupport.h"

#include "ui/DropdownPill.h"
#include "ui/qVextrelLookAndFeel.h"

#include <gtest/gtest.h>

#include <memory>

using namespace UiTestSupport;

namespace
{
    const juce::StringArray decayItems { "Off", "Fast", "Med", "Slow" };

    int openMenus()
    {
        return juce::ModalComponentManager::getInstance()->getNumModalComponents();
    }

    juce::Component* openMenu()
    {
        return juce::ModalComponentManager::getInstance()->getModalComponent (0);
    }

    /** A window on the desktop holding one pill, as a bar holds it. */
    struct PillWindow
    {
        explicit PillWindow (juce::LookAndFeel* lookAndFeel = nullptr)
        {
            window.setLookAndFeel (lookAndFeel);
            window.setBounds (100, 100, 300, 60);
            window.addAndMakeVisible (*pill);
            pill->setBounds (20, 20, 64, 20);
            window.addToDesktop (0);
            window.setVisible (true);
        }

        ~PillWindow()
        {
            juce::PopupMenu::dismissAllActiveMenus();
            pumpMessagesUntil ([] { return openMenus() == 0; });
            pumpMessages (20);   // the closed menu's window goes after its result
            window.setLookAndFeel (nullptr);
        }

        void release()
        {
            pill->mouseUp (mouseEventAt (*pill, { 10.0f, 10.0f }));
            pumpMessages (20);
        }

        /** Picks the item with this 1-based position with the keyboard, as a user can. */
        static void pickWithKeys (int position)
        {
            auto* menu = openMenu();
            ASSERT_NE (menu, nullptr);

            for (int i = 0; i < position; ++i)
                menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));

            menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        }

        juce::Component window;
        std::unique_ptr<DropdownPill> pill = std::make_unique<DropdownPill> (decayItems, juce::Colours::orange);
    };

    class DropdownPillMenu : public ThemedTest
    {
    protected:
        void SetUp() override
        {
            ThemedTest::SetUp();

            if (! hasDisplay())
                GTEST_SKIP() << "no X display: run under xvfb-run";
        }
    };
}

TEST_F (DropdownPillMenu, PickStoresTheIndexAndReportsIt)
{
    PillWindow subject;
    std::vector<int> reported;
    subject.pill->onChange = [&] (int index) { reported.push_back (index); };

    subject.release();
    ASSERT_EQ (openMenus(), 1);

    PillWindow::pickWithKeys (3);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! reported.empty(); }));
    EXPECT_EQ (reported, std::vector<int> { 2 });
    EXPECT_EQ (subject.pill->getSelectedIndex(), 2);
    EXPECT_EQ (subject.pill->getCaption(), "MED");
    EXPECT_EQ (openMenus(), 0);

    // The next menu ticks "Med"; picking it again reports it again.
    juce::Thread::sleep ((int) DropdownPill::reopenGuardMs + 20);
    subject.release();
    ASSERT_EQ (openMenus(), 1);
    PillWindow::pickWithKeys (3);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return reported.size() == 2; }));
    EXPECT_EQ (reported[1], 2);
}

TEST_F (DropdownPillMenu, TheReleaseThatClosedTheMenuDoesNotReopenIt)
{
    PillWindow subject;
    int changes = 0;
    subject.pill->onChange = [&] (int) { ++changes; };

    subject.release();
    ASSERT_EQ (openMenus(), 1);

    // A click on the pill closes the menu with no pick (the result, 0, arrives a moment after
    // the menu has gone); the click's release follows.
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (pumpMessagesUntil ([] { return openMenus() == 0; }));
    pumpMessages (30);
    subject.release();
    EXPECT_EQ (openMenus(), 0);
    EXPECT_EQ (changes, 0);
    EXPECT_EQ (subject.pill->getSelectedIndex(), 0);

    // 200 ms after the menu closed, a release opens it again.
    juce::Thread::sleep ((int) DropdownPill::reopenGuardMs + 20);
    subject.release();
    EXPECT_EQ (openMenus(), 1);
}

TEST_F (DropdownPillMenu, NoMenuWhenDisabledOrEmpty)
{
    PillWindow subject;

    subject.window.setEnabled (false);   // a disabled bar
    subject.release();
    EXPECT_EQ (openMenus(), 0);

    subject.window.setEnabled (true);
    subject.pill->setEnabled (false);
    subject.release();
    EXPECT_EQ (openMenus(), 0);

    PillWindow empty;
    empty.window.removeChildComponent (empty.pill.get());
    empty.pill = std::make_unique<DropdownPill> (juce::StringArray(), juce::Colours::orange);
    empty.window.addAndMakeVisible (*empty.pill);
    int changes = 0;
    empty.pill->onChange = [&] (int) { ++changes; };
    empty.release();
    EXPECT_EQ (openMenus(), 0);
    EXPECT_EQ (changes, 0);
}

TEST_F (DropdownPillMenu, AnIndexOutsideTheListTicksNothingAndReportsNothing)
{
    PillWindow subject;
    int changes = 0;
    subject.pill->onChange = [&] (int) { ++changes; };

    // As a stored state or preset may bring it.
    subject.pill->setSelectedIndex (9);
    subject.release();
    ASSERT_EQ (openMenus(), 1);
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (pumpMessagesUntil ([] { return openMenus() == 0; }));

    EXPECT_EQ (changes, 0);
    EXPECT_EQ (subject.pill->getSelectedIndex(), 9);
    EXPECT_EQ (subject.pill->getCaption(), "");
}

TEST_F (DropdownPillMenu, AResultAfterThePillIsGoneDoesNothing)
{
    PillWindow subject;
    int changes = 0;
    subject.pill->onChange = [&] (int) { ++changes; };

    subject.release();
    ASSERT_EQ (openMenus(), 1);
    subject.pill.reset();

    PillWindow::pickWithKeys (2);
    ASSERT_TRUE (pumpMessagesUntil ([] { return openMenus() == 0; }));
    pumpMessages (20);
    EXPECT_EQ (changes, 0);
}

TEST_F (DropdownPillMenu, AHandlerThatDeletesThePillRunsToItsEnd)
{
    PillWindow subject;
    int changes = 0;
    subject.pill->onChange = [&subject, &changes, counted = std::make_shared<int> (1)] (int)
    {
        subject.pill.reset();
        changes += *counted;
    };

    subject.release();
    PillWindow::pickWithKeys (1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return changes == 1; }));
    EXPECT_EQ (subject.pill, nullptr);
}

TEST_F (DropdownPillMenu, EachWindowsMenuKeepsItsOwnLookAndFeel)
{
    // Two editor windows of different themes; the second one opened last and made its
    // look-and-feel the process-wide default.
    ThemePalette::setTheme (ThemePalette::darkTheme);
    qVextrelLookAndFeel darkLook;
    ThemePalette::setTheme (ThemePalette::lightTheme);
    auto lightLook = std::make_unique<qVextrelLookAndFeel>();

    PillWindow dark (&darkLook);
    auto light = std::make_unique<PillWindow> (lightLook.get());
    juce::LookAndFeel::setDefaultLookAndFeel (lightLook.get());

    dark.release();
    ASSERT_EQ (openMenus(), 1);
    EXPECT_EQ (&openMenu()->getLookAndFeel(), &darkLook);
    EXPECT_EQ (openMenu()->findColour (juce::PopupMenu::backgroundColourId),
               darkLook.findColour (juce::PopupMenu::backgroundColourId));
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (pumpMessagesUntil ([] { return openMenus() == 0; }));

    light->release();
    ASSERT_EQ (openMenus(), 1);
    EXPECT_EQ (&openMenu()->getLookAndFeel(), lightLook.get());
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (pumpMessagesUntil ([] { return openMenus() == 0; }));

    // The light window closes and takes the default with it: the dark window's menu is unchanged.
    light.reset();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    lightLook.reset();

    juce::Thread::sleep ((int) DropdownPill::reopenGuardMs + 20);
    dark.release();
    ASSERT_EQ (openMenus(), 1);
    EXPECT_EQ (&openMenu()->getLookAndFeel(), &darkLook);
}
