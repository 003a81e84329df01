// The product's editor window and its header frame as a host opens them: layout, size from the
// stored width and the displays, the settings it keeps across editors and restarts, the
// favourites star, the veil over a switched-off processor and the live mode.
#include "ui/editor/AP_Editor.h"
#include "core/MySharedData.h"
#include "ui/editor/NotificationScreen.h"
#include "ui/editor/PresetQuickLaunch.h"
#include "ui/editor/PresetsComboBox.h"
#include "ui/toolkit/QV_Button.h"
#include "web/API_Adaptor.h"

#include "PanelPointer.h"
#include "support/LookSupport.h"
#include "web/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace editor_window_tests
{
namespace
{
    using Rect = juce::Rectangle<int>;

    // The product (prepared, a recorder standing in for its host) and its editor, with the web
    // service on a local server (the editor reports a usage session there). The product settings
    // are removed before and after unless kept; the debug flag, the global scale and the stand-in
    // display are put back.
    struct EditorScene
    {
        explicit EditorScene (bool keepSettings = false)
            : keep (keepSettings)
        {
            if (! keep)
                removeSettings();
        }

        ~EditorScene()
        {
            editor.reset();
            if (! keep)
                removeSettings();
            shared().debugView = false;
            juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
            API_Adaptor::setBaseUrl (oldUrl);
        }

        AP_Editor& open()
        {
            editor.reset();
            editor.reset (dynamic_cast<AP_Editor*> (host.processor->createEditor()));
            EXPECT_NE (editor, nullptr);
            editor->setVisible (true); // as the host shows it: pointers find its children
            return *editor;
        }

        MySharedData& shared() { return *host.processor->sharedData; }
        juce::ValueTree settings() { return shared().getProductSettings(); }
        void removeSettings()
        {
            auto child = settings();
            if (child.isValid())
                shared().userData.removeChild (child, nullptr);
        }

        StyleSheet& look() { return dynamic_cast<StyleSheet&> (editor->getLookAndFeel()); }

        LocalHttpServer server;
        juce::String oldUrl = [this] {
            const auto old = API_Adaptor::getBaseUrl();
            API_Adaptor::setBaseUrl (server.getBaseUrl());
            return old;
        }();
        qvtest::OwnedLook ownedLook { true };
        qvtest::ProductHost host;
        bool keep;
        std::unique_ptr<AP_Editor> editor;
    };

    juce::Image paint (AP_Editor& editor, const juce::String& snapshotName = {})
    {
        auto image = qvtest::paintToImage (editor);
        if (snapshotName.isNotEmpty())
            qvtest::writeSnapshot (image, snapshotName);
        return image;
    }

    // Where the frame's light adds nothing: the light's gradient is transparent at 0.3 of its
    // radius (the frame's centre to its far corner) around its middle, which is the frame's
    // centre moved by half the window's place on the screen.
    std::vector<juce::Point<int>> unlitPanelPoints (const AP_Layout& layout, juce::Point<int> windowPosition)
    {
        const auto c = layout.getBounds().toFloat().getCentre();
        const auto middle = c + windowPosition.toFloat() / 2.0f;
        const float r = 0.3f * c.getDistanceFromOrigin();
        std::vector<juce::Point<int>> points;
        for (float degrees : { 0.0f, 60.0f, 90.0f, 135.0f, 180.0f, 250.0f })
        {
            const auto a = juce::degreesToRadians (degrees);
            const auto p = (middle + juce::Point<float> (std::cos (a), std::sin (a)) * r).roundToInt();
            if (p.y > AP_Layout::unveiledHeight + 2)
                points.push_back (p);
        }
        return points;
    }

    std::vector<Rect> childBounds (juce::Component& parent)
    {
        std::vector<Rect> bounds;
        for (auto* child : parent.getChildren())
            if (child->isVisible())
                bounds.push_back (child->getBounds());
        return bounds;
    }

    // Stands in for a window's image cache: counts the requests to repaint the whole component.
    struct RepaintCounter : juce::CachedComponentImage
    {
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { ++whole; return true; }
        bool invalidate (const juce::Rectangle<int>&) override { return true; }
        void releaseResources() override {}
        int whole = 0;
    };

    void click (juce::Button& button)
    {
        button.triggerClick(); // a click as JUCE delivers it (no real mouse over the button here)
        qvtest::pumpUntil ([] { return false; }, 50);
    }
} // namespace

TEST (EditorWindow, LaysOutTheHeaderThePanelAndTheVersionBox)
{
    EditorScene scene;
    auto& editor = scene.open();
    auto& layout = editor.getLayout();

    // No stored size: the frame's, at scale 1, with limits of two thirds and twice the frame.
    EXPECT_EQ (editor.getBounds(), Rect (0, 0, 678, 314));
    EXPECT_EQ (layout.getBounds(), Rect (0, 0, 678, 314));
    EXPECT_TRUE (layout.getTransform().isIdentity());
    auto* limits = editor.getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (Rect (limits->getMinimumWidth(), limits->getMinimumHeight(), limits->getMaximumWidth(), limits->getMaximumHeight()),
               Rect (452, 209, 1356, 628));
    EXPECT_DOUBLE_EQ (limits->getFixedAspectRatio(), 678.0 / 314.0);
    EXPECT_TRUE (editor.isResizable());

    const struct
    {
        const char* name;
        juce::Component* component;
        Rect bounds;
    } header[] = {
        { "Enabled", layout.enabledButton.get(), { 4, 4, 18, 18 } },
        { "Live", layout.liveButton.get(), { 22, 4, 18, 18 } },
        { "<", &layout.previousButton, { 44, 4, 18, 18 } },
        { "preset field", layout.presetsCombo.get(), { 62, 4, 100, 18 } },
        { ">", &layout.nextButton, { 162, 4, 18, 18 } },
        { "save", &layout.saveButton, { 184, 4, 18, 18 } },
        { "browse", &layout.browseButton, { 202, 4, 18, 18 } },
        { "star", &layout.favoritesButton, { 220, 4, 18, 18 } },
        { "load meter", layout.cpuMonitor.get(), { 602, 4, 50, 18 } },
        { "menu", &layout.menuButton, { 656, 4, 18, 18 } },
        { "panel", layout.getPanel(), { 4, 26, 670, 280 } },
    };
    for (const auto& row : header)
    {
        ASSERT_NE (row.component, nullptr) << row.name;
        EXPECT_EQ (row.component->getBounds(), row.bounds) << row.name;
        EXPECT_TRUE (row.component->isVisible()) << row.name;
        EXPECT_EQ (row.component->getParentComponent(), &layout) << row.name;
    }
    EXPECT_FALSE (layout.quickLaunch->isVisible());
    EXPECT_EQ (layout.notificationScreen->getParentComponent(), &layout);
    EXPECT_EQ (layout.notificationScreen->getBounds(), layout.getLocalBounds());
    EXPECT_EQ (layout.getChildren().getLast(), layout.notificationScreen.get()); // over every control
    EXPECT_EQ (layout.debugButton.getParentComponent(), nullptr);
    EXPECT_FALSE (editor.getOpenGLButton().isVisible());
    EXPECT_EQ (layout.nextButton.getTooltip(), "Next Preset");
    EXPECT_EQ (layout.previousButton.getTooltip(), "Previous Preset");

    // The product's panel: equaliser, the two switches and the two knobs.
    const auto inPanel = childBounds (*layout.getPanel());
    for (const auto& expected : { Rect (0, 4, 612, 276), Rect (616, 4, 50, 22), Rect (616, 26, 50, 22),
                                  Rect (616, 52, 50, 110), Rect (616, 166, 50, 110) })
        EXPECT_NE (std::find (inPanel.begin(), inPanel.end(), expected), inPanel.end()) << expected.toString();

    // The version box at (626, 294, 40, 12): the base colour at alpha 0x66 over the frame, and the
    // version drawn in it.
    EXPECT_EQ (AP_Editor::getVersionText(), "8.28");
    const auto image = paint (editor, "editor-default");
    const auto frame = qvtest::paintToImage (layout);
    const auto base = editor.findColour (StyleSheet::baseColourId).withAlpha ((juce::uint8) 0x66);
    // (The window's resize grip takes its bottom-right 18 px.)
    for (auto p : { juce::Point<int> (627, 295), juce::Point<int> (629, 300), juce::Point<int> (627, 305) })
        EXPECT_TRUE (qvtest::pixelNear (image, p.x, p.y, qvtest::over (base, frame.getPixelAt (p.x, p.y))));
    for (auto p : { juce::Point<int> (624, 300), juce::Point<int> (640, 292), juce::Point<int> (620, 310) })
        EXPECT_EQ (image.getPixelAt (p.x, p.y), frame.getPixelAt (p.x, p.y)) << p.toString();
    int textPixels = 0;
    for (int y = 294; y < 306; ++y)
        for (int x = 626; x < 660; ++x)
            if (! qvtest::pixelNear (image, x, y, qvtest::over (base, frame.getPixelAt (x, y)), 12))
                ++textPixels;
    EXPECT_GT (textPixels, 20);
}

TEST (EditorWindow, TheDebugViewShowsTheOpenGLSwitchAndTheMarker)
{
    EditorScene scene;
    scene.shared().debugView = true;
    auto& editor = scene.open();
    auto& layout = editor.getLayout();

    EXPECT_TRUE (editor.getOpenGLButton().isVisible());
    EXPECT_EQ (editor.getOpenGLButton().getBounds(), Rect (289, 30, 60, 20));
    EXPECT_EQ (editor.getOpenGLButton().getButtonText(), "openGL");
    EXPECT_EQ (layout.debugButton.getParentComponent(), &layout);
    EXPECT_TRUE (layout.debugButton.isVisible());
    EXPECT_EQ (layout.debugButton.getBounds(), Rect (567, 4, 35, 18));
    EXPECT_EQ (layout.debugButton.getRight(), layout.cpuMonitor->getX());

    // At another width the switch stays at the top centre.
    editor.setSize (1000, 463);
    EXPECT_EQ (editor.getOpenGLButton().getBounds(), Rect (450, 30, 60, 20));
    editor.setSize (678, 314);

    paint (editor, "editor-debug");
}

TEST (EditorWindow, AStandAloneProductHasNoPowerSwitches)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    EditorScene scene;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_EQ (scene.host.processor->wrapperType, juce::AudioProcessor::wrapperType_Standalone);

    auto& layout = scene.open().getLayout();
    EXPECT_EQ (layout.previousButton.getBounds(), Rect (4, 4, 18, 18));
    EXPECT_EQ (layout.presetsCombo->getBounds(), Rect (22, 4, 100, 18));
    EXPECT_EQ (layout.favoritesButton.getBounds(), Rect (180, 4, 18, 18));
    EXPECT_TRUE (layout.enabledButton->getBounds().isEmpty());
    EXPECT_TRUE (layout.liveButton->getBounds().isEmpty());
}

