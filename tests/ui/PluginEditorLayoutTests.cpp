// The editor window as it opens: layout in both arrangements, what the first opening shows,
// and how the settings file and the processor's display settings shape it.
#include "EditorTestSupport.h"
#include "core/ChannelMode.h"
#include "core/DisplayState.h"
#include "views/ThemePalette.h"

#include <sys/inotify.h>
#include <unistd.h>

namespace
{
    using namespace EditorTestSupport;
    using R = juce::Rectangle<int>;

    // Fixture: a temporary home for the settings file and one processor. The processor is
    // destroyed first because it is declared last.
    class EditorLayout : public ::testing::Test
    {
    protected:
        /** A processor whose display settings hold nothing, as in a new project (a closed
            window leaves its display state there). */
        void forgetDisplayState()    { processor.replaceDisplaySettings (juce::ValueTree ("DisplaySettings")); }

        ScopedTemporaryHome home;
        qVextrelAudioProcessor processor;
    };

    // Expected bounds for each part of the window, for a given window size and metering width.
    struct LayoutCase
    {
        const char* name;
        int width, height, meteringWidth;
        R hintBar, header, footer, view, divider, metering;
    };

    // The window at its smallest and largest, with the metering panel shown at the width stored
    // in the settings file.
    TEST_F (EditorLayout, NormalArrangementPlacesEveryPart)
    {
        // At 1100 by 600, the hint bar takes the bottom 24 px (y = 576) and the 52 px footer sits
        // above it (576 - 52 = 524). The 40 px header leaves the view from y = 40 to 524, a height
        // of 484. With 12 px side margins, 1076 px are split as 891 for the view, 5 for the
        // divider and 180 for metering, so the metering panel ends at 908 + 180 = 1088. At 2200 by
        // 1200, 2176 = 1851 + 5 + 320.
        const LayoutCase cases[] {
            { "smallest", 1100, 600, 180,
              { 0, 576, 1100, 24 }, { 12, 0, 1076, 40 }, { 12, 524, 1076, 52 },
              { 12, 40, 891, 484 }, { 903, 40, 5, 484 }, { 908, 40, 180, 484 } },
            { "largest", 2200, 1200, 320,
              { 0, 1176, 2200, 24 }, { 12, 0, 2176, 40 }, { 12, 1124, 2176, 52 },
              { 12, 40, 1851, 1084 }, { 1863, 40, 5, 1084 }, { 1868, 40, 320, 1084 } },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            // The tree is cleared so that only the settings file decides the layout.
            forgetDisplayState();
            ScopedTemporaryHome::writeSettingsFile (ScopedTemporaryHome::propertiesXml ({
                { "editorWidth", juce::String (c.width).toRawUTF8() }, { "editorHeight", juce::String (c.height).toRawUTF8() },
                { "meteringVisible", "1" }, { "meteringPanelW", juce::String (c.meteringWidth).toRawUTF8() } }));

            OpenEditor editor (processor);
            ASSERT_NE (editor.get(), nullptr);

            EXPECT_EQ (editor->getBounds(), R (0, 0, c.width, c.height));
            EXPECT_EQ (boundsOf (editor->getHintBar()), c.hintBar);
            EXPECT_EQ (boundsOf (*editor->getHeaderBar()), c.header);
            EXPECT_EQ (boundsOf (editor->getFooterBar()), c.footer);
            EXPECT_EQ (boundsOf (editor->getSpectrumAnalyzer()), c.view);
            EXPECT_EQ (boundsOf (editor->getPanelDivider()), c.divider);
            EXPECT_EQ (boundsOf (editor->getMeteringPanel()), c.metering);
            EXPECT_TRUE (editor->getMeteringPanel().isVisible());
            EXPECT_TRUE (editor->getPanelDivider().isVisible());
            EXPECT_TRUE (editor->getFooterBar().stereoButton.getToggleState());
            // The performance overlay is 120 by 34, placed 2 px from the top and right edges. For
            // example, it sits at x = 1100 - 122 = 978 in the smallest window.
            EXPECT_EQ (boundsOf (editor->getPerformanceDisplay()), R (c.width - 122, 2, 120, 34));

            // The oscilloscope takes the view's place.
            editor->setViewMode (1);
            EXPECT_EQ (boundsOf (editor->getOscilloscope()), c.view);
            EXPECT_TRUE (editor->getOscilloscope().isVisible());
            EXPECT_FALSE (editor->getSpectrumAnalyzer().isVisible());
        }
    }

