#include "views/HintManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
    /** Records every hint the manager reports, as "key|text". */
    struct HintRecorder
    {
        void connect (HintManager& manager)
        {
            manager.setOnHintChanged ([this] (const HintManager::HintContent& hint)
                                      { reported.add (hint.key + "|" + hint.text); });
        }

        juce::String last() const   { return reported[reported.size() - 1]; }

        juce::StringArray reported;
    };

    class HintManagerTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            manager.setDefaultHint ("HOVER", "To see tooltips");
            recorder.connect (manager);
        }

        HintManager manager;
        HintRecorder recorder;
    };
}

TEST_F (HintManagerTest, DefaultHintIsShownWhileNothingIsHeld)
{
    EXPECT_EQ (recorder.reported, juce::StringArray { "HOVER|To see tooltips" }) << "reported at connection";

    auto hint = manager.pushHint ("CLICK", "Freeze");
    hint.release();
    EXPECT_EQ (recorder.last(), "HOVER|To see tooltips") << "after the last release";

    manager.setDefaultHint ("IDLE", "Nothing here");
    EXPECT_EQ (recorder.last(), "IDLE|Nothing here") << "a new default is reported at once";

    auto held = manager.pushHint ("KEY V", "View");
    manager.setDefaultHint ("HOVER", "To see tooltips");
    EXPECT_EQ (recorder.last(), "KEY V|View") << "while a hint is held the default stays hidden";
}

TEST (HintManagerWithoutCallback, ConnectingLateReportsTheShownHint)
{
    HintManager manager;
    auto hint = manager.pushHint ("KEY G", "Ghost");
    manager.setDefaultHint ("HOVER", "To see tooltips");

    HintRecorder recorder;
    recorder.connect (manager);
    EXPECT_EQ (recorder.reported, juce::StringArray { "KEY G|Ghost" });

    manager.setOnHintChanged (nullptr);
    hint.release();
    EXPECT_EQ (recorder.reported.size(), 1) << "an empty callback is not called";
}

TEST_F (HintManagerTest, EarliestHeldHintIsShown)
{
    // Hints are pushed and released in this order; after each step the bar shows the earliest
    // pushed hint still held, or the default.
    const struct { const char* action; int hint; const char* shown; } steps[] {
        { "push",    0, "A" },
        { "push",    1, "A" },
        { "push",    2, "A" },
        { "release", 1, "A" },    // a later hint goes: the shown one is still reported
        { "release", 0, "C" },
        { "push",    3, "C" },
        { "push",    0, "C" },    // pushed again: goes to the back
        { "release", 2, "D" },
        { "release", 3, "A" },
        { "release", 0, "HOVER" },
    };

    const char* names[] { "A", "B", "C", "D" };
    HintManager::ScopedHint handles[4];

    for (const auto& step : steps)
    {
        const auto before = recorder.reported.size();

        if (juce::String (step.action) == "push")
            handles[step.hint] = manager.pushHint (names[step.hint], "text");
        else
            handles[step.hint].release();

        SCOPED_TRACE (juce::String (step.action) + " " + names[step.hint]);
        EXPECT_EQ (recorder.reported.size(), before + 1) << "every push and release reports once";
        EXPECT_EQ (recorder.last().upToFirstOccurrenceOf ("|", false, false), step.shown);
    }
}

TEST_F (HintManagerTest, ReleasingTwiceOrAnEmptyHandleDoesNothing)
{
    auto a = manager.pushHint ("A", "first");
    auto b = manager.pushHint ("B", "second");
    const auto reports = recorder.reported.size();

    a.release();
    a.release();
    HintManager::ScopedHint empty;
    empty.release();

    EXPECT_EQ (recorder.reported.size(), reports + 1);
    EXPECT_EQ (recorder.last(), "B|second") << "the second release took nothing else with it";
}

TEST_F (HintManagerTest, HandlesMoveTheirHint)
{
    auto a = manager.pushHint ("A", "first");

    // Move construction: the new handle holds the hint, the old one is empty.
    HintManager::ScopedHint moved (std::move (a));
    a.release();
    EXPECT_EQ (recorder.last(), "A|first");

    // Self-assignment keeps the hint held.
    auto& alias = moved;
    moved = std::move (alias);
    EXPECT_EQ (recorder.last(), "A|first");

    // The usual pattern of a component: push the new hint, then move it over the old handle.
    // The push reports the older hint (it comes first); the assignment releases it.
    recorder.reported.clear();
    moved = manager.pushHint ("B", "second");
    EXPECT_EQ (recorder.reported, (juce::StringArray { "A|first", "B|second" }));

    // Destroying the handle that holds the hint releases it.
    {
        HintManager::ScopedHint last (std::move (moved));
    }

    EXPECT_EQ (recorder.last(), "HOVER|To see tooltips");
    moved.release();
    EXPECT_EQ (recorder.reported.size(), 3);
}

TEST (HintManagerLifetime, HandlesOutlivingTheManagerReleaseNothing)
{
    int reports = 0;
    auto manager = std::make_unique<HintManager>();
    manager->setOnHintChanged ([&reports] (const HintManager::HintContent&) { ++reports; });

    auto released = manager->pushHint ("A", "released after");
    auto destroyed = std::make_unique<HintManager::ScopedHint> (manager->pushHint ("B", "destroyed after"));
    auto movedFrom = manager->pushHint ("C", "moved after");
    auto assignedOver = manager->pushHint ("D", "assigned over after");
    std::vector<HintManager::ScopedHint> many;

    for (int i = 0; i < 20; ++i)
        many.push_back (manager->pushHint ("E", juce::String (i)));

    manager.reset();
    const auto reportsBefore = reports;

    // Under AddressSanitizer, any of these touching the destroyed manager fails the run.
    released.release();
    released.release();
    destroyed.reset();
    HintManager::ScopedHint target (std::move (movedFrom));
    assignedOver = std::move (target);
    assignedOver.release();
    many.clear();

    EXPECT_EQ (reports, reportsBefore);
}
