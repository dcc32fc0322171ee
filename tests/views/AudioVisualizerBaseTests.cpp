/*
 * Checks the visualiser base through a subclass that records what each timer tick analyses, each
 * sample-rate change and each repaint. The tests call timerCallback by hand and compare what the
 * hooks received after each call. A second group draws drawLevelBar into a small transparent
 * image, checks its pixels row by row, and saves a PNG of each bar for inspection.
 */
#include "RepaintCounter.h"
#include "views/AudioVisualizerBase.h"

#include <gtest/gtest.h>

namespace
{
    // Exposes the base's protected FIFO, rate, resetFifo and setHistorySize, and records every
    // value the two overridable hooks receive.
    struct RecordingView final : AudioVisualizerBase
    {
        RecordingView() : AudioVisualizerBase (64, 32)
        {
            setSize (100, 50);
            setVisible (true);
            setCachedComponentImage (new RepaintCounter (repaints));
            repaints = 0;   // installing the counter repaints once
        }

        void processNewSamples (int numNewSamples) override
        {
            analysed.push_back (numNewSamples);
            const auto size = fifo.getHistorySize();

            // The newest sample sits just before the write position. Adding size before the modulo
            // keeps the index non-negative when the position is 0: with size 4 and position 0 it
            // reads slot 3.
            if (numNewSamples > 0)
                newestLeft = fifo.getHistoryL()[(size_t) ((fifo.getHistoryWritePos() - 1 + size) % size)];
        }

        void sampleRateChanged() override   { ratesSeen.push_back (sampleRate); }

        using AudioVisualizerBase::resetFifo;
        using AudioVisualizerBase::setHistorySize;
        const StereoSampleFifo& getFifo() const   { return fifo; }
        double getAppliedRate() const             { return sampleRate; }

        int repaints = 0;
        std::vector<int> analysed;
        std::vector<double> ratesSeen;
        float newestLeft = 0.0f;
    };

    // Each channel holds start, start + 1 and so on, so the last sample of a block is start +
    // numSamples - 1. That value shows which block arrived last.
    juce::AudioBuffer<float> rampBlock (int numChannels, int numSamples, float start)
    {
        juce::AudioBuffer<float> block (numChannels, numSamples);

        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                block.setSample (ch, i, start + (float) i);

        return block;
    }
}

TEST (AudioVisualizerBase, StartsWithDefaultRateAndARunningTimer)
{
    RecordingView view;
    EXPECT_EQ (view.getAppliedRate(), 44100.0);
    EXPECT_TRUE (view.isTimerRunning());
    EXPECT_EQ (view.getTimerInterval(), 16);
}

TEST (AudioVisualizerBase, TickAnalysesEveryTimeButRepaintsOnlyForSamplesOrANewRate)
{
    RecordingView view;

    // A tick with nothing queued still calls the hook, with 0, but repaints nothing.
    view.timerCallback();
    EXPECT_EQ (view.analysed, std::vector<int> ({ 0 }));
    EXPECT_EQ (view.repaints, 0);

    // 10 stereo and 5 mono samples make 15 queued. The mono block's last value, 100 + 4 = 104,
    // becomes the newest left sample, so a one-channel block feeds the left history.
    view.pushSamples (rampBlock (2, 10, 1.0f));
    view.pushSamples (rampBlock (1, 5, 100.0f));
    view.timerCallback();
    EXPECT_EQ (view.analysed.back(), 15);
    EXPECT_EQ (view.newestLeft, 104.0f);
    EXPECT_EQ (view.repaints, 1);

    // A posted rate alone makes the next tick repaint. The tick after that has neither samples nor
    // a rate and repaints nothing.
    view.setSampleRate (48000.0);
    view.timerCallback();
    EXPECT_EQ (view.analysed.back(), 0);
    EXPECT_EQ (view.repaints, 2);

    view.timerCallback();
    EXPECT_EQ (view.analysed.size(), 4u);
    EXPECT_EQ (view.repaints, 2);
}

TEST (AudioVisualizerBase, AppliesOnlyTheLastPositivePostedRateOnce)
{
    struct Case { const char* name; std::vector<double> posted; std::vector<double> expectedSeen; double expectedRate; };

    const Case cases[] = {
        { "last of two wins", { 48000.0, 96000.0 }, { 96000.0 }, 96000.0 },
        { "zero ignored",     { 0.0 },              {},          44100.0 },
        { "negative ignored", { -48000.0 },         {},          44100.0 },
        { "zero after rate",  { 48000.0, 0.0 },     {},          44100.0 },
    };

    // Only the last rate posted before a tick counts, and a zero or negative last rate cancels an
    // earlier positive one. The second tick checks that one posting reaches sampleRateChanged at
    // most once.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecordingView view;

        for (auto rate : c.posted)
            view.setSampleRate (rate);

        view.timerCallback();
        view.timerCallback();
        EXPECT_EQ (view.ratesSeen, c.expectedSeen);
        EXPECT_EQ (view.getAppliedRate(), c.expectedRate);
        EXPECT_EQ (view.repaints, c.expectedSeen.empty() ? 0 : 1);
    }
}

