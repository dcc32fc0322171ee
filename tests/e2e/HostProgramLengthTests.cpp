// The host program and lengths: files shorter than their header says, samples that are not
// numbers, renders far longer than memory would hold, and memory that runs out.
#include "E2ETestSupport.h"
#include "GroupedProcess.h"
#include "WavTestFiles.h"

#include <string>
#include <sys/resource.h>
#include <vector>

namespace
{
    using namespace E2E;

    juce::String bundlePath()    { return getBundle().getFullPathName(); }

    /** Runs the host program in a child with at most this much address space, and measures
        its memory. */
    HostRun runHostMeasured (const juce::StringArray& arguments, const juce::File& outputFile,
                             rlim_t addressSpace = RLIM_INFINITY)
    {
        std::vector<std::string> strings;

        for (const auto& argument : arguments)
            strings.push_back (argument.toStdString());

        const rlimit limit { addressSpace, addressSpace };
        return runHostInChild (strings, outputFile, [limit] { return ::setrlimit (RLIMIT_AS, &limit) == 0; });
    }

    // A file whose header announces more frames than it holds: one cut short, or one written to
    // a pipe, which cannot go back to fill in the length and leaves a placeholder there. The run
    // processes the frames that are there and says so, instead of padding silence up to the
    // announced length (for a pipe's placeholder, hours of it). A side chain whose length
    // differs from the main input's is named too.
    TEST (HostProgram, ProcessesTheFramesThatAShortFileHolds)
    {
        const ScratchFolder scratch;
        const auto full = scratch.getFile ("full.wav"), cut = scratch.getFile ("cut.wav"), piped = scratch.getFile ("piped.wav");
        const auto output = scratch.getFile ("out.wav"), shorter = scratch.getFile ("shorter.wav");
        writeConstantWav (full, 0.5f, 0.25f, 48000, 48000.0);
        writeConstantWav (shorter, 0.5f, 0.25f, 4800, 48000.0);

        // The tool's own files have a header of 58 bytes and 8 bytes per frame.
        juce::MemoryBlock bytes;
        ASSERT_TRUE (full.loadFileAsData (bytes));
        ASSERT_TRUE (cut.replaceWithData (bytes.getData(), 58 + 7489 * 8));

        // 16-bit stereo, as a converter writes it to a pipe: 0x4000 and 0x2000 are 0.5 and 0.25.
        juce::MemoryOutputStream samples;

        for (int i = 0; i < 7489; ++i)
        {
            samples.writeShort (0x4000);
            samples.writeShort (0x2000);
        }

        writeWavFile (piped, 1, 2, 48000, 16, 0xffffffffu, samples.getMemoryBlock());

        // An RF64 file cut the same way: its ds64 chunk gives the 48000 frames it had.
        const auto rf64 = scratch.getFile ("rf64.wav");
        writeChunkedWav (rf64, "RF64", { makeDs64Chunk (4 + 36 + 24 + 8 + 48000 * 4, 48000 * 4, 48000),
                                         { "fmt ", makeWavFormat (1, 2, 48000, 16) },
                                         { "data", samples.getMemoryBlock(), 0xffffffff } });

        struct Case { const char* what; juce::StringArray arguments; int numFrames; juce::String message; };

        const Case cases[] = {
            { "cut short", { "--input", cut.getFullPathName() }, 7489,
              "The input " + cut.getFullPathName() + " holds 7489 of the 48000 frames its header announces: only those were processed\n" },
            { "written to a pipe", { "--input", piped.getFullPathName() }, 7489,
              "The input " + piped.getFullPathName() + " holds 7489 of the 1073741823 frames its header announces: only those were processed\n" },
            { "RF64 cut short", { "--input", rf64.getFullPathName() }, 7489,
              "The input " + rf64.getFullPathName() + " holds 7489 of the 48000 frames its header announces: only those were processed\n" },
            { "a side chain cut short", { "--input", full.getFullPathName(), "--sidechain-input", cut.getFullPathName() }, 48000,
              "The side-chain input " + cut.getFullPathName() + " holds 7489 of the 48000 frames its header announces, fewer than "
              "the input's 48000: silence follows them\n" },
            // The render lasts as long as the main input: a side chain of another length is
            // followed by silence or cut, and a cut one may still be longer than the input.
            { "a side chain cut short, longer than the input", { "--input", shorter.getFullPathName(), "--sidechain-input", cut.getFullPathName() },
              4800, "The side-chain input " + cut.getFullPathName() + " holds 7489 of the 48000 frames its header announces, more than "
                    "the input's 4800: only the first 4800 were used\n" },
            { "a shorter side chain", { "--input", full.getFullPathName(), "--sidechain-input", shorter.getFullPathName() }, 48000,
              "The side-chain input " + shorter.getFullPathName() + " has 4800 frames, fewer than the input's 48000: silence follows them\n" },
            { "a longer side chain", { "--input", shorter.getFullPathName(), "--sidechain-input", full.getFullPathName() }, 4800,
              "The side-chain input " + full.getFullPathName() + " has 48000 frames, more than the input's 4800: only the first 4800 were used\n" },
            { "a longer side-chain signal", { "--input", shorter.getFullPathName(), "--sidechain-signal", "sine", "--seconds", "1" }, 4800,
              "The side-chain signal has 48000 frames, more than the input's 4800: only the first 4800 were used\n" },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            juce::StringArray arguments { "process", bundlePath(), "--output", output.getFullPathName() };
            arguments.addArray (c.arguments);

            const auto result = runHost (arguments);
            ASSERT_EQ (result.exitCode, 0) << result.output;
            EXPECT_TRUE (result.output.contains (c.message)) << result.output;
            EXPECT_TRUE (result.output.contains ("Processed " + juce::String (c.numFrames) + " samples")) << result.output;

            const auto processed = readWav (output, 48000.0);
            EXPECT_EQ (processed.getNumSamples(), c.numFrames);
            expectConstant (processed, 0.5f, 0.25f);
        }

        // A complete file says nothing of the kind.
        const auto complete = runHost ({ "process", bundlePath(), "--input", full.getFullPathName(), "--output", output.getFullPathName() });
        ASSERT_EQ (complete.exitCode, 0) << complete.output;
        EXPECT_FALSE (complete.output.contains ("announces")) << complete.output;
    }

