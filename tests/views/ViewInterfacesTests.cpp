/*
 * Checks the view interfaces at compile time and at run time. Static assertions fix which
 * interfaces derive from which, and that each one is abstract with a virtual destructor. Two final
 * stubs override every operation, so a changed signature in an interface stops this file from
 * compiling. The test reaches one stub through two of its interfaces, sharing its FFT order. It
 * then deletes a stub through each interface and counts the destructors that run.
 */
#include "views/IOscilloscopeControls.h"
#include "views/ISpectrumControls.h"
#include "views/ISpectrumDisplaySettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

namespace
{
    // Derivation as the views and their callers rely on it.
    static_assert (std::is_base_of_v<IVisualizerControls, ISpectrumControls>);
    static_assert (std::is_base_of_v<IVisualizerControls, IOscilloscopeControls>);
    // One display-settings object serves range, colour and FFT callers alike.
    static_assert (std::is_base_of_v<IRangeSettings, ISpectrumDisplaySettings>);
    static_assert (std::is_base_of_v<IColorSettings, ISpectrumDisplaySettings>);
    static_assert (std::is_base_of_v<IFftSettings, ISpectrumDisplaySettings>);

    // A fold over &&, true only when every listed type is both abstract and has a virtual
    // destructor; an empty list gives true.
    template <typename... Interfaces>
    constexpr bool allAbstractWithVirtualDestructors = ((std::is_abstract_v<Interfaces> && std::has_virtual_destructor_v<Interfaces>) && ...);

    // Without a virtual destructor, the deletes through base pointers in the test would not reach
    // the stubs' destructors.
    static_assert (allAbstractWithVirtualDestructors<IVisualizerControls, ISpectrumControls, IOscilloscopeControls,
                                                     IRangeSettings, IColorSettings, IFftSettings>);

    /** The switches both views share, each with its declared signature (marked override). */
    template <typename Controls>
    struct WithSharedSwitches : public Controls
    {
        // Each switch is marked override, so renaming one in the interface or changing its
        // parameters breaks the build here.
        void setShowPrimary (bool) override {}
        void setShowSecondary (bool) override {}
        void setShowGhost (bool) override {}
        void setFrozen (bool) override {}
        bool isFrozen() override                        { return false; }
        void setChannelMode (int) override {}
        void setSidechainConnected (bool) override {}
        void setReferenceMode (bool) override {}
    };

    /** Implements every operation with the declared signature (each marked override), the way
        the spectrum analyser does; counts its destruction. */
    struct SpectrumLike final : public WithSharedSwitches<ISpectrumControls>,
                                public ISpectrumDisplaySettings
    {
        // Keeps a reference to the caller's counter, which must outlive the object.
        explicit SpectrumLike (int& destroyedCount) : destroyed (destroyedCount) {}
        // The counter shows whether a delete through some interface reached this destructor.
        ~SpectrumLike() override   { ++destroyed; }

        void setPeakHold (bool) override {}
        bool isPeakHold() override                      { return false; }
        void auditionBand (bool, float, float) override {}
        void saveTargetCurve() override {}
        void loadTargetCurve (std::function<void (bool)>) override {}
        void clearTargetCurve() override {}
        bool hasTargetCurve() override                  { return false; }
        void setTargetVisible (bool) override {}
        bool isTargetVisible() override                 { return false; }

        void setDbRange (float, float) override {}
        void setFreqRange (float, float) override {}
        float getMinDb() override                       { return 0.0f; }
        float getMaxDb() override                       { return 0.0f; }
        float getMinFreq() override                     { return 0.0f; }
        float getMaxFreq() override                     { return 0.0f; }

        void setMidColour (juce::Colour) override {}
        void setSideColour (juce::Colour) override {}
        void setRefMidColour (juce::Colour) override {}
        void setRefSideColour (juce::Colour) override {}
        juce::Colour getMidColour() override            { return {}; }
        juce::Colour getSideColour() override           { return {}; }
        juce::Colour getRefMidColour() override         { return {}; }
        juce::Colour getRefSideColour() override        { return {}; }

        // Only the FFT order keeps its value, so the test can write it through one interface and
        // read it through another.
        void setFftOrder (int order) override           { fftOrder = order; }
        int getFftOrder() override                      { return fftOrder; }
        void setOverlapFactor (int) override {}
        int getOverlapFactor() override                 { return 0; }
        void setSmoothingMode (int) override {}
        int getSmoothingMode() override                 { return 0; }
        void setCurveDecay (float) override {}
        float getCurveDecay() override                  { return 0.0f; }
        void setSlopeDb (float) override {}
        float getSlopeDb() override                     { return 0.0f; }

        int& destroyed;
        int fftOrder = 0;
    };

    // Implements only the controls interface, with no display settings.
    struct OscilloscopeLike final : public WithSharedSwitches<IOscilloscopeControls>
    {
        explicit OscilloscopeLike (int& destroyedCount) : destroyed (destroyedCount) {}
        ~OscilloscopeLike() override   { ++destroyed; }

        void setVerticalScale (float) override {}
        float getVerticalScale() override               { return 0.0f; }
        void setTimeDivision (int) override {}
        float getDisplayMs() override                   { return 0.0f; }
        void setBpm (double) override {}
        void setSpectralColoring (bool) override {}
        bool getSpectralColoring() override             { return false; }

        int& destroyed;
    };
}

TEST (ViewInterfacesTest, ImplementersAreReachedAndDestroyedThroughEveryInterface)
{
    // Shared by every stub in the test. The stack object is destroyed only at the end of the test,
    // after the final check, so that check expects five.
    int destroyed = 0;

    // The settings store and the editor hold different interfaces of the same view.
    SpectrumLike spectrum (destroyed);
    ISpectrumDisplaySettings& settings = spectrum;
    IFftSettings& fft = spectrum;
    // A write of 13 through the FFT interface reads back as 13 through the display-settings
    // reference, since both name the same object.
    fft.setFftOrder (13);
    EXPECT_EQ (settings.getFftOrder(), 13);

    // Each pointer holds the object as a different base; with several bases, such a pointer need
    // not point at the start of the object, yet the delete must still destroy all of it.
    std::unique_ptr<IVisualizerControls> viaControls = std::make_unique<SpectrumLike> (destroyed);
    std::unique_ptr<IRangeSettings> viaRange = std::make_unique<SpectrumLike> (destroyed);
    std::unique_ptr<IColorSettings> viaColours = std::make_unique<SpectrumLike> (destroyed);
    std::unique_ptr<IFftSettings> viaFft = std::make_unique<SpectrumLike> (destroyed);
    std::unique_ptr<IVisualizerControls> oscilloscope = std::make_unique<OscilloscopeLike> (destroyed);

    // Each reset deletes through its interface pointer, adding one to the counter if the
    // destructor is virtual.
    viaControls.reset();
    viaRange.reset();
    viaColours.reset();
    viaFft.reset();
    oscilloscope.reset();
    EXPECT_EQ (destroyed, 5);
}
