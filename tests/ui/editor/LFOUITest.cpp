// The wave generator's editor: layout, slider and pad gestures, the waveform selector.
#include "ui/editor/LFOUI.h"
#include "modules/wavegen/WaveGenProcessor.h"

#include "PanelPointer.h"
#include "support/LookSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace LFOUITestCases
{

using Event = qvtest::HostRecorder::Event;

namespace
{
    // A prepared wave generator with a recorder as its host, and its editor.
    struct WaveGenEditor
    {
        WaveGenEditor()
        {
            // No playhead position is available, so the generator runs on its own timing.
            module.setPlayHead (&qvtest::noPosition);
            module.setPlayConfigDetails (2, 2, 44100.0, 256);
            module.prepareToPlay (44100.0, 256);
            // The recorder listens before the editor exists, so it sees the editor's parameter
            // traffic.
            module.addListener (&host);
            auto component = module.createProcessorPanel();
            editor.reset (dynamic_cast<LFOUI*> (component.release()));
            editor->setVisible (true); // as in a window: pointers find its children
            // Lets the editor's startup messages run, then drops their events, so each test starts
            // with an empty record.
            qvtest::pump (50);
            qvtest::deliverPosted();
            host.events.clear();
        }

        ~WaveGenEditor()
        {
            // The editor goes first, then the listener is removed, then resources are released:
            // reverse of the setup.
            editor.reset();
            module.removeListener (&host);
            module.releaseResources();
        }

        void render (int blocks)
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            // Silent input; only the oscillator's own output and its scope data change.
            for (int b = 0; b < blocks; ++b)
                module.processBlock (buffer, midi);
        }

        MidiParam& param (int i) { return *module.params[i]; }

        qvtest::OwnedLook look { true };
        WaveGenProcessor module;
        qvtest::HostRecorder host;
        // Declared after `module`, so the editor is destroyed first, and the destructor also
        // resets it early.
        std::unique_ptr<LFOUI> editor;
    };

    // Begin, changes, end of one parameter, in that order, with at least one change.
    ::testing::AssertionResult insideOneGesture (const qvtest::HostRecorder& host, int index)
    {
        std::vector<Event::Kind> kinds;
        for (const auto& e : host.events)
            if (e.index == index)
                kinds.push_back (e.kind);
        // At least three events: a begin, one or more changes, and an end. Fewer, or wrong ends,
        // fail.
        if (kinds.size() < 3 || kinds.front() != Event::begin || kinds.back() != Event::end)
            return ::testing::AssertionFailure() << "parameter " << index << ": " << kinds.size() << " events not framed by a gesture";
        // Only changes may sit between the first and last event; any begin or end there means a
        // second gesture.
        for (size_t i = 1; i + 1 < kinds.size(); ++i)
            if (kinds[i] != Event::change)
                return ::testing::AssertionFailure() << "parameter " << index << ": a second gesture";
        return ::testing::AssertionSuccess();
    }
} // namespace

TEST (LFOUI, TheGraphAboveARowOfSliders)
{
    WaveGenEditor w;
    auto& ui = *w.editor;
    ASSERT_EQ (w.module.getParameters().size(), 7);

    EXPECT_EQ (ui.getBounds(), juce::Rectangle<int> (0, 0, 300, 200));
    EXPECT_EQ (ui.getGraph().getBounds(), juce::Rectangle<int> (0, 5, 300, 100));
    // These are ⌊300 × i / 7⌋, e.g. ⌊2 × 42.86⌋ = 85. The sliders fill the lower half and overlap
    // the graph's last 5 px.
    const int xs[] = { 0, 42, 85, 128, 171, 214, 257 };
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ (ui.getSlider (i)->getBounds(), juce::Rectangle<int> (xs[i], 100, 42, 100)) << "slider " << i;
        EXPECT_EQ (ui.getSlider (i)->getMidiParam(), &w.param (i));
    }
    EXPECT_EQ (ui.getGraph().xParam, &w.param (WaveGenProcessor::freqIndex));
    EXPECT_EQ (ui.getGraph().yParam, &w.param (WaveGenProcessor::ampIndex));
    EXPECT_TRUE (ui.getGraph().waveBox.isVisible());
    EXPECT_EQ (ui.getGraph().waveBox.getName(), "wave");
    EXPECT_EQ (ui.getGraph().waveBox.getBounds().getRight(), 298);

    ui.setSize (700, 300);
    // At 700 × 300 the graph is half the height (150) and each slider is 700 / 7 = 100 px wide.
    EXPECT_EQ (ui.getGraph().getBounds(), juce::Rectangle<int> (0, 5, 700, 150));
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (ui.getSlider (i)->getBounds(), juce::Rectangle<int> (100 * i, 150, 100, 150)) << "slider " << i;

    // Its own editor, not wrapped in a shell.
    std::unique_ptr<juce::AudioProcessorEditor> editor (w.module.createEditor());
    EXPECT_NE (dynamic_cast<LFOUI*> (editor.get()), nullptr);
}