TEST (EditorWindow, TakesItsSizeFromTheStoredWidthAndTheDisplays)
{
    // The width the product settings hold (0: none), the displays' user area; the editor's size,
    // the frame's scale and the global scale that follow.
    const int tooWide = 3000;
    const int tallWidth = (int) (678.0f / 314.0f * 0.95f * 1080.0f);
    const struct
    {
        int storedWidth;
        Rect display;
        Rect size;
        float globalScale;
    } cases[] = {
        { 0, { 0, 0, 1920, 1080 }, { 0, 0, 678, 314 }, 1.0f },
        { 1000, { 0, 0, 1920, 1080 }, { 0, 0, 1000, 463 }, 1.0f },
        { tooWide, { 0, 0, 1920, 1080 }, { 0, 0, tallWidth, (int) (314.0f * (float) tallWidth / 678.0f) }, 1.0f },
        { 0, { 0, 0, 1024, 768 }, { 0, 0, 678, 314 }, 0.8f },
        { 1000, { 0, 0, 1280, 800 }, { 0, 0, 1000, 463 }, 1.0f },
        { 1000, { 0, 0, 0, 0 }, { 0, 0, 1000, 463 }, 1.0f }, // a display without a user area counts for nothing
    };

    for (const auto& c : cases)
    {
        EditorScene scene;
        DisplayArea::setStandInUserArea (c.display);
        auto settings = scene.shared().userData.getOrCreateChildWithName ("Moravel", nullptr);
        if (c.storedWidth > 0)
            settings.setProperty ("width", c.storedWidth, nullptr);
        settings.setProperty ("height", 5, nullptr); // never used: the aspect ratio decides

        auto& editor = scene.open();
        EXPECT_EQ (editor.getBounds(), c.size) << c.storedWidth;
        EXPECT_FLOAT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), c.globalScale) << c.display.toString();
        const float scale = (float) c.size.getWidth() / 678.0f;
        EXPECT_EQ (editor.getLayout().getTransform(), juce::AffineTransform::scale (scale)) << c.storedWidth;
        EXPECT_EQ (editor.getLayout().getBounds(), Rect (0, 0, 678, 314));

        DisplayArea::setStandInUserArea (DisplayArea::defaultStandInUserArea);
    }
    // A second editor on a narrow display keeps its scale, although JUCE then lists the display
    // in scaled (wider) pixels.
    {
        EditorScene scene;
        DisplayArea::setStandInUserArea ({ 0, 0, 1024, 768 });
        for (int opening = 0; opening < 3; ++opening)
        {
            scene.open();
            EXPECT_FLOAT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), 0.8f) << opening;
        }
        DisplayArea::setStandInUserArea (DisplayArea::defaultStandInUserArea);
    }

    // Too tall: 95 % of the tallest display's height, the width following the frame.
    EXPECT_EQ (tallWidth, 2215);
    EXPECT_NEAR ((int) (314.0f * (float) tallWidth / 678.0f), (int) (1080 * 0.95f), 1);

    // A host's resize keeps the frame's aspect ratio.
    EditorScene scene;
    auto& editor = scene.open();
    editor.setSize (900, 100);
    EXPECT_EQ (editor.getHeight(), (int) (314.0f * 900.0f / 678.0f));
}

