#include "AlertBoxes.h"

namespace AlertBoxes
{
    juce::Component* show (const juce::MessageBoxOptions& options, juce::Component& owner,
                           std::function<void (int)> onResult)
    {
        auto& lookAndFeel = owner.getLookAndFeel();
        auto* box = lookAndFeel.createAlertWindow (options.getTitle(), options.getMessage(),
                                                   options.getButtonText (0), options.getButtonText (1),
                                                   options.getButtonText (2), options.getIconType(),
                                                   options.getNumButtons(), &owner);

        if (box == nullptr)
            return nullptr;

        // A box on the desktop would otherwise take the process-wide default look-and-feel.
        box->setLookAndFeel (&lookAndFeel);
        box->enterModalState (true, juce::ModalCallbackFunction::create (std::move (onResult)), true);
        return box;
    }

    void dismiss (juce::Component::SafePointer<juce::Component>& box)
    {
        // Deleting a modal component ends its modal state; the callback then gets 0.
        delete box.getComponent();
        box = nullptr;
    }
}