TEST (LFOUI, SlidersAndThePadSetTheirParametersInsideGestures)
{
    WaveGenEditor w;
    auto& ui = *w.editor;
    auto& graph = ui.getGraph();

    {
        // Slider 0 spans y 100 to 200, so y 106 is 6 px from its top, which gives 1 - 6 / 100 =
        // 0.94.
        qvtest::PanelPointer press (ui, { 20.0f, 106.0f }, false);
        EXPECT_EQ (press.target, ui.getSlider (0));
        press.release();
    }
    qvtest::deliverPosted();
    EXPECT_NEAR (w.param (0).getValue(), 0.94f, 1.0e-6);
    EXPECT_TRUE (insideOneGesture (w.host, 0));
    EXPECT_NEAR (w.host.lastValue (0), 0.94f, 1.0e-6);

    w.host.events.clear();
    // The graph starts at y 5 and is 100 tall, so (150, 55) is its centre: both parameters go to
    // 0.5 on the press itself.
    qvtest::PanelPointer pad (ui, { 150.0f, 55.0f }, false);
    ASSERT_EQ (pad.target, &graph);
    EXPECT_FLOAT_EQ (w.param (0).getValue(), 0.5f);
    EXPECT_FLOAT_EQ (w.param (1).getValue(), 0.5f);
    // The selector hides while the pad is held.
    EXPECT_FALSE (graph.waveBox.isVisible());

    // Right and top are clamped to the pad's edge, which is 1 for both parameters.
    pad.dragTo ({ 450.0f, -100.0f }); // clamped to the pad
    EXPECT_FLOAT_EQ (w.param (0).getValue(), 1.0f);
    EXPECT_FLOAT_EQ (w.param (1).getValue(), 1.0f);
    pad.dragTo ({ 150.0f, 55.0f });
    pad.release();
    qvtest::deliverPosted();
    // One drag that moves two parameters still gives each its own single gesture.
    EXPECT_TRUE (insideOneGesture (w.host, 0));
    EXPECT_TRUE (insideOneGesture (w.host, 1));
    EXPECT_FLOAT_EQ (w.host.lastValue (1), 0.5f);

    // The selector fades back in over half a second.
    EXPECT_TRUE (graph.waveBox.isVisible());
    const auto start = juce::Time::getMillisecondCounter();
    // Waits up to 2 s for full opacity; the elapsed time is checked separately.
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return graph.waveBox.getAlpha() == 1.0f; }, 2000));
    EXPECT_LE (juce::Time::getMillisecondCounter() - start, 1200u); // half a second, plus a loaded machine's slack

    // "Amp" at 0.5: slider 1 is shade above its middle and filled below.
    const auto image = qvtest::paintToImage (ui);
    qvtest::writeSnapshot (image, "lfo_editor");
    const auto shade = ui.getSlider (1)->findColour (StyleSheet::shadeColourId);
    // Slider 1 spans x 42 to 84 and y 100 to 200. At 0.5, y 130 is above its middle (150) and y
    // 160 is below it.
    EXPECT_TRUE (qvtest::pixelNear (image, 47, 130, qvtest::premultiplied (shade)));
    EXPECT_FALSE (qvtest::pixelNear (image, 47, 160, qvtest::premultiplied (shade), 10));
    EXPECT_EQ (image.getPixelAt (47, 160).getAlpha(), 255);
}