TEST (AudioVisualizerBase, ResetFifoAndSetHistorySizeReachTheQueue)
{
    RecordingView view;
    view.pushSamples (rampBlock (2, 20, 0.0f));

    // resetFifo drops the 20 queued samples. With 8 slots, the next 20 samples leave 7 queued, one
    // fewer than the slot count.
    view.resetFifo (8);
    EXPECT_EQ (view.getFifo().getNumQueued(), 0);
    view.pushSamples (rampBlock (2, 20, 0.0f));
    EXPECT_EQ (view.getFifo().getNumQueued(), 7);

    // After the tick the history is 4 long, and the 7 samples written wrap its position to 7 % 4 =
    // 3.
    view.setHistorySize (4);
    view.timerCallback();
    EXPECT_EQ (view.analysed.back(), 7);
    EXPECT_EQ (view.getFifo().getHistorySize(), 4);
    EXPECT_EQ (view.getFifo().getHistoryWritePos(), 7 % 4);
}

//==============================================================================
namespace
{
    // Level bar of 10 x 100 px drawn into an image that starts fully transparent.
    juce::Image drawBar (float height, float value)
    {
        // Starts fully transparent, so a pixel the bar never touches reads as zero and cannot pass
        // for the blue background.
        juce::Image image (juce::Image::ARGB, 10, 100, true);
        juce::Graphics g (image);
        drawLevelBar (g, { 0.0f, 0.0f, 10.0f, height }, value, juce::Colours::red, juce::Colours::blue);
        return image;
    }

    // drawLevelBar is given blue as its background colour, so rows without the bar must read
    // exactly this.
    const auto background = juce::Colours::blue;

    // Leaves the picture for a reviewer in the test output folder.
    void writeSnapshot (const juce::Image& image, const juce::String& name)
    {
        const auto folder = juce::File (QVEXTREL_TEST_OUTPUT_DIR);
        folder.createDirectory();
        const auto file = folder.getChildFile (name + ".png");
        // JUCE's FileOutputStream writes after an existing file's contents, so the old snapshot is
        // deleted first.
        file.deleteFile();

        juce::FileOutputStream stream (file);
        // The 10 x 100 bar is saved at 40 x 200 so the picture is easier to see.
        juce::PNGImageFormat().writeImageToStream (image.rescaled (40, 200, juce::Graphics::lowResamplingQuality), stream);
    }
}

TEST (AudioVisualizerBase, LevelBarDrawsNothingBeyondTheBackgroundForATinyBar)
{
    struct Case { float height; float value; };

    // In each case the bar covers less than a pixel or nothing: value 0, a 1 px tall area at 0.4,
    // half a pixel of 100 at 0.005, and a negative value.
    for (const auto c : { Case { 100.0f, 0.0f }, Case { 1.0f, 0.4f }, Case { 100.0f, 0.005f }, Case { 100.0f, -1.0f } })
    {
        SCOPED_TRACE (testing::Message() << c.height << " px at " << c.value);
        const auto image = drawBar (c.height, c.value);

        for (int y = 0; y < (int) c.height; ++y)
            ASSERT_EQ (image.getPixelAt (5, y), background) << "row " << y;
    }
}

TEST (AudioVisualizerBase, LevelBarTopsAFadingGradientWithAFullColourLine)
{
    struct Case { float value; int topRow; };

    // The bar rises value * 100 px from the bottom (values above 1 fill it); its top row is the
    // bar colour itself, the rows below it fade from 30 % red towards the plain background.
    for (const auto c : { Case { 0.5f, 50 }, Case { 2.0f, 0 }, Case { 1.0f, 0 } })
    {
        SCOPED_TRACE (c.value);
        const auto image = drawBar (100.0f, c.value);
        writeSnapshot (image, "LevelBar_" + juce::String (c.value, 1));

        // At 0.5 the bar rises 50 px, so its full-colour top line is row 50; values of 1 and above
        // reach row 0.
        EXPECT_EQ (image.getPixelAt (5, c.topRow), juce::Colours::red);

        // The row above the top line must be untouched background, which only exists when the bar
        // stops short of the image top.
        if (c.topRow > 0)
        {
            EXPECT_EQ (image.getPixelAt (5, c.topRow - 1), background);
        }

        const auto justBelow = image.getPixelAt (5, c.topRow + 1);
        const auto nearBottom = image.getPixelAt (5, 99);
        // The row under the line starts at about 30 % red (76 of 255, within 4). Red then falls
        // and blue rises down to row 99, where at most 8 of red is left.
        EXPECT_NEAR (justBelow.getRed(), 0.3 * 255, 4);
        EXPECT_GT (justBelow.getRed(), nearBottom.getRed());
        EXPECT_LT (justBelow.getBlue(), nearBottom.getBlue());
        EXPECT_LE (nearBottom.getRed(), 8);
    }
}