    TEST_F (EditorLayout, CompactModeLeavesTheViewAndTheHintBarAndRestoresWhatWasShown)
    {
        for (const bool meteringShown : { false, true })
        {
            SCOPED_TRACE (meteringShown ? "metering shown" : "metering hidden");
            ScopedTemporaryHome::writeSettingsFile (ScopedTemporaryHome::propertiesXml ({ { "meteringVisible", meteringShown ? "1" : "0" } }));
            OpenEditor editor (processor);

            // The "FS" switch asks for compact mode; key W does the same (the action table).
            editor->getSpectrumAnalyzer().onFullscreenToggled (true);
            EXPECT_TRUE (editor->isCompactMode());

            EXPECT_FALSE (editor->getHeaderBar()->isVisible());
            EXPECT_FALSE (editor->getFooterBar().isVisible());
            EXPECT_FALSE (editor->getMeteringPanel().isVisible());
            EXPECT_FALSE (editor->getPanelDivider().isVisible());
            EXPECT_EQ (boundsOf (editor->getHintBar()), R (0, 576, 1100, 24));
            EXPECT_EQ (boundsOf (editor->getSpectrumAnalyzer()), R (0, 0, 1100, 576));
            EXPECT_EQ (boundsOf (editor->getOscilloscope()), R (0, 0, 1100, 576));

            EXPECT_TRUE (editor->getUIController().keyPressed (juce::KeyPress ('w')));
            EXPECT_FALSE (editor->isCompactMode());
            EXPECT_TRUE (editor->getHeaderBar()->isVisible());
            EXPECT_TRUE (editor->getFooterBar().isVisible());
            // Leaving compact mode brings metering and the divider back only if the settings file
            // had them shown.
            EXPECT_EQ (editor->getMeteringPanel().isVisible(), meteringShown);
            EXPECT_EQ (editor->getPanelDivider().isVisible(), meteringShown);
        }
    }

    TEST_F (EditorLayout, FirstOpeningWithoutSettingsShowsTheDefaults)
    {
        // The theme is set to dark beforehand, so the check below proves that opening with no
        // settings file resets it to balanced.
        ThemePalette::setTheme (ThemePalette::darkTheme);
        OpenEditor editor (processor);

        EXPECT_EQ (ThemePalette::themeIndex, ThemePalette::balancedTheme);
        EXPECT_EQ (editor->getViewMode(), 0);
        EXPECT_TRUE (editor->getSpectrumAnalyzer().isVisible());
        EXPECT_FALSE (editor->getOscilloscope().isVisible());
        EXPECT_EQ (editor->getBounds(), R (0, 0, 1100, 600));
        EXPECT_FALSE (editor->isMeteringVisible());
        EXPECT_FALSE (editor->getMeteringPanel().isVisible());
        EXPECT_EQ (editor->getMeteringPanelWidth(), 180);
        EXPECT_FALSE (editor->isPerformanceDisplayVisible());
        EXPECT_FALSE (editor->isCompactMode());

        auto& bar = editor->getHintBar();
        EXPECT_EQ (bar.fftPill.getCaption(), "8192");
        EXPECT_EQ (bar.overlapPill.getCaption(), "4X");
        EXPECT_EQ (bar.decayPill.getCaption(), "MED");
        EXPECT_EQ (bar.slopePill.getCaption(), "0");
        EXPECT_TRUE (bar.fftPill.isVisible());

        // The hint shown while nothing is hovered.
        juce::String key, text;
        // The check right after registering shows that the manager reports the current hint as
        // soon as a listener is set.
        editor->getHintManager().setOnHintChanged ([&] (const HintManager::HintContent& hint) { key = hint.key; text = hint.text; });
        EXPECT_EQ (key, "HOVER");
        EXPECT_EQ (text, "To see tooltips");

        EXPECT_TRUE (editor->getSpectrumAnalyzer().bandHints);
        EXPECT_FALSE (ScopedTemporaryHome::settingsFile().exists()) << "opening writes nothing";

        editor.close();
        // Closing writes the defaults shown at opening: 1100 by 600, metering 180 wide and hidden.
        const auto stored = ScopedTemporaryHome::readSettingsFile();
        EXPECT_EQ (stored.at ("editorWidth"), "1100");
        EXPECT_EQ (stored.at ("editorHeight"), "600");
        EXPECT_EQ (stored.at ("meteringPanelW"), "180");
        EXPECT_EQ (stored.at ("meteringVisible"), "0");
    }