TEST (EditorWindow, TheStoredOpenGLChoiceDecidesTheSwitchAndWithoutADisplayNoContextIsMade)
{
    EditorScene scene;
    scene.shared().debugView = true;
    ASSERT_FALSE (DisplayArea::hasRealDisplay());
    EXPECT_FALSE (canMakeOpenGLContext());

    // Nothing stored: the switch on; with no display no context is attached, the editor draws in
    // software.
    {
        auto& editor = scene.open();
        EXPECT_TRUE (editor.getOpenGLButton().getToggleState());
        EXPECT_FALSE (editor.isOpenGLAttached());
        EXPECT_TRUE (qvtest::anyPixelPainted (paint (editor)));

        click (editor.getOpenGLButton());
        EXPECT_FALSE (editor.getOpenGLButton().getToggleState());
        click (editor.getOpenGLButton());
        EXPECT_TRUE (editor.getOpenGLButton().getToggleState());
        scene.editor.reset();
        EXPECT_TRUE ((bool) scene.settings().getProperty ("useGL"));
    }

    scene.settings().setProperty ("useGL", false, nullptr);
    auto& editor = scene.open();
    EXPECT_FALSE (editor.isOpenGLAttached());
    EXPECT_FALSE (editor.getOpenGLButton().getToggleState());
    scene.editor.reset();
    EXPECT_FALSE ((bool) scene.settings().getProperty ("useGL"));
}

