#pragma once

#include <juce_core/juce_core.h>

/** A new, empty folder in the system's temporary folder, removed with everything in it when
    the object goes. */
class ScopedTemporaryFolder
{
public:
    explicit ScopedTemporaryFolder (const juce::String& prefix = "qvextrel-test")
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (prefix, {}, false))
    {
        folder.createDirectory();
    }

    ~ScopedTemporaryFolder()                                  { folder.deleteRecursively(); }

    const juce::File& getFolder() const noexcept              { return folder; }
    juce::File file (const juce::String& name) const          { return folder.getChildFile (name); }

private:
    const juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (ScopedTemporaryFolder)
};
