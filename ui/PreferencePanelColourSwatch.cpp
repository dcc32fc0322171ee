/*
 * Draws the colour swatch of the preferences panel and runs its colour picker. A press closes any
 * box the swatch already has open, then launches a new selector in a call-out box, listening to
 * it; each colour the selector broadcasts is stored, passed to onColourChanged and repainted.
 * closeSelector is shared by the press and the destructor, so each swatch has at most one selector
 * reporting to it.
 */
#include "PreferencePanel.h"

#include "views/ThemePalette.h"
#include "views/UIFonts.h"

PreferencePanel::ColourSwatch::~ColourSwatch()
{
    closeSelector();
}

void PreferencePanel::ColourSwatch::closeSelector()
{
    // The box owns the selector and lives on the desktop: stop listening first, so no later
    // colour change can reach this swatch, then take the box off the screen.
    if (auto* s = selector.getComponent())
        s->removeChangeListener (this);

    if (auto* box = callOutBox.getComponent())
    {
        box->setVisible (false);
        box->dismiss();
    }

    // Cleared so that a second call, such as the destructor's after a press, finds nothing left to
    // close.
    selector = nullptr;
    callOutBox = nullptr;
}

void PreferencePanel::ColourSwatch::mouseDown (const juce::MouseEvent&)
{
    closeSelector();

    auto newSelector = std::make_unique<juce::ColourSelector> (juce::ColourSelector::showColourAtTop
                                                                | juce::ColourSelector::showSliders
                                                                | juce::ColourSelector::showColourspace,
                                                               4, 4);
    // Seeded without notification, so opening the box never calls onColourChanged by itself.
    newSelector->setCurrentColour (colour, juce::dontSendNotification);
    newSelector->setSize (200, 260);
    newSelector->addChangeListener (this);

    // Taken before the move below, which leaves newSelector null.
    selector = newSelector.get();
    callOutBox = &juce::CallOutBox::launchAsynchronously (std::move (newSelector), getScreenBounds(), nullptr);
}

void PreferencePanel::ColourSwatch::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* colourSelector = dynamic_cast<juce::ColourSelector*> (source);

    if (colourSelector == nullptr)
        return;

    // Without an alpha slider the selector reports its colour opaque.
    colour = colourSelector->getCurrentColour();

    if (onColourChanged)
        onColourChanged (colour);

    repaint();
}

void PreferencePanel::ColourSwatch::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // jmax keeps the field non-negative on a tiny swatch: a width of 1 gives a field 0 wide, not
    // -1.
    const juce::Rectangle<float> field (1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f));

    g.setColour (colour);
    g.fillRoundedRectangle (field, 3.0f);
    g.setColour (ThemePalette::textTranslucent);
    g.drawRoundedRectangle (field, 3.0f, 1.0f);

    g.setFont (UIFonts::getMonoBoldFont (14.0f));
    // The caption's colour is derived from the fill, so it stays readable on any colour picked.
    g.setColour (colour.contrasting (0.8f));
    g.drawText (caption, getLocalBounds(), juce::Justification::centred, true);
}
