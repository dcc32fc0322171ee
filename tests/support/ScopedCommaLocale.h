#pragma once

#include <juce_core/juce_core.h>

#include <clocale>
#include <cstdlib>
#include <string>

/** Sets a C numeric locale with a decimal comma for its lifetime, as a host process may do,
    and restores the previous one afterwards.

    Tries the German locale under its usual names; when the machine has not generated it, the
    project's script compiles it into the test output folder and LOCPATH points there. Check
    isActive() and skip the test with reason() when no comma locale could be set.
*/
class ScopedCommaLocale
{
public:
    ScopedCommaLocale()
        : previous (std::setlocale (LC_NUMERIC, nullptr))
    {
        if (trySystemLocales() || tryCompiledLocale())
            return;

        std::setlocale (LC_NUMERIC, previous.c_str());
    }

    ~ScopedCommaLocale()
    {
        std::setlocale (LC_NUMERIC, previous.c_str());
    }

    bool isActive() const noexcept           { return active; }
    const std::string& reason() const noexcept { return failure; }

private:
    static constexpr const char* candidateNames[] { "de_DE.UTF-8", "de_DE.utf8", "de_DE", "de_AT.UTF-8", "fr_FR.UTF-8" };

    bool trySet (const char* name)
    {
        if (std::setlocale (LC_NUMERIC, name) == nullptr)
            return false;

        active = std::string (std::localeconv()->decimal_point) == ",";
        return active;
    }

    bool trySystemLocales()
    {
        for (const auto* name : candidateNames)
            if (trySet (name))
                return true;

        return false;
    }

    bool tryCompiledLocale()
    {
        const auto folder = juce::File (QVEXTREL_TEST_OUTPUT_DIR).getChildFile ("locales");
        const auto script = juce::File (QVEXTREL_SCRIPTS_DIR).getChildFile ("make-test-locale.sh");

        if (! folder.getChildFile ("de_DE.UTF-8").getChildFile ("LC_NUMERIC").existsAsFile())
        {
            juce::ChildProcess process;

            if (! process.start (juce::StringArray { "bash", script.getFullPathName(), folder.getFullPathName(), "de_DE" })
                || ! process.waitForProcessToFinish (120000) || process.getExitCode() != 0)
            {
                failure = "no locale with a decimal comma is installed, and " + script.getFullPathName().toStdString()
                          + " could not compile de_DE.UTF-8";
                return false;
            }
        }

        ::setenv ("LOCPATH", folder.getFullPathName().toRawUTF8(), 1);
        const auto set = trySet ("de_DE.UTF-8");
        ::unsetenv ("LOCPATH");

        if (! set)
            failure = "de_DE.UTF-8 compiled into " + folder.getFullPathName().toStdString() + " could not be set";

        return set;
    }

    std::string previous;
    bool active = false;
    std::string failure;
};
