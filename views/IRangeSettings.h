#pragma once

/** The spectrum plot's level and frequency ranges. Message thread only. */
struct IRangeSettings
{
    virtual ~IRangeSettings() = default;

    virtual void setDbRange (float minDb, float maxDb) = 0;
    virtual void setFreqRange (float minHz, float maxHz) = 0;

    virtual float getMinDb() = 0;
    virtual float getMaxDb() = 0;
    virtual float getMinFreq() = 0;
    virtual float getMaxFreq() = 0;
};
