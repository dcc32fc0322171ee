/*
 * Tests the target-curve file dialogs: how a chosen save path gets its .json name, when replacing
 * an existing file waits for a confirmation, how cancelled or failed saves and loads are reported,
 * and that open dialogs close with their owner. Most tests call handleSaveResult and
 * handleLoadResult directly with a chosen file, so they need no window; the last test opens real
 * choosers and needs an X display. PendingConfirmation stands in for the user, recording which
 * file was asked about and keeping the answer callback so a test can reply later. pumpMessages
 * steps the Linux message queue by hand because no modal loop runs during tests.
 */
#include "FileWriteScenarios.h"
#include "ScopedTemporaryFolder.h"

#include "views/TargetCurveDialogs.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace juce
{
    // JUCE's own step of its Linux message loop; tests have no modal loops to run it for them.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
    // Built once from two value lists; serves as valid curve content, and the load test derives an
    // invalid variant from it.
    const juce::String curveText = TargetCurveFile::createText ({}, { -10.0f, -20.0f }, { -30.0f, -40.0f });

    /** A confirmation that records the question and answers later, as a user would. */
    struct PendingConfirmation
    {
        std::vector<juce::File> asked;
        std::function<void (bool)> answer;

        // The hook captures this, so the PendingConfirmation must outlive every dialog it is given
        // to; the answer is stored rather than given, which keeps the save pending until the test
        // calls it.
        TargetCurveDialogs::ReplaceConfirmation asker()
        {
            return [this] (const juce::File& file, std::function<void (bool)> onAnswer)
            {
                asked.push_back (file);
                answer = std::move (onAnswer);
            };
        }
    };

    // Lets the window test skip on headless machines.
    bool hasDisplay()   { return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty(); }

    /** Delivers pending messages for a while, for dialogs that open or close asynchronously. */
    void pumpMessages (int milliseconds = 50)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

        // Runs until the deadline, sleeping 1 ms whenever the queue is empty rather than spinning.
        while (juce::Time::getMillisecondCounter() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
    }
}

TEST (TargetCurveDialogs, SavedNameAlwaysEndsInJson)
{
    struct Case { const char* picked; const char* written; };
    // Any extension other than .json in either case is replaced: "curve.txt" becomes "curve.json"
    // and "my.curve" becomes "my.json", while "curve.JSON" is written as picked.
    const Case cases[] {
        { "curve",      "curve.json" },
        { "curve.txt",  "curve.json" },
        { "curve.JSON", "curve.JSON" },
        { "curve.json", "curve.json" },
        { "my.curve",   "my.json" },
    };

    for (const auto& c : cases)
    {
        ScopedTemporaryFolder folder ("qvextrel-dialogs");
        TargetCurveDialogs dialogs;
        std::optional<bool> saved;

        // With no confirmation hook and no existing file the save completes within the call, so
        // saved is already set when it returns.
        dialogs.handleSaveResult (folder.file (c.picked), curveText, [&saved] (bool ok) { saved = ok; });

        ASSERT_TRUE (saved.has_value()) << c.picked;
        EXPECT_TRUE (*saved) << c.picked;
        EXPECT_TRUE (folder.file (c.written).existsAsFile()) << c.picked;

        TargetCurve curve;
        // Loading the file back confirms the written bytes form a valid curve.
        EXPECT_TRUE (curve.loadFromFile (folder.file (c.written))) << c.picked;
    }
}

