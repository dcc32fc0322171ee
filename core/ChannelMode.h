#pragma once

/** How the stereo signal is split into a primary and a secondary part.
    Shared as a plain int by the engine, the views, the footer and the display settings. */
namespace ChannelMode
{
    constexpr int midSide        = 0;   // "M/S": mid and side
    constexpr int leftRight      = 1;   // "L/R": left and right
    constexpr int tonalTransient = 2;   // "TRN": transient and tonal
}

/** Which main view the editor shows. */
namespace ViewMode
{
    constexpr int spectrum     = 0;   // "SPEC"
    constexpr int oscilloscope = 1;   // "SCOPE"
}
