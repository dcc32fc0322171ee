#include "ProcessorTestHelpers.h"
#include "TemporaryHome.h"
#include "core/PluginProcessor.h"
#include "ui/PluginEditor.h"
#include "views/TargetCurveFile.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int samplesPerFrame = 768;    // 16 ms at 48 kHz: one tick of the views' timers

    double threadCpuMs()
    {
        timespec now {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double> (now.tv_sec) * 1000.0 + static_cast<double> (now.tv_nsec) / 1.0e6;
    }

    enum Scene
    {
        spectrumDefaults,   // spectrum view, metering panel hidden
        oscilloscopeView,   // oscilloscope view, metering panel hidden
        meteringShown,      // spectrum view with the metering panel beside it
        everyLayerOn        // spectrum with ghost, peak hold, target curve, readout and metering
    };

    /** A processor with a side-chain and its editor open, fed by a music-like signal. */
    struct OpenWindow
    {
        OpenWindow (int width, int height, Scene scene)
        {
            testing_helpers::prepareProcessor (processor, true, sampleRate, samplesPerFrame);

            editor.reset (dynamic_cast<qVextrelAudioProcessorEditor*> (processor.createEditor()));
            editor->setVisible (true);
            editor->setSize (width, height);
            image = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
            fillSource();

            if (scene == oscilloscopeView)
                editor->setViewMode (1);

            if (scene == meteringShown || scene == everyLayerOn)
            {
                auto& stereo = editor->getFooterBar().stereoButton;
                stereo.setToggleState (true, juce::dontSendNotification);
                stereo.onClick();
            }

            frame();
            editor->timerCallback();   // sees the side-chain

            if (scene == everyLayerOn)
                switchEveryLayerOn();

            // Let the analysis settle before measuring.
            for (int i = 0; i < 60; ++i)
                frame();
        }

        ~OpenWindow()
        {
            processor.editorBeingDeleted (editor.get());
            editor.reset();
        }

        void switchEveryLayerOn()
        {
            auto& keys = editor->getUIController();
            auto& spectrum = editor->getSpectrumAnalyzer();

            if (! editor->getFooterBar().ghostButton.getToggleState())
                keys.keyPressed (juce::KeyPress ('g'));

            keys.keyPressed (juce::KeyPress ('h'));

            for (int i = 0; i < 30; ++i)
                frame();

            const auto& hold = spectrum.getPeakHold();
            const TargetCurveFile::Settings settings { spectrum.getFftSize(), spectrum.getNumBins(), sampleRate,
                                                       spectrum.getMinDb(), spectrum.getMaxDb(),
                                                       spectrum.getMinFreq(), spectrum.getMaxFreq(), 0 };
            spectrum.getTargetCurve().loadFromText (TargetCurveFile::createText (settings, hold.getPrimaryHold(), hold.getSecondaryHold()));
            spectrum.setTargetVisible (true);

            // The pointer over the plot: the readout follows it.
            const auto plot = spectrum.getPlotBounds();
            const juce::Point<float> at (plot.getX() + plot.getWidth() * 0.4f, plot.getCentreY());
            spectrum.mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                                  &spectrum, &spectrum, juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 0, false));
        }

        void fillSource()
        {
            juce::Random random (3);

            for (int i = 0; i < source.getNumSamples(); ++i)
            {
                const auto t = static_cast<double> (i) / sampleRate;
                const auto common = 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t)
                                  + 0.1 * (random.nextFloat() - 0.5f);
                const auto wide = 0.1 * std::sin (2.0 * juce::MathConstants<double>::pi * 1700.0 * t);
                source.setSample (0, i, static_cast<float> (common + wide));
                source.setSample (1, i, static_cast<float> (common - wide));
                source.setSample (2, i, static_cast<float> (0.5 * common));
                source.setSample (3, i, static_cast<float> (0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * t)));
            }
        }

        /** One 16 ms frame: the host's block, every view's timer work, one full repaint.
            The time of each part is added to the totals. */
        void frame()
        {
            for (int ch = 0; ch < 4; ++ch)
                block.copyFrom (ch, 0, source, ch, offset, samplesPerFrame);

            offset = (offset + samplesPerFrame) % (source.getNumSamples() - samplesPerFrame);

            // Thread CPU time: on a shared machine, wall time would count other processes.
            auto start = threadCpuMs();
            const auto lap = [&start] (double& total)
            {
                const auto now = threadCpuMs();
                total += now - start;
                start = now;
            };

            processor.processBlock (block, midi);
            lap (totals.audio);
            editor->getSpectrumAnalyzer().timerCallback();
            lap (totals.spectrum);
            editor->getOscilloscope().timerCallback();
            lap (totals.oscilloscope);
            editor->getMeteringPanel().timerCallback();
            lap (totals.metering);

            {
                juce::Graphics g (image);
                editor->paintEntireComponent (g, false);
            }

            lap (totals.paint);
            ++totals.frames;
        }

        /** Milliseconds spent in each part of the frames since the last reset. */
        struct Totals
        {
            double audio = 0, spectrum = 0, oscilloscope = 0, metering = 0, paint = 0;
            int frames = 0;
        };

        Totals totals;

        qVextrelAudioProcessor processor;
        std::unique_ptr<qVextrelAudioProcessorEditor> editor;
        juce::AudioBuffer<float> source { 4, 48000 };
        juce::AudioBuffer<float> block { 4, samplesPerFrame };
        juce::MidiBuffer midi;
        int offset = 0;
        juce::Image image;
    };
}

// Milliseconds per 16 ms frame of the whole open editor; arguments: width (1100 or 2200, the
// height follows at 600 or 1200) and the scene above. The counters split a frame: the paint in
// milliseconds, the smaller parts in microseconds.
static void editorFrame (benchmark::State& state)
{
    const TemporaryHome home;
    const auto width = static_cast<int> (state.range (0));
    OpenWindow window (width, width == 1100 ? 600 : 1200, static_cast<Scene> (state.range (1)));

    window.totals = {};

    for (auto _ : state)
        window.frame();

    // Where the time goes, per frame (the host's audio block is counted apart: it is not the
    // message thread's work).
    const auto perFrame = [&window] (double total) { return total / juce::jmax (1, window.totals.frames); };
    state.counters["audio_us"] = 1000.0 * perFrame (window.totals.audio);
    state.counters["spectrum_us"] = 1000.0 * perFrame (window.totals.spectrum);
    state.counters["scope_us"] = 1000.0 * perFrame (window.totals.oscilloscope);
    state.counters["metering_us"] = 1000.0 * perFrame (window.totals.metering);
    state.counters["paint_ms"] = perFrame (window.totals.paint);
}

BENCHMARK (editorFrame)
    ->ArgNames ({ "width", "scene" })
    ->ArgsProduct ({ { 1100, 2200 }, { spectrumDefaults, oscilloscopeView, meteringShown, everyLayerOn } })
    ->Unit (benchmark::kMillisecond);
