#include "UiTestSupport.h"
#include "ui/PreferencePanel.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace
{
    /** Without a window manager Xlib reports harmless errors for the window properties JUCE
        sets, and its default handler ends the program: replace it by one that ignores them.
        JUCE loads Xlib at run time, so it is reached the same way. */
    void ignoreXErrors()
    {
        using ErrorHandler = int (*) (void*, void*);
        using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

        if (auto* xlib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
            if (auto* setHandler = reinterpret_cast<SetErrorHandler> (dlsym (xlib, "XSetErrorHandler")))
                setHandler ([] (void*, void*) { return 0; });
    }

    int callOutBoxesOnDesktop()
    {
        auto& desktop = juce::Desktop::getInstance();
        int count = 0;

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (dynamic_cast<juce::CallOutBox*> (desktop.getComponent (i)) != nullptr)
                ++count;

        return count;
    }

    void press (juce::Component& component)
    {
        component.mouseDown (UiTestSupport::mouseEventAt (component, component.getLocalBounds().getCentre().toFloat()));
    }

    /** Call-out boxes live on the desktop, which needs a display (the suites run under Xvfb). */
    class ColourSwatchCallOut : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (! UiTestSupport::hasDisplay())
                GTEST_SKIP() << "needs a display";

            ignoreXErrors();

            swatch = std::make_unique<PreferencePanel::ColourSwatch>();
            swatch->setBounds (100, 100, 58, 30);
            swatch->colour = juce::Colour (0x80336699);
            swatch->onColourChanged = [this] (juce::Colour c) { reported.push_back (c); };
        }

        void TearDown() override
        {
            swatch.reset();
            UiTestSupport::pumpMessagesUntil ([] { return callOutBoxesOnDesktop() == 0; });
        }

        std::unique_ptr<PreferencePanel::ColourSwatch> swatch;
        std::vector<juce::Colour> reported;
    };
}

TEST_F (ColourSwatchCallOut, APressOpensASelectorWhosePicksReachTheSwatchOpaque)
{
    press (*swatch);

    auto* selector = swatch->getOpenSelector();
    ASSERT_NE (selector, nullptr);
    ASSERT_NE (swatch->getOpenCallOutBox(), nullptr);
    EXPECT_TRUE (swatch->getOpenCallOutBox()->isOnDesktop());
    EXPECT_EQ (selector->getWidth(), 200);
    EXPECT_EQ (selector->getHeight(), 260);
    EXPECT_EQ (selector->getCurrentColour().withAlpha ((juce::uint8) 0x80), juce::Colour (0x80336699));

    selector->setCurrentColour (juce::Colour (0x11ff8800));
    ASSERT_TRUE (UiTestSupport::pumpMessagesUntil ([this] { return ! reported.empty(); }));

    EXPECT_EQ (reported.front(), juce::Colour (0xffff8800));
    EXPECT_EQ (swatch->colour, juce::Colour (0xffff8800));
}

TEST_F (ColourSwatchCallOut, ASwatchDestroyedWhileItsSelectorIsOpenDismissesItAndHearsNothingMore)
{
    press (*swatch);

    juce::Component::SafePointer<juce::ColourSelector> selector (swatch->getOpenSelector());
    juce::Component::SafePointer<juce::CallOutBox> box (swatch->getOpenCallOutBox());
    ASSERT_NE (selector, nullptr);

    swatch.reset();

    // Off the screen at once, and gone with its selector at the next messages.
    ASSERT_NE (box, nullptr);
    EXPECT_FALSE (box->isVisible());

    selector->setCurrentColour (juce::Colour (0xff00ff00));
    EXPECT_TRUE (UiTestSupport::pumpMessagesUntil ([&box] { return box == nullptr; }));
    EXPECT_EQ (selector, nullptr);
    EXPECT_EQ (callOutBoxesOnDesktop(), 0);
    EXPECT_TRUE (reported.empty());
}

TEST_F (ColourSwatchCallOut, ASecondPressReplacesTheOpenSelector)
{
    press (*swatch);
    juce::Component::SafePointer<juce::ColourSelector> first (swatch->getOpenSelector());

    press (*swatch);
    ASSERT_NE (swatch->getOpenSelector(), nullptr);
    EXPECT_NE (swatch->getOpenSelector(), first.getComponent());

    // The first selector no longer reaches the swatch, the second one does.
    if (first != nullptr)
        first->setCurrentColour (juce::Colour (0xff0000ff));

    swatch->getOpenSelector()->setCurrentColour (juce::Colour (0xffff0000));
    ASSERT_TRUE (UiTestSupport::pumpMessagesUntil ([this] { return ! reported.empty(); }));
    UiTestSupport::pumpMessagesUntil ([] { return callOutBoxesOnDesktop() == 1; });

    EXPECT_EQ (reported, std::vector<juce::Colour> { juce::Colour (0xffff0000) });
    EXPECT_EQ (callOutBoxesOnDesktop(), 1);
}
