#pragma once

#include <juce_core/juce_core.h>

/** A stream on a file that is already open, read through its descriptor (which it owns and
    closes). The file is the one that was checked when it was opened, whatever its name names
    now, and nothing is looked up by name: JUCE's FileInputStream opens a name, and reaching an
    open descriptor by name needs /proc, which a container or a chroot may not have mounted.
    Like JUCE's stream, it asks the file's length at each call (a file may grow or be cut while
    it is read). */
class DescriptorInputStream final : public juce::InputStream
{
public:
    explicit DescriptorInputStream (int descriptorToOwn) noexcept;
    ~DescriptorInputStream() override;

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override      { return position; }
    bool setPosition (juce::int64 newPosition) override;

    /** The error of the last read that failed (EIO, say), as FileInputStream::getStatus tells
        it: a read that ends early because the file is shorter is no error. */
    const juce::Result& getStatus() const noexcept  { return status; }

private:
    const int descriptor;
    juce::int64 position = 0;
    juce::Result status = juce::Result::ok();

    JUCE_DECLARE_NON_COPYABLE (DescriptorInputStream)
};
