/*
 * Keeps the hints that are pushed, plus a default, and reports the hint that is shown through a
 * callback. pushHint returns a move-only ScopedHint whose release removes its entry and notifies.
 * A shared atomic flag, cleared in the manager's destructor, lets a handle that outlives the
 * manager skip calling it. Setting the callback, setting the default, pushing and releasing all
 * call notify.
 */
#include "HintManager.h"

#include <algorithm>
#include <utility>

//==============================================================================
HintManager::ScopedHint::ScopedHint (HintManager& owner, int entryId, std::shared_ptr<std::atomic<bool>> ownerAlive)
    : manager (&owner), id (entryId), alive (std::move (ownerAlive))
{
}

HintManager::ScopedHint::~ScopedHint()
{
    release();
}

HintManager::ScopedHint::ScopedHint (ScopedHint&& other) noexcept
    : manager (std::exchange (other.manager, nullptr)),
      id (std::exchange (other.id, 0)),
      alive (std::move (other.alive))
{
}

HintManager::ScopedHint& HintManager::ScopedHint::operator= (ScopedHint&& other) noexcept
{
    if (this != &other)
    {
        // The entry this handle already holds is released before it takes over the other one.
        release();
        manager = std::exchange (other.manager, nullptr);
        id = std::exchange (other.id, 0);
        alive = std::move (other.alive);
    }

    return *this;
}

void HintManager::ScopedHint::release()
{
    if (manager == nullptr)
        return;

    auto* owner = std::exchange (manager, nullptr);
    // Both members are emptied first, so a second release, or the destructor after release,
    // returns at once.
    const auto ownerAlive = std::move (alive);

    if (ownerAlive != nullptr && ownerAlive->load())
    {
        owner->removeEntry (id);
        owner->notify();
    }
}

//==============================================================================
HintManager::HintManager()
    : alive (std::make_shared<std::atomic<bool>> (true))
{
}

HintManager::~HintManager()
{
    // Handles still held elsewhere see this before the manager's members go.
    alive->exchange (false);
    alive.reset();
}

void HintManager::setOnHintChanged (std::function<void (const HintContent&)> callback)
{
    onHintChanged = std::move (callback);
    // A new callback learns the current hint at once.
    notify();
}

void HintManager::setDefaultHint (const juce::String& key, const juce::String& text)
{
    defaultContent = { key, text };
    notify();
}

HintManager::ScopedHint HintManager::pushHint (const juce::String& key, const juce::String& text)
{
    const auto entryId = nextId++;
    entries.push_back ({ entryId, hintPriority, { key, text } });

    // The stable sort puts higher priorities first and keeps push order among equal priorities, so
    // the earliest pushed entry of the top priority is the one shown.
    std::stable_sort (entries.begin(), entries.end(),
                      [] (const Entry& a, const Entry& b) { return a.priority > b.priority; });

    notify();
    return ScopedHint (*this, entryId, alive);
}

const HintManager::HintContent& HintManager::getShownHint() const
{
    // With no entries the default is shown.
    return entries.empty() ? defaultContent : entries.front().content;
}

void HintManager::notify()
{
    if (onHintChanged)
        onHintChanged (getShownHint());
}

void HintManager::removeEntry (int entryId)
{
    // An id that is no longer present removes nothing.
    entries.erase (std::remove_if (entries.begin(), entries.end(),
                                   [entryId] (const Entry& e) { return e.id == entryId; }),
                   entries.end());
}
