#include "WindowShowingState.h"

#include <array>

namespace
{
    /** The latest answer for one window; peers are told apart by their unique IDs, which JUCE
        never gives twice, so the answer for a window that has gone is never taken for another. */
    struct Answer
    {
        juce::uint32 peerId = 0;
        juce::uint32 askedAt = 0;
        bool minimised = false;
        bool valid = false;
    };

    // A plug-in shows a handful of windows at most: the oldest answer makes room.
    std::array<Answer, 8> answers;
}

bool WindowShowingState::isMinimised (juce::ComponentPeer& peer)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto now = juce::Time::getMillisecondCounter();
    const auto age = [now] (const Answer& answer) { return answer.valid ? now - answer.askedAt : 0xffffffffu; };
    Answer* slot = nullptr;

    for (auto& answer : answers)
    {
        if (answer.valid && answer.peerId == peer.getUniqueID())
        {
            if (age (answer) < refreshIntervalMs)
                return answer.minimised;

            slot = &answer;
            break;
        }

        if (slot == nullptr || age (answer) > age (*slot))
            slot = &answer;
    }

    *slot = { peer.getUniqueID(), now, peer.isMinimised(), true };
    return slot->minimised;
}

bool WindowShowingState::isShowing (const juce::Component& component)
{
    const auto* top = &component;

    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
    {
        if (! c->isVisible())
            return false;

        top = c;
    }

    auto* peer = top->getPeer();
    return peer != nullptr && ! isMinimised (*peer);
}
