/*
 * Runs the save and load file choosers through the single chooser member, so only one dialog is
 * open at a time. Every asynchronous callback carries a weak reference to aliveToken and does
 * nothing once the token is gone, which the destructor arranges before the chooser is destroyed.
 * Save builds the file's text up front and passes the picked file to handleSaveResult, which may
 * ask confirmReplace before writing. Load passes the picked file to the static handleLoadResult,
 * which touches only the target.
 */
#include "TargetCurveDialogs.h"

TargetCurveDialogs::TargetCurveDialogs()
    : confirmReplace (askBeforeReplacing),
      aliveToken (std::make_shared<int> (0))
{
}

TargetCurveDialogs::~TargetCurveDialogs()
{
    // Reset before the chooser is destroyed, so any callback that runs from here on finds the
    // token expired.
    aliveToken.reset();
    chooser.reset();
}

bool TargetCurveDialogs::save (const TargetCurveFile::Settings& settings, const std::vector<float>& primaryDb,
                               const std::vector<float>& secondaryDb, std::function<void (bool)> onFinished)
{
    if (primaryDb.empty())
        return false;

    // Built now from the caller's arrays, so they need not stay alive or unchanged while the
    // dialog is open.
    auto text = TargetCurveFile::createText (settings, primaryDb, secondaryDb);

    chooser = std::make_unique<juce::FileChooser> ("Save Target Curve", TargetCurveFile::getDefaultFolder(), "*.json");

    const auto flags = juce::FileBrowserComponent::saveMode
                     | juce::FileBrowserComponent::canSelectFiles
                     | juce::FileBrowserComponent::warnAboutOverwriting;

    std::weak_ptr<int> alive = aliveToken;

    // this is used only while the token lives, which holds only while this object exists.
    chooser->launchAsync (flags, [this, alive, text = std::move (text), onFinished = std::move (onFinished)] (const juce::FileChooser& fc)
    {
        if (! alive.expired())
            handleSaveResult (fc.getResult(), text, onFinished);
    });

    return true;
}

void TargetCurveDialogs::handleSaveResult (const juce::File& picked, const juce::String& text, std::function<void (bool)> onFinished)
{
    const auto finish = [onFinished] (bool written)
    {
        if (onFinished != nullptr)
            onFinished (written);
    };

    // An empty file is what the chooser returns on cancel.
    if (picked == juce::File())
    {
        finish (false);
        return;
    }

    // For example, "bright" becomes "bright.json" and "bright.txt" becomes "bright.json", while
    // "bright.JSON" is kept.
    const auto target = TargetCurveFile::withJsonExtension (picked);

    // The chooser asked about the name the user picked; a different name made from it (with
    // .json appended) may hit a file the user never saw named.
    if (target != picked && target.exists() && confirmReplace != nullptr)
    {
        std::weak_ptr<int> alive = aliveToken;

        // The answer callback holds copies, not this. A fresh weak reference drops an answer that
        // arrives after destruction.
        confirmReplace (target, [alive, target, text, finish] (bool replace)
        {
            if (! alive.expired())
                finish (replace && TargetCurveFile::write (target, text));
        });

        // onFinished is called later, from the answer.
        return;
    }

    finish (TargetCurveFile::write (target, text));
}

void TargetCurveDialogs::load (TargetCurve& target, std::function<void (bool)> onFinished)
{
    chooser = std::make_unique<juce::FileChooser> ("Load Target Curve", TargetCurveFile::getDefaultFolder(), "*.json");

    const auto flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    std::weak_ptr<int> alive = aliveToken;

    // No this is captured: the static handler needs only the target, held by reference.
    chooser->launchAsync (flags, [alive, &target, onFinished = std::move (onFinished)] (const juce::FileChooser& fc)
    {
        if (! alive.expired())
            handleLoadResult (fc.getResult(), target, onFinished);
    });
}

void TargetCurveDialogs::handleLoadResult (const juce::File& picked, TargetCurve& target, const std::function<void (bool)>& onFinished)
{
    // Cancelled: the curve loaded before stays. A load that throws (out of memory) leaves none.
    auto ok = false;

    if (picked != juce::File())
    {
        try
        {
            // loadFromFile clears first, so a failed read also leaves no curve.
            ok = target.loadFromFile (picked);
        }
        catch (...)
        {
            // A throw part-way through the load could leave a partly set curve; clearing leaves
            // none.
            target.clear();
        }
    }

    if (onFinished != nullptr)
        onFinished (ok);
}

void TargetCurveDialogs::askBeforeReplacing (const juce::File& file, std::function<void (bool)> onAnswer)
{
    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::WarningIcon)
                             .withTitle ("Replace Target Curve")
                             .withMessage ("\"" + file.getFileName() + "\" already exists in \""
                                           + file.getParentDirectory().getFullPathName() + "\". Replace it?")
                             .withButton ("Replace")
                             .withButton ("Cancel");

    // With two buttons the first answers 1 and the second 0.
    juce::AlertWindow::showAsync (options, [onAnswer = std::move (onAnswer)] (int result)
    {
        // Replace gives 1, so any other result counts as declining.
        if (onAnswer != nullptr)
            onAnswer (result == 1);
    });
}
