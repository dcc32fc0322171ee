#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>

/** Points HOME at a fresh temporary folder for the life of the object, so that the folders the
    plug-in resolves under it (settings, presets: JUCE reads HOME on every lookup) are never the
    user's real ones. Given a home, HOME is set to that text instead (the folder is still made
    and removed). The previous HOME comes back on destruction, unset if it was unset. */
class TemporaryHome
{
public:
    explicit TemporaryHome (const char* home = nullptr)
    {
        if (const char* old = std::getenv ("HOME"))
            previousHome = juce::String (old);

        folder.createDirectory();
        ::setenv ("HOME", home != nullptr ? home : folder.getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHome()
    {
        if (previousHome.has_value())
            ::setenv ("HOME", previousHome->toRawUTF8(), 1);
        else
            ::unsetenv ("HOME");

        folder.deleteRecursively();
    }

    const juce::File& getHome() const noexcept    { return folder; }

private:
    const juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getNonexistentChildFile ("qvextrel-home", {}, false) };
    std::optional<juce::String> previousHome;

    JUCE_DECLARE_NON_COPYABLE (TemporaryHome)
};
