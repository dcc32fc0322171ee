#include "StereoMeteringPanel.h"

#include "ThemePalette.h"

#include <cmath>
#include <cstring>

namespace
{
    constexpr int historySize = StereoMeteringPanel::frameSize;
    constexpr int goniometerPointStep = 4;
    constexpr float goniometerScale = 0.88f;
    constexpr juce::uint8 fadeAlpha = 0x26;

    constexpr float correlationSmoothing = 0.15f;   // share of the newest measurement per pass
    constexpr double widthSmoothing = 0.2;

    /** Older dots sink towards the background by the share that a fill with the background
        at fadeAlpha would take, on every premultiplied channel. The difference is truncated
        towards zero, so that a faded dot ends exactly on the background and a background
        pixel stays as it is: a plain translucent fill truncates every channel downwards, and
        over many passes the whole square would settle visibly darker than the panel. */
    void fadeTowards (juce::Image::BitmapData& pixels, juce::Colour background) noexcept
    {
        jassert (pixels.pixelStride == 4);

        const auto target = background.getPixelARGB();
        juce::uint8 targetBytes[4];
        std::memcpy (targetBytes, &target, sizeof (targetBytes));

        // What each byte value becomes, per byte of a pixel: 4 x 256 steps instead of a
        // multiplication and division for every byte of the image.
        constexpr int keep = 255 - fadeAlpha;
        juce::uint8 faded[4][256];

        for (int channel = 0; channel < 4; ++channel)
        {
            const int t = targetBytes[channel];

            for (int value = 0; value < 256; ++value)
                faded[channel][value] = (juce::uint8) (t + (value - t) * keep / 255);
        }

        for (int y = 0; y < pixels.height; ++y)
        {
            auto* byte = pixels.getLinePointer (y);

            for (int x = 0; x < pixels.width; ++x, byte += 4)
            {
                byte[0] = faded[0][byte[0]];
                byte[1] = faded[1][byte[1]];
                byte[2] = faded[2][byte[2]];
                byte[3] = faded[3][byte[3]];
            }
        }
    }

    /** The accent weight of each of the 3 x 3 pixels around a dot, row by row. */
    constexpr float splatWeights[3][3] { { 0.15f, 0.45f, 0.15f },
                                         { 0.45f, 1.00f, 0.45f },
                                         { 0.15f, 0.45f, 0.15f } };
}

const std::array<const char*, StereoMeteringPanel::numBands> StereoMeteringPanel::bandLabels {
    "31", "63", "125", "250", "500", "1k", "2k", "4k", "8k", "16k"
};

StereoMeteringPanel::StereoMeteringPanel()
    : AudioVisualizerBase (fifoCapacity, historySize),
      fft (std::make_unique<juce::dsp::FFT> (fftOrder)),
      window ((size_t) frameSize),
      midBuffer ((size_t) (2 * frameSize), 0.0f),
      sideBuffer ((size_t) (2 * frameSize), 0.0f)
{
    juce::dsp::WindowingFunction<float>::fillWindowingTables (window.data(), (size_t) frameSize,
                                                              juce::dsp::WindowingFunction<float>::hann, true);
}

StereoMeteringPanel::~StereoMeteringPanel()
{
    // No tick may reach the analysis while the members go.
    stopTimer();
    hint.release();
}

StereoMeteringPanel::BinRange StereoMeteringPanel::getBandBinRange (int band, double rate) noexcept
{
    const auto binHz = (float) rate / (float) frameSize;

    if (band < 0 || band >= numBands || ! (binHz > 0.0f) || ! std::isfinite (binHz))
        return {};

    // Limited before the conversion: an absurd rate must not turn into an out-of-range int.
    const auto toBin = [binHz] (float frequency)
    {
        return juce::roundToInt (juce::jlimit (0.0f, (float) frameSize, frequency / binHz));
    };

    const auto centre = bandCentres[(size_t) band];
    return { juce::jmax (1, toBin (centre * 0.70710677f)),
             juce::jmin (frameSize / 2, toBin (centre * 1.4142135f)) };
}

//==============================================================================
void StereoMeteringPanel::processNewSamples (int numNewSamples)
{
    // Hidden by its switch the panel keeps measuring, so that it shows current values when it
    // comes back; in a window that the host hides, nothing of it is on the screen.
    if (numNewSamples == 0 || ! isWindowViewable())
        return;

    updateGoniometerImage();

    // A non-finite sample in the history makes the measurement non-finite; keeping the last
    // value until it has left the history keeps the meter usable afterwards.
    const auto newCorrelation = correlationSmoothing * computeCorrelation() + (1.0f - correlationSmoothing) * correlation;

    if (std::isfinite (newCorrelation))
        correlation = newCorrelation;

    updateWidthPerOctave();
}

