#pragma once

#include "MessageLoop.h"
#include "views/ImageProbes.h"
#include "views/ThemePalette.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

namespace UiTestSupport
{
    constexpr int allThemes[] { ThemePalette::darkTheme, ThemePalette::lightTheme, ThemePalette::balancedTheme };

    inline const char* themeName (int theme)
    {
        return theme == ThemePalette::darkTheme ? "dark" : theme == ThemePalette::lightTheme ? "light" : "balanced";
    }

    /** The component drawn three times its size on the window background, for the PNGs that a
        reviewer looks at. */
    inline juce::Image reviewPicture (juce::Component& component)
    {
        return ImageProbes::render (component, 3.0f, ThemePalette::background);
    }

    using testing_helpers::hasDisplay;
    using testing_helpers::pumpMessages;

    /** Runs the message loop until the condition holds or the time is up; the condition's last value. */
    template <typename Condition>
    bool pumpMessagesUntil (Condition condition, int timeoutMs = 3000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() >= end)
                return false;

            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        }

        return true;
    }

    /** A mouse event on the component at a position in its own coordinates. */
    inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                          juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                 juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, 1, false };
    }

    /** Counts the repaints a visible component asks for: each invalidates its cached image.
        While installed the component draws nothing of its own: use it in repaint tests only. */
    class RepaintCounter : public juce::CachedComponentImage
    {
    public:
        /** Installs a counter on the component, which owns it from then on. */
        static RepaintCounter& install (juce::Component& component)
        {
            auto* counter = new RepaintCounter();
            component.setCachedComponentImage (counter);
            counter->count = 0;
            return *counter;
        }

        int count = 0;

        void paint (juce::Graphics&) override {}
        bool invalidateAll() override                                  { ++count; return true; }
        bool invalidate (const juce::Rectangle<int>&) override         { ++count; return true; }
        void releaseResources() override {}
    };

    /** Restores the "Balanced" theme, which the palette holds at start, around each test. */
    class ThemedTest : public ::testing::Test
    {
    protected:
        void SetUp() override      { ThemePalette::setTheme (ThemePalette::balancedTheme); }
        void TearDown() override   { ThemePalette::setTheme (ThemePalette::balancedTheme); }
    };
}

namespace UiTestSupport
{
    /** Makes the look-and-feel JUCE's default for its lifetime. Fonts that were resolved before
        stay cached under their names, so the typeface cache is cleared on both changes. */
    class ScopedDefaultLookAndFeel
    {
    public:
        explicit ScopedDefaultLookAndFeel (juce::LookAndFeel& lookAndFeel)
        {
            juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
            juce::Typeface::clearTypefaceCache();
        }

        ~ScopedDefaultLookAndFeel()
        {
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
            juce::Typeface::clearTypefaceCache();
        }

        JUCE_DECLARE_NON_COPYABLE (ScopedDefaultLookAndFeel)
    };
}

namespace UiTestSupport
{
    const juce::String squareSvg { R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10">)"
                                   R"(<rect x="0" y="0" width="10" height="10" fill="#000000"/></svg>)" };

    /** How far each pixel has gone from a flat background towards a colour drawn over it, 0..1:
        the coverage of that colour on an opaque plate. */
    inline float coverageOver (juce::Colour pixel, juce::Colour background, juce::Colour ink)
    {
        const auto full = ImageProbes::channelDistance (ink, background);
        return full == 0 ? 0.0f : juce::jlimit (0.0f, 1.0f, (float) ImageProbes::channelDistance (pixel, background) / (float) full);
    }

    /** Per column (or row) of the area, the strongest coverage of ink over the background. */
    inline std::vector<float> inkOverBackground (const juce::Image& image, juce::Rectangle<int> area,
                                                 juce::Colour background, juce::Colour ink, bool columns)
    {
        std::vector<float> result ((size_t) (columns ? image.getWidth() : image.getHeight()), 0.0f);

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                auto& cell = result[(size_t) (columns ? x : y)];
                cell = juce::jmax (cell, coverageOver (image.getPixelAt (x, y), background, ink));
            }

        return result;
    }

    /** The hover shading of a plate of this height at the centre of row y: the control colour
        brightened by 0.1 at the top, down to half of that at the plate's bottom edge. */
    inline juce::Colour expectedRampAt (int y, int height)
    {
        const auto top = ThemePalette::controlBase.brighter (0.1f);
        return top.interpolatedWith (top.darker (1.0f), ((float) y + 0.5f) / (float) (height - 1));
    }
}