TEST (EditorWindow, ClosingStoresTheSettingsAndANewProductRestoresThem)
{
    const juce::Colour chosen (0xff2e8b57);
    std::weak_ptr<MySharedData> firstShared;
    {
        EditorScene scene;
        firstShared = scene.host.processor->sharedData;
        ASSERT_FALSE (scene.settings().isValid());

        auto& editor = scene.open();
        ASSERT_TRUE (scene.settings().isValid()); // made by the editor
        editor.setSize (1000, 463);
        scene.look().setColourScheme (chosen, 0.6f, 0.2f); // as the colour panel sets it
        editor.getOpenGLButton().setToggleState (false, juce::sendNotificationSync);
        scene.editor.reset();

        const auto settings = scene.settings();
        EXPECT_EQ ((int) settings.getProperty ("width"), 1000);
        EXPECT_EQ ((int) settings.getProperty ("height"), 463);
        EXPECT_EQ (settings.getProperty ("UISeedColor").toString(), "ff2e8b57");
        EXPECT_FLOAT_EQ ((float) settings.getProperty ("sat"), 0.6f);
        EXPECT_FLOAT_EQ ((float) settings.getProperty ("contrast"), 0.2f);
        EXPECT_TRUE (settings.hasProperty ("useGL"));
        EXPECT_FALSE ((bool) settings.getProperty ("useGL"));
        scene.keep = true;
    }
    ASSERT_TRUE (firstShared.expired()); // the "user" file is written

    {
        EditorScene scene (true);
        auto& editor = scene.open();
        EXPECT_EQ (editor.getBounds(), Rect (0, 0, 1000, 463));
        EXPECT_EQ (scene.look().findColour (StyleSheet::seedColourId), chosen);
        EXPECT_FLOAT_EQ (scene.look().sat, 0.6f);
        EXPECT_FLOAT_EQ (scene.look().contrast, 0.2f);
        EXPECT_FALSE (editor.getOpenGLButton().getToggleState());
        scene.keep = false;
    }
}

