/*
 * Tests ToggleButton's binding to a plugin parameter, both through attachToParameter on the
 * processor's parameter tree and through a ToggleParameterBinding built directly. They check that
 * state flows both ways and that a parameter change reaches onClick. They check that rebinding or
 * an unknown id detaches the old parameter, and that a click is one begin, value, end gesture
 * while a host change is not written back. They also check that a value changed during the
 * binding's first read is kept, and that changes from another thread reach the button only through
 * its timer while its window is showing. The fixture owns a real processor and one button for each
 * test.
 */
#include "MessageLoop.h"
#include "core/ParameterIDs.h"
#include "core/PluginProcessor.h"
#include "views/ToggleButton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
    class ToggleButtonParameterTest : public ::testing::Test
    {
    protected:
        juce::RangedAudioParameter& parameter (const char* id)   { return *processor.parameters.getParameter (id); }
        // A normalised value at or above 0.5 counts as on.
        bool isOn (const char* id)                               { return parameter (id).getValue() >= 0.5f; }

        void setParameter (const char* id, bool on)
        {
            // setValueNotifyingHost informs the parameter's listeners, and that is how the binding
            // hears of the change.
            parameter (id).setValueNotifyingHost (on ? 1.0f : 0.0f);
        }

        qVextrelAudioProcessor processor;
        ToggleButton button { "MID", juce::Colour (0xFF45B97C), 12.0f };
    };
}

TEST_F (ToggleButtonParameterTest, AttachedButtonFollowsTheParameterBothWays)
{
    setParameter (ParameterIDs::outputPrimaryEnable, false);

    // The button is switched on first, so taking the parameter's off value shows as a change.
    button.setToggleState (true, juce::dontSendNotification);
    button.attachToParameter (processor.parameters, ParameterIDs::outputPrimaryEnable);
    EXPECT_FALSE (button.getToggleState()) << "the state is taken from the parameter at once";

    int clicks = 0;
    button.onClick = [&clicks] { ++clicks; };

    for (const auto on : { true, false, true })
    {
        setParameter (ParameterIDs::outputPrimaryEnable, on);
        EXPECT_EQ (button.getToggleState(), on) << "parameter to button";
    }

    // Three parameter changes, three onClick calls.
    EXPECT_EQ (clicks, 3) << "a parameter change reaches the button's owner as a click";

    // What a click does to a button that toggles its state.
    for (const auto on : { false, true, false })
    {
        // A synchronous notification acts as the click, so the parameter is written before the
        // check.
        button.setToggleState (on, juce::sendNotificationSync);
        EXPECT_EQ (isOn (ParameterIDs::outputPrimaryEnable), on) << "button to parameter";
    }
}

TEST_F (ToggleButtonParameterTest, RebindingLeavesTheOldParameterAlone)
{
    setParameter (ParameterIDs::outputPrimaryEnable, true);
    setParameter (ParameterIDs::outputSecondaryEnable, false);

    button.attachToParameter (processor.parameters, ParameterIDs::outputPrimaryEnable);
    ASSERT_TRUE (button.getToggleState());

    // Taking the new parameter's value switches the button off: that must not be written into
    // the parameter it was bound to before.
    button.attachToParameter (processor.parameters, ParameterIDs::outputSecondaryEnable);
    EXPECT_FALSE (button.getToggleState());
    EXPECT_TRUE (isOn (ParameterIDs::outputPrimaryEnable));
    EXPECT_FALSE (isOn (ParameterIDs::outputSecondaryEnable));

    // Clicks now go to the secondary parameter.
    button.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (isOn (ParameterIDs::outputSecondaryEnable));

    setParameter (ParameterIDs::outputPrimaryEnable, false);
    EXPECT_TRUE (button.getToggleState()) << "the old parameter no longer reaches the button";
}

TEST_F (ToggleButtonParameterTest, UnknownParameterIdRemovesTheBinding)
{
    button.attachToParameter (processor.parameters, ParameterIDs::outputPrimaryEnable);
    setParameter (ParameterIDs::outputPrimaryEnable, true);
    ASSERT_TRUE (button.getToggleState());

    // An id the tree lacks drops the previous binding without touching the button.
    button.attachToParameter (processor.parameters, "noSuchParameter");
    EXPECT_TRUE (button.getToggleState()) << "the state is left as it was";

    button.setToggleState (false, juce::sendNotificationSync);
    EXPECT_TRUE (isOn (ParameterIDs::outputPrimaryEnable));

    setParameter (ParameterIDs::outputPrimaryEnable, false);
    setParameter (ParameterIDs::outputPrimaryEnable, true);
    // The parameter ends on, yet the button stays off: no direction of the old binding remains.
    EXPECT_FALSE (button.getToggleState());
}

TEST_F (ToggleButtonParameterTest, AClickIsOneChangeGestureAndAHostChangeIsNotWrittenBack)
{
    struct Log final : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float value) override       { events.push_back (value >= 0.5f ? "on" : "off"); }
        void parameterGestureChanged (int, bool starting) override   { events.push_back (starting ? "begin" : "end"); }
        std::vector<juce::String> events;
    } log;

    setParameter (ParameterIDs::outputPrimaryEnable, false);
    button.attachToParameter (processor.parameters, ParameterIDs::outputPrimaryEnable);
    parameter (ParameterIDs::outputPrimaryEnable).addListener (&log);

    button.setToggleState (true, juce::sendNotificationSync);
    setParameter (ParameterIDs::outputPrimaryEnable, false);

    parameter (ParameterIDs::outputPrimaryEnable).removeListener (&log);
    // The click yields begin, on, end; the host's off arrives as a value alone, with no gesture
    // and nothing echoed back by the button.
    EXPECT_EQ (log.events, (std::vector<juce::String> { "begin", "on", "end", "off" }));
    EXPECT_FALSE (button.getToggleState());
}