    struct SettingsCase
    {
        const char* name;
        std::initializer_list<std::pair<const char*, const char*>> file;
        int width, height, meteringWidth, theme;
        const char* fftCaption;
        bool bandHints;
    };

    // What the window makes of values in the user's settings file.
    TEST_F (EditorLayout, SettingsFileValuesAreBoundedWhereTheyAreApplied)
    {
        // Sizes are clamped to 1100..2200 by 600..1200, and metering widths to 120..320.
        // Non-numeric or non-finite sizes and widths fall back to 1100, 600 and 180, while finite
        // values out of range are clamped, so -400 becomes 120. Theme indices 0 and 1 are applied,
        // and 7 falls back to 2. Order 20 is clamped to 14 (16384).
        const SettingsCase cases[] {
            { "window too wide and too low",  { { "editorWidth", "5000" }, { "editorHeight", "100" } },   2200, 600, 180, 2, "8192", true },
            { "window too narrow and high",   { { "editorWidth", "10" }, { "editorHeight", "9999" } },    1100, 1200, 180, 2, "8192", true },
            { "window size not a number",     { { "editorWidth", "nan" }, { "editorHeight", "1e999" } },  1100, 600, 180, 2, "8192", true },
            { "window size in range",         { { "editorWidth", "1500" }, { "editorHeight", "900" } },   1500, 900, 180, 2, "8192", true },
            { "metering width below bounds",  { { "meteringPanelW", "20" } },                             1100, 600, 120, 2, "8192", true },
            { "metering width above bounds",  { { "meteringPanelW", "5000" } },                           1100, 600, 320, 2, "8192", true },
            { "metering width negative",      { { "meteringPanelW", "-400" } },                           1100, 600, 120, 2, "8192", true },
            { "metering width in range",      { { "meteringPanelW", "250" } },                            1100, 600, 250, 2, "8192", true },
            { "metering width not finite",    { { "meteringPanelW", "inf" } },                            1100, 600, 180, 2, "8192", true },
            { "dark theme",                   { { "uiTheme", "0" } },                                     1100, 600, 180, 0, "8192", true },
            { "light theme",                  { { "uiTheme", "1" } },                                     1100, 600, 180, 1, "8192", true },
            { "unknown theme",                { { "uiTheme", "7" } },                                     1100, 600, 180, 2, "8192", true },
            { "FFT order from an earlier window", { { "fftOrder", "14" } },                               1100, 600, 180, 2, "16384", true },
            { "FFT order beyond the range",   { { "fftOrder", "20" } },                                   1100, 600, 180, 2, "16384", true },
            { "band strip off",               { { "bandHints", "0" } },                                   1100, 600, 180, 2, "8192", false },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            // The tree is emptied each time so that a state saved by the previous case's closing
            // does not override the file.
            forgetDisplayState();
            ScopedTemporaryHome::writeSettingsFile (ScopedTemporaryHome::propertiesXml (c.file));
            OpenEditor editor (processor);

            EXPECT_EQ (editor->getWidth(), c.width);
            EXPECT_EQ (editor->getHeight(), c.height);
            EXPECT_EQ (editor->getMeteringPanelWidth(), c.meteringWidth);
            EXPECT_EQ (ThemePalette::themeIndex, c.theme);
            EXPECT_EQ (editor->getHintBar().fftPill.getCaption(), c.fftCaption);
            EXPECT_EQ (editor->getSpectrumAnalyzer().bandHints, c.bandHints);
        }
    }

    /** Counts the opens of one file, as the kernel reports them (inotify). */
    class OpenCounter
    {
    public:
        // The descriptor is non-blocking, so a read with no pending events fails at once instead
        // of waiting. The watch targets the one file, and both handles are -1 on failure.
        explicit OpenCounter (const juce::File& file)
            : descriptor (::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC)),
              // Closes too: identical events in a row would be reported as one.
              watch (::inotify_add_watch (descriptor, file.getFullPathName().toRawUTF8(), IN_OPEN | IN_CLOSE))
        {
        }

