// The whole window drawn in each theme at both sizes with audio analysed, as PNGs for a
// reviewer (build/<config>/test-output/editor-<theme>-<size>-<view>.png).
#include "EditorTestSupport.h"
#include "views/ThemePalette.h"

#include <cmath>

namespace
{
    using namespace EditorTestSupport;

    // Sample rate of the test signal: fillBlock divides the running sample position by it, so the
    // tones land at their real frequencies in the analysis.
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    /** A block of a tone common to both channels, a wide tone and a little noise. */
    void fillBlock (juce::AudioBuffer<float>& block, long& position, juce::Random& random)
    {
        for (int i = 0; i < block.getNumSamples(); ++i, ++position)
        {
            const auto t = static_cast<double> (position) / rate;
            // A 220 Hz sine at 0.3 plus noise of at most ±0.025 (nextFloat gives 0 to 1, minus
            // 0.5, times 0.05); this part is equal in both channels.
            const auto common = 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t) + 0.05 * (random.nextFloat() - 0.5f);
            const auto wide = 0.1 * std::sin (2.0 * juce::MathConstants<double>::pi * 2500.0 * t);
            // Adding the 2500 Hz part to the left and subtracting it from the right makes (L+R)/2
            // the common part and (L-R)/2 the wide one; the peak stays at most 0.3 + 0.025 + 0.1 =
            // 0.425, below full scale.
            block.setSample (0, i, static_cast<float> (common + wide));
            block.setSample (1, i, static_cast<float> (common - wide));
        }
    }

    const char* themeName (int theme)
    {
        // Any value other than the dark or light theme is named "balanced".
        return theme == ThemePalette::darkTheme ? "dark" : theme == ThemePalette::lightTheme ? "light" : "balanced";
    }

    TEST (EditorPaint, EveryThemeAtBothSizesInBothViews)
    {
        ScopedTemporaryHome home;

        for (const auto theme : { ThemePalette::darkTheme, ThemePalette::lightTheme, ThemePalette::balancedTheme })
        {
            for (const auto width : { 1100, 2200 })
            {
                for (const auto view : { 0, 1 })
                {
                    // Each larger window doubles the smaller in both sides, giving names such as
                    // "editor-dark-1100x600-spectrum".
                    const auto height = width == 1100 ? 600 : 1200;
                    const auto name = juce::String ("editor-") + themeName (theme) + "-" + juce::String (width) + "x" + juce::String (height)
                                    + (view == 0 ? "-spectrum" : "-scope");
                    SCOPED_TRACE (name);

                    // Written before the processor and editor below are built, so the window opens
                    // in this theme and size; the metering panel is widened to 320 at the larger
                    // size.
                    ScopedTemporaryHome::writeSettingsFile (ScopedTemporaryHome::propertiesXml ({
                        { "uiTheme", juce::String (theme).toRawUTF8() },
                        { "editorWidth", juce::String (width).toRawUTF8() }, { "editorHeight", juce::String (height).toRawUTF8() },
                        { "meteringVisible", "1" }, { "meteringPanelW", width == 1100 ? "180" : "320" } }));

                    qVextrelAudioProcessor processor;
                    processor.setRateAndBufferSizeDetails (rate, blockSize);
                    processor.prepareToPlay (rate, blockSize);

                    OpenEditor editor (processor);
                    editor->setVisible (true);

                    // The V key switches the window from the spectrum to the oscilloscope view.
                    if (view == 1)
                        editor->getUIController().keyPressed (juce::KeyPress ('v'));

                    juce::AudioBuffer<float> block (2, blockSize);
                    juce::MidiBuffer midi;
                    // A fixed seed gives the same noise on every run, so each PNG comes out the
                    // same.
                    juce::Random random (1);
                    long position = 0;

                    // 40 ticks of two 512-sample blocks is 40960 samples, about 0.85 s at 48 kHz;
                    // the views' timer callbacks run by hand after each pair, so every view
                    // updates the same number of times.
                    for (int tick = 0; tick < 40; ++tick)
                    {
                        for (int i = 0; i < 2; ++i)
                        {
                            fillBlock (block, position, random);
                            processor.processBlock (block, midi);
                        }

                        editor->getSpectrumAnalyzer().timerCallback();
                        editor->getOscilloscope().timerCallback();
                        editor->getMeteringPanel().timerCallback();
                    }

                    // Scale 1.0 makes the image exactly the window's pixel size, which the next
                    // two checks rely on.
                    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
                    ASSERT_EQ (image.getWidth(), width);
                    ASSERT_EQ (image.getHeight(), height);

                    // The window's own background in the margin beside the view, in this theme.
                    EXPECT_EQ (image.getPixelAt (6, height / 2).getARGB(), ThemePalette::background.getARGB());

                    const auto file = juce::File (QVEXTREL_TEST_OUTPUT_DIR).getChildFile (name + ".png");
                    file.getParentDirectory().createDirectory();
                    // JUCE's FileOutputStream appends to an existing file, so an earlier run's PNG
                    // is deleted first.
                    file.deleteFile();
                    juce::FileOutputStream stream (file);
                    ASSERT_TRUE (stream.openedOk());
                    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
                }
            }
        }
    }
}
