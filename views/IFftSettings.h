#pragma once

/** The spectrum's analysis settings. Message thread only. */
struct IFftSettings
{
    virtual ~IFftSettings() = default;

    /** FFT size 2^order; the controls offer 11..14. */
    virtual void setFftOrder (int order) = 0;
    virtual int getFftOrder() = 0;

    /** Analysis frames per FFT length (hop = size / factor). */
    virtual void setOverlapFactor (int factor) = 0;
    virtual int getOverlapFactor() = 0;

    /** 0 off, 1 1/3 octave, 2 1/6 octave, 3 1/12 octave. */
    virtual void setSmoothingMode (int mode) = 0;
    virtual int getSmoothingMode() = 0;

    /** Fall-back factor of the curves, 0..1 (0 no memory, larger is slower). */
    virtual void setCurveDecay (float decay) = 0;
    virtual float getCurveDecay() = 0;

    /** Display tilt in dB per octave about 1 kHz. */
    virtual void setSlopeDb (float dbPerOctave) = 0;
    virtual float getSlopeDb() = 0;
};
