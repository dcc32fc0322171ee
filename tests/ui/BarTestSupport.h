/*
 * Test helpers for the bar tests, held in an unnamed namespace so each including test file gets
 * its own copy: a time-bounded message pump, a pointer event aimed at a given component, a
 * recorder of the hints a HintManager reports, and recording implementations of the spectrum and
 * oscilloscope control interfaces that write each call as text. A test attaches ShownHints to a
 * manager and then drives a bar's mouseEnter/mouseExit through expectHintWhileInside, comparing
 * the exact sequence recorded. The recording views are handed to a bar so that a control action
 * can be checked as an entry such as "primary on" in log.calls.
 */
#pragma once

#include "MessageLoop.h"
#include "views/HintManager.h"
#include "views/IOscilloscopeControls.h"
#include "views/ISpectrumControls.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

/** Helpers of the bar tests: message pumping, pointer events, hint and view recorders. */
namespace
{
    using testing_helpers::hasDisplay;

    /** Delivers the messages posted so far and those they post, until none is waiting (or
        for at most the given time). */
    inline void pumpMessages (int maxMilliseconds = 500)
    {
        // The loop stops at this deadline or as soon as dispatchNextMessageOnSystemQueue(true)
        // finds no message waiting, so an empty queue returns at once.
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) maxMilliseconds;

        while (juce::Time::getMillisecondCounter() < end && juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
    }

    /** A pointer event as JUCE hands it to a listener of the component. */
    inline juce::MouseEvent mouseEventFor (juce::Component& component)
    {
        // Position and mouse-down position are the origin, with no modifiers and default pen
        // values; the event and originating component are both the target, with one click and no
        // drag.
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {},
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, &component, &component, juce::Time::getCurrentTime(),
                                 {}, juce::Time::getCurrentTime(), 1, false);
    }

    /** Records the hint that the manager shows after each change, as "key|text". */
    struct ShownHints
    {
        // Entries in arrival order, each as "key|text", e.g. "HOVER|default".
        std::vector<std::string> shown;

        // The callback captures this, so the ShownHints must stay alive while the manager can
        // still call it; the clear at the end drops whatever was recorded before, leaving shown
        // empty.
        void attachTo (HintManager& manager)
        {
            manager.setDefaultHint ("HOVER", "default");
            manager.setOnHintChanged ([this] (const HintManager::HintContent& hint)
                                      { shown.push_back ((hint.key + "|" + hint.text).toStdString()); });
            shown.clear();
        }

        // The latest hint, or an empty string before any was recorded.
        std::string current() const    { return shown.empty() ? std::string() : shown.back(); }
    };

    struct HintCase
    {
        juce::Component* control;
        const char* expected;    // "key|text"
    };

    /** Entering each control shows its hint, leaving it shows the default hint again. */
    template <typename Bar>
    void expectHintWhileInside (Bar& bar, ShownHints& shown, std::initializer_list<HintCase> cases)
    {
        // Each case clears the record and expects exactly two entries, the control's hint on entry
        // and then the default on exit; a missing, extra or repeated report fails it, labelled
        // with the expected text.
        for (const auto& c : cases)
        {
            shown.shown.clear();
            bar.mouseEnter (mouseEventFor (*c.control));
            bar.mouseExit (mouseEventFor (*c.control));
            EXPECT_EQ (shown.shown, (std::vector<std::string> { c.expected, "HOVER|default" })) << c.expected;
        }
    }

    /** Logs every control call as text ("primary off", "channelMode 2", ...). */
    class CallLog
    {
    public:
        std::vector<std::string> calls;

        void add (const std::string& what)                    { calls.push_back (what); }
        void add (const std::string& what, bool on)           { calls.push_back (what + (on ? " on" : " off")); }
        // Numeric arguments are formatted through juce::String and appended after a space.
        void add (const std::string& what, double value)
        {
            calls.push_back (what + " " + juce::String (value).toStdString());
        }
        void clear()                                          { calls.clear(); }
    };

    /** The switches both views share, logged; Controls is the view's own interface. */
    template <typename Controls>
    struct RecordingView : public Controls
    {
        // Every call recorded in order; a test clears it before an action and compares it with an
        // expected Calls list.
        CallLog log;
        // Lets isFrozen return the last value passed to setFrozen; false before any call.
        bool frozen = false;

        void setShowPrimary (bool on) override             { log.add ("primary", on); }
        void setShowSecondary (bool on) override           { log.add ("secondary", on); }
        void setShowGhost (bool on) override               { log.add ("ghost", on); }
        void setFrozen (bool on) override                  { frozen = on; log.add ("frozen", on); }
        bool isFrozen() override                           { return frozen; }
        // Integer modes are logged through the double overload of add.
        void setChannelMode (int mode) override            { log.add ("channelMode", (double) mode); }
        void setSidechainConnected (bool on) override      { log.add ("sidechain", on); }
        void setReferenceMode (bool on) override           { log.add ("reference", on); }
    };

    struct RecordingSpectrum final : public RecordingView<ISpectrumControls>
    {
        // Stored so that isPeakHold and isTargetVisible return the last value set.
        bool peakHold = false, targetVisible = false;
        // loadTargetCurve keeps its completion instead of calling it, so a test can later invoke
        // pendingLoad with true or false to finish the load either way; empty until the first
        // load.
        std::function<void (bool)> pendingLoad;

        void setPeakHold (bool on) override                { peakHold = on; log.add ("peakHold", on); }
        bool isPeakHold() override                         { return peakHold; }
        void auditionBand (bool, float, float) override    { log.add ("auditionBand"); }
        void saveTargetCurve() override                    { log.add ("saveTarget"); }
        void loadTargetCurve (std::function<void (bool)> onLoaded) override
        {
            log.add ("loadTarget");
            pendingLoad = std::move (onLoaded);
        }
        void clearTargetCurve() override                   { log.add ("clearTarget"); }
        // Reports no target curve whatever save or load calls were made.
        bool hasTargetCurve() override                     { return false; }
        void setTargetVisible (bool on) override           { targetVisible = on; log.add ("targetVisible", on); }
        bool isTargetVisible() override                    { return targetVisible; }
    };

    struct RecordingScope final : public RecordingView<IOscilloscopeControls>
    {
        bool colouring = false;
        // Starts at 1, then follows setVerticalScale, so getVerticalScale returns the last value
        // set.
        float scale = 1.0f;

        void setVerticalScale (float newScale) override    { scale = newScale; log.add ("scale", (double) newScale); }
        float getVerticalScale() override                  { return scale; }
        void setTimeDivision (int index) override          { log.add ("division", (double) index); }
        // Returns 0 whatever division or bpm calls were made.
        float getDisplayMs() override                      { return 0.0f; }
        void setBpm (double bpm) override                  { log.add ("bpm", bpm); }
        void setSpectralColoring (bool on) override        { colouring = on; log.add ("spectral", on); }
        bool getSpectralColoring() override                { return colouring; }
    };

    using Calls = std::vector<std::string>;
}