TEST (LFOUI, TheScopeScrollsWithTheOscillatorsOutput)
{
    WaveGenEditor w;
    auto& graph = w.editor->getGraph();
    // Lowest rate and full amplitude, so 20 blocks give a visible change in the scope.
    w.param (0).setValueQuantised (0.0f, true, 0.0); // 1/64 bar: about 32 Hz at 120 bpm
    w.param (1).setValueQuantised (1.0f, true, 0.0);
    // Four blocks before the first paint give it some scope data to draw.
    w.render (4);

    const auto before = qvtest::paintToImage (*w.editor);
    w.render (20);
    const auto after = qvtest::paintToImage (*w.editor);
    qvtest::writeSnapshot (after, "lfo_editor_scope");
    EXPECT_FALSE (qvtest::samePixels (before, after));
    // The paint drains the scope ring, so the next paint with no render has nothing to add.
    EXPECT_EQ (w.module.oscillator.scopeRing.getNumReady(), 0); // the paint read it all

    // Nothing new: the picture stays.
    EXPECT_TRUE (qvtest::samePixels (after, qvtest::paintToImage (*w.editor)));
    juce::ignoreUnused (graph);
}

TEST (LFOUI, ChoosingAWaveformSetsTheModulesOscillatorWhileItRenders)
{
    WaveGenEditor w;
    auto& box = w.editor->getGraph().waveBox;
    EXPECT_EQ (box.selectedIndex, 0);

    std::atomic<bool> stop { false };
    // The audio thread renders without pause while the message thread picks a waveform.
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        while (! stop.load())
            w.module.processBlock (buffer, midi);
    });

    // Menu result 4 is index 3, which the module takes as its triangle.
    box.menuResult (4); // the fourth row
    const bool taken = qvtest::pumpUntil ([&] { return w.module.oscillator.waveType.load() == BlepOscillator::triangle; }, 2000);
    for (int i = 0; i < 5; ++i)
    {
        qvtest::paintToImage (*w.editor);
        qvtest::pump (20);
    }
    stop = true;
    // Joined before any ASSERT, so a failing check cannot return while the thread is still
    // joinable.
    audio.join();

    ASSERT_TRUE (taken);
    EXPECT_EQ (box.selectedIndex, 3);
    juce::ValueTree state ("state");
    w.module.addSubStates (state);
    // The saved state records the same index, 3, as the selector.
    EXPECT_EQ ((int) state.getChildWithName ("WaveGenProcessor")["waveType"], 3);
}

TEST (WaveGeneratorGraph, WithoutASourceOrPadTheMouseOnlyMovesTheSelector)
{
    qvtest::OwnedLook look (true);
    // No module behind the graph, so there is nothing for the mouse to set.
    WaveGeneratorGraph graph (nullptr);
    graph.setBounds (0, 0, 200, 100);
    graph.setVisible (true);
    EXPECT_FALSE (graph.waveBox.isVisible()); // hidden at rest
    // The selector sits 2 px in from the top right: 158 + 40 = 198, which is the 200 px width
    // minus 2.
    EXPECT_EQ (graph.waveBox.getBounds(), juce::Rectangle<int> (158, 2, 40, 20));

    const auto image = qvtest::paintToImage (graph);
    const auto shade = graph.getLookAndFeel().findColour (StyleSheet::shadeColourId);
    EXPECT_TRUE (qvtest::pixelNear (image, 100, 60, qvtest::premultiplied (shade)));

    graph.waveBox.setVisible (true);
    qvtest::PanelPointer press (graph, { 50.0f, 50.0f }, false);
    EXPECT_FALSE (graph.waveBox.isVisible());
    press.release();
    EXPECT_TRUE (graph.waveBox.isVisible());

    graph.waveBox.menuResult (3); // nothing to set
    qvtest::pump (30);
    // Result 3 still moves the selector to index 2, though nothing else changes.
    EXPECT_EQ (graph.waveBox.selectedIndex, 2);
}

TEST (WaveGeneratorGraph, TheModulesGraphIsAPadForFreqAndAmp)
{
    WaveGenEditor w;
    auto graph = w.module.createGraph();
    graph->setBounds (0, 0, 200, 100);
    graph->setVisible (true);

    // The top left corner is the lowest freq and the full amp, and the press opens a gesture.
    qvtest::PanelPointer corner (*graph, { 0.0f, 0.0f }, false);
    EXPECT_FLOAT_EQ (w.param (WaveGenProcessor::freqIndex).getValue(), 0.0f);
    EXPECT_FLOAT_EQ (w.param (WaveGenProcessor::ampIndex).getValue(), 1.0f);
    EXPECT_TRUE (w.param (WaveGenProcessor::freqIndex).isInGesture());
    corner.release();
    // Release ends the gesture.
    EXPECT_FALSE (w.param (WaveGenProcessor::ampIndex).isInGesture());
}

} // namespace LFOUITestCases
