#pragma once

#include "host/HostState.h"
#include "host/HostedPlugin.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

/** What the end-to-end tests share: the built bundle, the plug-in's parameter list as a host
    sees it, constant test signals and scratch folders. */
namespace E2E
{
    /** The host's list of parameters: the plug-in's six, then the VST3 client's own bypass. */
    enum ParameterIndex
    {
        gainIndex, dryWetIndex, bypassIndex, midIndex, sideIndex, transientLengthIndex, hostBypassIndex,
        numParameters
    };

    constexpr double defaultSampleRate = 48000.0;
    constexpr int defaultBlockSize = 512;

    juce::File getBundle();
    juce::File getHostProgram();
    juce::File getOutputFolder();

    struct HostRun
    {
        int exitCode = -1;
        juce::String output;        // stdout and stderr together
        long peakKilobytes = 0;     // the most memory it held at once, for runHostInChild
    };

    /** Runs the host program with these arguments, through a launcher when one is given
        ("xvfb-run", ...), and waits for it. The output holds the streams that the flags name
        (juce::ChildProcess::wantStdOut, wantStdErr). */
    HostRun runHost (const juce::StringArray& arguments, const juce::StringArray& launcher = {},
                     int streams = juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);

    /** Runs the host program in a forked child whose stdout and stderr go to outputFile, and
        returns what the file then holds. The arguments are the bytes that reach the program
        (names that are not UTF-8 too); setUp, when given, runs in the child just before the
        program starts and may change its streams or its rights (plain system calls only: the
        test program has threads). program, when given, is a copy of the host program to run;
        environmentChanges, variables that it gets instead of the test program's. */
    HostRun runHostInChild (const std::vector<std::string>& arguments, const juce::File& outputFile,
                            const std::function<bool()>& setUp = {}, const juce::File& program = {},
                            const juce::StringPairArray& environmentChanges = {});

    /** Loads a fresh instance of the built bundle; records a test failure when it cannot. */
    std::unique_ptr<HostedPlugin> loadPlugin (double sampleRate = defaultSampleRate, int blockSize = defaultBlockSize);

    /** Sets the parameter at this index of the host's list from text in its own units. */
    void setParameter (HostedPlugin& plugin, int index, const juce::String& text);

    juce::AudioBuffer<float> makeConstant (float left, float right, int numSamples);

    /** Feeds a constant signal long enough for every ramp to settle (gain and dry/wet glide for
        50 ms after a change) and returns the output of one block after that. */
    juce::AudioBuffer<float> renderSettled (HostedPlugin& plugin, float left, float right,
                                            const juce::AudioBuffer<float>* sidechain = nullptr);

    void expectConstant (const juce::AudioBuffer<float>& buffer, float left, float right, float tolerance = 1.0e-6f);

    /** Every file and folder under the folder, with its size and modification time, sorted. */
    juce::StringArray describeTree (const juce::File& folder);

    /** How many pixels of the area differ between the two images. */
    int countDifferingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area);

    /** The plug-in's own part of a host's saved state (see HostState). */
    using ComponentState = HostState::ComponentState;

    /** The plug-in's own state inside a host's saved state, and the host's state with it
        replaced. */
    using HostState::readComponentState;
    using HostState::writeComponentState;

    /** A folder of its own for one test, deleted with the object. */
    class ScratchFolder
    {
    public:
        ScratchFolder();
        ~ScratchFolder();

        /** One in that folder rather than in TMPDIR. */
        explicit ScratchFolder (const juce::File& parent);

        juce::File getFile (const juce::String& name) const    { return folder.getChildFile (name); }

    private:
        juce::File folder;
        JUCE_DECLARE_NON_COPYABLE (ScratchFolder)
    };
}