TEST (EditorWindow, TheProductsOwnSchemeLooksTheSameInTheNextEditor)
{
    EditorScene scene;
    const auto first = paint (scene.open());
    scene.editor.reset();
    ASSERT_TRUE (scene.settings().hasProperty ("UISeedColor"));
    const auto second = paint (scene.open());
    EXPECT_TRUE (qvtest::samePixels (first, second));
}

TEST (EditorWindow, TheStarShowsTheFavouritesRow)
{
    EditorScene scene;
    auto& editor = scene.open();
    auto& layout = editor.getLayout();

    click (layout.favoritesButton);
    EXPECT_TRUE (layout.favoritesButton.getToggleState());
    EXPECT_EQ (layout.getBounds(), Rect (0, 0, 678, 352));
    EXPECT_EQ (editor.getBounds(), Rect (0, 0, 678, 352));
    EXPECT_DOUBLE_EQ (editor.getConstrainer()->getFixedAspectRatio(), 678.0 / 352.0);
    EXPECT_EQ (layout.getPanel()->getPosition(), juce::Point<int> (4, 64));
    ASSERT_TRUE (layout.quickLaunch->isVisible());
    EXPECT_EQ (layout.quickLaunch->getBounds(), Rect (4, 25, 670, 35));
    int shown = 0;
    for (int i = 0; i < PresetQuickLaunch::numSlots; ++i)
        if (layout.quickLaunch->getSlot (i)->isVisible())
        {
            ++shown;
            EXPECT_EQ (layout.quickLaunch->getSlot (i)->getWidth(), 110) << i;
        }
    EXPECT_EQ (shown, 6);
    EXPECT_EQ (layout.notificationScreen->getBounds(), layout.getLocalBounds()); // the overlay follows
    paint (editor, "editor-favourites");

    // In a wider window the frame scales; the row keeps its place in the frame.
    editor.setSize (1000, 100);
    EXPECT_EQ (editor.getHeight(), (int) (352.0f * 1000.0f / 678.0f));
    EXPECT_EQ (layout.quickLaunch->getBounds(), Rect (4, 25, 670, 35));
    editor.setSize (678, 352);

    click (layout.favoritesButton);
    EXPECT_FALSE (layout.quickLaunch->isVisible());
    EXPECT_EQ (editor.getBounds(), Rect (0, 0, 678, 314));
    EXPECT_EQ (layout.getPanel()->getPosition(), juce::Point<int> (4, 26));
}

