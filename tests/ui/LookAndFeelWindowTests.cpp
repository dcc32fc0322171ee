// Alert boxes drawn by the plug-in's look-and-feel: needs an X display (the test script runs
// the suites under Xvfb).
#include "UiTestSupport.h"

#include "ui/qVextrelLookAndFeel.h"

#include <gtest/gtest.h>

#include <memory>

using namespace UiTestSupport;

namespace
{
    // Counts the components that JUCE's ModalComponentManager holds as modal; the tests use it to
    // wait for the alert to open and for every box to close.
    int openModals()
    {
        return juce::ModalComponentManager::getInstance()->getNumModalComponents();
    }

    // Fixture for tests that open real top-level windows, so it skips when no display is available
    // and closes any modal boxes left open.
    class LookAndFeelWindows : public ThemedTest
    {
    protected:
        void SetUp() override
        {
            ThemedTest::SetUp();

            // The skip comes after the base SetUp, and gtest still runs TearDown after a skip, so
            // the base teardown always pairs with it.
            if (! hasDisplay())
                GTEST_SKIP() << "no X display: run under xvfb-run";
        }

        void TearDown() override
        {
            // Walks from the last index down, so a box that leaves the modal list does not shift
            // the ones still to be visited.
            for (int i = openModals(); --i >= 0;)
                if (auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (i))
                    modal->exitModalState (0);

            // Leaving modal state completes through the message loop, so the loop is pumped until
            // none remain, then for 20 more rounds, before the base teardown runs.
            pumpMessagesUntil ([] { return openModals() == 0; });
            pumpMessages (20);
            ThemedTest::TearDown();
        }
    };
}

TEST_F (LookAndFeelWindows, AlertBoxTakesTheWindowsLookAndFeelAndOutlivesIt)
{
    // An editor window in "Dark"; the process-wide default stays JUCE's own.
    ThemePalette::setTheme (ThemePalette::darkTheme);
    auto lookAndFeel = std::make_unique<qVextrelLookAndFeel>();

    juce::Component editor;
    editor.setLookAndFeel (lookAndFeel.get());
    editor.setBounds (100, 100, 400, 300);
    editor.addToDesktop (0);
    editor.setVisible (true);

    // Stays -1 until the async callback runs, which receives the value passed to exitModalState.
    int result = -1;
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::QuestionIcon)
                                      .withTitle ("Delete Preset")
                                      .withMessage ("Delete the preset?")
                                      .withButton ("Delete")
                                      .withButton ("Cancel")
                                      .withAssociatedComponent (&editor),
                                  [&result] (int chosen) { result = chosen; });

    ASSERT_TRUE (pumpMessagesUntil ([] { return openModals() == 1; }));
    // With exactly one modal open, index 0 is the alert.
    auto* alert = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (&alert->getLookAndFeel(), lookAndFeel.get());
    EXPECT_EQ (alert->findColour (juce::AlertWindow::backgroundColourId), ThemePalette::background);

    // Its picture carries the theme's colours, not JUCE's defaults.
    const auto picture = alert->createComponentSnapshot (alert->getLocalBounds());
    ImageProbes::writePng (picture, "ui-lookandfeel-alert-dark");
    EXPECT_TRUE (ImageProbes::coloursNear (picture.getPixelAt (alert->getWidth() / 2, alert->getHeight() - 4),
                                           ThemePalette::background, 2));

    // The editor closes while the box is open: the box falls back to the default look-and-feel.
    editor.setLookAndFeel (nullptr);
    // The look-and-feel is destroyed while the alert still exists; the next check shows that the
    // alert then reports JUCE's default instead.
    lookAndFeel.reset();
    EXPECT_EQ (&alert->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());

    alert->exitModalState (1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return result == 1; }));
}
