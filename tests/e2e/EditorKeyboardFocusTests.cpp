// Keys typed at once, without a click, where the user expects them, through the built bundle:
// the Save Preset window opened from the preset menu takes the keyboard in its name field under
// a window manager, as in a DAW; and the view that the host gives the focus (IPlugView::onFocus,
// as Ardour does when its plug-in window gets a key) takes the next keys, or its open Save Preset
// window does, while a view that nobody gave the focus takes none. Needs an X display with XTEST
// (Xvfb has it); the test under a window manager also needs openbox.
#include "HostedEditorSupport.h"
#include "RawVst3View.h"
#include "WindowManager.h"
#include "X11Observation.h"
#include "host/EditorSession.h"
#include "host/X11Support.h"

#include <functional>
#include <map>

namespace
{
    using namespace E2E;

    // The header's preset pill in a 1100 x 600 window (the header spans x 12..1088, y 0..40;
    // the pill lies left of the settings and help buttons).
    constexpr int presetPillX = 952, headerY = 20;

    bool canDriveWindows()
    {
        return X11Support::hasDisplay() && X11Support::canSendInput();
    }

    juce::File presetFile (const juce::String& name)
    {
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                   .getChildFile ("KelmoAudio/qVextrel/Presets").getChildFile (name + ".xml");
    }

    /** The rows of an image that hold anything other than its most common colour (the
        background), as ranges of y: one per line of text or separator of a menu. */
    juce::Array<juce::Range<int>> findInkedRows (const juce::Image& image)
    {
        if (! image.isValid())
            return {};

        std::map<juce::uint32, int> counts;
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ++counts[pixels.getPixelColour (x, y).getARGB()];

        auto background = counts.begin()->first;

        for (const auto& [colour, count] : counts)
            if (count > counts[background])
                background = colour;

        juce::Array<juce::Range<int>> rows;
        constexpr int border = 4;

        for (int y = border; y < image.getHeight() - border; ++y)
        {
            bool inked = false;

            for (int x = border; x < image.getWidth() - border && ! inked; ++x)
                inked = pixels.getPixelColour (x, y).getARGB() != background;

            if (! inked)
                continue;

            if (! rows.isEmpty() && rows.getReference (rows.size() - 1).getEnd() == y)
                rows.getReference (rows.size() - 1).setEnd (y + 1);
            else
                rows.add ({ y, y + 1 });
        }

        return rows;
    }

    /** Runs the host's loop for about this many milliseconds. */
    using RunHost = std::function<void (int)>;

    void* findSavePresetWindow()
    {
        return X11Observation::findShownWindowNamed ("Save Preset");
    }

    /** Opens the preset menu of the plug-in's window (in the host's window) and picks "Save
        Preset..." (the menu's last item but one), as a hand does; returns the window that
        opened, or null. */
    void* openSavePresetWindow (void* hostWindow, const RunHost& run)
    {
        if (! X11Support::clickAt (hostWindow, presetPillX, headerY))
            return nullptr;

        run (400);
        auto* menu = X11Observation::findTopmostWindowOtherThan (hostWindow);

        if (menu == nullptr)
        {
            ADD_FAILURE() << "the preset pill opened no menu";
            return nullptr;
        }

        const auto rows = findInkedRows (X11Support::captureWindow (menu));

        if (rows.size() < 4)
        {
            ADD_FAILURE() << "the preset menu shows " << rows.size() << " rows, not its items";
            return nullptr;
        }

        const auto saveRow = rows[rows.size() - 2];

        if (! X11Support::clickAt (menu, X11Observation::getSize (menu).getWidth() / 2, (saveRow.getStart() + saveRow.getEnd()) / 2))
            return nullptr;

        run (600);
        return findSavePresetWindow();
    }

    /** Types the name and the finishing key as a user does, once the window shows (a window
        manager frames and maps it first): by then it must have the input focus. */
    void typeIntoSavePresetWindow (void* window, const char* name, const char* finishingKey, const RunHost& run)
    {
        for (int waited = 0; waited < 2000 && ! X11Observation::isFocusWithin (window); waited += 20)
            run (20);

        ASSERT_TRUE (X11Observation::isFocusWithin (window)) << "the window did not get the input focus within 2 s";

        for (auto* key = name; *key != 0; ++key)
        {
            ASSERT_TRUE (X11Support::typeCharacter (*key));
            run (50);
        }

        ASSERT_TRUE (X11Support::typeKey (finishingKey));
        run (500);
    }

    void expectSaved (const char* name, bool saved)
    {
        EXPECT_EQ (presetFile (name).existsAsFile(), saved)
            << "typed \"" << name << "\"; the preset folder holds:\n"
            << describeTree (presetFile (name).getParentDirectory()).joinIntoString ("\n");
    }

    struct SavePresetCase
    {
        const char* what;
        const char* typed;
        const char* finishingKey;
        bool saves;
    };

