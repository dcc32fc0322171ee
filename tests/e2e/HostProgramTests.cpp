// The host program as the build script and a user run it: loading the bundle, processing WAV
// files and generated signals, refusing what it cannot honour.
#include "ChildProcess.h"
#include "E2ETestSupport.h"
#include "host/SignalGenerator.h"
#include "host/WavFiles.h"
#include "WavTestFiles.h"

#include <cmath>
#include <cstring>
#include <iostream>
#include <string>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace
{
    using namespace E2E;

    // Full path of the bundle that getBundle returns, as the word that follows the command on each
    // command line built below.
    juce::String bundlePath()    { return getBundle().getFullPathName(); }

    // Amplitude factor for -6 dB, 10 to the power -6/20, about 0.501; every case that passes
    // Gain=-6 expects each output sample scaled by it.
    const float minus6dB = static_cast<float> (std::pow (10.0, -0.3));

    // The "info" report is checked with contains, one expected line at a time, so the order of the
    // lines and any other text around them stay free; only two of the seven parameter lines are
    // pinned, and the heading's count covers the rest.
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

    // Each case runs "process" on one constant stereo input, 0.5 left and 0.25 right for 30000
    // frames, and expects a constant output, so a parameter that took effect only after the first
    // block would leave samples off the expected level.
    TEST (HostProgram, ProcessesAWavFileWithParametersFromTheFirstSample)
    {
        const ScratchFolder scratch;
        const auto input = scratch.getFile ("in.wav"), output = scratch.getFile ("out.wav");
        const auto sidechain = scratch.getFile ("sidechain.wav");
        writeConstantWav (input, 0.5f, 0.25f, 30000, 44100.0);
        // The side chain holds -0.9 and 0.9, far from any expected output level, so none of the
        // constants below could come out if the side chain reached the output.
        writeConstantWav (sidechain, -0.9f, 0.9f, 30000, 44100.0);

        // Two parameters are named "Bypass": the host's own is asked for by its ID.
        const auto plugin = loadPlugin();
        // The plug-in is loaded in this process only to read the ID of the host's bypass
        // parameter; the tool itself runs as a separate program for each case.
        ASSERT_NE (plugin, nullptr);
        // Passed as "ID=on", this ID tells the host's bypass apart from the plug-in's own
        // parameter of the same name, which the name "Bypass" alone cannot do.
        const auto hostBypassId = HostedPlugin::getParameterID (*plugin->getParameter (hostBypassIndex));

        // A case holds a label for the failure trace, the words added after the common input and
        // output options, and the constant expected on each output channel.
        struct Case { const char* what; juce::StringArray extraArguments; float left, right; };

        // From the 0.5/0.25 input, mid is (0.5+0.25)/2 = 0.375 and side is (0.5-0.25)/2 = 0.125.
        // Side alone then gives 0.125 left and -0.125 right, times the gain. Mid alone gives 0.375
        // on both channels. Dry/wet 0 and the host's bypass expect the input unchanged despite
        // gain -20 or mid off. Names match ignoring case ("mid", "gain"), index 4 set to Off must
        // leave mid only, and "-6 dB" or "100%" carry units after the number.
        const Case cases[] = {
            { "side only at -6 dB", { "--param", "mid=off", "--param", "Gain=-6" }, 0.125f * minus6dB, -0.125f * minus6dB },
            { "mid only, by index, with a side chain",
              { "--param", "4=Off", "--sidechain-input", sidechain.getFullPathName(), "--block", "100" }, 0.375f, 0.375f },
            { "dry/wet 0 keeps the un-gained input", { "--param", "Dry/Wet=0", "--param", "gain=-20" }, 0.5f, 0.25f },
            { "units after the number", { "--param", "Gain=-6 dB", "--param", "Dry/Wet=100%" }, 0.5f * minus6dB, 0.25f * minus6dB },
            { "the host's bypass by its ID", { "--param", "mid=off", "--param", hostBypassId + "=on" }, 0.5f, 0.25f },
        };

        // Each case builds its whole command line anew and writes to the same output file, which
        // the next case replaces.
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            juce::StringArray arguments { "process", bundlePath(), "--input", input.getFullPathName(),
                                          "--output", output.getFullPathName() };
            // The case's words follow --output, so the tool is expected to take --param,
            // --sidechain-input and --block after the output option as well.
            arguments.addArray (c.extraArguments);

            const auto result = runHost (arguments);
            // Exit code 0 is required before the file is read; on failure the tool's printed
            // output is shown.
            ASSERT_EQ (result.exitCode, 0) << result.output;

            const auto processed = readWav (output, 44100.0);
            // All 30000 frames must come back. With the default block of 512, 30000 frames fill 58
            // blocks and leave 304, so a lost or padded last block would show here; with --block
            // 100 they divide evenly.
            EXPECT_EQ (processed.getNumSamples(), 30000);
            expectConstant (processed, c.left, c.right);
        }
    }

    // A container or a chroot may have no /proc mounted: the inputs are read through the
    // descriptors the tool opened, never by a name under /proc.
    TEST (HostProgram, ReadsItsInputsWhereProcIsNotMounted)
    {
        // One scratch folder takes the audio files and the other takes the file that receives the
        // child's printed output.
        const ScratchFolder scratch, logs;
        const auto input = scratch.getFile ("in.wav"), sidechain = scratch.getFile ("sidechain.wav");
        const auto output = scratch.getFile ("out.wav");
        writeConstantWav (input, 0.5f, 0.25f, 30000, 44100.0);
        writeConstantWav (sidechain, -0.9f, 0.9f, 30000, 44100.0);

        // In a mount namespace of the child's own, an empty folder hides /proc.
        const auto withoutProc = []
        {
            // Order matters. unshare gives the child its own mount table. Remounting / recursively
            // as private keeps the next mount from propagating to other mount namespaces. Mounting
            // an empty tmpfs over /proc hides it. The access check then confirms that /proc/self
            // is gone. Any step that fails makes the whole setup return false.
            return ::unshare (CLONE_NEWNS) == 0 && ::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
                && ::mount ("none", "/proc", "tmpfs", 0, nullptr) == 0 && ::access ("/proc/self", F_OK) != 0;
        };

        // Turns a juce::File into the std::string form from which this child's command line is
        // built.
        const auto path = [] (const juce::File& file) { return file.getFullPathName().toStdString(); };
        // Both an input and a side chain are named, so both files are opened and read while /proc
        // is hidden; --output comes last here, and the side chain is not expected to reach the
        // output.
        const auto result = runHostInChild ({ "process", path (getBundle()), "--input", path (input), "--sidechain-input", path (sidechain),
                                              "--param", "Gain=-6", "--output", path (output) },
                                            logs.getFile ("output.txt"), withoutProc);
        ASSERT_EQ (result.exitCode, 0) << result.output;

        const auto processed = readWav (output, 44100.0);
        EXPECT_EQ (processed.getNumSamples(), 30000);
        // Only the -6 dB gain applies, so both channels keep the input's ratio: 0.5 and 0.25 times
        // about 0.501.
        expectConstant (processed, 0.5f * minus6dB, 0.25f * minus6dB);
    }

    // An output that is the input itself, by its own path, another spelling of it or a symbolic
    // link to it, is processed in place: the input is read to its end through the descriptor
    // opened at the start, and the output takes its name only once complete. A hard link is a
    // name of its own: it gets the new file, and the input's name keeps the old one, as with
    // any output replaced under its name.
    TEST (HostProgram, AnOutputThatIsTheInputReplacesItOnceComplete)
    {
        const ScratchFolder scratch;
        const auto input = scratch.getFile ("in.wav"), link = scratch.getFile ("link.wav"), hard = scratch.getFile ("hard.wav");
        // sameName and otherSpelling name the input by text, symbolicLink through link.wav, and
        // hardLink through hard.wav, a second name for the same file.
        enum class Name { sameName, otherSpelling, symbolicLink, hardLink };

        // Each pass rewrites the input and remakes both links, because the previous pass replaced
        // the file behind one of the names.
        for (const auto name : { Name::sameName, Name::otherSpelling, Name::symbolicLink, Name::hardLink })
        {
            SCOPED_TRACE (static_cast<int> (name));
            writeConstantWav (input, 0.5f, 0.25f, 30000, 44100.0);
            // Both links are removed first, because symlink and link fail when the name already
            // exists.
            link.deleteFile();
            hard.deleteFile();
            // The link holds the relative target "in.wav", which resolves inside the scratch
            // folder where the link lies.
            ASSERT_EQ (::symlink ("in.wav", link.getFullPathName().toRawUTF8()), 0);
            ASSERT_EQ (::link (input.getFullPathName().toRawUTF8(), hard.getFullPathName().toRawUTF8()), 0);

            // otherSpelling takes the scratch folder's path, as the parent of a child named "x",
            // and adds a doubled slash before "in.wav": the text differs from the input's path but
            // leads to the same file.
            const auto output = name == Name::sameName ? input.getFullPathName()
                              : name == Name::otherSpelling ? scratch.getFile ("x").getParentDirectory().getFullPathName() + "//in.wav"
                              : name == Name::symbolicLink ? link.getFullPathName() : hard.getFullPathName();
            const auto result = runHost ({ "process", bundlePath(), "--input", input.getFullPathName(), "--param", "Gain=-6",
                                           "--output", output });
            ASSERT_EQ (result.exitCode, 0) << result.output;

            // The output is read by the name it was given; for symbolicLink that name leads
            // through the link to the file now called in.wav.
            const auto processed = readWav (juce::File (output), 44100.0);
            EXPECT_EQ (processed.getNumSamples(), 30000);
            expectConstant (processed, 0.5f * minus6dB, 0.25f * minus6dB);

            // After the replace, only the name given as output holds the processed file; any other
            // name of the old file keeps 0.5/0.25. For hardLink that other name is in.wav itself;
            // in the three other cases it is hard.wav, which still leads to the old file.
            if (name == Name::hardLink)
                expectConstant (readWav (input, 44100.0), 0.5f, 0.25f);
            else
                expectConstant (readWav (hard, 44100.0), 0.5f, 0.25f);

            // lstat does not follow the link, so S_ISLNK checks that link.wav is still a symbolic
            // link and was not replaced by a regular file when the output took its name.
            struct stat linkInfo {};
            EXPECT_TRUE (::lstat (link.getFullPathName().toRawUTF8(), &linkInfo) == 0 && S_ISLNK (linkInfo.st_mode)) << "the link was replaced";
        }
    }

    // With default parameters the demo signal must pass unchanged; 0.5 seconds at 48000 Hz is
    // 24000 frames.
    TEST (HostProgram, ProcessesTheDemoSignalUnchangedByDefault)
    {
        const ScratchFolder scratch;
        const auto output = scratch.getFile ("demo.wav");

        const auto result = runHost ({ "process", bundlePath(), "--signal", "demo", "--seconds", "0.5",
                                       "--rate", "48000", "--output", output.getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << result.output;

        juce::AudioBuffer<float> demo;
        // The same demo signal is generated in this process, with the same rate and frame count,
        // as the reference for each sample.
        ASSERT_TRUE (SignalGenerator::generate ("demo", 48000.0, 24000, demo));
        const auto processed = readWav (output, 48000.0);
        // Both counts are asserted, not expected, so the sample loop below never indexes past the
        // processed buffer.
        ASSERT_EQ (processed.getNumChannels(), 2);
        ASSERT_EQ (processed.getNumSamples(), 24000);

        // Mid plus side gives back each channel, within float rounding.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < demo.getNumSamples(); ++i)
                ASSERT_NEAR (processed.getSample (ch, i), demo.getSample (ch, i), 1.0e-6f) << ch << ", " << i;
    }

    // The header that sox reads without a warning: IEEE float with the extension size in an
    // 18-byte "fmt " chunk, and the frame count in a "fact" chunk, before the samples.
    TEST (HostProgram, WritesFloatWavFilesWithACompleteHeader)
    {
        const ScratchFolder scratch;
        const auto output = scratch.getFile ("out.wav");
        // 0.01 seconds at 44100 Hz is 441 frames.
        const auto result = runHost ({ "process", bundlePath(), "--signal", "sine", "--seconds", "0.01",
                                       "--rate", "44100", "--output", output.getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << result.output;

        juce::MemoryBlock bytes;
        ASSERT_TRUE (output.loadFileAsData (bytes));
        // 58 header bytes: 12 for RIFF, its size and WAVE, 8 plus 18 for "fmt ", 8 plus 4 for
        // "fact", and 8 for the "data" chunk's header; then 441 frames of 2 channels at 4 bytes
        // each, 3528 bytes.
        ASSERT_EQ (bytes.getSize(), 58u + 441u * 2u * 4u);
        // MemoryInputStream's readInt and readShort read little-endian values, the byte order of
        // RIFF fields.
        juce::MemoryInputStream in (bytes, false);
        // Reads the next four bytes as a chunk tag; the String is built with an explicit length of
        // 4 because tags have no terminating null.
        const auto tag = [&in] { char name[4] {}; in.read (name, 4); return juce::String (name, 4); };

        EXPECT_EQ (tag(), "RIFF");
        // The RIFF size counts every byte after the tag and the size field, hence the file size
        // less 8.
        EXPECT_EQ (in.readInt(), (int) bytes.getSize() - 8);
        EXPECT_EQ (tag(), "WAVE");
        EXPECT_EQ (tag(), "fmt ");
        // 18 is the 16 bytes of a plain format plus the 2-byte extension size that is read last.
        EXPECT_EQ (in.readInt(), 18);
        EXPECT_EQ (in.readShort(), 3);          // IEEE float
        EXPECT_EQ (in.readShort(), 2);          // channels
        EXPECT_EQ (in.readInt(), 44100);
        // 44100 frames per second times 8 bytes per frame, 2 channels of 4 bytes.
        EXPECT_EQ (in.readInt(), 44100 * 8);    // bytes per second
        EXPECT_EQ (in.readShort(), 8);          // bytes per frame
        EXPECT_EQ (in.readShort(), 32);         // bits per sample
        EXPECT_EQ (in.readShort(), 0);          // extension size
        EXPECT_EQ (tag(), "fact");
        // The "fact" body is 4 bytes, holding the frame count, 441.
        EXPECT_EQ (in.readInt(), 4);
        EXPECT_EQ (in.readInt(), 441);
        EXPECT_EQ (tag(), "data");
        // 441 frames times 8 bytes per frame, 3528 bytes, the data size added to the 58 header
        // bytes above.
        EXPECT_EQ (in.readInt(), 441 * 8);

        // And the tool reads back what it wrote.
        EXPECT_EQ (readWav (output, 44100.0).getNumSamples(), 441);
    }

    // With mid and side both off the output is silent, and the run's summary must print peak and
    // rms as a plain 0 on each channel.
    TEST (HostProgram, PrintsSilenceAsZero)
    {
        const ScratchFolder scratch;
        const auto result = runHost ({ "process", bundlePath(), "--signal", "demo", "--seconds", "0.1", "--param", "mid=off",
                                       "--param", "side=off", "--output", scratch.getFile ("silence.wav").getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        // The heading, both channel lines and their line breaks and indents are matched as one
        // text, so the lines must follow each other exactly.
        EXPECT_TRUE (result.output.contains ("Output:\n  ch 0: peak 0, rms 0\n  ch 1: peak 0, rms 0\n")) << result.output;
    }

    // The files and links prepared first give the tool inputs and outputs it must refuse. Each
    // case is then run and must exit with 1 and print a message holding the case's text. At the
    // end, every file the refused runs named is checked to be missing or unchanged.
    TEST (HostProgram, RefusesBadCommandLinesWithAMessage)
    {
        const ScratchFolder scratch;
        // Many cases name this output, and no refused run may create it; its absence is checked at
        // the end.
        const auto output = scratch.getFile ("out.wav").getFullPathName();
        const auto missingFile = scratch.getFile ("missing.wav").getFullPathName();

        const auto notWav = scratch.getFile ("notes.wav").getFullPathName();
        // A file with a .wav name that holds plain text, so only its content marks it as not a WAV
        // file.
        juce::File (notWav).replaceWithText ("these are notes, not audio");

        // Not states as "state --save" writes them: a WAV file, and a saved state cut short.
        const auto wav = scratch.getFile ("audio.wav"), cutState = scratch.getFile ("cut.state");
        writeConstantWav (wav, 0.5f, 0.25f, 4800, 48000.0);
        // A real saved state is written first and then cut to its first 200 bytes; the size check
        // above 200 makes sure the cut really removes data.
        ASSERT_EQ (runHost ({ "state", bundlePath(), "--save", cutState.getFullPathName(), "--param", "Gain=-6" }).exitCode, 0);
        juce::MemoryBlock saved;
        ASSERT_TRUE (cutState.loadFileAsData (saved));
        ASSERT_GT (saved.getSize(), 200u);
        ASSERT_TRUE (cutState.replaceWithData (saved.getData(), 200));

        const auto noFolder = scratch.getFile ("nosuchdir");
        const auto image = scratch.getFile ("editor.png").getFullPathName();
        // Builds the message for a file refused as a state; undone names what was left undone,
        // "nothing was processed" for process and "nothing was restored" for state --restore.
        const auto notAState = [] (const juce::File& file, const char* undone)
        {
            return file.getFullPathName() + " is damaged, or not a plug-in state as \"state --save\" writes it: " + undone;
        };
        // Builds the message for a refused --size; the limits 1100x600 to 2200x1200 place the
        // cases 2201x1200 and 1100x599 one step outside them.
        const auto badSize = [] (const char* size)
        {
            return juce::String ("--size must be WIDTHxHEIGHT within the editor's limits, 1100x600 to 2200x1200, got \"")
                 + size + "\"";
        };

        // Existing folders named as files.
        const auto folderWav = scratch.getFile ("folder.wav").getFullPathName(), folderPng = scratch.getFile ("folder.png").getFullPathName();
        // The folders carry the extensions each command asks for, so only their kind, not their
        // name, can be the reason for refusing them.
        ASSERT_TRUE (juce::File (folderWav).createDirectory());
        ASSERT_TRUE (juce::File (folderPng).createDirectory());

        // Outputs named by symbolic links that lead nowhere: to a file in a missing folder, to
        // themselves, and to each other.
        const auto dangling = scratch.getFile ("dangling.wav"), loop = scratch.getFile ("loop.wav");
        const auto loopA = scratch.getFile ("loop-a.state"), loopB = scratch.getFile ("loop-b.state");
        const auto danglingImage = scratch.getFile ("dangling.png"), missingTarget = noFolder.getChildFile ("missing.wav");
        // The File whose method is called is the link's target: dangling.wav and dangling.png are
        // made to lead into nosuchdir, a folder that is never created.
        ASSERT_TRUE (missingTarget.createSymbolicLink (dangling, true));
        ASSERT_TRUE (noFolder.getChildFile ("missing.png").createSymbolicLink (danglingImage, true));
        // loop.wav leads to itself, and loop-a and loop-b lead to each other, so following either
        // returns to the name it started from.
        ASSERT_EQ (::symlink ("loop.wav", loop.getFullPathName().toRawUTF8()), 0);
        ASSERT_EQ (::symlink ("loop-b.state", loopA.getFullPathName().toRawUTF8()), 0);
        ASSERT_EQ (::symlink ("loop-a.state", loopB.getFullPathName().toRawUTF8()), 0);
        // Message for an output link whose target does not exist; it names both the link and the
        // target.
        const auto leadsNowhere = [] (const juce::File& link, const juce::File& missing)
        {
            return "cannot write " + link.getFullPathName() + ": it is a symbolic link to " + missing.getFullPathName()
                 + ", which does not exist";
        };
        // Outputs that are no regular files: a named pipe, and a link to a device.
        const auto fifoOutput = scratch.getFile ("fifo-out.wav"), deviceLink = scratch.getFile ("null.state");
        ASSERT_EQ (::mkfifo (fifoOutput.getFullPathName().toRawUTF8(), 0600), 0);
        // null.state is a link to /dev/null, so the tool meets a device only after following the
        // link.
        ASSERT_EQ (::symlink ("/dev/null", deviceLink.getFullPathName().toRawUTF8()), 0);
        // Message for an output link in a loop, naming the link and the name met again; for loop-a
        // that is loop-a itself, after passing through loop-b.
        const auto inALoop = [] (const juce::File& link, const juce::File& metAgain)
        {
            return "cannot write " + link.getFullPathName() + ": it is a symbolic link in a loop: following it leads back to "
                 + metAgain.getFullPathName();
        };

        // The bundle copied, and linked, under another name: its library keeps the bundle's own.
        const auto renamedBundle = scratch.getFile ("Renamed.vst3"), linkedBundle = scratch.getFile ("Linked.vst3");
        // The copy holds the bundle's contents under Renamed.vst3, and the link leads to the real
        // bundle under Linked.vst3; for the link only the start of the message, "holds the
        // library", is pinned.
        ASSERT_TRUE (getBundle().copyDirectoryTo (renamedBundle));
        ASSERT_TRUE (getBundle().createSymbolicLink (linkedBundle, true));
        const juce::String misnamed ("a host finds the library by the bundle's name, so a bundle renamed or linked under "
                                     "another name cannot be loaded; name it qVextrel.vst3");

        // WAV files in encodings that the tool does not read, an input above the tool's sample
        // rate limit, and a side chain at another rate than the main input.
        const auto aLaw = scratch.getFile ("alaw.wav"), muLaw = scratch.getFile ("mulaw.wav");
        const auto adpcm = scratch.getFile ("adpcm.wav"), double64 = scratch.getFile ("double.wav");
        // The numbers are the format tag, channels, rate, bits and data size, as the channel
        // counts in the expected messages bear out; tags 6, 7 and 2 are the WAV format tags for
        // A-law, mu-law and Microsoft ADPCM, and tag 3 with 64 bits is double-precision float.
        writeWavFile (aLaw, 6, 2, 8000, 8, 800);
        writeWavFile (muLaw, 7, 1, 8000, 8, 800);
        writeWavFile (adpcm, 2, 2, 44100, 4, 1024);
        writeWavFile (double64, 3, 2, 48000, 64, 1600);
        const auto fastWav = scratch.getFile ("fast.wav"), otherRate = scratch.getFile ("44100.wav");
        // 1000000 Hz lies above the tool's limit of 768000 Hz.
        writeConstantWav (fastWav, 0.5f, 0.25f, 4800, 1000000.0);
        // A side chain at 44100 Hz against the main input at 48000 Hz, for the case that refuses
        // differing rates.
        writeConstantWav (otherRate, 0.5f, 0.25f, 4800, 44100.0);
        const auto tooWide = scratch.getFile ("wide.wav");
        // One zero frame of 1441 float channels, 1441 times 4 bytes. The expected limits, 1440
        // channels at 32 bits and 2880 at 16 bits, both come to 5760 bytes per frame.
        writeWavFile (tooWide, 3, 1441, 48000, 32, 1441 * 4, juce::MemoryBlock (1441 * 4, true));
        const auto notRead = [] (const juce::File& file, const juce::String& encoding)
        {
            return "cannot read WAV file " + file.getFullPathName() + ": it holds " + encoding + ", which the tool does not read";
        };

        // Channel counts above 32767, which JUCE's reader takes as negative numbers.
        const auto channels65535 = scratch.getFile ("65535.wav"), channels32768 = scratch.getFile ("32768.wav");
        // Both files hold a header only, with a data size of 0, so the channel count alone must
        // lead to the refusal.
        writeWavFile (channels65535, 1, 65535, 48000, 16, 0);
        writeWavFile (channels32768, 1, 32768, 48000, 32, 0);

        // The tool's own file of 192000 frames, cut inside its 58-byte header: in the "fmt "
        // chunk, in the "fact" chunk, in the "data" chunk's header.
        const auto cutHeader = [&scratch] (int size)
        {
            // Each call writes a full 192000-frame file and keeps its first size bytes under a
            // name with the size, so the four cuts do not overwrite each other.
            const auto full = scratch.getFile ("192000.wav"), cut = scratch.getFile ("cut" + juce::String (size) + ".wav");
            writeConstantWav (full, 0.5f, 0.25f, 192000, 48000.0);
            juce::MemoryBlock bytes;
            EXPECT_TRUE (full.loadFileAsData (bytes));
            EXPECT_TRUE (cut.replaceWithData (bytes.getData(), static_cast<size_t> (size)));
            return cut;
        };
        const auto cutInHeader = [] (const juce::File& file)
        {
            // The message quotes the file's size, read back here, so it must equal the number of
            // bytes that were kept.
            return "cannot read WAV file " + file.getFullPathName() + ": it ends after " + juce::String (file.getSize())
                 + " bytes, inside its header, before any samples: the file is incomplete or damaged";
        };
        // With 12 bytes for RIFF and WAVE, "fmt " spans bytes 12 to 37, "fact" 38 to 49 and the
        // "data" header 50 to 57: a cut at 30 ends inside fmt, 44 inside fact, 50 right before the
        // data tag, and 57 one byte short of the full header; the last is read as a side chain.
        const auto cut30 = cutHeader (30), cut44 = cutHeader (44), cut50 = cutHeader (50), cut57 = cutHeader (57);

        // A 16-bit stereo file with a second format chunk after its samples, of 12-bit samples
        // and 4000 channels, which JUCE's reader takes and then reads for ever.
        const auto secondFormat = scratch.getFile ("second-format.wav");
        {
            // 16000 zero bytes are 4000 frames of 16-bit stereo.
            writeWavFile (secondFormat, 1, 2, 48000, 16, 16000, juce::MemoryBlock (16000, true));
            juce::MemoryBlock bytes;
            ASSERT_TRUE (secondFormat.loadFileAsData (bytes));
            // With its append flag set, the MemoryOutputStream writes after the existing bytes, so
            // the second format chunk lies after the data chunk.
            juce::MemoryOutputStream out (bytes, true);
            out.write ("fmt ", 4);
            out.writeInt (16);
            out << makeWavFormat (1, 4000, 48000, 12);
            out.flush();
            // The RIFF size at byte 4 is patched to cover the appended chunk, so a reader that
            // follows the RIFF size reaches the second format; memcpy writes the value in the
            // machine's own byte order.
            const auto riffSize = static_cast<juce::uint32> (bytes.getSize() - 8);
            std::memcpy (static_cast<char*> (bytes.getData()) + 4, &riffSize, 4);
            ASSERT_TRUE (secondFormat.replaceWithData (bytes.getData(), bytes.getSize()));
        }

        // A WAV file on a pipe, and a named pipe that no one writes to (opening it would wait).
        const auto fifo = scratch.getFile ("fifo.wav");
        // No process ever writes to this pipe, so opening it for reading would block; its case
        // runs under the 60-second limit.
        ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
        // sh runs cat into a pipe; the words that follow the script on the command line become $0
        // and "$@", so the program and arguments that come after run with the WAV file on a pipe
        // as standard input.
        const juce::StringArray throughPipe { "sh", "-c", "cat '" + wav.getFullPathName() + "' | \"$0\" \"$@\"" };
        // timeout ends a run that would block or never finish; the exit code it then returns is
        // not 1, so the case fails instead of hanging.
        const juce::StringArray timeLimit { "timeout", "60" };

        // A socket cannot be opened; juce::File takes it for a folder.
        const auto socketPath = scratch.getFile ("socket.wav");
        // bind creates the socket file at the path; closing the descriptor leaves the file in
        // place, with nothing listening on it.
        const auto socketFd = ::socket (AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // The address is zero-filled, so copying at most one byte less than sun_path leaves a
        // terminating null.
        std::strncpy (address.sun_path, socketPath.getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);
        ASSERT_EQ (::bind (socketFd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)), 0);
        ::close (socketFd);

        // A named pipe in place of a state file is not opened either.
        const auto stateFifo = scratch.getFile ("fifo.state");
        ASSERT_EQ (::mkfifo (stateFifo.getFullPathName().toRawUTF8(), 0600), 0);
        const juce::String notRegular (": it is a named pipe, not a regular file");

        // A block device, which juce::File takes for a folder too (where device files can be made).
        const auto blockDevice = scratch.getFile ("block.wav");
        // mknod of a block device needs privileges; where it fails, the cases on that device are
        // not added.
        const auto haveBlockDevice = ::mknod (blockDevice.getFullPathName().toRawUTF8(), S_IFBLK | 0600, makedev (7, 0)) == 0;

        if (! haveBlockDevice)
            std::cout << "no block device could be made here: its cases are left out" << std::endl;

        // The kind of what the path names, also when it cannot be reached.
        const auto kindOf = [] (const char* verb, const juce::File& file, const juce::String& what)
        {
            return juce::String (verb) + " " + file.getFullPathName() + ": " + what;
        };
        // The text in parentheses is the C library's message for ELOOP, which the tool is expected
        // to quote.
        const juce::String throughALoop ("it cannot be reached: a symbolic link on its way leads round in a loop "
                                         "(Too many levels of symbolic links)");
        // out.wav beneath loop.wav, whose folder path cannot be resolved, and beneath notes.wav, a
        // regular file taken as a folder.
        const auto inLoopFolder = loop.getChildFile ("out.wav"), inFileFolder = juce::File (notWav).getChildFile ("out.wav");
        const juce::StringArray shortTimeLimit { "timeout", "10" };
        // Appended to each message that refuses a pipe as input.
        const juce::String needsSeeking ("; the tool needs a WAV file that it can seek in (save the data to a file first)");

        // launcher holds words run in front of the tool, such as timeout or the shell pipe; most
        // cases have none.
        struct Case { juce::StringArray arguments; juce::String message; juce::StringArray launcher = {}; };

        // Some messages are only a fragment, such as "\"mid\" (index 3, ID ", so IDs drawn from
        // the plug-in stay free. "0=-3" names Gain by index after Gain=-6, and "MID" repeats "mid"
        // ignoring case. --seconds 1e-300, and 0.00002 at the input's 48000 Hz (0.96 of a frame),
        // give no whole frame. 3600 seconds at 768000 Hz is 2764800000 frames; the limit 536870905
        // is 4294967295 less the 50 header bytes counted in the RIFF size, divided by 8 bytes per
        // frame, and 536870905 / 768000 is 699.05 seconds.
        const Case cases[] = {
            { { "info", renamedBundle.getFullPathName() },                                   misnamed },
            { { "info", linkedBundle.getFullPathName() },                                    "the bundle " + linkedBundle.getFullPathName() + " holds the library " },
            { { "process", bundlePath(), "--signal", "sine", "--param", "Gain=-6", "--param", "0=-3", "--output", output },
                                                                                             "is set twice: --param Gain=-6 and --param 0=-3; give each parameter once" },
            { { "state", bundlePath(), "--save", scratch.getFile ("twice.state").getFullPathName(), "--param", "mid=off", "--param", "MID=on" },
                                                                                             "\"mid\" (index 3, ID " },
            { { "state", bundlePath(), "--save", wav.getFullPathName() },
                  "will not save the state to " + wav.getFullPathName() + ": the file exists and is not a plug-in state" },
            { { "state", bundlePath(), "--save", notWav },                                   "the file exists and is not a plug-in state" },
            { { "info" },                                                                    "no bundle given" },
            { { "process", "--signal", "demo", "--output", output },                         "no bundle given: it comes right after the command" },
            { { "--verbose" },                                                               "no command given" },
            { { "process", bundlePath(), "--signal", "sine", "--frobnicate" },               "unknown option --frobnicate" },
            { { "process", bundlePath(), "--signal", "sine", "--output" },                   "--output needs a value" },
            { { "info", bundlePath(), "--output", output },                                  "--output is not an option of info" },
            { { "process", bundlePath(), "--signal", "sine", "--input", missingFile, "--output", output },
                                                                                             "--signal and --input exclude each other" },
            { { "process", bundlePath(), "--signal", "sine", "--sidechain-signal", "sine", "--sidechain-input", missingFile,
                "--output", output },                                                        "--sidechain-signal and --sidechain-input exclude each other" },
            { { "state", bundlePath(), "--save", missingFile, "--restore", missingFile },    "--save and --restore exclude each other" },
            { { "process", bundlePath(), "--signal", "sine", "--output", folderWav },        "cannot write " + folderWav + ": it is a folder" },
            { { "state", bundlePath(), "--save", folderWav },                                "cannot write " + folderWav + ": it is a folder" },
            { { "editor", bundlePath(), "--output", folderPng },                             "cannot write " + folderPng + ": it is a folder" },
            { { "process", bundlePath(), "--signal", "sine", "--output", dangling.getFullPathName() },
                                                                                             leadsNowhere (dangling, missingTarget) },
            { { "process", bundlePath(), "--signal", "sine", "--output", loop.getFullPathName() }, inALoop (loop, loop) },
            { { "state", bundlePath(), "--save", loopA.getFullPathName() },                  inALoop (loopA, loopA) },
            { { "process", bundlePath(), "--signal", "sine", "--output", fifoOutput.getFullPathName() },
                  "cannot write " + fifoOutput.getFullPathName() + ": it is a named pipe, not a regular file" },
            { { "state", bundlePath(), "--save", deviceLink.getFullPathName() },
                  "cannot write " + deviceLink.getFullPathName() + ": it is a symbolic link to /dev/null, which is a device, not a regular file" },
            { { "editor", bundlePath(), "--output", danglingImage.getFullPathName() },
                                                                                             leadsNowhere (danglingImage, noFolder.getChildFile ("missing.png")) },
            { { "process", bundlePath(), "--signal", "sine", "--param", "Gain=-6Hz", "--output", output },
                                                                                             "Gain=-6Hz: \"Gain\" is in dB, not Hz" },
            { { "process", bundlePath(), "--signal", "sine", "--param", "Transient Length=2 s", "--output", output },
                                                                                             "\"Transient Length\" is in ms, not s" },
            { { "process", bundlePath(), "--signal", "sine", "--mode", "side", "--output", output },
                                                                                             "--mode must be ms, lr or trn, got \"side\"" },
            { { "state", bundlePath(), "--restore", missingFile, "--mode", "trn" },          "--param and --mode apply to --save only" },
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
            { { "process", bundlePath(), "--signal", "sine", "--seconds", "1e-300", "--output", output },
                                                                                             "--seconds 1e-300 is shorter than one frame at 48000 Hz" },
            { { "process", bundlePath(), "--input", wav.getFullPathName(), "--sidechain-signal", "sine", "--seconds", "0.00002",
                "--output", output },                                                        "--seconds 0.00002 is shorter than one frame at 48000 Hz" },
            { { "process", bundlePath(), "--signal", "sine", "--rate", "fast", "--output", output },
                                                                                             "--rate must be a sample rate" },
            { { "process", bundlePath(), "--signal", "sine", "--rate", "44100.5", "--output", output },
                                                                                             "--rate must be a sample rate in whole Hz from 1 to 768000 Hz, got \"44100.5\"" },
            { { "process", bundlePath(), "--signal", "sine", "--seconds", "3600", "--rate", "768000", "--output", output },
                  "the output would be 2764800000 frames of 2 channels, more than a WAV file holds (4 GiB of samples): "
                  "at most 536870905 frames, 699.05 seconds at 768000 Hz; give --seconds 699.05 or less" },
            { { "process", bundlePath(), "--input", aLaw.getFullPathName(), "--output", output },  notRead (aLaw, "A-law samples") },
            { { "process", bundlePath(), "--input", muLaw.getFullPathName(), "--output", output },
                                                                                             notRead (muLaw, juce::CharPointer_UTF8 ("\xc2\xb5-law samples")) },
            { { "process", bundlePath(), "--input", adpcm.getFullPathName(), "--output", output }, notRead (adpcm, "Microsoft ADPCM samples") },
            { { "process", bundlePath(), "--input", double64.getFullPathName(), "--output", output },
                                                                                             notRead (double64, "64-bit floating-point samples") },
            { { "process", bundlePath(), "--input", tooWide.getFullPathName(), "--output", output },
                  "cannot read WAV file " + tooWide.getFullPathName() + ": it has 1441 channels, more than the tool reads at 32 bits (1440)" },
            { { "process", bundlePath(), "--input", channels65535.getFullPathName(), "--output", output },
                  "cannot read WAV file " + channels65535.getFullPathName() + ": it has 65535 channels, more than the tool reads at 16 bits (2880)" },
            { { "process", bundlePath(), "--input", channels32768.getFullPathName(), "--output", output },
                  "cannot read WAV file " + channels32768.getFullPathName() + ": it has 32768 channels, more than the tool reads at 32 bits (1440)" },
            { { "process", bundlePath(), "--input", cut30.getFullPathName(), "--output", output },  cutInHeader (cut30) },
            { { "process", bundlePath(), "--input", cut44.getFullPathName(), "--output", output },  cutInHeader (cut44) },
            { { "process", bundlePath(), "--input", cut50.getFullPathName(), "--output", output },  cutInHeader (cut50) },
            { { "process", bundlePath(), "--signal", "sine", "--sidechain-input", cut57.getFullPathName(), "--output", output },
                                                                                             cutInHeader (cut57) },
            { { "process", bundlePath(), "--input", secondFormat.getFullPathName(), "--output", output },
                  "cannot read WAV file " + secondFormat.getFullPathName() + ": its header is damaged: its chunks contradict each other",
                                                                                                                  timeLimit },
            { { "process", bundlePath(), "--input", "/dev/stdin", "--output", output },
                  "cannot read WAV file /dev/stdin: it is a pipe" + needsSeeking,                                  throughPipe },
            { { "process", bundlePath(), "--input", fifo.getFullPathName(), "--output", output },
                  "cannot read WAV file " + fifo.getFullPathName() + ": it is a pipe" + needsSeeking,             timeLimit },
            { { "process", bundlePath(), "--input", socketPath.getFullPathName(), "--output", output },
                  "cannot read WAV file " + socketPath.getFullPathName() + ": it is a pipe" + needsSeeking,       timeLimit },
            { { "process", bundlePath(), "--input", fastWav.getFullPathName(), "--output", output },
                  "cannot read WAV file " + fastWav.getFullPathName() + ": its sample rate, 1000000 Hz, is above the tool's limit of 768000 Hz" },
            { { "process", bundlePath(), "--input", wav.getFullPathName(), "--sidechain-input", otherRate.getFullPathName(), "--output", output },
                                                                                             "the side-chain input's sample rate, 44100 Hz, differs from the main input's, 48000 Hz" },
            { { "state", bundlePath(), "--restore", notWav },                                "is damaged, or not a plug-in state as \"state --save\" writes it: nothing was restored" },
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
            { { "state", bundlePath(), "--restore", stateFifo.getFullPathName() },
                                                        "cannot read " + stateFifo.getFullPathName() + notRegular, shortTimeLimit },
            { { "process", bundlePath(), "--signal", "sine", "--state", stateFifo.getFullPathName(), "--output", output },
                                                        "cannot read " + stateFifo.getFullPathName() + notRegular, shortTimeLimit },
            { { "state", bundlePath(), "--save", stateFifo.getFullPathName() },
                  "cannot write " + stateFifo.getFullPathName() + ": it is a named pipe, not a regular file", shortTimeLimit },
            { { "editor", bundlePath() },                                                    "needs --output" },
            { { "editor", bundlePath(), "--output", image, "--seconds", "2" },               "--seconds applies with --signal only" },
            { { "editor", bundlePath(), "--output", image, "--signal", "sine", "--seconds", "99" },
                                                                                             "--seconds must be a number from 0.1 to 60" },
            { { "editor", bundlePath(), "--output", image, "--signal", "noise" },            "unknown signal" },
            { { "process", bundlePath(), "--input", wav.getFullPathName(), "--state", wav.getFullPathName(), "--output", output },
                                                                                             notAState (wav, "nothing was processed") },
            { { "process", bundlePath(), "--input", wav.getFullPathName(), "--state", cutState.getFullPathName(), "--output", output },
                                                                                             notAState (cutState, "nothing was processed") },
            { { "state", bundlePath(), "--restore", cutState.getFullPathName() },           notAState (cutState, "nothing was restored") },
            { { "process", bundlePath(), "--signal", "sine", "--output", noFolder.getChildFile ("o.wav").getFullPathName() },
                  "cannot write " + noFolder.getChildFile ("o.wav").getFullPathName() + ": the folder " + noFolder.getFullPathName() + " does not exist" },
            { { "state", bundlePath(), "--save", noFolder.getChildFile ("p.state").getFullPathName() },
                                                                                             "the folder " + noFolder.getFullPathName() + " does not exist" },
            { { "editor", bundlePath(), "--output", noFolder.getChildFile ("e.png").getFullPathName() },
                                                                                             "the folder " + noFolder.getFullPathName() + " does not exist" },
            { { "editor", bundlePath(), "--output", output },                                "cannot write " + output + ": give it the extension .png, .jpg or .jpeg" },
            { { "editor", bundlePath(), "--output", scratch.getFile ("e.gif").getFullPathName() }, "give it the extension .png, .jpg or .jpeg" },
            { { "process", bundlePath(), "--signal", "sine", "--output", socketPath.getFullPathName() },
                                                                       kindOf ("cannot write", socketPath, "it is a socket, not a regular file") },
            { { "state", bundlePath(), "--save", socketPath.getFullPathName() },
                                                                       kindOf ("cannot write", socketPath, "it is a socket, not a regular file") },
            { { "state", bundlePath(), "--restore", socketPath.getFullPathName() },
                                                                       kindOf ("cannot read", socketPath, "it is a socket, not a regular file") },
            { { "process", bundlePath(), "--signal", "sine", "--state", socketPath.getFullPathName(), "--output", output },
                                                                       kindOf ("cannot read", socketPath, "it is a socket, not a regular file") },
            { { "process", bundlePath(), "--input", loop.getFullPathName(), "--output", output },
                                                                       kindOf ("cannot read WAV file", loop, throughALoop) },
            { { "process", bundlePath(), "--signal", "sine", "--sidechain-input", loop.getFullPathName(), "--output", output },
                                                                       kindOf ("cannot read WAV file", loop, throughALoop) },
            { { "state", bundlePath(), "--restore", loopA.getFullPathName() },   kindOf ("cannot read", loopA, throughALoop) },
            { { "process", bundlePath(), "--signal", "sine", "--output", inLoopFolder.getFullPathName() },
                  kindOf ("cannot write", inLoopFolder, "the folder " + loop.getFullPathName() + " cannot be reached: "
                          "a symbolic link on its way leads round in a loop (Too many levels of symbolic links)") },
            { { "state", bundlePath(), "--save", inFileFolder.getFullPathName() },
                  kindOf ("cannot write", inFileFolder, "the folder " + notWav + " is a regular file, not a folder") },
            { { "process", bundlePath(), "--signal", "sine", "--output", scratch.getFile ("a.mp3").getFullPathName() },
                  "cannot write " + scratch.getFile ("a.mp3").getFullPathName() + ": give it the extension .wav" },
            { { "process", bundlePath(), "--signal", "sine", "--output", scratch.getFile ("a.flac").getFullPathName() },
                                                                                             "give it the extension .wav" },
            { { "process", bundlePath(), "--signal", "sine", "--output", scratch.getFile ("a").getFullPathName() },
                                                                                             "give it the extension .wav" },
            { { "process", bundlePath(), "--signal", "sine", "--output", scratch.getFile ("a.wav.txt").getFullPathName() },
                                                                                             "give it the extension .wav" },
            { { "editor", bundlePath(), "--output", image, "--size", "2201x1200" },           badSize ("2201x1200") },
            { { "editor", bundlePath(), "--output", image, "--size", "1100x599" },            badSize ("1100x599") },
            { { "editor", bundlePath(), "--output", image, "--size", "1100 x 600 px" },       badSize ("1100 x 600 px") },
            { { "editor", bundlePath(), "--output", image, "--size", "large" },               badSize ("large") },
            { { "editor", bundlePath(), "--output", image, "--size", "-1100x600" },           badSize ("-1100x600") },
        };

        // Copied into a vector so that the block-device cases can be appended only where mknod
        // succeeded.
        std::vector<Case> allCases (std::begin (cases), std::end (cases));

        if (haveBlockDevice)
        {
            const auto device = blockDevice.getFullPathName();
            // Writing and reading the device are refused with the same text apart from the verb.
            const auto isADevice = [&] (const char* verb) { return kindOf (verb, blockDevice, "it is a device, not a regular file"); };
            allCases.push_back ({ { "process", bundlePath(), "--signal", "sine", "--output", device }, isADevice ("cannot write") });
            allCases.push_back ({ { "state", bundlePath(), "--save", device },                         isADevice ("cannot write") });
            allCases.push_back ({ { "state", bundlePath(), "--restore", device },                      isADevice ("cannot read") });
        }

        // Every case must end with exit code 1, neither success nor the code of a timeout, and
        // print its message; the launcher, if any, goes in front of the tool.
        for (const auto& c : allCases)
        {
            SCOPED_TRACE (c.arguments.joinIntoString (" "));
            const auto result = runHost (c.arguments, c.launcher);
            EXPECT_EQ (result.exitCode, 1);
            EXPECT_TRUE (result.output.contains (c.message)) << result.output;
        }

        // A display that is named but cannot be opened is named with its value.
        const auto noDisplay = runHost ({ "editor", bundlePath(), "--output", image }, { "env", "DISPLAY=:987" });
        EXPECT_EQ (noDisplay.exitCode, 1);
        EXPECT_TRUE (noDisplay.output.contains ("cannot open the X display \":987\" (DISPLAY)")) << noDisplay.output;

        // The refused runs must leave no trace: no output, saved state, image or folder is
        // created, and the WAV and text files that state --save refused keep their content.
        EXPECT_FALSE (juce::File (output).exists());
        EXPECT_FALSE (scratch.getFile ("twice.state").exists());
        EXPECT_EQ (readWav (wav, 48000.0).getNumSamples(), 4800) << "state --save replaced a WAV file";
        EXPECT_EQ (juce::File (notWav).loadFileAsString(), "these are notes, not audio");
        EXPECT_FALSE (scratch.getFile ("a.mp3").exists());
        EXPECT_FALSE (scratch.getFile ("a").exists());
        EXPECT_FALSE (juce::File (image).exists());
        EXPECT_FALSE (noFolder.exists());

        // Each link that a refused run named must still be a link: nothing was written through it
        // or put in its place.
        for (const auto& link : { dangling, danglingImage, loop, loopA, loopB })
            EXPECT_TRUE (link.isSymbolicLink()) << link.getFullPathName() << " is no longer a link";
    }

    // The usage goes to stderr with exit code 1 when the command line is empty (a mistake), and
    // to stdout with exit code 0 when asked for, also for one command, wherever --help stands.
    // "--verbose" goes with any command, also before it.
    TEST (HostProgram, PrintsTheUsageWhereTheUserAskedForIt)
    {
        using juce::ChildProcess;

        // A case holds the arguments, the exit code, the stream whose text is captured, and texts
        // that must and must not appear there.
        struct Case { juce::StringArray arguments; int exitCode; int stream; juce::StringArray expected, absent; };

        // An empty command line prints the full usage on stderr with code 1. --help or -h prints
        // it on stdout with code 0; after a command only that command's part is shown, so process
        // must not show the editor line nor state the process line. "--verbose info" runs info
        // with no usage, and "info --help" shows usage without looking for a bundle.
        const Case cases[] = {
            { {},                                  1, ChildProcess::wantStdErr,
              { "qvextrel-host info <bundle>", "--seconds  length of a generated signal, at most 3600 (default 2)", "--mode ms|lr|trn",
                "name as \"info\" lists it (ignoring case), its index or its ID", "optionally followed by the unit" }, {} },
            { { "--help" },                        0, ChildProcess::wantStdOut, { "qvextrel-host editor <bundle>", "(default 48000)",
                                                                                  "The snapshot is a grab of the screen where the window lies",
                                                                                  "for --seconds (0.1 to 60, default 1)" }, {} },
            { { "--verbose", "--help" },           0, ChildProcess::wantStdOut, { "qvextrel-host editor <bundle>",
                                                                                  "--verbose    with any command (before or after it)" }, {} },
            { { "process", bundlePath(), "--help" }, 0, ChildProcess::wantStdOut,
              { "qvextrel-host process <bundle>", "--block    samples per processed block, 1 to 65536 (default 512)" },
              { "qvextrel-host editor" } },
            { { "--verbose", "info", bundlePath() }, 0, ChildProcess::wantStdOut, { "Name:        qVextrel", "Parameters (7):" },
              { "usage" } },
            { { "info", "--help" },                0, ChildProcess::wantStdOut, { "qvextrel-host info <bundle>" }, { "no such bundle" } },
            { { "state", "-h" },                   0, ChildProcess::wantStdOut, { "--restore <file>" }, { "qvextrel-host process" } },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.arguments.joinIntoString (" "));
            // The third argument chooses which stream's text is captured as result.output.
            const auto result = runHost (c.arguments, {}, c.stream);
            EXPECT_EQ (result.exitCode, c.exitCode);

            for (const auto& text : c.expected)
                EXPECT_TRUE (result.output.contains (text)) << text << "\nin:\n" << result.output;

            for (const auto& text : c.absent)
                EXPECT_FALSE (result.output.contains (text)) << text << "\nin:\n" << result.output;

            // Nothing on the other stream.
            const auto other = c.stream == ChildProcess::wantStdOut ? ChildProcess::wantStdErr : ChildProcess::wantStdOut;
            // Each case runs a second time capturing the other stream, which must stay empty.
            EXPECT_EQ (runHost (c.arguments, {}, other).output, "");
        }
    }

    // "--name=value" is the same option as "--name value".
    TEST (HostProgram, TakesOptionsWithAnEqualsSign)
    {
        const ScratchFolder scratch;
        const auto output = scratch.getFile ("out.wav");
        // "--param=mid=off" is split at its first equals sign only, so the option's value is
        // "mid=off".
        const auto result = runHost ({ "process", bundlePath(), "--signal=sine", "--seconds=0.01", "--param=mid=off",
                                       "--output=" + output.getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        // No --rate is given, so the default 48000 Hz applies: 0.01 seconds times 48000 is 480
        // frames.
        EXPECT_EQ (readWav (output, 48000.0).getNumSamples(), 480);
        // The settings list pads each quoted name to one column before the value, so the spaces
        // are part of the match.
        EXPECT_TRUE (result.output.contains ("\"mid\"               Off")) << result.output;
    }

    // Both commands that set parameters print what the plug-in runs with, as "info" lists it,
    // and name every value that the plug-in rounded to its step: 0.4 on a 0-100 % scale is a
    // dry signal, not 40 % wet.
    TEST (HostProgram, PrintsTheSettingsItRanWithAndWhatWasRounded)
    {
        const ScratchFolder scratch;
        const auto output = scratch.getFile ("out.wav").getFullPathName(), state = scratch.getFile ("p.state").getFullPathName();

        // A case holds the --param values, the texts that must appear, and the texts that must
        // not.
        struct Case { juce::StringArray settings; juce::StringArray expected, absent; };

        // Dry/Wet takes whole percent, so 0.4 becomes 0% and 0.5 becomes 1%. Gain -0.04 is rounded
        // to a value shown as 0.0 dB. For 2.25 ms only "2." is pinned, leaving the digit after it
        // free. The last case sets values that need no rounding, so no line may contain "rounded".
        const Case cases[] = {
            { { "Dry/Wet=0.4", "Gain=-0.04" },
              { "Dry/Wet=0.4 was rounded to 0%\n", "Gain=-0.04 was rounded to 0.0 dB\n", "\"Dry/Wet\"           0%" }, {} },
            { { "Dry/Wet=0.5", "Transient Length=2.25ms" },
              { "Dry/Wet=0.5 was rounded to 1%\n", "Transient Length=2.25ms was rounded to 2." }, {} },
            { { "Gain=-6", "Dry/Wet=50 %", "Side=off", "Transient Length=4.2 ms" },
              { "\"Gain\"              -6.0 dB", "\"Dry/Wet\"           50%", "\"Side\"              Off",
                "\"Transient Length\"  4.2 ms" }, { "rounded" } },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.settings.joinIntoString (" "));
            juce::StringArray parameters;

            for (const auto& setting : c.settings)
                parameters.addArray ({ "--param", setting });

            // Each case runs both process and state --save with the same parameters; arguments is
            // a copy of each list, so adding the parameters leaves the lists themselves unchanged.
            for (auto arguments : { juce::StringArray { "process", bundlePath(), "--signal", "sine", "--seconds", "0.01", "--output", output },
                                    juce::StringArray { "state", bundlePath(), "--save", state } })
            {
                arguments.addArray (parameters);
                const auto result = runHost (arguments);
                ASSERT_EQ (result.exitCode, 0) << result.output;
                // Both commands must print the channel mode and begin the parameter list with
                // index 0, Gain, in the layout "info" uses.
                EXPECT_TRUE (result.output.contains ("Channel mode: ms (mid/side)\nParameters:\n   0  \"Gain\"")) << result.output;

                for (const auto& text : c.expected)
                    EXPECT_TRUE (result.output.contains (text)) << text << "\nin:\n" << result.output;

                for (const auto& text : c.absent)
                    EXPECT_FALSE (result.output.contains (text)) << text << "\nin:\n" << result.output;
            }
        }
    }

    // A mono file feeds both channels and a file of more channels gives its first two; the run
    // says so.
    TEST (HostProgram, SaysHowTheChannelsOfAnInputFileAreUsed)
    {
        const ScratchFolder scratch;
        const auto input = scratch.getFile ("in.wav"), output = scratch.getFile ("out.wav");

        // A null message means the run must print no note on channels.
        struct Case { int numChannels; const char* message; float left, right; };

        for (const auto& c : { Case { 1, "The input is mono: it feeds both channels\n", 0.5f, 0.5f },
                               Case { 3, "The input has 3 channels: only the first 2 are used\n", 0.5f, 0.25f },
                               Case { 2, nullptr, 0.5f, 0.25f } })
        {
            SCOPED_TRACE (c.numChannels);
            // A buffer of numChannels channels and 4800 frames; channel n is filled with
            // values[n], so a third channel holds -0.75, which must not reach the output.
            juce::AudioBuffer<float> buffer (c.numChannels, 4800);
            const float values[] = { 0.5f, 0.25f, -0.75f };

            for (int ch = 0; ch < c.numChannels; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), values[ch], buffer.getNumSamples());

            juce::String error;
            ASSERT_TRUE (WavFiles::write (input, buffer, 48000.0, error)) << error;

            // The same file is both input and side chain, so the note is expected once for each of
            // them.
            const auto result = runHost ({ "process", bundlePath(), "--input", input.getFullPathName(),
                                           "--sidechain-input", input.getFullPathName(), "--output", output.getFullPathName() });
            ASSERT_EQ (result.exitCode, 0) << result.output;
            // Mono puts its one channel of 0.5 on both outputs; three channels give their first
            // two, 0.5 and 0.25, and drop -0.75.
            expectConstant (readWav (output, 48000.0), c.left, c.right);

            if (c.message != nullptr)
            {
                EXPECT_TRUE (result.output.contains (c.message)) << result.output;
                // fromFirstOccurrenceOf keeps what follows the first "input", such as " is mono:
                // it feeds both channels\n", and "The side-chain input" in front of it gives the
                // side chain's note.
                EXPECT_TRUE (result.output.contains (juce::String ("The side-chain input") + juce::String (c.message).fromFirstOccurrenceOf ("input", false, false)))
                    << result.output;
            }
            else
            {
                // A stereo input needs no note, so the word "channels" must appear nowhere in the
                // run's output.
                EXPECT_FALSE (result.output.contains ("channels")) << result.output;
            }
        }
    }
}
