#include "TemporaryHome.h"
#include "host/X11Support.h"

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    // Before JUCE or the hosted plug-in open a display connection.
    X11Support::initialise();

    int result = 0;

    {
        // The hosted plug-in and the host program (a child process, which inherits HOME) may
        // write settings and presets under the home folder: give them a temporary one.
        const TemporaryHome home;
        const juce::ScopedJuceInitialiser_GUI juceInitialiser;
        ::testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
    }

    return result;
}