        // Closing the inotify descriptor also drops its watch.
        ~OpenCounter()    { ::close (descriptor); }

        bool isValid() const noexcept    { return descriptor >= 0 && watch >= 0; }

        /** The opens since the last call. */
        int takeCount()
        {
            int count = 0;
            // The buffer is aligned for inotify_event so that records can be read in place.
            alignas (inotify_event) char buffer[4096];

            // Reads repeat until the queue is empty, when read returns -1 because the descriptor
            // is non-blocking.
            for (ssize_t size; (size = ::read (descriptor, buffer, sizeof (buffer))) > 0;)
            {
                for (auto* p = buffer; p < buffer + size;)
                {
                    const auto* event = reinterpret_cast<const inotify_event*> (p);
                    // Only open events are counted. Close events are watched only so that
                    // consecutive opens arrive as separate records.
                    count += (event->mask & IN_OPEN) != 0 ? 1 : 0;
                    // Each record is a fixed header followed by event->len bytes of name, and the
                    // next record starts after them.
                    p += sizeof (inotify_event) + event->len;
                }
            }

            return count;
        }

    private:
        const int descriptor, watch;
    };

    // Every value the window takes from the settings file comes from one reading of it as it
    // opens (a large file was read once per value); closing reads it again once, as another
    // instance may have saved since.
    TEST_F (EditorLayout, TheSettingsFileIsReadOncePerOpening)
    {
        forgetDisplayState();
        ScopedTemporaryHome::writeSettingsFile (ScopedTemporaryHome::propertiesXml ({
            { "editorWidth", "1500" }, { "editorHeight", "900" }, { "meteringVisible", "1" }, { "meteringPanelW", "250" },
            { "uiTheme", "1" }, { "bandHints", "0" }, { "minDb", "-100" } }));

        // The counter starts after the file is written, so the writing itself is not counted.
        OpenCounter opens (ScopedTemporaryHome::settingsFile());
        ASSERT_TRUE (opens.isValid());

        OpenEditor editor (processor);
        // One open covers every value checked below, including theme, band hints and the dB floor.
        EXPECT_EQ (opens.takeCount(), 1);

        EXPECT_EQ (editor->getBounds(), R (0, 0, 1500, 900));
        EXPECT_EQ (editor->getMeteringPanelWidth(), 250);
        EXPECT_TRUE (editor->isMeteringVisible());
        EXPECT_EQ (ThemePalette::themeIndex, ThemePalette::lightTheme);
        EXPECT_FALSE (editor->getSpectrumAnalyzer().bandHints);
        EXPECT_EQ (editor->getSpectrumAnalyzer().getMinDb(), -100.0f);
    }

    TEST_F (EditorLayout, DividerDragStopsTheMeteringPanelAtItsBounds)
    {
        ScopedTemporaryHome::writeSettingsFile (ScopedTemporaryHome::propertiesXml ({ { "meteringVisible", "1" } }));
        OpenEditor editor (processor);
        auto& divider = editor->getPanelDivider();

        const struct { int delta, width; } steps[] {
            { 50, 230 }, { 1000, 320 }, { 1, 320 }, { -150, 170 }, { -1000, 120 }, { -1, 120 }, { 3, 123 },
        };

        for (const auto& step : steps)
        {
            SCOPED_TRACE (step.delta);
            divider.onDrag (step.delta);
            EXPECT_EQ (editor->getMeteringPanelWidth(), step.width);
            EXPECT_EQ (editor->getMeteringPanel().getWidth(), step.width);
            // The right edge stays at 1100 - 12 = 1088, so width changes move only the panel's
            // left edge.
            EXPECT_EQ (editor->getMeteringPanel().getRight(), 1088);
        }

        editor.close();
        // The last width reached by dragging, 123, is what closing stores.
        EXPECT_EQ (ScopedTemporaryHome::readSettingsFile().at ("meteringPanelW"), "123");
    }

    // Two windows of two instances share the settings file: the one closed last wins.
    TEST_F (EditorLayout, WindowClosedLastWritesSizeAndMeteringPanel)
    {
        qVextrelAudioProcessor otherProcessor;

        for (const bool firstClosesLast : { false, true })
        {
            SCOPED_TRACE (firstClosesLast ? "first window closed last" : "second window closed last");
            OpenEditor first (processor);
            OpenEditor second (otherProcessor);

            // The first window ends at 180 + 40 = 220 wide metering, the second at 180 - 30 = 150.
            // Each window keeps its own values until it closes.
            first->setSize (1300, 700);
            first->getPanelDivider().onDrag (40);
            second->setSize (1700, 900);
            second->getPanelDivider().onDrag (-30);

            if (firstClosesLast)
            {
                second.close();
                first.close();
            }
            else
            {
                first.close();
                second.close();
            }

            const auto stored = ScopedTemporaryHome::readSettingsFile();
            EXPECT_EQ (stored.at ("editorWidth"), firstClosesLast ? "1300" : "1700");
            EXPECT_EQ (stored.at ("editorHeight"), firstClosesLast ? "700" : "900");
            EXPECT_EQ (stored.at ("meteringPanelW"), firstClosesLast ? "220" : "150");
            // The file is deleted so that the second pass starts from defaults, just as the first
            // did.
            ScopedTemporaryHome::settingsFile().deleteFile();
        }
    }

    TEST_F (EditorLayout, StereoSwitchShowsAndHidesTheMeteringPanel)
    {
        OpenEditor editor (processor);
        auto& stereo = editor->getFooterBar().stereoButton;

        stereo.setToggleState (true, juce::dontSendNotification);
        stereo.onClick();
        EXPECT_TRUE (editor->isMeteringVisible());
        EXPECT_EQ (boundsOf (editor->getMeteringPanel()), R (908, 40, 180, 484));
        // With metering shown, the view keeps 891 of the 1076 px. Hidden, it takes all 1076.
        EXPECT_EQ (boundsOf (editor->getSpectrumAnalyzer()), R (12, 40, 891, 484));

        stereo.setToggleState (false, juce::dontSendNotification);
        stereo.onClick();
        EXPECT_FALSE (editor->isMeteringVisible());
        EXPECT_FALSE (editor->getMeteringPanel().isVisible());
        EXPECT_FALSE (editor->getPanelDivider().isVisible());
        EXPECT_EQ (boundsOf (editor->getSpectrumAnalyzer()), R (12, 40, 1076, 484));

        editor.close();
        EXPECT_EQ (ScopedTemporaryHome::readSettingsFile().at ("meteringVisible"), "0");
    }

    // One tree case: input properties, then the expected channel pill, engine mode, view, scale
    // index and value, division index, decay and FFT caption.
    struct TreeCase
    {
        const char* name;
        std::initializer_list<std::pair<const char*, juce::var>> properties;
        int channelPill, engineMode, viewMode;
        int scalePill;
        float verticalScale;
        int divisionPill;
        float curveDecay;
        const char* fftCaption;
    };

    // The processor's display-settings tree (a project's state) is outside input too: every
    // value is bounded before it reaches a pill, a view or the engine.
    TEST_F (EditorLayout, ProcessorTreeValuesReachPillsViewsAndEngineBounded)
    {
        // Channel modes 0..2 are accepted, including the text "2". Modes 7, -1 and "nan" become 0.
        // View 5 becomes 0. Scale indices are clamped to 0..4 (0.5 up to 5.0), with a default of 1
        // (0.75). Divisions are clamped to 0..7, with a default of 2. A non-finite decay keeps
        // 0.95, and order 20 is clamped to 14.
        const TreeCase cases[] {
            { "channel mode tonal/transient", { { "channelMode", 2 } },         2, 2, 0, 1, 0.75f, 2, 0.95f, "8192" },
            { "channel mode left/right",      { { "channelMode", 1 } },         1, 1, 0, 1, 0.75f, 2, 0.95f, "8192" },
            { "channel mode unknown",         { { "channelMode", 7 } },         0, 0, 0, 1, 0.75f, 2, 0.95f, "8192" },
            { "channel mode negative",        { { "channelMode", -1 } },        0, 0, 0, 1, 0.75f, 2, 0.95f, "8192" },
            { "channel mode as text",         { { "channelMode", "2" } },       2, 2, 0, 1, 0.75f, 2, 0.95f, "8192" },
            { "channel mode not a number",    { { "channelMode", "nan" } },     0, 0, 0, 1, 0.75f, 2, 0.95f, "8192" },
            { "oscilloscope view",            { { "viewMode", 1 } },            0, 0, 1, 1, 0.75f, 2, 0.95f, "8192" },
            { "unknown view",                 { { "viewMode", 5 } },            0, 0, 0, 1, 0.75f, 2, 0.95f, "8192" },
            { "largest scale",                { { "vScale", 4 } },              0, 0, 0, 4, 5.0f, 2, 0.95f, "8192" },
            { "scale beyond the list",        { { "vScale", 9 } },              0, 0, 0, 4, 5.0f, 2, 0.95f, "8192" },
            { "scale below the list",         { { "vScale", -3 } },             0, 0, 0, 0, 0.5f, 2, 0.95f, "8192" },
            { "division beyond the list",     { { "timeDivision", 12 } },       0, 0, 0, 1, 0.75f, 7, 0.95f, "8192" },
            { "division below the list",      { { "timeDivision", -3 } },       0, 0, 0, 1, 0.75f, 0, 0.95f, "8192" },
            { "decay not finite",             { { "curveDecay", "nan" } },      0, 0, 0, 1, 0.75f, 2, 0.95f, "8192" },
            { "decay infinite",               { { "curveDecay", "inf" } },      0, 0, 0, 1, 0.75f, 2, 0.95f, "8192" },
            { "FFT order beyond the range",   { { "fftOrder", 20 } },           0, 0, 0, 1, 0.75f, 2, 0.95f, "16384" },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            juce::ValueTree tree ("DisplaySettings");

            for (const auto& [key, value] : c.properties)
                tree.setProperty (key, value, nullptr);

            processor.replaceDisplaySettings (tree);
            // The engine is put in mid/side before opening. The engine-mode check then shows the
            // editor setting the engine from the tree's bounded value.
            processor.dsp.setChannelMode (ChannelMode::midSide);
            OpenEditor editor (processor);

            auto& footer = editor->getFooterBar();
            EXPECT_EQ (footer.channelPill.getSelectedIndex(), c.channelPill);
            EXPECT_EQ (processor.dsp.getChannelMode(), c.engineMode);
            EXPECT_EQ (editor->getOscilloscope().getChannelMode(), c.engineMode);
            EXPECT_EQ (editor->getViewMode(), c.viewMode);
            EXPECT_EQ (footer.getViewMode(), c.viewMode);
            EXPECT_EQ (editor->getOscilloscope().isVisible(), c.viewMode == 1);
            EXPECT_EQ (editor->getHintBar().fftPill.isVisible(), c.viewMode == 0);
            EXPECT_EQ (footer.scalePill.getSelectedIndex(), c.scalePill);
            EXPECT_FLOAT_EQ (editor->getOscilloscope().getVerticalScale(), c.verticalScale);
            EXPECT_EQ (footer.divisionPill.getSelectedIndex(), c.divisionPill);
            EXPECT_EQ (editor->getOscilloscope().getTimeDivision(), c.divisionPill);
            EXPECT_FLOAT_EQ (editor->getSpectrumAnalyzer().getCurveDecay(), c.curveDecay);
            EXPECT_EQ (editor->getHintBar().fftPill.getCaption(), c.fftCaption);

            // What the window hands back on closing is what it shows.
            editor.close();
            const auto stored = processor.getDisplaySettings();
            EXPECT_EQ (stored.getType().toString(), "Display");
            EXPECT_EQ ((int) stored["channelMode"], c.channelPill);
            EXPECT_EQ ((int) stored["vScale"], c.scalePill);
            EXPECT_EQ ((int) stored["timeDivision"], c.divisionPill);
            EXPECT_EQ ((int) stored["viewMode"], c.viewMode);
        }
    }

    TEST_F (EditorLayout, TreeHoldingOnlyTheChannelModeKeepsTheSettingsFileAnalysis)
    {
        // The file sets order 12 (4096) and overlap 8. The tree holds no analysis keys, so these
        // must survive opening.
        ScopedTemporaryHome::writeSettingsFile (ScopedTemporaryHome::propertiesXml ({ { "fftOrder", "12" }, { "overlapFactor", "8" } }));
        juce::ValueTree tree ("DisplaySettings");
        tree.setProperty ("channelMode", 2, nullptr);
        processor.replaceDisplaySettings (tree);

        OpenEditor editor (processor);

        EXPECT_EQ (editor->getSpectrumAnalyzer().getFftOrder(), 12);
        EXPECT_EQ (editor->getSpectrumAnalyzer().getOverlapFactor(), 8);
        EXPECT_EQ (editor->getHintBar().fftPill.getCaption(), "4096");
        EXPECT_EQ (editor->getHintBar().overlapPill.getCaption(), "8X");
        // Mode 2 shows as "TRN" on the pill and puts the engine in tonal/transient mode.
        EXPECT_EQ (editor->getFooterBar().channelPill.getCaption(), "TRN");
        EXPECT_EQ (processor.dsp.getChannelMode(), ChannelMode::tonalTransient);
        EXPECT_EQ ((int) processor.getDisplaySettings()["channelMode"], 2);
    }

    // Closing and opening again in the same instance: the second window finds a "Display" tree.
    TEST_F (EditorLayout, DisplayStateSurvivesClosingAndReopening)
    {
        {
            OpenEditor editor (processor);
            auto& footer = editor->getFooterBar();

            // Only the channel pill gets its onChange. Scale and division are set silently, yet
            // they appear in the stored state, so closing reads the pills' indices.
            footer.channelPill.setSelectedIndex (1);
            footer.channelPill.onChange (1);
            footer.setViewMode (1);
            editor->setViewMode (1);
            footer.scalePill.setSelectedIndex (3);
            footer.divisionPill.setSelectedIndex (6);
            footer.spectralButton.setToggleState (true, juce::dontSendNotification);
            editor->getOscilloscope().setSpectralColoring (true);

            auto& pills = editor->getHintBar();
            // Index 3 gives order 14, overlap index 0 gives factor 2, decay index 3 gives 0.99,
            // and slope index 2 gives 4.5 dB, as the expected tree below shows.
            pills.fftPill.onChange (3);
            pills.overlapPill.onChange (0);
            pills.decayPill.onChange (3);
            pills.slopePill.onChange (2);
        }

        const auto stored = processor.getDisplaySettings();
        const auto expected = [] {
            juce::ValueTree t ("Display");
            t.setProperty ("channelMode", 1, nullptr);
            t.setProperty ("fftOrder", 14, nullptr);
            // The decay is stored as the double widened from the float 0.99f, so the equivalence
            // check compares exact values.
            t.setProperty ("curveDecay", (double) 0.99f, nullptr);
            t.setProperty ("slopeDb", 4.5, nullptr);
            t.setProperty ("overlapFactor", 2, nullptr);
            t.setProperty ("viewMode", 1, nullptr);
            t.setProperty ("vScale", 3, nullptr);
            t.setProperty ("timeDivision", 6, nullptr);
            t.setProperty ("spectralColoring", true, nullptr);
            return t;
        }();

        EXPECT_TRUE (stored.isEquivalentTo (expected)) << stored.toXmlString();

        // A fresh settings file: everything below comes from the processor's tree.
        ScopedTemporaryHome::settingsFile().deleteFile();
        processor.dsp.setChannelMode (ChannelMode::midSide);

        OpenEditor reopened (processor);
        EXPECT_TRUE (reopened->createDisplayState().isEquivalentTo (expected)) << reopened->createDisplayState().toXmlString();
        EXPECT_EQ (processor.dsp.getChannelMode(), ChannelMode::leftRight);
        EXPECT_TRUE (reopened->getOscilloscope().isVisible());
        EXPECT_EQ (reopened->getHintBar().fftPill.getCaption(), "16384");
        // Scale index 3 maps to a vertical scale of 2.0.
        EXPECT_FLOAT_EQ (reopened->getOscilloscope().getVerticalScale(), 2.0f);
        EXPECT_EQ (reopened->getOscilloscope().getTimeDivision(), 6);
        EXPECT_TRUE (reopened->getOscilloscope().getSpectralColoring());
    }
}
