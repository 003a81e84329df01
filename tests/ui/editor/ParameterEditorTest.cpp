// The parameter editor: its range slider, learning from the MIDI monitor, coarse and fine
// mappings, and its window, opened from a slider's menu and closed with the processor.
#include "ui/editor/ParameterEditor.h"
#include "ui/toolkit/QV_Slider.h"
#include "ui/toolkit/RealtimeModifiers.h"
#include "ui/toolkit/Screen.h"
#include "ui/toolkit/SettingsWindow.h"
#include "core/Constants.h"

#include "MidiThroughProduct.h"
#include "support/LookSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace ParameterEditorTestCases
{

namespace
{
    using juce::MidiMessage;

    // The two fixed readers that HeldButtons installs. Each reports the same buttons whatever the
    // real mouse does, so a range-slider change can be made to look like a user drag or like a set
    // from code.
    juce::ModifierKeys leftButtonHeld() { return juce::ModifierKeys::leftButtonModifier; }
    juce::ModifierKeys nothingHeld() { return {}; }

    // The reader of held buttons, put back when this goes.
    struct HeldButtons
    {
        // The reader is installed at once, so it is already in place for any drag or set later in
        // the same scope.
        explicit HeldButtons (bool held) { set (held); }
        ~HeldButtons() { qv::setModifierReader (nullptr); }
        // Can switch mid-scope: the code-set case swaps from nothing held to the left button
        // between two setMinAndMaxValues calls.
        void set (bool held) { qv::setModifierReader (held ? leftButtonHeld : nothingHeld); }
    };

    // Whether some pixel of the image is the opaque colour, within 2 per channel.
    bool showsColour (const juce::Image& image, juce::Colour colour)
    {
        // Stops at the first pixel that matches. A miss costs one pixelNear per pixel, for example
        // 202 x 200 = 40400 for the map view.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (qvtest::pixelNear (image, x, y, qvtest::premultiplied (colour)))
                    return true;
        return false;
    }

    // Members are initialised in declaration order: the look, then the host, then mix bound to the
    // host's parameter 1, then the editor. This order lets the constructor body build the editor
    // on a parameter that already exists.
    struct EditorOnProduct
    {
        EditorOnProduct()
        {
            // Made visible because PanelPointer asserts that the panel it presses on is visible.
            editor = std::make_unique<ParameterEditor> (&mix);
            editor->setVisible (true);
        }

        ~EditorOnProduct() { editor.reset(); }

        // Remakes the editor (it reads the parameter's range when made).
        void remake()
        {
            editor = std::make_unique<ParameterEditor> (&mix);
            editor->setVisible (true);
        }

        // A press and drag on the range slider from one value's thumb position to another's.
        void dragRange (double fromValue, double toValue)
        {
            // getPositionOfValue is in the slider's own coordinates. Adding the slider's x and
            // taking the centre of its bounds gives points in the editor's coordinates, which is
            // what PanelPointer takes.
            auto& slider = editor->getRangeSlider();
            const float y = (float) slider.getBounds().getCentreY();
            const auto at = [&] (double v) { return juce::Point<float> ((float) slider.getX() + slider.getPositionOfValue (v), y); };
            // panelListens is true, so the editor gets each event after the slider does.
            qvtest::PanelPointer pointer (*editor, at (fromValue), true);
            // The drag passes through the midpoint, so the slider sees a move before the end point
            // instead of one jump.
            pointer.dragTo (at ((fromValue + toValue) / 2));
            pointer.dragTo (at (toValue));
            pointer.release();
            // Lets messages posted by the drag run before the caller reads the range.
            qvtest::pump (20);
        }

        void pressMapRow (float y)
        {
            auto& map = editor->getMapView();
            // y is measured from the map view's top. With one mapping, y 21.4 still hits row 0 and
            // y 25 hits no row, as the table's cases show.
            qvtest::pressAndRelease (*editor, { (float) map.getX() + 30.0f, (float) map.getY() + y }, true);
        }

        void pickMonitorRow (int row)
        {
            auto& monitor = editor->getMonitor();
            // Monitor rows are 20 px tall and pressed at their centre: row 0 at y 10, row 3 at y
            // 70.
            qvtest::pressAndRelease (*editor, { (float) monitor.getX() + 30.0f, (float) monitor.getY() + 20.0f * (float) row + 10.0f }, true);
        }

        void clickLearn()
        {
            // triggerClick delivers the click asynchronously, so the pump is needed before any
            // mapping appears.
            editor->getLearnButton().triggerClick();
            qvtest::pump (20);
        }

        qvtest::OwnedLook look { true };
        qvtest::MidiProductHost host;
        // The host's parameter at index 1. Being declared after host, it is bound once the host
        // exists.
        MidiParam& mix { host.param (1) };
        std::unique_ptr<ParameterEditor> editor;
    };
} // namespace

TEST (ParameterEditor, LaysOutSliderLearnButtonMonitorAndMappings)
{
    EditorOnProduct t;
    auto& e = *t.editor;
    EXPECT_EQ (e.getWidth(), 420);
    EXPECT_EQ (e.getHeight(), 400);
    EXPECT_EQ (e.getRangeSlider().getBounds(), juce::Rectangle<int> (10, 10, 100, 20));
    EXPECT_EQ (e.getLearnButton().getBounds(), juce::Rectangle<int> (10, 100, 60, 20));
    // The monitor and the map split the width after 16 px of margins: (420 - 16) / 2 = 202 each,
    // and the map starts at 4 + 202 + 4 = 210. At width 301 this gives 142 each (142.5 truncated),
    // with the map at 150.
    EXPECT_EQ (e.getMonitor().getBounds(), juce::Rectangle<int> (4, 120, 202, 200));
    EXPECT_EQ (e.getMapView().getBounds(), juce::Rectangle<int> (210, 120, 202, 200));
    e.setSize (301, 400);
    EXPECT_EQ (e.getMonitor().getBounds(), juce::Rectangle<int> (4, 120, 142, 200));
    EXPECT_EQ (e.getMapView().getBounds(), juce::Rectangle<int> (150, 120, 142, 200));

    EXPECT_EQ (e.getLearnButton().getButtonText(), "learn");
    auto& slider = e.getRangeSlider();
    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::TwoValueHorizontal);
    EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);
    // A 0 to 100 range with interval 0 means the thumbs move continuously. Both thumbs start at
    // the ends because the parameter's current range is its full range.
    EXPECT_EQ (slider.getMinimum(), 0.0);
    EXPECT_EQ (slider.getMaximum(), 100.0);
    EXPECT_EQ (slider.getInterval(), 0.0);
    EXPECT_EQ (slider.getMinValue(), 0.0);
    EXPECT_EQ (slider.getMaxValue(), 100.0);

    // A narrowed range shows as both thumbs, whatever order they would be set in.
    MidiParam depth ("Depth", { 0.0f, 1.0f });
    // The full range is widened to -50..50 and the current range is narrowed inside it before the
    // editor is made. The slider's limits come from the full range and its thumbs from the current
    // range.
    depth.setRange (-50.0f, 50.0f);
    depth.setCurrentRangeWithin (10.0f, 30.0f);
    ParameterEditor narrowed (&depth);
    EXPECT_EQ (narrowed.getRangeSlider().getMinimum(), -50.0);
    EXPECT_EQ (narrowed.getRangeSlider().getMaximum(), 50.0);
    EXPECT_EQ (narrowed.getRangeSlider().getMinValue(), 10.0);
    EXPECT_EQ (narrowed.getRangeSlider().getMaxValue(), 30.0);
}

