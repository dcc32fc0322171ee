#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Counts the repaints that reach a component: a visible component hands every repaint to its
    cached image first, with or without a window. Install with setCachedComponentImage (which
    itself repaints once). */
struct RepaintCounter final : juce::CachedComponentImage
{
    explicit RepaintCounter (int& countToUse) : count (countToUse) {}

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override                            { ++count; return true; }
    bool invalidate (const juce::Rectangle<int>&) override   { ++count; return true; }
    void releaseResources() override {}

    int& count;
};