    // In this order: the second window shows the name that the first saved, selected, and the
    // typed name replaces it.
    const SavePresetCase savePresetCases[] {
        { "a name typed at once, then Return", "alpha", "Return", true },
        { "the field holding the current preset's name", "beta", "Return", true },
        { "Escape", "gamma", "Escape", false },
    };

    TEST (HostedEditorKeyboardFocus, SavePresetWindowTakesANameTypedWithoutAClick)
    {
        if (! canDriveWindows())
            GTEST_SKIP() << "no X display with XTEST: run under xvfb-run";

        ASSERT_TRUE (WindowManager::isInstalled()) << "the test runs under a window manager, as a DAW does: apt-get install --no-install-recommends openbox";
        const WindowManager windowManager;
        ASSERT_TRUE (windowManager.getError().isEmpty()) << windowManager.getError();

        settingsFile().deleteFile();

        for (const auto& c : savePresetCases)
            presetFile (c.typed).deleteFile();

        const auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);
        EditorSession session (plugin->getInstance());
        ASSERT_TRUE (session.isOpen()) << session.getError();
        ASSERT_EQ (session.getEditor()->getBounds(), juce::Rectangle<int> (1100, 600));
        const RunHost run = [&] (int milliseconds) { session.run (milliseconds); };
        run (500);

        for (const auto& c : savePresetCases)
        {
            SCOPED_TRACE (c.what);
            auto* window = openSavePresetWindow (session.getNativeWindowHandle(), run);
            ASSERT_NE (window, nullptr) << "\"Save Preset...\" opened no window";

            typeIntoSavePresetWindow (window, c.typed, c.finishingKey, run);
            EXPECT_EQ (findSavePresetWindow(), nullptr) << "the window is still open after " << c.finishingKey;
            expectSaved (c.typed, c.saves);
        }
    }

    /** Types W as a user does and returns how many pixels of the header's strip it changed,
        or -1 when the window could not be read: W switches compact mode, where the view takes
        the header's strip, and back. */
    int typeWIntoTheHeader (RawVst3View& view)
    {
        const juce::Rectangle<int> header { 12, 0, 1076, 40 };
        const auto before = X11Support::captureWindow (view.getHostWindow(), header);

        if (! X11Support::typeCharacter ('w'))
            return -1;

        view.run (300);
        const auto after = X11Support::captureWindow (view.getHostWindow(), header);
        return before.isValid() && after.isValid() ? countDifferingPixels (before, after, before.getBounds()) : -1;
    }

    TEST (HostedViewKeyboardFocus, TakenWhenTheHostGivesItAndNeverBefore)
    {
        if (! canDriveWindows())
            GTEST_SKIP() << "no X display with XTEST: run under xvfb-run";

        settingsFile().deleteFile();
        RawVst3Host host (getBundle());
        ASSERT_TRUE (host.getError().isEmpty()) << host.getError();
        RawVst3View view (host);
        ASSERT_TRUE (view.getError().isEmpty()) << view.getError();

        // The DAW's window has the focus, as when the user opened the plug-in's window from the
        // mixer; the pointer rests outside it.
        ASSERT_TRUE (X11Support::movePointerOutside ({ 0, 0, 1100, 600 }));
        view.focusHostWindow();
        view.run (600);

        {
            SCOPED_TRACE ("attached, no focus given");
            EXPECT_FALSE (X11Observation::isFocusBelow (view.getHostWindow())) << "the view took the focus from the host's window";
            EXPECT_EQ (typeWIntoTheHeader (view), 0) << "a key typed into the host's window reached the view";
        }

        {
            SCOPED_TRACE ("the host gives the view the focus");
            EXPECT_EQ (view.getView()->onFocus (true), Steinberg::kResultTrue);
            view.run (300);
            EXPECT_TRUE (X11Observation::isFocusBelow (view.getHostWindow())) << "the view did not take the keyboard focus";

            // Compact mode on, then off again: the header's strip changes each time.
            for (const auto* what : { "the first W", "the second W" })
                EXPECT_GT (typeWIntoTheHeader (view), 1000) << what << " did not switch compact mode";
        }

        {
            // The user opened the Save Preset window and went back to the DAW's window, where a
            // key makes the host give the view the focus: the open window takes it.
            SCOPED_TRACE ("the host gives the view the focus while its Save Preset window is open");
            const RunHost run = [&] (int milliseconds) { view.run (milliseconds); };
            presetFile ("delta").deleteFile();
            auto* window = openSavePresetWindow (view.getHostWindow(), run);
            ASSERT_NE (window, nullptr) << "\"Save Preset...\" opened no window";

            view.focusHostWindow();
            run (300);
            ASSERT_FALSE (X11Observation::isFocusWithin (window));
            EXPECT_EQ (view.getView()->onFocus (true), Steinberg::kResultTrue);
            run (300);
            EXPECT_TRUE (X11Observation::isFocusWithin (window)) << "the Save Preset window did not take the focus";

            typeIntoSavePresetWindow (window, "delta", "Return", run);
            expectSaved ("delta", true);
        }
    }
}
