// "process": a signal through the plug-in into a WAV file.
#include "CommandSupport.h"
#include "ParameterSettings.h"

#include "host/SignalLevels.h"
#include "host/SignalSource.h"
#include "host/WavFileWriter.h"

#include <cmath>
#include <csignal>
#include <cstdlib>

namespace HostCommands
{
    namespace
    {
        // Length of a generated signal when --seconds is not given.
        constexpr double defaultSeconds = 2.0;
        // Upper bound of --seconds.
        constexpr double maximumSeconds = 3600.0;
        // Generated signals are held to the same rate limit that WavFileReader puts on input
        // files.
        constexpr auto maximumSampleRate = static_cast<double> (WavFileReader::maximumSampleRate);

        /** A whole sample rate as a WAV header holds it ("44100 Hz"). */
        juce::String hertz (double sampleRate)
        {
            // The cast truncates toward zero. runProcess accepts only a whole --rate, so 44100.0
            // prints as "44100 Hz".
            return juce::String (static_cast<juce::int64> (sampleRate)) + " Hz";
        }

        /** The source that "--<prefix>signal NAME" or "--<prefix>input FILE" names; false with a
            message when it cannot be opened. Neither given leaves the source closed. */
        bool openSource (const CommandOptions& options, const juce::String& prefix, double sampleRate,
                         SignalSource& source, juce::String& error)
        {
            // prefix is empty for the main input and "sidechain-" for the side chain, so one
            // function reads both pairs of options. "seconds" carries no prefix and is shared by
            // both.
            const auto signalKey = prefix + "signal", inputKey = prefix + "input";

            // runProcess has already refused both options of a pair given together with
            // checkExclusive, so the order of these checks decides nothing.
            if (options.has (inputKey))
            {
                const auto file = fileOption (options, inputKey);

                // The reader refuses a rate above the tool's limit.
                return source.openFile (file, error);
            }

            // A closed source with success keeps the side chain optional. For the main input,
            // runProcess has already required one of the two options.
            if (! options.has (signalKey))
                return true;

            auto seconds = defaultSeconds;

            // Here the range is above 0 and up to maximumSeconds, wider than the editor's 0.1 to
            // 60 seconds.
            if (options.has ("seconds") && (! ParameterSettings::parseNumber (options.get ("seconds"), seconds)
                                            || seconds <= 0.0 || seconds > maximumSeconds))
            {
                error = "--seconds must be a duration above 0 and at most " + juce::String (maximumSeconds)
                      + " seconds, got \"" + options.get ("seconds") + "\"";
                return false;
            }

            // Frames truncate. 2 seconds at 48000 Hz gives 96000 frames. 0.00001 seconds at 44100
            // Hz is 0.441 frames, which becomes 0 and is refused below.
            const auto numFrames = static_cast<juce::int64> (seconds * sampleRate);

            if (numFrames < 1)
            {
                error = "--seconds " + options.get ("seconds") + " is shorter than one frame at " + hertz (sampleRate)
                      + " (" + juce::String (1.0 / sampleRate, 7) + " seconds)";
                return false;
            }

            return source.openGenerated (options.get (signalKey), sampleRate, numFrames, error);
        }

        /** What the source is called in the run's report: "The input <file>", "The side-chain signal". */
        juce::String nameSource (const juce::String& what, const CommandOptions& options, const juce::String& prefix,
                                 const SignalSource& source)
        {
            return source.isFile() ? what + " input " + fileOption (options, prefix + "input").getFullPathName()
                                   : what + " signal";
        }

        /** A line for a file that ends before the frames its header announces; empty otherwise. */
        juce::String describeShortFile (const CommandOptions& options, const SignalSource& source)
        {
            // getFile is null for a generated signal, so only a file can be reported as short.
            const auto* file = source.getFile();

            if (file == nullptr || file->getLength() >= file->getAnnouncedLength())
                return {};

            return nameSource ("The", options, {}, source) + " holds " + juce::String (file->getLength()) + " of the "
                 + juce::String (file->getAnnouncedLength()) + " frames its header announces: only those were processed\n";
        }