void StereoMeteringPanel::updateGoniometerImage()
{
    if (! goniometerImage.isValid())
        return;

    const auto background = ThemePalette::background;
    const auto dotColour = ThemePalette::primaryAccent;

    if (background != goniometerFillColour)
    {
        juce::Graphics (goniometerImage).fillAll (background);
        goniometerFillColour = background;
    }

    juce::Image::BitmapData pixels (goniometerImage, juce::Image::BitmapData::readWrite);
    fadeTowards (pixels, background);

    const auto width = goniometerImage.getWidth();
    const auto height = goniometerImage.getHeight();
    const auto cx = (float) width * 0.5f;
    const auto cy = (float) height * 0.5f;
    const auto gain = goniometerScale * cx;

    const auto& left = fifo.getHistoryL();
    const auto& right = fifo.getHistoryR();

    for (size_t k = 0; k < (size_t) historySize; k += goniometerPointStep)
    {
        const auto l = left[k];
        const auto r = right[k];

        // Mid upwards, side sideways: left-only lies up and to the left, under the "L" label.
        const auto xf = cx + (r - l) * 0.5f * gain;
        const auto yf = cy - (l + r) * 0.5f * gain;

        // Also false for NaN and infinities, which must never reach the int conversion.
        if (! (xf > -2.0f && xf < (float) width + 1.0f && yf > -2.0f && yf < (float) height + 1.0f))
            continue;

        const auto x = juce::roundToInt (xf);
        const auto y = juce::roundToInt (yf);

        for (int dy = -1; dy <= 1; ++dy)
        {
            const auto py = y + dy;

            if (py < 0 || py >= height)
                continue;

            for (int dx = -1; dx <= 1; ++dx)
            {
                const auto px = x + dx;

                if (px < 0 || px >= width)
                    continue;

                const auto weight = splatWeights[dy + 1][dx + 1];
                pixels.setPixelColour (px, py, pixels.getPixelColour (px, py).interpolatedWith (dotColour, weight));
            }
        }
    }
}

float StereoMeteringPanel::computeCorrelation() const noexcept
{
    const auto* left = fifo.getHistoryL().data();
    const auto* right = fifo.getHistoryR().data();
    double sumLR = 0.0, sumLL = 0.0, sumRR = 0.0;

    for (int i = 0; i < historySize; ++i)
    {
        const auto l = (double) left[i];
        const auto r = (double) right[i];
        sumLR += l * r;
        sumLL += l * l;
        sumRR += r * r;
    }

    const auto root = std::sqrt (sumLL * sumRR);

    if (root < 1.0e-10)
        return 0.0f;

    return (float) juce::jlimit (-1.0, 1.0, sumLR / root);
}

void StereoMeteringPanel::updateWidthPerOctave() noexcept
{
    const auto& left = fifo.getHistoryL();
    const auto& right = fifo.getHistoryR();
    const auto writePos = fifo.getHistoryWritePos();

    // Oldest sample first.
    for (int k = 0; k < frameSize; ++k)
    {
        const auto j = (size_t) ((writePos + k) % historySize);
        const auto w = window[(size_t) k];
        midBuffer[(size_t) k] = (left[j] + right[j]) * 0.5f * w;
        sideBuffer[(size_t) k] = (left[j] - right[j]) * 0.5f * w;
    }

    std::fill (midBuffer.begin() + frameSize, midBuffer.end(), 0.0f);
    std::fill (sideBuffer.begin() + frameSize, sideBuffer.end(), 0.0f);

    fft->performFrequencyOnlyForwardTransform (midBuffer.data());
    fft->performFrequencyOnlyForwardTransform (sideBuffer.data());

    for (int band = 0; band < numBands; ++band)
    {
        const auto bins = getBandBinRange (band, sampleRate);
        double sideEnergy = 0.0, midEnergy = 0.0;

        for (int k = bins.lo; k <= bins.hi; ++k)
        {
            const auto s = (double) sideBuffer[(size_t) k];
            const auto m = (double) midBuffer[(size_t) k];
            sideEnergy += s * s;
            midEnergy += m * m;
        }

        auto& smoothed = bandWidths[(size_t) band];
        const auto newWidth = widthSmoothing * sideEnergy / (sideEnergy + midEnergy + 1.0e-10)
                              + (1.0 - widthSmoothing) * (double) smoothed;

        if (std::isfinite (newWidth))
            smoothed = (float) newWidth;
    }
}

//==============================================================================
void StereoMeteringPanel::mouseEnter (const juce::MouseEvent&)
{
    if (hintManager != nullptr)
        hint = hintManager->pushHint ("DRAG", "Divider to resize  |  Goniometer  |  Correlation  |  Width");
}

void StereoMeteringPanel::mouseExit (const juce::MouseEvent&)
{
    hint.release();
}