TEST (TargetCurveDialogs, ExistingFileOfTheAppendedNameIsReplacedOnlyAfterConfirmation)
{
    ScopedTemporaryFolder folder ("qvextrel-dialogs");
    const auto existing = folder.file ("curve.json");
    existing.replaceWithText ("precious");

    struct Case { const char* picked; bool asks; bool answer; const char* contentAfter; bool saved; };
    // Only a name changed by appending .json triggers a question; "curve.json" as picked
    // overwrites at once.
    const Case cases[] {
        { "curve",      true,  false, "precious", false },   // declined: untouched
        { "curve.txt",  true,  false, "precious", false },
        { "curve",      true,  true,  nullptr,    true  },   // accepted: replaced
        { "curve.json", false, false, nullptr,    true  },   // the chooser itself asked about this name
    };

    for (const auto& c : cases)
    {
        // Restored on each case because the accepting cases overwrite it.
        existing.replaceWithText ("precious");

        TargetCurveDialogs dialogs;
        PendingConfirmation confirmation;
        dialogs.setReplaceConfirmation (confirmation.asker());
        std::optional<bool> saved;

        dialogs.handleSaveResult (folder.file (c.picked), curveText, [&saved] (bool ok) { saved = ok; });

        ASSERT_EQ (confirmation.asked.size(), c.asks ? 1u : 0u) << c.picked;

        if (c.asks)
        {
            EXPECT_EQ (confirmation.asked[0], existing);
            // Until the answer arrives there is no result and the old content is still in place.
            EXPECT_FALSE (saved.has_value()) << "nothing happens before the answer";
            EXPECT_EQ (existing.loadFileAsString(), "precious");
            confirmation.answer (c.answer);
        }

        ASSERT_TRUE (saved.has_value()) << c.picked;
        EXPECT_EQ (*saved, c.saved) << c.picked;

        if (c.contentAfter != nullptr)
            EXPECT_EQ (existing.loadFileAsString(), c.contentAfter) << c.picked;
        else
            EXPECT_EQ (existing.loadFileAsString(), curveText) << c.picked;
    }
}

TEST (TargetCurveDialogs, AnswerAfterTheOwnerIsGoneIsDropped)
{
    ScopedTemporaryFolder folder ("qvextrel-dialogs");
    folder.file ("curve.json").replaceWithText ("precious");

    PendingConfirmation confirmation;
    bool called = false;

    {
        TargetCurveDialogs dialogs;
        dialogs.setReplaceConfirmation (confirmation.asker());
        // The owner is destroyed while the question is pending; the answer given afterwards must
        // neither call back nor write.
        dialogs.handleSaveResult (folder.file ("curve"), curveText, [&called] (bool) { called = true; });
    }

    ASSERT_TRUE (confirmation.answer != nullptr);
    confirmation.answer (true);
    EXPECT_FALSE (called);
    EXPECT_EQ (folder.file ("curve.json").loadFileAsString(), "precious");
}

TEST (TargetCurveDialogs, CancelledOrFailedSaveReportsFalse)
{
    ScopedTemporaryFolder folder ("qvextrel-dialogs");
    TargetCurveDialogs dialogs;
    std::vector<bool> results;
    const auto record = [&results] (bool ok) { results.push_back (ok); };

    // An empty file stands for a cancelled chooser; the missing parent folder and the folder named
    // like the target are write failures, and each reports false.
    dialogs.handleSaveResult ({}, curveText, record);                                          // cancelled
    dialogs.handleSaveResult (folder.file ("missing-folder").getChildFile ("curve.json"), curveText, record);
    folder.file ("taken.json").createDirectory();
    dialogs.handleSaveResult (folder.file ("taken.json"), curveText, record);                   // a folder of that name

    EXPECT_EQ (results, (std::vector<bool> { false, false, false }));
    // An empty callback must be tolerated.
    dialogs.handleSaveResult ({}, curveText, {});                                               // no callback: nothing to call
}

// A curve file kept elsewhere and linked into place stays linked when it is saved over; a
// dangling link, a read-only file and a read-only folder are refused and left as they were.
TEST (TargetCurveDialogs, SavingKeepsLinksAndRefusesFilesTheUserMayNotWrite)
{
    // Each scenario sets up curve.json here, possibly linked to a file in the second folder, and
    // FileWriteScenarios judges what the save did to it.
    for (const auto& scenario : FileWriteScenarios::all())
    {
        SCOPED_TRACE (scenario.name);
        ScopedTemporaryFolder here ("qvextrel-dialogs"), elsewhere ("qvextrel-dotfiles");

        const auto arranged = FileWriteScenarios::arrange (scenario, here.file ("curve.json"), elsewhere.getFolder(),
                                                           "{ \"version\": 0 }");
        TargetCurveDialogs dialogs;

        const auto saved = FileWriteScenarios::save (scenario, [&]
        {
            std::optional<bool> written;
            dialogs.handleSaveResult (arranged.target, curveText, [&written] (bool ok) { written = ok; });
            // A save that never reported counts as failed.
            return written.value_or (false);
        });

        FileWriteScenarios::restorePermissions (arranged);

        FileWriteScenarios::expectOutcome (scenario, arranged, saved, [] (const std::string& bytes)
        {
            return bytes == curveText.toStdString();
        });
    }
}

