#pragma once

#include "CommandOptions.h"

#include "host/HostedPlugin.h"

#include <memory>

/** What the host program's commands share: messages, loading the plug-in, checking the files
    named on the command line, and describing a run. */
namespace HostCommands
{
    constexpr double defaultSampleRate = 48000.0;
    constexpr int defaultBlockSize = 512;

    /** Prints the message to stderr and returns the exit code of a failed command. */
    int fail (const juce::String& message);

    /** Prints to stdout. */
    void print (const juce::String& text);

    /** The errno of the first print that failed (a full disk); 0 when none did. */
    int getReportError();

    /** Loads the bundle at the sample rate and the block size that --block names. */
    std::unique_ptr<HostedPlugin> loadPlugin (const CommandOptions& options, double sampleRate, juce::String& error);

    /** Lets the plug-in take in its new settings, then prepares it again, as a host does when it
        opens a project and starts playing: the rendered signal starts in steady state. */
    void settle (HostedPlugin& plugin);

    /** The file that an option names, relative to the current folder. */
    juce::File fileOption (const CommandOptions& options, const juce::String& name);

    /** Checked before any work, so that a mistyped path costs nothing: the file's folder must
        exist and take new files, and the file must not be a folder itself. */
    bool checkOutputFolder (const juce::File& file, juce::String& error);

    /** Reads a state file for restoring; refuses anything but what "state --save" writes: a
        host's state whose plug-in part the plug-in reads (judged by its own reader) and is of
        the kind it saves itself. JUCE's hosting and the plug-in would drop anything else without
        a word, and a damaged trailer of the VST3 client's would make the client read outside
        the state. A state that the plug-in reads but whose host's part the client leaves unread
        is taken, with a line for the report in notes. */
    bool readState (HostedPlugin& plugin, const juce::File& file, juce::MemoryBlock& state,
                    const juce::String& whatIsLeftUndone, juce::String& notes, juce::String& error);

    /** Fails with a message when --mode names no channel mode. */
    bool checkChannelMode (const CommandOptions& options, juce::String& error);

    /** Applies --mode, when given, as a host restores a state that holds it. */
    bool applyChannelMode (HostedPlugin& plugin, const CommandOptions& options, juce::String& error);

    /** The channel mode that the plug-in plays, as --mode names it, and its description. */
    juce::String describeChannelMode (HostedPlugin& plugin);

    /** The channel mode and the parameters that the plug-in runs with, as "info" lists them,
        after a line for each value that it rounded. */
    juce::String describeSettings (HostedPlugin& plugin, const juce::StringArray& roundings);

    int runProcess (const CommandOptions& options);
    int runState (const CommandOptions& options);
}