// A parameter that the host's audio thread changes while the binding reads its value: the
// change is made and announced before the read returns the value it had.
class ParameterChangedWhileRead final : public juce::RangedAudioParameter
{
public:
    ParameterChangedWhileRead() : juce::RangedAudioParameter (juce::ParameterID { "changedWhileRead", 1 }, "Changed") {}

    mutable bool changeAtNextRead = false;

    // std::exchange clears the flag, so only one read triggers the change. The thread is joined,
    // so the new value is stored and announced before the old value is returned.
    float getValue() const override
    {
        const auto before = value.load();

        if (std::exchange (changeAtNextRead, false))
            std::thread ([this] { const_cast<ParameterChangedWhileRead*> (this)->setValueNotifyingHost (1.0f); }).join();

        return before;
    }

    void setValue (float newValue) override                          { value = newValue; }
    float getDefaultValue() const override                           { return 0.0f; }
    float getValueForText (const juce::String& text) const override  { return text.getFloatValue(); }
    const juce::NormalisableRange<float>& getNormalisableRange() const override    { return range; }

private:
    mutable std::atomic<float> value { 0.0f };
    // An interval of 1 makes the range two-valued: 0 or 1.
    juce::NormalisableRange<float> range { 0.0f, 1.0f, 1.0f };
};

TEST_F (ToggleButtonParameterTest, AChangeWhileTheBindingReadsTheValueIsNotLost)
{
    ParameterChangedWhileRead changing;
    changing.changeAtNextRead = true;

    {
        // The constructor's read triggers the change; the button must still end up on.
        const ToggleParameterBinding binding (changing, button, nullptr);
        // A cleared flag shows that getValue was called.
        EXPECT_FALSE (changing.changeAtNextRead) << "the binding read no value";
        EXPECT_TRUE (button.getToggleState()) << "the change made during the read";
    }
}

// Host automation arrives on the audio thread. There the binding only stores the value; the
// button follows through its timer on the message thread while its window is showing, also
// while the bar that holds it is hidden (the editor's compact mode hides its footer).
TEST_F (ToggleButtonParameterTest, ChangesFromAnotherThreadReachTheButtonThroughItsTimerWhileShowing)
{
    if (! testing_helpers::hasDisplay())
        GTEST_SKIP() << "needs an X display: run under xvfb-run";

    setParameter (ParameterIDs::outputPrimaryEnable, true);
    button.attachToParameter (processor.parameters, ParameterIDs::outputPrimaryEnable);

    int clicks = 0;
    button.onClick = [&clicks] { ++clicks; };

    // The thread is joined, so the change is complete on return while having been made off the
    // message thread.
    const auto fromAudioThread = [this] (bool on)
    {
        std::thread ([this, on] { setParameter (ParameterIDs::outputPrimaryEnable, on); }).join();
    };
    // Pumps messages for four timer intervals, so the timer gets the chance to fire.
    const auto someTicks = [] { testing_helpers::pumpMessages (4 * ToggleParameterBinding::timerIntervalMs); };

    fromAudioThread (false);
    EXPECT_TRUE (button.getToggleState()) << "the other thread must not touch the button";
    someTicks();
    EXPECT_TRUE (button.getToggleState()) << "nothing reaches a button that is not showing";

    // Shown in a bar of a window: the button catches up at once and follows from then on.
    juce::Component window, bar;
    window.setBounds (0, 0, 120, 40);
    bar.setBounds (0, 0, 120, 40);
    button.setBounds (0, 0, 120, 40);
    bar.addAndMakeVisible (button);
    window.addAndMakeVisible (bar);
    // Put on the desktop and made visible, the window is showing; at that point the button takes
    // the stored value.
    window.addToDesktop (0);
    window.setVisible (true);
    EXPECT_FALSE (button.getToggleState());

    const auto expectFollowing = [&] (std::initializer_list<bool> states)
    {
        for (const auto on : states)
        {
            fromAudioThread (on);
            someTicks();
            EXPECT_EQ (button.getToggleState(), on);
        }
    };

    expectFollowing ({ true, false, true });
    // Catching up when shown counts as one click, then one for each of the three changes.
    EXPECT_EQ (clicks, 4) << "each change reaches the owner as a click";

    {
        SCOPED_TRACE ("the bar hidden in the showing window");
        bar.setVisible (false);
        expectFollowing ({ false, true, false });
        // Three more changes while the bar is hidden bring the total to 7.
        EXPECT_EQ (clicks, 7);
        bar.setVisible (true);
    }

    // The window hidden: its button no longer follows, until it is shown again.
    window.setVisible (false);
    fromAudioThread (true);
    someTicks();
    EXPECT_FALSE (button.getToggleState());

    window.setVisible (true);
    // Shown again, the button at once takes the stored on value.
    EXPECT_TRUE (button.getToggleState());

    // Taken off the screen, which tells no listener: the button stops following all the same.
    window.removeFromDesktop();
    fromAudioThread (false);
    someTicks();
    EXPECT_TRUE (button.getToggleState());

    // The fixture's button and the bar are unparented before the local window and bar are
    // destroyed.
    window.removeChildComponent (&bar);
    bar.removeChildComponent (&button);
}
