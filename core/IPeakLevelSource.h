#pragma once

/** Something that measures the mid and side peaks of the last processed stereo block. */
struct IPeakLevelSource
{
    virtual ~IPeakLevelSource() = default;

    virtual float getMidPeakDb() const = 0;
    virtual float getSidePeakDb() const = 0;
};
