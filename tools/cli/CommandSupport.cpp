#include "CommandSupport.h"
#include "ParameterSettings.h"

#include "host/HostState.h"
#include "host/OutputFiles.h"
#include "host/PluginReport.h"

#include "core/OutsideFile.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace HostCommands
{
    int fail (const juce::String& message)
    {
        std::cerr << "qvextrel-host: " << message << std::endl;
        return 1;
    }

    namespace
    {
        int reportError = 0;
    }

    void print (const juce::String& text)
    {
        std::cout << text << std::flush;

        if (! std::cout.good() && reportError == 0)
            reportError = errno;
    }

    int getReportError()
    {
        return reportError;
    }

    std::unique_ptr<HostedPlugin> loadPlugin (const CommandOptions& options, double sampleRate, juce::String& error)
    {
        auto blockSize = defaultBlockSize;

        if (options.has ("block"))
        {
            double value = 0.0;

            if (! ParameterSettings::parseNumber (options.get ("block"), value) || value < 1.0 || value > 65536.0
                || value != std::floor (value))
            {
                error = "--block must be a whole number of samples from 1 to 65536, got \"" + options.get ("block") + "\"";
                return {};
            }

            blockSize = static_cast<int> (value);
        }

        return HostedPlugin::load (juce::File::getCurrentWorkingDirectory().getChildFile (options.bundlePath),
                                   sampleRate, blockSize, error);
    }

    void settle (HostedPlugin& plugin)
    {
        plugin.render (juce::AudioBuffer<float> (2, plugin.getBlockSize()));
        plugin.prepare (plugin.getSampleRate(), plugin.getBlockSize());
    }

    juce::File fileOption (const CommandOptions& options, const juce::String& name)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (options.get (name));
    }

    bool checkOutputFolder (const juce::File& file, juce::String& error)
    {
        const auto folder = file.getParentDirectory();
        const auto folderKind = OutsideFile::classify (folder);

        // Kinds told by stat: juce::File::isDirectory takes a socket or a block device for a folder.
        if (OutsideFile::classify (file).kind == OutsideFile::Kind::folder)
            error = "cannot write " + file.getFullPathName() + ": it is a folder";
        else if (folderKind.kind != OutsideFile::Kind::folder)
            error = "cannot write " + file.getFullPathName() + ": the folder " + folder.getFullPathName()
                  + (folderKind.isUnreachable() ? " cannot be reached: " + OutsideFile::describe (folderKind)
                     : folderKind.exists()      ? " is " + OutsideFile::describe (folderKind) + ", not a folder"
                                                : juce::String (" does not exist"));
        else if (const auto refusal = OutputFiles::describeRefusedOutput (file); refusal.isNotEmpty())
            error = "cannot write " + file.getFullPathName() + ": " + refusal;
        // The file is written beside its target and renamed over it: the folder must take new
        // files. (A link is written where it leads, which the writer itself checks.)
        else if (! file.isSymbolicLink() && ::faccessat (AT_FDCWD, folder.getFullPathName().toRawUTF8(), W_OK | X_OK, AT_EACCESS) != 0)
            error = "cannot write " + file.getFullPathName() + ": the folder " + folder.getFullPathName()
                  + " is not writable (" + juce::String::fromUTF8 (std::strerror (errno)) + ")";

        return error.isEmpty();
    }

    bool readState (HostedPlugin& plugin, const juce::File& file, juce::MemoryBlock& state,
                    const juce::String& whatIsLeftUndone, juce::String& notes, juce::String& error)
    {
        if (const auto problem = OutsideFile::describeUnreadable (file); problem.isNotEmpty())
        {
            error = "cannot read " + file.getFullPathName() + ": " + problem;
            return false;
        }

        // Far larger than any state: not read at all. A named pipe or a device is not opened
        // (reading a pipe would wait for a writer).
        const auto status = OutsideFile::read (file, static_cast<juce::int64> (HostState::maxStateBytes), state);
        const auto tooLarge = status == OutsideFile::Status::tooLarge;

        if (status != OutsideFile::Status::ok && ! tooLarge)
        {
            // Replaced since it was looked at, or it cannot be opened (no permission).
            const auto problem = OutsideFile::describeUnreadable (file);
            error = "cannot read " + file.getFullPathName() + ": " + (problem.isNotEmpty() ? problem : juce::String ("it cannot be read"));
            return false;
        }

        if (tooLarge || ! HostState::isHostState (state))
        {
            error = file.getFullPathName() + " is damaged, or not a plug-in state as \"state --save\" writes it: " + whatIsLeftUndone;
            return false;
        }

        // The plug-in's part must be of the kind that the plug-in itself saves (a plug-in that
        // saves something else cannot be judged here, and is passed whatever the file holds).
        const auto own = HostState::readComponentState (plugin.saveState());
        const auto given = HostState::readComponentState (state);

        // JUCE's VST3 client would read outside the state: refused before it gets there.
        if (given.trailerDamaged)
        {
            error = "the end of the plug-in's part of " + file.getFullPathName() + " (the VST3 client's private data) "
                    "is damaged: " + whatIsLeftUndone;
            return false;
        }

        if (own.pluginState == nullptr
            || (given.pluginState != nullptr && given.pluginState->getTagName() == own.pluginState->getTagName()))
        {
            // The client reads the host's part only in the form it writes it; it leaves anything
            // else unread without a word, and the plug-in's part still loads.
            if (own.holdsHostBypass && ! given.holdsHostBypass)
                notes << "The host's part of " << file.getFullPathName() << " (its Bypass, the VST3 client's private data) "
                         "is damaged and was ignored: the host's Bypass stays as it was.\n";

            return true;
        }

        error = "the plug-in's part of " + file.getFullPathName() + " is damaged or another plug-in's: " + whatIsLeftUndone;
        return false;
    }

    bool checkChannelMode (const CommandOptions& options, juce::String& error)
    {
        if (! options.has ("mode") || HostState::getChannelModeNames().contains (options.get ("mode")))
            return true;

        error = "--mode must be ms, lr or trn, got \"" + options.get ("mode") + "\"";
        return false;
    }

    bool applyChannelMode (HostedPlugin& plugin, const CommandOptions& options, juce::String& error)
    {
        if (! options.has ("mode"))
            return true;

        auto state = plugin.saveState();

        if (! HostState::setChannelMode (state, options.get ("mode")))
        {
            error = "the plug-in's state holds no settings where a channel mode could be set";
            return false;
        }

        plugin.restoreState (state);
        return true;
    }

    juce::String describeChannelMode (HostedPlugin& plugin)
    {
        const auto mode = HostState::getChannelMode (plugin.saveState());
        const auto index = HostState::getChannelModeNames().indexOf (mode);
        return mode + " (" + juce::StringArray { "mid/side", "left/right", "transient/tonal" }[index] + ")";
    }

    juce::String describeSettings (HostedPlugin& plugin, const juce::StringArray& roundings)
    {
        juce::String text;

        for (const auto& rounding : roundings)
            text << rounding << "\n";

        return text + "Channel mode: " + describeChannelMode (plugin) + "\n"
             + "Parameters:\n" + PluginReport::describeParameters (plugin);
    }
}
