#include "TemporaryHome.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    // The hosted plug-in may write settings and presets under the home folder: give it a
    // temporary one.
    const TemporaryHome home;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