        /** A line for a side chain whose length differs from the main input's, or whose file ends
            before the frames its header announces; empty otherwise. The render runs for the main
            input's length: silence follows a shorter side chain, and a longer one is cut. */
        juce::String describeSidechainLength (const CommandOptions& options, const SignalSource& sidechain,
                                              juce::int64 inputLength)
        {
            const auto* file = sidechain.getFile();
            const auto length = sidechain.getLength();
            // isCut holds only for a file that ends before its header's count. A generated side
            // chain has no file.
            const auto isCut = file != nullptr && length < file->getAnnouncedLength();

            // Nothing is said when the side chain is complete and exactly as long as the main
            // input.
            if (! isCut && length == inputLength)
                return {};

            auto line = nameSource ("The side-chain", options, "sidechain-", sidechain)
                      + (isCut ? " holds " + juce::String (length) + " of the " + juce::String (file->getAnnouncedLength())
                                     + " frames its header announces"
                               : " has " + juce::String (length) + " frames");

            if (length < inputLength)
                line << ", fewer than the input's " << inputLength << ": silence follows them";
            else if (length > inputLength)
                line << ", more than the input's " << inputLength << ": only the first " << inputLength << " were used";

            return line + "\n";
        }

        /** Refuses, before any work, an output longer than a WAV file holds, naming the longest
            that fits. */
        bool checkOutputLength (const CommandOptions& options, juce::int64 numFrames, int numChannels, double sampleRate,
                                juce::String& error)
        {
            // The limit depends on the channel count: more channels leave fewer frames.
            const auto maximum = WavFileWriter::getMaximumLength (numChannels);

            if (numFrames <= maximum)
                return true;

            // The seconds are floored to two decimals so that the suggested --seconds still fits.
            // 3.3333 becomes 3.33, and 3.338 also becomes 3.33 rather than a 3.34 that would go
            // past the limit. The hint is added only with --signal, because an input file's length
            // is fixed.
            const auto seconds = juce::String (std::floor (static_cast<double> (maximum) / sampleRate * 100.0) / 100.0, 2);
            error = "the output would be " + juce::String (numFrames) + " frames of " + juce::String (numChannels)
                  + " channels, more than a WAV file holds (4 GiB of samples): at most " + juce::String (maximum)
                  + " frames, " + seconds + " seconds at " + hertz (sampleRate)
                  + (options.has ("signal") ? "; give --seconds " + seconds + " or less" : juce::String());
            return false;
        }

        /** Runs the input (and the side chain) through the plug-in into the file, block by
            block from the sources to the file, so that memory stays the same whatever the
            length; the levels take in every block that passes. */
        bool renderToFile (HostedPlugin& plugin, SignalSource& input, SignalSource* sidechain, const juce::File& file,
                           SignalLevels& inputLevels, SignalLevels& outputLevels, juce::String& error)
        {
            const auto blockSize = plugin.getBlockSize();
            const auto numFrames = input.getLength();
            const auto numOutputs = plugin.getInstance().getMainBusNumOutputChannels();
            juce::AudioBuffer<float> inputBlock (input.getNumChannels(), blockSize);
            // With no side chain this buffer has zero channels and is not passed to renderBlock.
            juce::AudioBuffer<float> sidechainBlock (sidechain != nullptr ? sidechain->getNumChannels() : 0, blockSize);
            juce::AudioBuffer<float> outputBlock (numOutputs, blockSize);
            WavFileWriter writer;

            // The writer is opened with the total frame count, known beforehand from the input's
            // length.
            if (! writer.open (file, numOutputs, plugin.getSampleRate(), numFrames, error))
                return false;

            for (juce::int64 done = 0; done < numFrames;)
            {
                // Every block is blockSize frames except the last. 100000 frames in blocks of 512
                // end with 100000 - 195 * 512 = 160 frames.
                const auto length = static_cast<int> (juce::jmin<juce::int64> (blockSize, numFrames - done));

                // A failed read ends the render before writer.finish is reached, and the reader's
                // message is extended.
                if (! input.read (inputBlock, length, error)
                    || (sidechain != nullptr && ! sidechain->read (sidechainBlock, length, error)))
                {
                    error << "; nothing was written";
                    return false;
                }

                // The input's levels are taken before renderBlock is called with the block.
                inputLevels.add (inputBlock, length);
                plugin.renderBlock (inputBlock, sidechain != nullptr ? &sidechainBlock : nullptr, length, outputBlock);
                outputLevels.add (outputBlock, length);

                if (! writer.write (outputBlock, length, error))
                    return false;

                done += length;
            }

            // Success depends on finish as well as on every write.
            return writer.finish (error);
        }

