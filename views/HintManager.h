#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

/** Keeps the hints that components currently hold and reports which one the hint bar shows.

    A component pushes a (key, text) pair and keeps the returned ScopedHint; releasing or
    destroying the handle withdraws the hint. The shown hint is the one of highest priority
    pushed earliest among those still held, else the default hint. Every push and release
    reports the shown hint through onHintChanged.

    A handle may outlive its manager: it then releases nothing and never touches the manager.
    Message thread only.
*/
class HintManager
{
public:
    struct HintContent
    {
        juce::String key;    // the mouse or key action, e.g. "CLICK | KEY V"
        juce::String text;   // what it does
    };

    /** A held hint; move-only. Empty when default-constructed, moved from or released. */
    class ScopedHint
    {
    public:
        ScopedHint() = default;
        ~ScopedHint();

        ScopedHint (ScopedHint&& other) noexcept;
        ScopedHint& operator= (ScopedHint&& other) noexcept;

        /** Withdraws the hint and leaves the handle empty; does nothing on an empty handle or
            once the manager is gone. */
        void release();

    private:
        friend class HintManager;
        ScopedHint (HintManager& owner, int entryId, std::shared_ptr<std::atomic<bool>> ownerAlive);

        HintManager* manager = nullptr;
        int id = 0;
        std::shared_ptr<std::atomic<bool>> alive;

        JUCE_DECLARE_NON_COPYABLE (ScopedHint)
    };

    HintManager();
    ~HintManager();

    /** Stores the callback and, when it is set, calls it at once with the shown hint. The
        content passed is valid during the call only. */
    void setOnHintChanged (std::function<void (const HintContent&)> callback);

    /** The hint shown while none is held; reported at once if a callback is set. */
    void setDefaultHint (const juce::String& key, const juce::String& text);

    /** Holds the hint until the returned handle is released or destroyed. */
    [[nodiscard]] ScopedHint pushHint (const juce::String& key, const juce::String& text);

private:
    struct Entry
    {
        int id;
        int priority;
        HintContent content;
    };

    static constexpr int hintPriority = 20;

    const HintContent& getShownHint() const;
    void notify();
    void removeEntry (int entryId);

    std::vector<Entry> entries;
    HintContent defaultContent;
    int nextId = 0;
    std::function<void (const HintContent&)> onHintChanged;
    std::shared_ptr<std::atomic<bool>> alive;

    JUCE_DECLARE_NON_COPYABLE (HintManager)
};
