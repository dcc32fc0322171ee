/*
 * Support code for the end-to-end tests. It finds the built bundle, the host program and the
 * output folder from build-time macros. It runs the host program either through juce::ChildProcess
 * or in a forked child whose output goes to a file, and loads the plug-in and drives it with
 * constant stereo signals. It also lists folder trees and counts differing pixels. ScratchFolder
 * makes a fresh folder when constructed and deletes it, with its contents, when destroyed.
 */
#include "E2ETestSupport.h"
#include "ChildProcess.h"
#include "GroupedProcess.h"

#include <fcntl.h>

namespace E2E
{
    juce::File getBundle()           { return juce::File (QVEXTREL_VST3_BUNDLE); }
    juce::File getHostProgram()      { return juce::File (QVEXTREL_HOST_PROGRAM); }

    juce::File getOutputFolder()
    {
        const juce::File folder (QVEXTREL_TEST_OUTPUT_DIR);
        folder.createDirectory();
        return folder;
    }

    // JUCE reports a child that a signal ended as exit code 0, so every test also checks what
    // the program printed or wrote.
    HostRun runHost (const juce::StringArray& arguments, const juce::StringArray& launcher, int streams)
    {
        auto commandLine = launcher;
        commandLine.add (getHostProgram().getFullPathName());
        commandLine.addArray (arguments);

        juce::ChildProcess process;
        HostRun result;

        // When the program cannot start, exitCode keeps HostRun's default of -1 and the output
        // names the command line.
        if (! process.start (commandLine, streams))
        {
            result.output = "cannot start " + commandLine.joinIntoString (" ");
            return result;
        }

        // Output is read until the streams close, and only then does the wait begin, which lasts
        // at most 60 seconds.
        result.output = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);
        result.exitCode = static_cast<int> (process.getExitCode());
        return result;
    }

    HostRun runHostInChild (const std::vector<std::string>& arguments, const juce::File& outputFile,
                            const std::function<bool()>& setUp, const juce::File& program,
                            const juce::StringPairArray& environmentChanges)
    {
        // Everything the child needs is made before the fork: after it, only plain system calls.
        const auto programToRun = program == juce::File() ? getHostProgram() : program;
        // argv and envp below hold pointers into strings and variables. These vectors must not
        // change after the pointers are taken, and must live until the child has run.
        std::vector<std::string> strings { programToRun.getFullPathName().toStdString() };
        strings.insert (strings.end(), arguments.begin(), arguments.end());

        std::vector<char*> argv;

        for (auto& string : strings)
            argv.push_back (string.data());

        argv.push_back (nullptr);
        const auto outputPath = outputFile.getFullPathName().toStdString();

        auto variables = environmentWith (environmentChanges);
        std::vector<char*> envp;

        for (auto& variable : variables)
            envp.push_back (variable.data());

        envp.push_back (nullptr);

        HostRun result;
        result.exitCode = ChildProcess::run ([&]
        {
            // With O_CLOEXEC this descriptor closes at execve, while the dup2 copies on stdout and
            // stderr stay open. O_TRUNC drops what an earlier run wrote.
            const auto fd = ::open (outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);

            // setUp runs after the redirection, so anything it prints lands in the output file. If
            // it returns false, the program never starts.
            if (fd < 0 || ::dup2 (fd, STDOUT_FILENO) < 0 || ::dup2 (fd, STDERR_FILENO) < 0 || (setUp && ! setUp()))
                return ChildProcess::setUpFailed;

            ::execve (argv[0], argv.data(), envp.data());
            // Reached only when execve fails.
            return ChildProcess::setUpFailed;
        }, &result.peakKilobytes);

        result.output = outputFile.loadFileAsString();
        return result;
    }

    std::unique_ptr<HostedPlugin> loadPlugin (double sampleRate, int blockSize)
    {
        juce::String error;
        auto plugin = HostedPlugin::load (getBundle(), sampleRate, blockSize, error);

        // ADD_FAILURE does not stop the test, so callers must still check for null.
        if (plugin == nullptr)
            ADD_FAILURE() << "cannot load " << getBundle().getFullPathName() << ": " << error;

        return plugin;
    }

    void setParameter (HostedPlugin& plugin, int index, const juce::String& text)
    {
        auto* parameter = plugin.getParameter (index);
        // The fatal assertion returns from this helper only; the calling test goes on.
        ASSERT_NE (parameter, nullptr) << "no parameter " << index;
        HostedPlugin::setParameterText (*parameter, text);
    }

    juce::AudioBuffer<float> makeConstant (float left, float right, int numSamples)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), left, numSamples);
        juce::FloatVectorOperations::fill (buffer.getWritePointer (1), right, numSamples);
        return buffer;
    }

    juce::AudioBuffer<float> renderSettled (HostedPlugin& plugin, float left, float right,
                                            const juce::AudioBuffer<float>* sidechain)
    {
        // 0.2 s of warm-up is 9600 samples at 48000 Hz, well past the 2400 samples of a 50 ms
        // ramp. Its output is thrown away.
        const auto warmUpSamples = static_cast<int> (plugin.getSampleRate() * 0.2);
        const auto warmUp = makeConstant (left, right, warmUpSamples);
        plugin.render (warmUp, sidechain);

        const auto block = makeConstant (left, right, plugin.getBlockSize());
        return plugin.render (block, sidechain);
    }

    void expectConstant (const juce::AudioBuffer<float>& buffer, float left, float right, float tolerance)
    {
        ASSERT_EQ (buffer.getNumChannels(), 2);

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto expected = ch == 0 ? left : right;
            const auto* samples = buffer.getReadPointer (ch);

            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_NEAR (samples[i], expected, tolerance) << "channel " << ch << ", sample " << i;
        }
    }

    ScratchFolder::ScratchFolder()
        : ScratchFolder (juce::File::getSpecialLocation (juce::File::tempDirectory))
    {
    }

    ScratchFolder::ScratchFolder (const juce::File& parent)
        : folder (parent.getNonexistentChildFile ("qvextrel-e2e", {}, false))
    {
        folder.createDirectory();
    }

    ScratchFolder::~ScratchFolder()
    {
        folder.deleteRecursively();
    }

    juce::StringArray describeTree (const juce::File& folder)
    {
        juce::StringArray lines;

        // The walk is recursive. The modification time lets a comparison catch a file rewritten at
        // the same size.
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
            lines.add (entry.getFile().getRelativePathFrom (folder) + " " + juce::String (entry.getFileSize()) + " "
                       + juce::String (entry.getModificationTime().toMilliseconds()));

        // Sorting makes the list independent of the order the directory walk returns.
        lines.sort (false);
        return lines;
    }

    int countDifferingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        int count = 0;

        // The count ranges from 0 to the area's width times its height.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    ++count;

        return count;
    }
}