TEST (ParameterEditor, RangeAndLearnEdgeCases)
{
    struct Case
    {
        const char* what;
        std::function<void (EditorOnProduct&)> check;
    };

    // Each case gets a fresh fixture, and the loop clears its mappings afterwards so no mapping
    // learned in one case reaches the next.
    const Case cases[] = {
        { "the min thumb dragged onto the max thumb at the end keeps 1 % from 99 %",
          [] (EditorOnProduct& t) {
              HeldButtons held (true);
              // Dragging min all the way to 100 is stopped 1 % of the length short of the max
              // thumb: 99..100.
              t.dragRange (0.0, 100.0);
              EXPECT_NEAR (t.mix.getCurrentRangeStart(), 99.0f, 1e-3f);
              EXPECT_NEAR (t.mix.getCurrentRangeEnd(), 100.0f, 1e-3f);
          } },
        { "the max thumb dragged onto the min thumb at the start ends at 10 %",
          [] (EditorOnProduct& t) {
              HeldButtons held (true);
              // Dragging max onto min at 0 leaves it at 10, not at a 1 % gap.
              t.dragRange (100.0, 0.0);
              EXPECT_NEAR (t.mix.getCurrentRangeStart(), 0.0f, 1e-3f);
              EXPECT_NEAR (t.mix.getCurrentRangeEnd(), 10.0f, 1e-3f);
          } },
        { "thumbs together in the middle keep 1 % of the length",
          [] (EditorOnProduct& t) {
              t.mix.setCurrentRangeWithin (0.0f, 50.0f);
              // The range is changed from code, so the editor is remade to show the thumbs at 0
              // and 50.
              t.remake();
              HeldButtons held (true);
              t.dragRange (0.0, 50.0); // onto the max thumb (further would push it along)
              EXPECT_NEAR (t.mix.getCurrentRangeStart(), 50.0f, 1e-3f);
              EXPECT_NEAR (t.mix.getCurrentRangeEnd(), 51.0f, 1e-3f);
              // The current value is clamped into the new 50..51 range.
              EXPECT_LE (t.mix.getPlainValue(), 51.0f); // the value follows into the range
          } },
        { "values set from code with no button held leave the range",
          [] (EditorOnProduct& t) {
              // With no button held, a set from code is ignored: the range stays 0..100. The same
              // call with the button held is applied.
              HeldButtons held (false);
              t.editor->getRangeSlider().setMinAndMaxValues (30.0, 60.0, juce::sendNotificationSync);
              EXPECT_EQ (t.mix.getCurrentRangeStart(), 0.0f);
              EXPECT_EQ (t.mix.getCurrentRangeEnd(), 100.0f);
              held.set (true);
              t.editor->getRangeSlider().setMinAndMaxValues (30.0, 70.0, juce::sendNotificationSync);
              EXPECT_NEAR (t.mix.getCurrentRangeStart(), 30.0f, 1e-3f);
              EXPECT_NEAR (t.mix.getCurrentRangeEnd(), 70.0f, 1e-3f);
          } },
        { "learn before any pick adds nothing",
          [] (EditorOnProduct& t) {
              // A controller reached the monitor, but no row was picked, so learn has nothing to
              // take.
              t.host.render ({ MidiMessage::controllerEvent (1, 7, 3) });
              t.clickLearn();
              EXPECT_EQ (t.mix.getNumMappings(), 0);
          } },
        { "learn of a picked program change adds nothing",
          [] (EditorOnProduct& t) {
              // A picked program change is selected in the monitor but is not learned.
              t.host.render ({ MidiMessage::programChange (1, 3) });
              t.pickMonitorRow (0);
              ASSERT_TRUE (t.editor->getMonitor().getSelectedMessage().isProgramChange());
              t.clickLearn();
              EXPECT_EQ (t.mix.getNumMappings(), 0);
          } },
        { "a press below the last mapping row does nothing",
          [] (EditorOnProduct& t) {
              t.mix.addMapping (MidiMapEntry (MidiMessage::controllerEvent (1, 9, 1)));
              // y 25 lies below the only row and y 150 is far below it, so neither press toggles
              // fine. The press at 21.4 does.
              t.pressMapRow (22.0f + 3.0f);
              t.pressMapRow (150.0f);
              ASSERT_EQ (t.mix.getNumMappings(), 1);
              EXPECT_FALSE (t.mix.getMapping (0).fine);
              t.pressMapRow (21.4f); // still row 0
              EXPECT_TRUE (t.mix.getMapping (0).fine);
          } },
        { "a mapping learned from a note off switches to fine",
          [] (EditorOnProduct& t) {
              // A note off can be learned, and pressing its row toggles fine on and off like a
              // controller row.
              t.host.render ({ MidiMessage::noteOff (2, 61) });
              t.pickMonitorRow (0);
              t.clickLearn();
              ASSERT_EQ (t.mix.getNumMappings(), 1);
              EXPECT_TRUE (t.mix.getMapping (0).message.isNoteOff());
              t.pressMapRow (5.0f);
              EXPECT_TRUE (t.mix.getMapping (0).fine);
              t.pressMapRow (5.0f);
              EXPECT_FALSE (t.mix.getMapping (0).fine);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EditorOnProduct t;
        c.check (t);
        t.mix.clearMappings();
    }
}

// A panel's own parameter (no processor owns it) can go while its editor's window stays: the
// editor then shows and does nothing.
TEST (ParameterEditor, AParameterThatGoesFirstLeavesTheEditorIdle)
{
    qvtest::OwnedLook look (true);
    // A parameter owned by no processor, destroyed before its editor.
    auto amount = std::make_unique<MidiParam> ("Amount", juce::NormalisableRange<float> { 0.0f, 1.0f });
    amount->addMapping (MidiMapEntry (MidiMessage::controllerEvent (1, 7, 64)));
    ParameterEditor editor (amount.get());
    editor.setSize (420, 400);
    editor.setVisible (true);

    amount.reset();
    // The editor sees the parameter go. The calls after this must return without using it:
    // painting, setting the range with the button held, learn and a map press.
    EXPECT_EQ (editor.getParameter(), nullptr);
    qvtest::paintToImage (editor);
    HeldButtons held (true);
    editor.getRangeSlider().setMinAndMaxValues (0.2, 0.6, juce::sendNotificationSync);
    editor.getLearnButton().triggerClick();
    qvtest::deliverPosted();
    auto& map = editor.getMapView();
    qvtest::pressAndRelease (editor, { (float) map.getX() + 30.0f, (float) map.getY() + 5.0f }, true);
}

TEST (ParameterEditor, NarrowingAZeroToOneParameterKeepsItsFullRange)
{
    qvtest::OwnedLook look (true);
    MidiParam amount ("Amount", { 0.0f, 1.0f });
    // The value starts at 0.9, above the range set below, so narrowing must clamp it to 0.6.
    amount.setPlainValue (0.9f);
    ParameterEditor editor (&amount);
    editor.setVisible (true);

    HeldButtons held (true);
    editor.getRangeSlider().setMinAndMaxValues (0.2, 0.6, juce::sendNotificationSync);
    EXPECT_NEAR (amount.getCurrentRangeStart(), 0.2f, 1e-4f);
    EXPECT_NEAR (amount.getCurrentRangeEnd(), 0.6f, 1e-4f);
    // Only the current range narrows. The full range stays 0..1.
    EXPECT_EQ (amount.getFullRange().start, 0.0f);
    EXPECT_EQ (amount.getFullRange().end, 1.0f);
    EXPECT_NEAR (amount.getPlainValue(), 0.6f, 1e-4f);

    // A second drag still means the same values.
    editor.getRangeSlider().setMinAndMaxValues (0.1, 0.6, juce::sendNotificationSync);
    EXPECT_NEAR (amount.getCurrentRangeStart(), 0.1f, 1e-4f);
}

TEST (ParameterEditor, LearnsThePickedControllerAndSwitchesItToFine)
{
    EditorOnProduct t;
    // One controller step in normalised units. CC 64 should give 64 / 127, about 0.504.
    const auto step = 1.0f / 127.0f;

    t.host.render ({ MidiMessage::controllerEvent (1, 7, 20) });
    t.pickMonitorRow (0);
    ASSERT_TRUE (t.editor->getMonitor().getSelectedMessage().isController());
    t.clickLearn();
    ASSERT_EQ (t.mix.getNumMappings(), 1);
    EXPECT_EQ (t.mix.getMapping (0).message.getControllerNumber(), 7);
    EXPECT_FALSE (t.mix.getMapping (0).fine);

    t.host.render ({ MidiMessage::controllerEvent (1, 7, 64) });
    EXPECT_NEAR (t.mix.getValue(), 64.0f * step, 1e-4f);

    auto& map = t.editor->getMapView();
    auto image = qvtest::paintToImage (map);
    // A coarse mapping row is drawn white and a fine one green.
    EXPECT_TRUE (showsColour (image, juce::Colours::white));
    EXPECT_FALSE (showsColour (image, juce::Colours::green));

    // A press on the row makes it fine, drawn green at the next repaint.
    t.pressMapRow (10.0f);
    EXPECT_TRUE (t.mix.getMapping (0).fine);
    image = qvtest::paintToImage (map);
    EXPECT_TRUE (showsColour (image, juce::Colours::green));
    EXPECT_FALSE (showsColour (image, juce::Colours::white));

    // Fine: CC 7 moves the parameter only inside the step it is in.
    const auto before = t.mix.getValue();
    // Widely spread controller values (10, 100, 50, 1) each leave the value within one step of
    // where it was, yet the value still moves a little.
    for (int cc : { 10, 100, 50, 1 })
    {
        t.host.render ({ MidiMessage::controllerEvent (1, 7, cc) });
        EXPECT_NEAR (t.mix.getValue(), before, step + 1e-4f) << cc;
    }
    EXPECT_NE (t.mix.getValue(), before);

    // The note off becomes monitor row 0, and learning it adds another mapping. Mapping 0 is still
    // CC 7.
    t.host.render ({ MidiMessage::noteOff (1, 62) });
    t.pickMonitorRow (0);
    t.clickLearn();
    t.pickMonitorRow (3); // an older row: the monitor highlights the learned controller
    qvtest::writeSnapshot (qvtest::paintToImage (*t.editor), "parameter-editor");

    // Coarse again: CC 7 sets the whole value.
    t.pressMapRow (10.0f);
    EXPECT_FALSE (t.mix.getMapping (0).fine);
    t.host.render ({ MidiMessage::controllerEvent (1, 7, 10) });
    // Coarse again: CC 10 sets the value to 10 / 127.
    EXPECT_NEAR (t.mix.getValue(), 10.0f * step, 1e-4f);
    t.mix.clearMappings();
}

// The "Parameter Editor" row of a slider's menu opens the editor in a "Parameter" window; the
// window goes with the processor that owns the parameter, in its overlay or popped out, and
// the window of another instance stays.
TEST (ParameterEditor, TheMenuRowOpensAParameterWindowThatClosesWithTheProcessor)
{
    qvtest::OwnedLook look (true);
    auto a = std::make_unique<qvtest::ProductHost>();
    auto b = std::make_unique<qvtest::ProductHost>();
    using SafeWindow = juce::Component::SafePointer<SettingsWindow>;
    using SafeComponent = juce::Component::SafePointer<juce::Component>;

    // SafePointers turn null when their component is deleted, so the test can check deletion after
    // the hosts go without keeping dangling pointers.
    SafeWindow inOverlay, poppedOut, otherInstance;
    SafeComponent overlay, editorInOverlay;
    {
        // The sliders live only inside this block. The windows outlive them and are closed only by
        // their processor going.
        QV_Slider mixOfA (&a->param (1)), mixOfB (&b->param (1));
        bool hasRow = false;
        // The iterator holds a reference to the menu, so the menu is kept in a named variable.
        const auto menu = mixOfA.buildContextMenu(); // the iterator keeps a reference to it
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            hasRow = hasRow || (it.getItem().itemID == 12 && it.getItem().text == "Parameter Editor");
        EXPECT_TRUE (hasRow);

        // Calls the menu's handler directly with item 12, as choosing the row would.
        QV_Slider::menuResult (12, &mixOfA);
        auto windows = getWindowsOf (a->processor.get());
        ASSERT_EQ (windows.size(), 1);
        inOverlay = windows[0];
        EXPECT_EQ (inOverlay->getTitle(), "Parameter");
        auto* editor = dynamic_cast<ParameterEditor*> (inOverlay->getContent());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getParameter(), &a->param (1));
        EXPECT_EQ (inOverlay->getBounds().getWidth(), 440);
        overlay = dynamic_cast<Screen*> (inOverlay->getParentComponent());
        ASSERT_TRUE (overlay != nullptr);
        editorInOverlay = editor;
        qvtest::writeSnapshot (qvtest::paintToImage (*inOverlay), "parameter-window");

        QV_Slider::menuResult (12, &mixOfA);
        windows = getWindowsOf (a->processor.get());
        ASSERT_EQ (windows.size(), 2);
        poppedOut = windows[1];
        // The second window of a is taken onto the desktop, so closing it with the processor is
        // checked when it is popped out too. The window of b, detached below, brings the detached
        // count to 2.
        poppedOut->detachToDesktop();

        QV_Slider::menuResult (12, &mixOfB);
        ASSERT_EQ (getWindowsOf (b->processor.get()).size(), 1);
        otherInstance = getWindowsOf (b->processor.get())[0];
        otherInstance->detachToDesktop();
        EXPECT_EQ (detachedSettingsWindows.size(), 2);
    }
    qvtest::pump (150); // the monitors' timers run

    // Destroying a must delete its overlay window, that window's editor, the overlay and its
    // popped-out window. The window of b stays detached, so the detached count drops to 1.
    a.reset();
    EXPECT_TRUE (inOverlay == nullptr);
    EXPECT_TRUE (editorInOverlay == nullptr);
    EXPECT_TRUE (overlay == nullptr);
    EXPECT_TRUE (poppedOut == nullptr);
    ASSERT_TRUE (otherInstance != nullptr);
    EXPECT_TRUE (otherInstance->isDetached());
    EXPECT_EQ (detachedSettingsWindows.size(), 1);
    qvtest::pump (150);

    // Destroying b removes the last window, leaving the detached list empty.
    b.reset();
    EXPECT_TRUE (otherInstance == nullptr);
    EXPECT_TRUE (detachedSettingsWindows.isEmpty());
}

} // namespace ParameterEditorTestCases