TEST (EditorWindow, TheVeilCoversThePanelWhileTheProcessorIsOff)
{
    EditorScene scene;
    auto& editor = scene.open();
    auto& layout = editor.getLayout();
    auto& p = *scene.host.processor;

    // With the window at the screen's origin and moved (the light follows by half the move).
    for (auto position : { juce::Point<int> (0, 0), juce::Point<int> (100, 40) })
    {
        SCOPED_TRACE (position.toString());
        editor.setTopLeftPosition (position);
        p.enabledParam.setValue (1.0f);
        p.liveParam.setValue (0.0f);

        const bool first = position.isOrigin();
        const auto on = paint (editor, first ? "editor-enabled-on" : "");
        const auto points = unlitPanelPoints (layout, position);
        ASSERT_GE (points.size(), 4u);

        p.enabledParam.setValue (0.0f);
        const auto off = paint (editor, first ? "editor-enabled-off" : "");
        const auto base = layout.findColour (StyleSheet::baseColourId);
        for (auto pt : points)
            EXPECT_TRUE (qvtest::pixelNear (off, pt.x, pt.y, qvtest::over (base.withAlpha ((juce::uint8) 0xBF), on.getPixelAt (pt.x, pt.y))))
                << pt.toString();

        // The header row stays clear (away from the power switch, which shows its own state).
        for (auto pt : { juce::Point<int> (300, 12), juce::Point<int> (500, 3), juce::Point<int> (100, 23), juce::Point<int> (660, 10) })
            EXPECT_EQ (off.getPixelAt (pt.x, pt.y), on.getPixelAt (pt.x, pt.y)) << pt.toString();

        p.liveParam.setValue (1.0f);
        const auto live = paint (editor);
        for (auto pt : points)
            EXPECT_TRUE (qvtest::pixelNear (live, pt.x, pt.y, qvtest::over (base.withAlpha ((juce::uint8) 0x59), on.getPixelAt (pt.x, pt.y))))
                << pt.toString();
    }
}

TEST (EditorWindow, MovingTheWindowRepaintsItOnTheNextTick)
{
    EditorScene scene;
    auto& editor = scene.open();
    auto* counter = new RepaintCounter();
    editor.setCachedComponentImage (counter); // owned by the editor from here
    counter->whole = 0;

    editor.timerCallback();
    EXPECT_EQ (counter->whole, 0); // where it was

    editor.setTopLeftPosition (30, 40);
    counter->whole = 0;
    editor.timerCallback();
    EXPECT_EQ (counter->whole, 1);
    editor.timerCallback();
    EXPECT_EQ (counter->whole, 1); // not moved since

    editor.setCachedComponentImage (nullptr);
}

TEST (EditorWindow, InLiveModeAPressAnywhereHoldsTheProcessorOn)
{
    EditorScene scene;
    auto& editor = scene.open();
    auto& p = *scene.host.processor;
    const juce::Point<float> qKnob (4.0f + 616.0f + 25.0f, 26.0f + 52.0f + 55.0f);
    const juce::Point<float> header (300.0f, 12.0f);

    p.enabledParam.setValue (0.0f);
    p.liveParam.setValue (1.0f);
    for (auto at : { qKnob, header })
    {
        qvtest::PanelPointer pointer (editor, at, true);
        EXPECT_NE (pointer.target, &editor) << at.toString();
        EXPECT_EQ (p.enabledParam.getValue(), 1.0f) << at.toString();
        pointer.release();
        EXPECT_EQ (p.enabledParam.getValue(), 0.0f) << at.toString();
    }

    // "Live" off: a press changes nothing.
    p.liveParam.setValue (0.0f);
    {
        qvtest::PanelPointer pointer (editor, qKnob, true);
        EXPECT_EQ (p.enabledParam.getValue(), 0.0f);
        pointer.release();
    }
    EXPECT_EQ (p.enabledParam.getValue(), 0.0f);
    p.enabledParam.setValue (1.0f);
}

TEST (EditorWindow, AFrameWithoutAProcessorHoldsThePanelAlone)
{
    qvtest::OwnedLook look (true);
    auto panel = std::make_unique<juce::Component>();
    panel->setSize (200, 100);
    AP_Layout layout (std::move (panel));
    EXPECT_EQ (layout.getBounds(), Rect (0, 0, 208, 134));
    EXPECT_EQ (layout.getPanel()->getPosition(), juce::Point<int> (4, 26));
    EXPECT_EQ (layout.getNumChildComponents(), 1);
    EXPECT_EQ (layout.enabledButton, nullptr);
    EXPECT_TRUE (qvtest::anyPixelPainted (qvtest::paintToImage (layout)));
}

} // namespace editor_window_tests
