// The host program as the build script and a user run it: loading the bundle, processing WAV
// files and generated signals, saving and restoring state, snapshotting the editor.
#include "E2ETestSupport.h"
#include "host/SignalGenerator.h"
#include "host/WavFiles.h"
#include "host/X11Support.h"

#include <cmath>

namespace
{
    using namespace E2E;

    struct RunResult
    {
        int exitCode = -1;
        juce::String output;   // stdout and stderr together
    };

    // JUCE reports a child that a signal ended as exit code 0, so every test also checks what
    // the program printed or wrote.
    RunResult runHost (const juce::StringArray& arguments)
    {
        juce::StringArray commandLine { getHostProgram().getFullPathName() };
        commandLine.addArray (arguments);

        juce::ChildProcess process;
        RunResult result;

        if (! process.start (commandLine))
        {
            result.output = "cannot start " + commandLine.joinIntoString (" ");
            return result;
        }

        result.output = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);
        result.exitCode = static_cast<int> (process.getExitCode());
        return result;
    }

    juce::String bundlePath()    { return getBundle().getFullPathName(); }

    void writeConstantWav (const juce::File& file, float left, float right, int numSamples, double sampleRate)
    {
        juce::String error;
        ASSERT_TRUE (WavFiles::write (file, makeConstant (left, right, numSamples), sampleRate, error)) << error;
    }

    juce::AudioBuffer<float> readWav (const juce::File& file, double expectedRate)
    {
        juce::AudioBuffer<float> buffer;
        double sampleRate = 0.0;
        juce::String error;
        EXPECT_TRUE (WavFiles::read (file, buffer, sampleRate, error)) << error;
        EXPECT_EQ (sampleRate, expectedRate);
        return buffer;
    }

    const float minus6dB = static_cast<float> (std::pow (10.0, -0.3));

    TEST (HostProgram, InfoPrintsIdentityBusesAndParameters)
    {
        const auto result = runHost ({ "info", bundlePath() });
        ASSERT_EQ (result.exitCode, 0) << result.output;

        const char* expectedLines[] = {
            "Name:        qVextrel",
            "Vendor:      KelmoAudio",
            "Version:     1.0.0",
            "Category:    Fx",
            "in  0  \"Input\"  Stereo (2 ch), active, active by default",
            "in  1  \"Sidechain\"  Stereo (2 ch), inactive, inactive by default",
            "out 0  \"Output\"  Stereo (2 ch), active, active by default",
            "Parameters (7):",
            "\"Transient Length\"  1.0 ms",
            "6  \"Bypass\"",
        };

        for (const auto* line : expectedLines)
            EXPECT_TRUE (result.output.contains (line)) << line << "\nin:\n" << result.output;
    }

    TEST (HostProgram, ProcessesAWavFileWithParametersFromTheFirstSample)
    {
        const ScratchFolder scratch;
        const auto input = scratch.getFile ("in.wav"), output = scratch.getFile ("out.wav");
        const auto sidechain = scratch.getFile ("sidechain.wav");
        writeConstantWav (input, 0.5f, 0.25f, 30000, 44100.0);
        writeConstantWav (sidechain, -0.9f, 0.9f, 30000, 44100.0);

        // Two parameters are named "Bypass": the host's own is asked for by its ID.
        const auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);
        const auto hostBypassId = HostedPlugin::getParameterID (*plugin->getParameter (hostBypassIndex));

        struct Case { const char* what; juce::StringArray extraArguments; float left, right; };

        const Case cases[] = {
            { "side only at -6 dB", { "--param", "mid=off", "--param", "Gain=-6" }, 0.125f * minus6dB, -0.125f * minus6dB },
            { "mid only, by index, with a side chain",
              { "--param", "4=Off", "--sidechain-input", sidechain.getFullPathName(), "--block", "100" }, 0.375f, 0.375f },
            { "dry/wet 0 keeps the un-gained input", { "--param", "Dry/Wet=0", "--param", "gain=-20" }, 0.5f, 0.25f },
            { "units after the number", { "--param", "Gain=-6 dB", "--param", "Dry/Wet=100%" }, 0.5f * minus6dB, 0.25f * minus6dB },
            { "the host's bypass by its ID", { "--param", "mid=off", "--param", hostBypassId + "=on" }, 0.5f, 0.25f },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            juce::StringArray arguments { "process", bundlePath(), "--input", input.getFullPathName(),
                                          "--output", output.getFullPathName() };
            arguments.addArray (c.extraArguments);

            const auto result = runHost (arguments);
            ASSERT_EQ (result.exitCode, 0) << result.output;

            const auto processed = readWav (output, 44100.0);
            EXPECT_EQ (processed.getNumSamples(), 30000);
            expectConstant (processed, c.left, c.right);
        }
    }

    TEST (HostProgram, ProcessesTheDemoSignalUnchangedByDefault)
    {
        const ScratchFolder scratch;
        const auto output = scratch.getFile ("demo.wav");

        const auto result = runHost ({ "process", bundlePath(), "--signal", "demo", "--seconds", "0.5",
                                       "--rate", "48000", "--output", output.getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << result.output;

        juce::AudioBuffer<float> demo;
        ASSERT_TRUE (SignalGenerator::generate ("demo", 48000.0, 24000, demo));
        const auto processed = readWav (output, 48000.0);
        ASSERT_EQ (processed.getNumChannels(), 2);
        ASSERT_EQ (processed.getNumSamples(), 24000);

        // Mid plus side gives back each channel, within float rounding.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < demo.getNumSamples(); ++i)
                ASSERT_NEAR (processed.getSample (ch, i), demo.getSample (ch, i), 1.0e-6f) << ch << ", " << i;
    }

    TEST (HostProgram, SavesAndRestoresState)
    {
        const ScratchFolder scratch;
        const auto stateFile = scratch.getFile ("project.state");

        const auto saved = runHost ({ "state", bundlePath(), "--save", stateFile.getFullPathName(),
                                      "--param", "Gain=-6", "--param", "mid=Off", "--param", "Transient Length=4.2" });
        ASSERT_EQ (saved.exitCode, 0) << saved.output;
        ASSERT_TRUE (stateFile.existsAsFile());

        const auto restored = runHost ({ "state", bundlePath(), "--restore", stateFile.getFullPathName() });
        ASSERT_EQ (restored.exitCode, 0) << restored.output;
        EXPECT_TRUE (restored.output.contains ("Restored the state from " + stateFile.getFullPathName() + "; changed:\n"
                                               "  \"Gain\": 0.0 dB -> -6.0 dB\n"
                                               "  \"mid\": On -> Off\n"
                                               "  \"Transient Length\": 1.0 ms -> 4.2 ms\n")) << restored.output;
        EXPECT_TRUE (restored.output.contains ("\"Gain\"              -6.0 dB")) << restored.output;
        EXPECT_TRUE (restored.output.contains ("\"mid\"               Off")) << restored.output;
        EXPECT_TRUE (restored.output.contains ("\"Transient Length\"  4.2 ms")) << restored.output;

        // The same state drives processing.
        const auto input = scratch.getFile ("in.wav"), output = scratch.getFile ("out.wav");
        writeConstantWav (input, 0.5f, 0.25f, 4800, 48000.0);

        const auto processed = runHost ({ "process", bundlePath(), "--input", input.getFullPathName(),
                                          "--state", stateFile.getFullPathName(), "--output", output.getFullPathName() });
        ASSERT_EQ (processed.exitCode, 0) << processed.output;
        expectConstant (readWav (output, 48000.0), 0.125f * minus6dB, -0.125f * minus6dB);
    }

    // A state file that the host reads but whose plug-in part the plug-in ignores (here: bytes
    // that are not the plug-in's state) must not be reported as restored.
    TEST (HostProgram, StateThatThePluginIgnoresIsNotReportedAsRestored)
    {
        const ScratchFolder scratch;
        const auto stateFile = scratch.getFile ("project.state"), ignored = scratch.getFile ("ignored.state");
        ASSERT_EQ (runHost ({ "state", bundlePath(), "--save", stateFile.getFullPathName(), "--param", "Gain=-6" }).exitCode, 0);

        juce::MemoryBlock saved;
        ASSERT_TRUE (stateFile.loadFileAsData (saved));
        auto head = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (head, nullptr);
        auto* component = head->getChildByName ("IComponent");
        ASSERT_NE (component, nullptr);
        juce::MemoryBlock garbage ("not a plug-in state at all", 26);
        component->deleteAllTextElements();
        component->addTextElement (garbage.toBase64Encoding());
        juce::MemoryBlock edited;
        juce::AudioProcessor::copyXmlToBinary (*head, edited);
        ASSERT_TRUE (ignored.replaceWithData (edited.getData(), edited.getSize()));

        const auto result = runHost ({ "state", bundlePath(), "--restore", ignored.getFullPathName() });
        EXPECT_EQ (result.exitCode, 0) << result.output;
        EXPECT_TRUE (result.output.contains ("changed no parameter: the plug-in ignored it")) << result.output;
        EXPECT_FALSE (result.output.contains ("Restored")) << result.output;
        EXPECT_TRUE (result.output.contains ("\"Gain\"              0.0 dB")) << result.output;
    }

    TEST (HostProgram, WritesAnEditorSnapshot)
    {
        if (! X11Support::hasDisplay())
            GTEST_SKIP() << "no X display: run under xvfb-run";

        const auto file = getOutputFolder().getChildFile ("e2e-host-program-editor.png");
        file.deleteFile();

        const auto result = runHost ({ "editor", bundlePath(), "--output", file.getFullPathName(), "--param", "Side=Off" });
        ASSERT_EQ (result.exitCode, 0) << result.output;

        const auto image = juce::ImageFileFormat::loadFrom (file);
        ASSERT_TRUE (image.isValid());
        EXPECT_GT (image.getWidth(), 100);
        EXPECT_GT (image.getHeight(), 100);

        // With a signal playing while the window is open, the spectrum shows it: the picture
        // differs from the silent one inside the view.
        const auto playing = getOutputFolder().getChildFile ("e2e-host-program-editor-demo.png");
        const auto withAudio = runHost ({ "editor", bundlePath(), "--output", playing.getFullPathName(),
                                          "--signal", "demo", "--seconds", "1", "--param", "Side=Off" });
        ASSERT_EQ (withAudio.exitCode, 0) << withAudio.output;

        const auto playingImage = juce::ImageFileFormat::loadFrom (playing);
        ASSERT_TRUE (playingImage.isValid());
        ASSERT_EQ (playingImage.getBounds(), image.getBounds());

        int differing = 0;

        for (int y = 60; y < image.getHeight() - 100; ++y)
            for (int x = 60; x < image.getWidth() / 2; ++x)
                differing += image.getPixelAt (x, y) != playingImage.getPixelAt (x, y) ? 1 : 0;

        EXPECT_GT (differing, 1000) << "no curve drawn while the demo signal played";
    }

    TEST (HostProgram, RefusesBadCommandLinesWithAMessage)
    {
        const ScratchFolder scratch;
        const auto output = scratch.getFile ("out.wav").getFullPathName();
        const auto missingFile = scratch.getFile ("missing.wav").getFullPathName();

        const auto notWav = scratch.getFile ("notes.wav").getFullPathName();
        juce::File (notWav).replaceWithText ("these are notes, not audio");

        struct Case { juce::StringArray arguments; juce::String message; };

        const Case cases[] = {
            { { "info" },                                                                    "a command and a bundle" },
            { { "play", bundlePath() },                                                      "unknown command" },
            { { "info", scratch.getFile ("none.vst3").getFullPathName() },                   "no such bundle" },
            { { "process", bundlePath(), "--signal", "demo" },                               "needs --output" },
            { { "process", bundlePath(), "--output", output },                               "--signal <name> or --input" },
            { { "process", bundlePath(), "--signal", "noise", "--output", output },           "unknown signal" },
            { { "process", bundlePath(), "--input", missingFile, "--output", output },       "cannot read WAV file " + missingFile + ": no such file" },
            { { "process", bundlePath(), "--input", notWav, "--output", output },            "cannot read WAV file " + notWav + ": not a WAV file" },
            { { "process", bundlePath(), "--signal", "sine", "--param", "Gain=abc", "--output", output },
                                                                                             "\"abc\" is not a number for \"Gain\"" },
            { { "process", bundlePath(), "--signal", "sine", "--param", "Side=maybe", "--output", output },
                                                                                             "not a value of the switch \"Side\": use on or off" },
            { { "process", bundlePath(), "--signal", "sine", "--param", "Dry/Wet=150", "--output", output },
                                                                                             "Dry/Wet=150 is outside the parameter's range, 0 to 100 %" },
            { { "process", bundlePath(), "--signal", "sine", "--param", "Gain=999", "--output", output },
                                                                                             "outside the parameter's range, -60.0 to 12.0 dB" },
            { { "process", bundlePath(), "--signal", "sine", "--param", "Gain=-6", "--param", "Bypass=on", "--output", output },
                                                                                             "\"Bypass\" names 2 parameters (index 2, ID " },
            { { "process", bundlePath(), "--signal", "sine", "--seconds", "-1", "--output", output },
                                                                                             "--seconds must be a duration above 0" },
            { { "process", bundlePath(), "--signal", "sine", "--seconds", "two", "--output", output },
                                                                                             "--seconds must be a duration above 0" },
            { { "process", bundlePath(), "--signal", "sine", "--rate", "fast", "--output", output },
                                                                                             "--rate must be a sample rate" },
            { { "state", bundlePath(), "--restore", notWav },                                "is not a plug-in state as \"state --save\" writes it: nothing was restored" },
            { { "process", bundlePath(), "--input", missingFile, "--rate", "44100", "--output", output },
                                                                                             "--rate applies" },
            { { "process", bundlePath(), "--signal", "sine", "--param", "Volume=3", "--output", output },
                                                                                             "no parameter \"Volume\"" },
            { { "process", bundlePath(), "--signal", "sine", "--param", "Gain", "--output", output },
                                                                                             "name=value" },
            { { "process", bundlePath(), "--signal", "sine", "--speed", "2", "--output", output },
                                                                                             "unknown option --speed" },
            { { "process", bundlePath(), "--signal", "sine", "--block", "0", "--output", output },
                                                                                             "--block must be" },
            { { "state", bundlePath() },                                                     "--save <file> or --restore" },
            { { "state", bundlePath(), "--restore", missingFile },                           "cannot read " + missingFile + ": no such file" },
            { { "editor", bundlePath() },                                                    "needs --output" },
            { { "editor", bundlePath(), "--output", output, "--seconds", "2" },              "--seconds applies with --signal only" },
            { { "editor", bundlePath(), "--output", output, "--signal", "sine", "--seconds", "99" },
                                                                                             "--seconds must be a number from 0.1 to 60" },
            { { "editor", bundlePath(), "--output", output, "--signal", "noise" },           "unknown signal" },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.arguments.joinIntoString (" "));
            const auto result = runHost (c.arguments);
            EXPECT_EQ (result.exitCode, 1);
            EXPECT_TRUE (result.output.contains (c.message)) << result.output;
        }

        EXPECT_FALSE (juce::File (output).exists());
    }
}