    /** Waits until the process has stopped itself (SIGSTOP); false when it has not in time. */
    bool waitUntilStopped (pid_t pid)
    {
        for (int i = 0; i < 3000; ++i)
        {
            // The state follows the command name in parentheses, which may hold anything.
            const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();

            if (stat.fromLastOccurrenceOf (")", false, false).trimStart().startsWithChar ('T'))
                return true;

            juce::Thread::sleep (10);
        }

        return false;
    }

    // An input cut short by another program while the tool reads it: JUCE's reader fills a
    // read that finds nothing with zeros and reports success, so the run would write silence
    // for the frames that it never read and end as a success. The run fails instead, names the
    // file, writes nothing and leaves an earlier output as it was. The tool stops itself (a
    // test hook) once its inputs are judged and open; the test cuts the file then.
    TEST (HostProgram, FailsWhenAnInputIsCutWhileItIsRead)
    {
        const ScratchFolder scratch, logs;
        const auto input = scratch.getFile ("in.wav"), other = scratch.getFile ("other.wav");
        const auto log = logs.getFile ("output.txt");

        // The tool's own files have a header of 58 bytes and 8 bytes per frame.
        struct Case { const char* what; const char* option; juce::int64 cutTo; int framesGiven; };

        const Case cases[] = {
            { "the input cut among its samples",             "--input",           58 + 1000 * 8 + 3, 1000 },
            { "the input cut to nothing",                    "--input",           0,                 0 },
            { "the side-chain input cut among its samples",  "--sidechain-input", 58 + 30000 * 8,    30000 },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            const ScratchFolder outputFolder;
            const auto output = outputFolder.getFile ("out.wav");
            ASSERT_TRUE (output.replaceWithText ("an earlier file"));
            writeConstantWav (input, 0.5f, 0.25f, 48000, 48000.0);
            writeConstantWav (other, 0.5f, 0.25f, 48000, 48000.0);

            juce::StringArray commandLine { getHostProgram().getFullPathName(), "process", bundlePath(),
                                            "--output", output.getFullPathName(), c.option, input.getFullPathName() };

            if (juce::String (c.option) != "--input")
                commandLine.addArray ({ "--input", other.getFullPathName() });

            juce::StringPairArray environment;
            environment.set ("QVEXTREL_HOST_TEST_STOP_AFTER_OPENING", "1");
            GroupedProcess host (commandLine, environment, log);

            ASSERT_TRUE (waitUntilStopped (host.getPid())) << log.loadFileAsString();
            ASSERT_EQ (::truncate (input.getFullPathName().toRawUTF8(), c.cutTo), 0);
            host.signal (SIGCONT, false);
            ASSERT_TRUE (host.waitForExit (60000));

            const auto result = log.loadFileAsString();
            EXPECT_EQ (host.getExitCode(), 1) << result;
            EXPECT_TRUE (result.contains ("cannot read WAV file " + input.getFullPathName() + ": it changed or was cut short "
                                          "while it was read: it gave " + juce::String (c.framesGiven) + " of the 48000 "
                                          "frames that it held when the tool opened it; nothing was written\n")) << result;
            EXPECT_FALSE (result.contains ("Wrote")) << result;
            EXPECT_EQ (output.loadFileAsString(), "an earlier file");
            EXPECT_EQ (output.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
        }
    }

    // NaN and infinite samples are no level: the printed peak and RMS would hide them (or read
    // NaN). They are counted apart, and an output that holds any is named.
    TEST (HostProgram, SaysWhenTheOutputHoldsSamplesThatAreNotNumbers)
    {
        const ScratchFolder scratch;
        const auto input = scratch.getFile ("in.wav"), output = scratch.getFile ("out.wav");
        auto signal = makeConstant (0.5f, 0.25f, 4800);
        signal.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
        signal.setSample (1, 200, std::numeric_limits<float>::infinity());
        juce::String error;
        ASSERT_TRUE (WavFiles::write (input, signal, 48000.0, error)) << error;

        const auto result = runHost ({ "process", bundlePath(), "--input", input.getFullPathName(), "--param", "mid=off",
                                       "--output", output.getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_TRUE (result.output.contains ("Input:\n"
                                             "  ch 0: peak 0.500000, rms 0.500000; 1 sample is NaN or infinite (left out of the peak and rms)\n"
                                             "  ch 1: peak 0.250000, rms 0.250000; 1 sample is NaN or infinite (left out of the peak and rms)\n"))
            << result.output;
        EXPECT_TRUE (result.output.contains ("NaN or infinite (left out of the peak and rms)\nWarning: the output holds ")) << result.output;
        EXPECT_TRUE (result.output.contains (" samples that are NaN or infinite\n")) << result.output;

        // Finite samples whose square a float cannot hold (above about 1.8e19) still have a level.
        const auto level = [] (float value) { return juce::String (static_cast<double> (value), 6); };

        for (const auto huge : { 2.0e19f, std::numeric_limits<float>::max() })
        {
            SCOPED_TRACE (huge);
            ASSERT_TRUE (WavFiles::write (input, makeConstant (huge, -huge, 4800), 48000.0, error)) << error;
            const auto run = runHost ({ "process", bundlePath(), "--input", input.getFullPathName(), "--output", output.getFullPathName() });
            ASSERT_EQ (run.exitCode, 0) << run.output;
            EXPECT_TRUE (run.output.contains ("Input:\n"
                                              "  ch 0: peak " + level (huge) + ", rms " + level (huge) + "\n"
                                              "  ch 1: peak " + level (huge) + ", rms " + level (huge) + "\n")) << run.output;
        }
    }

    // The render goes block by block from the source through the plug-in into the file: ten
    // minutes of the demo (230 MB of output) take no more memory than a few seconds do.
    TEST (HostProgram, ALongRenderTakesLittleMemory)
    {
        const ScratchFolder scratch, logs;
        const auto output = scratch.getFile ("long.wav");
        const auto run = runHostMeasured ({ "process", bundlePath(), "--signal", "demo", "--seconds", "600",
                                           "--output", output.getFullPathName() }, logs.getFile ("output.txt"));
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_EQ (output.getSize(), 58 + 600ll * 48000 * 8);
        EXPECT_LT (run.peakKilobytes, 256 * 1024);
    }

    // Memory that runs out ends the run with a message of the tool's own and exit code 1, not
    // an abort or a message that blames something else. Here the blocks of a file of many
    // channels do not fit the address space given, and then the plug-in's library does not.
    TEST (HostProgram, RunningOutOfMemoryEndsWithAMessage)
    {
       #if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
        GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than the limit allows";
       #endif

        const ScratchFolder scratch, logs;
        const auto input = scratch.getFile ("wide.wav"), output = scratch.getFile ("out.wav");
        constexpr int numChannels = 1440;
        juce::MemoryBlock frame (numChannels * 4, true);
        writeWavFile (input, 3, numChannels, 48000, 32, static_cast<juce::uint32> (frame.getSize()), frame);

        // A block of 1440 channels of 65536 frames is 360 MiB; the tool runs in a tenth of the
        // 256 MiB given.
        const auto run = runHostMeasured ({ "process", bundlePath(), "--input", input.getFullPathName(), "--block", "65536",
                                           "--output", output.getFullPathName() },
                                         logs.getFile ("output.txt"), rlim_t (256) << 20);
        EXPECT_EQ (run.exitCode, 1) << run.output;
        EXPECT_TRUE (run.output.contains ("qvextrel-host: out of memory; nothing was written\n")) << run.output;
        EXPECT_FALSE (output.exists());

        // Too little memory for the plug-in's library: JUCE's hosting finds no plug-in in a
        // bundle whose library it cannot load, which is not what happened. The limits step up
        // from one too small for the tool itself to start to the narrow range (a few MiB) where
        // the tool starts and the library does not fit.
        auto libraryRefused = false;

        for (rlim_t megabytes = 8; megabytes <= 256 && ! libraryRefused; ++megabytes)
        {
            SCOPED_TRACE (juce::String (megabytes) + " MiB");
            const auto info = runHostMeasured ({ "info", bundlePath() }, logs.getFile ("info.txt"), megabytes << 20);
            ASSERT_NE (info.exitCode, 0) << "the library loaded at every limit tried";
            ASSERT_FALSE (info.output.contains ("no audio effect found")) << info.output;
            libraryRefused = info.output.contains ("qvextrel-host: out of memory: the plug-in's library ");
        }

        EXPECT_TRUE (libraryRefused);
    }
}