TEST (TargetCurveDialogs, LoadResultKeepsTheCurveWhenCancelledAndClearsItOnFailure)
{
    ScopedTemporaryFolder folder ("qvextrel-dialogs");
    const auto good = folder.file ("good.json");
    const auto bad = folder.file ("bad.json");
    good.replaceWithText (curveText);
    // Renaming the target_curve key makes an otherwise well-formed file fail to load.
    bad.replaceWithText (curveText.replace ("target_curve", "something_else"));

    TargetCurve target;
    std::vector<bool> results;
    const auto record = [&results] (bool ok) { results.push_back (ok); };

    TargetCurveDialogs::handleLoadResult (good, target, record);
    EXPECT_TRUE (target.isValid());

    // An empty file stands for a cancelled chooser: false is reported but the curve is kept.
    TargetCurveDialogs::handleLoadResult ({}, target, record);
    EXPECT_TRUE (target.isValid()) << "a cancelled load keeps the curve";

    TargetCurveDialogs::handleLoadResult (bad, target, record);
    EXPECT_FALSE (target.isValid()) << "a failed load leaves no curve";

    // A load with no callback still loads.
    TargetCurveDialogs::handleLoadResult (good, target, {});
    EXPECT_TRUE (target.isValid());

    EXPECT_EQ (results, (std::vector<bool> { true, false, false }));
}

TEST (TargetCurveDialogs, SaveWithoutHeldDataOpensNothing)
{
    TargetCurveDialogs dialogs;
    // With these inputs save returns false and opens no chooser.
    EXPECT_FALSE (dialogs.save ({}, {}, { 1.0f }));
    EXPECT_FALSE (dialogs.isDialogOpen());
}

TEST (TargetCurveDialogs, DialogsOpenCancelAndCloseWithTheirOwner)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no X display: run under xvfb-run";

    TargetCurve target;
    ASSERT_TRUE (target.loadFromText (curveText));

    std::vector<bool> results;
    const auto record = [&results] (bool ok) { results.push_back (ok); };

    {
        TargetCurveDialogs dialogs;
        dialogs.load (target, record);
        pumpMessages();

        // The chooser opens asynchronously, so messages are pumped before looking for the modal
        // component.
        auto* dialog = juce::Component::getCurrentlyModalComponent();
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dynamic_cast<juce::FileChooserDialogBox*> (dialog) != nullptr, true);

        // Cancel: the curve stays, false is reported.
        dialog->exitModalState (0);
        pumpMessages();
        EXPECT_EQ (results, (std::vector<bool> { false }));
        EXPECT_TRUE (target.isValid());

        // A second dialog replaces the first; destroying the owner closes it unanswered.
        ASSERT_TRUE (dialogs.save ({}, { -1.0f }, { -2.0f }, record));
        pumpMessages();
        EXPECT_NE (juce::Component::getCurrentlyModalComponent(), nullptr);
        dialogs.load (target, record);
        pumpMessages();
        // Opening a load while the save dialog is open leaves exactly one modal component, so the
        // new dialog replaced the old one.
        EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 1);
    }

    pumpMessages();
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
    // Destroying the owner closed the remaining dialog, and results still hold only the first
    // cancel, so neither the replaced nor the destroyed dialog reported.
    EXPECT_EQ (results, (std::vector<bool> { false }));
    EXPECT_TRUE (target.isValid());
}
