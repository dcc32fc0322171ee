#pragma once

#include "TargetCurve.h"
#include "TargetCurveFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The save and load dialogs of target curves, with the one file chooser they share.

    Opening a dialog replaces (and so closes) the previous one. Destroying this object closes
    an open dialog; a result or confirmation that arrives afterwards is dropped, so the owner
    hears of it only while it exists. Message thread only. */
class TargetCurveDialogs
{
public:
    /** Asks whether an existing file may be replaced; answers through the callback. */
    using ReplaceConfirmation = std::function<void (const juce::File&, std::function<void (bool)>)>;

    TargetCurveDialogs();
    ~TargetCurveDialogs();

    /** Does nothing and returns false when primaryDb is empty. Otherwise makes the file's text
        now and opens "Save Target Curve" in the documents folder; the chooser asks before
        replacing the picked file. A name without .json is saved as name.json, and an existing
        file of that name is replaced only after confirmation. onFinished, when set, hears
        whether a file was written (false when cancelled, declined or the write failed). */
    bool save (const TargetCurveFile::Settings& settings, const std::vector<float>& primaryDb,
               const std::vector<float>& secondaryDb, std::function<void (bool)> onFinished = {});

    /** Opens "Load Target Curve". Cancelled: onFinished (false), the target keeps its curve.
        Otherwise the target loads the picked file (clearing the old curve first) and
        onFinished hears whether that succeeded. The target must outlive this object. */
    void load (TargetCurve& target, std::function<void (bool)> onFinished);

    /** What the save dialog does with the picked file (empty: cancelled). */
    void handleSaveResult (const juce::File& picked, const juce::String& text, std::function<void (bool)> onFinished);

    /** What the load dialog does with the picked file (empty: cancelled). */
    static void handleLoadResult (const juce::File& picked, TargetCurve& target, const std::function<void (bool)>& onFinished);

    /** Replaces the confirmation (an alert window by default), e.g. for tests. */
    void setReplaceConfirmation (ReplaceConfirmation confirmation)  { confirmReplace = std::move (confirmation); }

    bool isDialogOpen() const noexcept                              { return chooser != nullptr; }

private:
    static void askBeforeReplacing (const juce::File& file, std::function<void (bool)> onAnswer);

    std::unique_ptr<juce::FileChooser> chooser;
    ReplaceConfirmation confirmReplace;
    std::shared_ptr<int> aliveToken;   // results hold a weak reference: dropped once this is gone

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TargetCurveDialogs)
};
