#pragma once

/** The switches that the spectrum analyser and the oscilloscope share. Message thread only. */
struct IVisualizerControls
{
    virtual ~IVisualizerControls() = default;

    /** Shows or hides the primary part (mid, left or transient). */
    virtual void setShowPrimary (bool shouldShow) = 0;

    /** Shows or hides the secondary part (side, right or tonal). */
    virtual void setShowSecondary (bool shouldShow) = 0;

    /** Shows or hides the side-chain (ghost) curves. */
    virtual void setShowGhost (bool shouldShow) = 0;

    /** Stops or resumes updating the display. */
    virtual void setFrozen (bool shouldBeFrozen) = 0;
    virtual bool isFrozen() = 0;

    /** A ChannelMode value: 1 and 2 are taken as they are, any other value as 0. */
    virtual void setChannelMode (int mode) = 0;

    /** Whether the processor's side-chain input has channels. */
    virtual void setSidechainConnected (bool isConnected) = 0;

    /** The reference switch: the main signal now carries the side-chain. */
    virtual void setReferenceMode (bool isReference) = 0;
};
