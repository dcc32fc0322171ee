// The spectrum view's target-curve operations and the target layer of its picture.

#include "ImageProbes.h"
#include "ui/UiTestSupport.h"
#include "views/SpectrumAnalyzer.h"
#include "views/TargetCurveFile.h"

#include <gtest/gtest.h>

namespace
{
    struct TargetFixture : ::testing::Test
    {
        TargetFixture()
        {
            // A hidden analyser analyses nothing, so the fixture shows it and gives it a size and
            // a rate, then runs one tick with no samples before any test step.
            analyzer.setVisible (true);
            analyzer.setSize (900, 400);
            analyzer.setSampleRate (48000.0);
            analyzer.timerCallback();
        }

        // A target whose primary curve falls from -20 dB to -60 dB across the bins and whose
        // secondary curve lies flat at -40 dB.
        bool loadSlopedTarget()
        {
            // Only the rate is set; the default settings decide numBins, which sizes both curves.
            TargetCurveFile::Settings settings;
            settings.sampleRate = 48000.0;
            std::vector<float> primary ((size_t) settings.numBins), secondary ((size_t) settings.numBins, -40.0f);

            // k runs from 0, so the first bin sits at exactly -20 dB and the last at -20 - 40 (n -
            // 1) / n, just above -60 dB.
            for (size_t k = 0; k < primary.size(); ++k)
                primary[k] = -20.0f - 40.0f * (float) k / (float) primary.size();

            // The result of loadFromText is returned, so that each test can assert that the text
            // built by createText was accepted.
            return analyzer.getTargetCurve().loadFromText (TargetCurveFile::createText (settings, primary, secondary));
        }

        SpectrumAnalyzer analyzer;
    };

    // Compares pixel by pixel over the width and height of a, reading b at the same coordinates.
    int differingPixels (const juce::Image& a, const juce::Image& b)
    {
        int count = 0;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    ++count;

        return count;
    }
}

TEST_F (TargetFixture, ALoadedTargetIsDrawnOnlyWhileVisibleAndUntilCleared)
{
    // The reference picture with no target loaded, against which every later render is compared.
    const auto without = ImageProbes::render (analyzer);

    ASSERT_TRUE (loadSlopedTarget());
    analyzer.setTargetVisible (true);
    EXPECT_TRUE (analyzer.hasTargetCurve());
    const auto with = ImageProbes::render (analyzer);
    // More than 500 changed pixels means a drawn curve, not a stray pixel or two.
    EXPECT_GT (differingPixels (with, without), 500);

    analyzer.setTargetVisible (false);
    EXPECT_FALSE (analyzer.isTargetVisible());
    EXPECT_EQ (differingPixels (ImageProbes::render (analyzer), without), 0);

    analyzer.setTargetVisible (true);
    // Visibility is switched back on before clearing, so an identical picture afterwards shows
    // that clearing alone removes the layer.
    analyzer.clearTargetCurve();
    EXPECT_FALSE (analyzer.hasTargetCurve());
    EXPECT_EQ (differingPixels (ImageProbes::render (analyzer), without), 0);
}

TEST_F (TargetFixture, TheTargetFollowsARangeChangeAtOnceEvenWhileFrozen)
{
    ASSERT_TRUE (loadSlopedTarget());
    // A first render builds the target path that the range change must then replace.
    ImageProbes::render (analyzer);
    const auto before = analyzer.getTargetCurve().getPrimaryPath();
    ASSERT_FALSE (before.isEmpty());

    analyzer.setFrozen (true);
    analyzer.setDbRange (-100.0f, 0.0f);
    const auto picture = ImageProbes::render (analyzer);
    const auto after = analyzer.getTargetCurve().getPrimaryPath();

    // -20 dB at the left edge: 20 % down a -100..0 plot instead of 23 / 73 of a -70..3 one.
    EXPECT_NE (after, before);
    // 0.2 × 350 = 70 px: the expected y treats the plot as 350 px tall from the top edge.
    EXPECT_NEAR (after.getBounds().getY(), 0.2f * 350.0f, 1.0f);
    // Stores the frozen picture under that name through ImageProbes.
    ImageProbes::writePng (picture, "spectrum-target");
}

TEST_F (TargetFixture, SavingWithoutPeakHoldDoesNothing)
{
    // No dialog may open (there is no display here to open one on).
    analyzer.saveTargetCurve();
    EXPECT_FALSE (analyzer.isPeakHold());
    EXPECT_FALSE (analyzer.hasTargetCurve());
}

// The dialogs in this test are real modal components, so it needs a display.
TEST (SpectrumAnalyzerTargetDialogs, CancelKeepsTheCurveAndAViewClosedWithADialogOpenReportsNothing)
{
    if (! UiTestSupport::hasDisplay())
        GTEST_SKIP() << "no X display: run under xvfb-run";

    auto analyzer = std::make_unique<SpectrumAnalyzer>();
    analyzer->setSize (900, 400);
    // Default settings with two bins per curve: enough for hasTargetCurve to report a curve, so
    // the test can check that cancelling keeps it.
    ASSERT_TRUE (analyzer->getTargetCurve().loadFromText (TargetCurveFile::createText ({}, { -10.0f, -20.0f }, { -30.0f, -40.0f })));

    std::vector<bool> results;
    const auto record = [&results] (bool ok) { results.push_back (ok); };

    analyzer->loadTargetCurve (record);
    UiTestSupport::pumpMessages (50);
    auto* dialog = juce::Component::getCurrentlyModalComponent();
    ASSERT_NE (dialog, nullptr);

    // Closing the dialog with result 0 is the cancel: record is called once with false.
    dialog->exitModalState (0);
    UiTestSupport::pumpMessages (50);
    EXPECT_EQ (results, (std::vector<bool> { false }));
    EXPECT_TRUE (analyzer->hasTargetCurve());

    // With peak hold on, saving opens the save dialog.
    analyzer->setPeakHold (true);
    analyzer->saveTargetCurve();
    UiTestSupport::pumpMessages (50);
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 1);

    // A load dialog replaces it; the view goes while it is open: it closes unanswered.
    analyzer->loadTargetCurve (record);
    UiTestSupport::pumpMessages (50);
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 1);
    // Destroying the view while the load dialog is open must close the dialog without calling
    // record a second time.
    analyzer.reset();
    UiTestSupport::pumpMessages (50);

    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
    EXPECT_EQ (results, (std::vector<bool> { false }));
}