        /** What becomes of a file's channels on a bus of busChannels channels; empty when they
            match. The host feeds a mono file to every channel and drops channels beyond the bus's. */
        juce::String describeChannelUse (const juce::String& what, int fileChannels, int busChannels)
        {
            // A file with fewer channels than the bus but more than one gets no line, and neither
            // does a bus of 0 channels.
            if (fileChannels == 1 && busChannels == 2)
                return what + " is mono: it feeds both channels\n";

            if (fileChannels == 1 && busChannels > 2)
                return what + " is mono: it feeds all " + juce::String (busChannels) + " channels\n";

            if (fileChannels > busChannels && busChannels > 0)
                return what + " has " + juce::String (fileChannels) + " channels: only the first "
                     + juce::String (busChannels) + " are used\n";

            return {};
        }
    }

    // The steps run in this order: check the options, open the inputs, load the plug-in at the
    // main input's rate, enable the side chain, check the output length, restore the state, apply
    // the channel mode and parameters, settle, render, report. Every check that needs no plug-in
    // comes before the load.
    int runProcess (const CommandOptions& options)
    {
        juce::String error;

        if (! options.checkAllowed ({ "signal", "input", "sidechain-signal", "sidechain-input", "seconds",
                                      "rate", "block", "state", "mode", "output" }, error)
            || ! options.checkExclusive ("signal", "input", error)
            || ! options.checkExclusive ("sidechain-signal", "sidechain-input", error))
            return fail (error);

        if (! options.has ("output"))
            return fail ("process needs --output <file.wav>");

        const auto outputFile = fileOption (options, "output");

        if (! checkOutputFolder (outputFile, error))
            return fail (error);

        // The extension is checked without regard to case, ignoring the leading dot.
        if (! outputFile.hasFileExtension ("wav"))
            return fail ("cannot write " + outputFile.getFullPathName() + ": give it the extension .wav (the tool writes WAV files only)");

        if (! options.has ("signal") && ! options.has ("input"))
            return fail ("process needs --signal <name> or --input <file.wav>");

        // An input file's own rate replaces sampleRate after opening, so --rate would have no
        // effect.
        if (options.has ("input") && options.has ("rate"))
            return fail ("--rate applies to generated signals only; an input file brings its own");

        // --seconds needs a generated main or side-chain signal to time.
        if (options.has ("seconds") && ! options.has ("signal") && ! options.has ("sidechain-signal"))
            return fail ("--seconds applies to generated signals only");

        if (! checkChannelMode (options, error))
            return fail (error);

        // defaultSampleRate applies unless --rate is given. A value such as 44100.5 is refused
        // because it is not whole.
        auto sampleRate = defaultSampleRate;

        // A WAV header holds a whole number of frames per second.
        if (options.has ("rate") && (! ParameterSettings::parseNumber (options.get ("rate"), sampleRate)
                                     || sampleRate < 1.0 || sampleRate > maximumSampleRate
                                     || sampleRate != std::floor (sampleRate)))
            return fail ("--rate must be a sample rate in whole Hz from 1 to " + hertz (maximumSampleRate)
                         + ", got \"" + options.get ("rate") + "\"");

        SignalSource input, sidechain;

        if (! openSource (options, {}, sampleRate, input, error))
            return fail (error);

        // From here the main input's rate rules: a generated side chain is made at it, and a
        // side-chain file must match it.
        sampleRate = input.getSampleRate();
        const auto useSidechain = options.has ("sidechain-signal") || options.has ("sidechain-input");

        if (! openSource (options, "sidechain-", sampleRate, sidechain, error))
            return fail (error);

        // A generated side chain is made at sampleRate, so only a side-chain file can differ here.
        if (useSidechain && sidechain.getSampleRate() != sampleRate)
            return fail ("the side-chain input's sample rate, " + hertz (sidechain.getSampleRate())
                         + ", differs from the main input's, " + hertz (sampleRate));

        // Test hook: with QVEXTREL_HOST_TEST_STOP_AFTER_OPENING set, the tool stops itself once its
        // input files are judged and open, so that a test can change them before they are read;
        // SIGCONT lets it go on.
        if (std::getenv ("QVEXTREL_HOST_TEST_STOP_AFTER_OPENING") != nullptr)
            ::raise (SIGSTOP);

        // The plug-in loads at the main input's rate, after both sources have opened.
        auto plugin = loadPlugin (options, sampleRate, error);

        if (plugin == nullptr)
            return fail (error);

        if (useSidechain && ! plugin->setSidechainEnabled (true))
            return fail ("the plug-in refused to enable its side-chain bus");

        auto& instance = plugin->getInstance();
        const auto numFrames = input.getLength();
        const auto numOutputs = instance.getMainBusNumOutputChannels();

        // This check comes after loading because the channel count comes from the plug-in's main
        // bus, yet still before the state and the render.
        if (! checkOutputLength (options, numFrames, numOutputs, sampleRate, error))
            return fail (error);

        juce::String stateNotes;

        if (options.has ("state"))
        {
            juce::MemoryBlock state;

            if (! readState (*plugin, fileOption (options, "state"), state, "nothing was processed", stateNotes, error))
                return fail (error);

            // The state is restored before the parameters are set below, so --param values
            // override the stored ones.
            plugin->restoreState (state);
        }

        juce::StringArray roundings;

        if (! applyChannelMode (*plugin, options, error)
            || ! ParameterSettings::apply (*plugin, options.parameterSettings, error, &roundings))
            return fail (error);

        // The plug-in settles after every setting and before the first block is rendered.
        settle (*plugin);

        SignalLevels inputLevels (input.getNumChannels()), outputLevels (numOutputs);

        if (! renderToFile (*plugin, input, useSidechain ? &sidechain : nullptr, outputFile, inputLevels, outputLevels, error))
            return fail (error);

        // The notes follow a fixed order: a short main file, the side chain's length, then how
        // each file's channels map onto its bus.
        const auto channelUse = describeShortFile (options, input)
                              + (useSidechain ? describeSidechainLength (options, sidechain, numFrames) : juce::String())
                              + describeChannelUse ("The input", input.getNumChannels(), instance.getMainBusNumInputChannels())
                              + (useSidechain ? describeChannelUse ("The side-chain input", sidechain.getNumChannels(),
                                                                    instance.getChannelCountOfBus (true, 1))
                                              : juce::String());
        // Only the output's non-finite samples are counted, and they lead to a warning line.
        const auto nonFinite = outputLevels.getNumNonFinite();

        print (stateNotes + channelUse
               + "Processed " + juce::String (numFrames) + " samples at " + juce::String (sampleRate)
               + " Hz in blocks of " + juce::String (plugin->getBlockSize())
               + (useSidechain ? " with the side chain" : " without side chain") + "\n"
               + describeSettings (*plugin, roundings)
               + "Input:\n" + inputLevels.describe() + "Output:\n" + outputLevels.describe()
               + (nonFinite > 0 ? "Warning: the output holds " + juce::String (nonFinite)
                                      + " samples that are NaN or infinite\n"
                                : juce::String())
               + "Wrote " + outputFile.getFullPathName() + "\n");
        return 0;
    }
}
