/*
 * Maps filter types to selector entries and builds the auto filter's response chart and panel. The
 * chart rebuilds the processor's frequency response on every paint, one sample per pixel column
 * along the "Freq" parameter's range, and turns presses and drags into XY-pad gestures on two
 * parameters. A 50 ms timer repaints it while the module is on. The panel owns the chart, the LFO
 * graph, one slider per processor parameter and a second type selector that it adds hidden. Both
 * classes listen to the processor's change messages and to their selectors, and they write a type
 * only when a valid entry is chosen.
 */
#include "ui/editor/AutoFilterUI.h"

#include "core/MySharedData.h"
#include "modules/autofilter/AutoFilterProcessor.h"
#include "ui/editor/DynamicsCurveGraph.h"
#include "ui/toolkit/StyleSheet.h"

#include <cmath>

//==============================================================================
int FilterTypeEntries::indexForType (int type) noexcept
{
    // Anything outside 1 to 8, and type 3 itself, has no entry.
    if (type < 1 || type > 8 || type == 3)
        return -1;
    // Entries skip type 3, so types 1 and 2 give 0 and 1 and types 4 to 8 give 2 to 6; type 5
    // gives 5 - 1 - 1 = 3.
    return type - (type > 2 ? 1 : 0) - 1;
}

int FilterTypeEntries::typeForIndex (int index) noexcept
{
    if (! juce::isPositiveAndBelow (index, numEntries))
        return 0;
    // This inverts indexForType: index 1 gives type 2, and index 2 gives 3 + 1 = type 4, so type 3
    // never comes out.
    return index + 1 + (index + 1 > 2 ? 1 : 0);
}

void FilterTypeEntries::addIcons (QV_IconComboBox& box)
{
    // The seven entries use consecutive icon numbers starting here, in entry order.
    constexpr int firstIcon = 76;
    auto* look = dynamic_cast<StyleSheet*> (&box.getLookAndFeel());
    for (int i = 0; i < numEntries; ++i)
    {
        // Without the StyleSheet look, the same numbers are drawn from the default icon paths.
        if (look != nullptr)
        {
            box.addIcon (look->getIcon (firstIcon + i));
        }
        else
        {
            juce::DrawablePath icon;
            icon.setPath (StyleSheet::getDefaultIconPath (firstIcon + i));
            box.addIcon (icon);
        }
    }
}

//==============================================================================
BrickWallChart::BrickWallChart (AutoFilterProcessor* p) : processor (p)
{
    // The analyser may return no panel; then nothing is placed under the response.
    spectrumView = processor->analyser.createProcessorPanel();
    if (spectrumView != nullptr)
        addAndMakeVisible (*spectrumView);
    // Each 50 ms tick repaints while the module is on, so the curve follows parameter changes.
    startTimer (50);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);

    // Added hidden: it shows only when an owner makes it visible or a mouse entry fades it in.
    addChildComponent (typeBox);
    FilterTypeEntries::addIcons (typeBox);
    // setSelectedIndexSilently sends no change message, so showing the processor's type never
    // writes it back.
    typeBox.setSelectedIndexSilently (FilterTypeEntries::indexForType (processor->getFilterType()));
    typeBox.addChangeListener (this);

    // Both pad parameters are taken only when the list reaches resIndex; otherwise both stay null.
    if (processor->params.size() > AutoFilterProcessor::resIndex)
    {
        xParam = processor->params[AutoFilterProcessor::freqIndex];
        yParam = processor->params[AutoFilterProcessor::resIndex];
    }

    setOpaque (true);
    // The processor's change messages keep the selector on the current type.
    processor->addChangeListener (this);
}

BrickWallChart::~BrickWallChart()
{
    // Listeners and timer are removed first so that no callback reaches a chart being destroyed;
    // releasing the pad ends any gesture a press left open.
    processor->removeChangeListener (this);
    typeBox.removeChangeListener (this);
    stopTimer();
    animator.cancelAllAnimations (false);
    pad.release();
}

void BrickWallChart::tick()
{
    // Off while the module is switched off: the picture then follows only other repaints.
    if (processor->enabledParam.getPlainValue() != 0.0f)
        repaint();
}

void BrickWallChart::resized()
{
    if (spectrumView != nullptr)
        spectrumView->setBounds (3, 3, getWidth() - 6, getHeight() - 6);
    typeBox.setBounds (getWidth() - 42, 2, 40, 20);
}

juce::AffineTransform BrickWallChart::getResponseTransform (const juce::Path& path)
{
    const auto b = path.getBounds();
    const float W = (float) getWidth(), H = (float) getHeight();
    // The 0.001 floors keep a flat or empty path from dividing by zero.
    const float bw = juce::jmax (0.001f, b.getWidth()), bh = juce::jmax (0.001f, b.getHeight());

    // The path's corner moves to the origin, its bounds stretch over the full size, y is flipped
    // to H - y, and the result shrinks by 8 px and shifts 4 px. With vertical bounds 0.5 to 1.5
    // and H = 100, a magnitude of 1 goes to 50, flips to 50, shrinks to 46 and ends at 50.
    responseTransform = juce::AffineTransform::translation (-b.getX(), -b.getY())
                            .scaled (W / bw, H / bh)
                            .followedBy (juce::AffineTransform (1.0f, 0.0f, 0.0f, 0.0f, -1.0f, H)) // larger magnitudes up
                            .scaled ((W - 8.0f) / juce::jmax (1.0f, W), (H - 8.0f) / juce::jmax (1.0f, H))
                            .translated (4.0f, 4.0f);
    return responseTransform;
}

void BrickWallChart::updateResponse()
{
    responsePath.clear();
    responsePath.setUsingNonZeroWinding (true);

    // The processor's own rate is used first; before it has one, the shared audio setup's rate is
    // read.
    double rate = processor->getSampleRate();
    if (rate <= 0.0)
        rate = processor->sharedData->audioSetup.sampleRate.load();
    // Without a rate or a frequency parameter, the path is left empty, with no scale anchors
    // either.
    if (rate <= 0.0 || xParam == nullptr)
        return;

    // One point per column of the inner width: a 206 px chart samples 200 points at x = 0, 0.005
    // ... 0.995. Below 7 px there are none.
    const int n = getWidth() < 7 ? 0 : getWidth() - 6;
    const auto& range = xParam->getNormalisableRange();
    for (int i = 0; i < n; ++i)
    {
        const float x = (float) i / (float) n;
        // x is a position along the Freq control, so the spacing follows that parameter's range.
        // The filter is then asked at frequency / rate; for example, 1000 Hz at 48000 Hz gives
        // about 0.0208.
        const double frequency = range.snapToLegalValue (range.convertFrom0to1 (x));
        const auto response = processor->getFilterResponse (frequency / rate);
        const float magnitude = (float) std::hypot (response.real(), response.imag());
        // A single NaN discards the whole curve, and only the scale anchors below remain.
        if (std::isnan (magnitude))
        {
            responsePath.clear();
            break;
        }

        if (i == 0)
            responsePath.startNewSubPath (x, magnitude);
        else
            responsePath.lineTo (x, magnitude);
    }

    // At least 0.5 ... 1.5 (about -6 dB ... +3.5 dB) on the vertical scale.
    responsePath.startNewSubPath (1.0f, 0.5f);
    responsePath.startNewSubPath (1.0f, 1.5f);

    // The transform is computed from the finished bounds, anchors included, and kept in
    // responseTransform.
    responsePath.applyTransform (getResponseTransform (responsePath));
}

void BrickWallChart::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    // Below 20 px in either direction nothing is painted, not even the frame.
    if (w < 20 || h < 20)
        return;

    // The response is rebuilt on every paint, so each timer repaint reads the filter anew.
    updateResponse();
    updateShiftedColours();

    drawCurvePath (g, *this, responsePath);

    // The unity line: where the fitted scale puts a magnitude of 1, in single precision.
    const auto t = getResponseTransform (responsePath);
    // mat11 + mat12 is where y = 1 maps at x = 0; in the example above that is row 50. Rows of 2
    // or less are not drawn.
    const int y0 = (int) (t.mat11 + t.mat12);
    if (y0 > 2)
    {
        g.setColour (findColour (StyleSheet::panelColourId).withAlpha ((juce::uint8) 178));
        g.drawHorizontalLine (y0, 4.0f, (float) w - 8.0f);
    }

    // The marker shows both pad values in normalised form, and only when both parameters exist.
    if (xParam != nullptr && yParam != nullptr)
        drawChartMarker (g, *this, xParam->getNormalisedValue(), yParam->getNormalisedValue());

    drawBevelFrame (g, *this, juce::Colours::transparentBlack);
}

void BrickWallChart::mouseEnter (const juce::MouseEvent&)
{
    // Brought to the front first so the fading selector is drawn above the other children.
    typeBox.toFront (false);
    animator.fadeIn (&typeBox, enterFadeMs);
}

void BrickWallChart::mouseExit (const juce::MouseEvent&)
{
    // Moving onto a child, such as the selector itself, also sends an exit; the selector stays
    // while the mouse is anywhere inside the chart.
    if (isMouseOver (true))
        return;
    animator.fadeOut (&typeBox, exitFadeMs);
}

void BrickWallChart::mouseDown (const juce::MouseEvent& e)
{
    // A press starts gestures on both parameters; drags move them, and release or lost focus ends
    // them.
    pad.press (xParam, yParam, e.position, getLocalBounds());

    if (fadeWithMouse)
        animator.fadeOut (&typeBox, pressFadeMs);
}

void BrickWallChart::mouseDrag (const juce::MouseEvent& e)
{
    XYPadGestures::drag (xParam, yParam, e.position, getLocalBounds());
}

void BrickWallChart::mouseUp (const juce::MouseEvent&)
{
    if (fadeWithMouse)
        animator.fadeIn (&typeBox, pressFadeMs);
    pad.release();
}

// Losing focus in the middle of a drag ends the gestures, as a release would.
void BrickWallChart::focusLost (FocusChangeType)
{
    pad.release();
}

void BrickWallChart::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &typeBox)
    {
        // Only a choice made in the box sends a change: it sets the type.
        const int type = FilterTypeEntries::typeForIndex (typeBox.selectedIndex);
        // An index outside the entries gives 0 and is ignored, and the current type is not set
        // again.
        if (type > 0 && type != processor->getFilterType())
            processor->setFilterType (type);
    }
    else if (source == processor)
    {
        // A processor type without an entry, such as 3, leaves no entry selected.
        typeBox.setSelectedIndexSilently (FilterTypeEntries::indexForType (processor->getFilterType()));
    }
}

//==============================================================================
AutoFilterUI::AutoFilterUI (AutoFilterProcessor* p) : processor (p)
{
    setName ("tt filter control");
    setWantsKeyboardFocus (true);
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);
    setRepaintsOnMouseActivity (true);

    // One slider per parameter in the processor's order; resized places them by that index.
    for (auto* param : processor->params)
        addAndMakeVisible (sliders.add (new QV_Slider (param)));

    filterChart = std::make_unique<BrickWallChart> (processor);
    addAndMakeVisible (*filterChart);
    // The chart's own selector is shown from the start and, with fadeWithMouse, fades out while
    // the pad is pressed.
    filterChart->typeBox.setVisible (true);
    filterChart->typeBox.toFront (false);
    filterChart->fadeWithMouse = true;
    filterChart->typeBox.setSelectedIndexSilently (FilterTypeEntries::indexForType (processor->getFilterType()));

    // This second selector is added hidden and is not shown here; a choice made in it still sets
    // the type through changeListenerCallback.
    FilterTypeEntries::addIcons (typeBox);
    typeBox.addChangeListener (this);
    addChildComponent (typeBox);

    auto& lfo = processor->waveGenerator;
    lfoGraph = std::make_unique<WaveGeneratorGraph> (&lfo.oscillator);
    lfoGraph->xParam = lfo.getParamAt (WaveGenProcessor::freqIndex);
    lfoGraph->yParam = lfo.getParamAt (WaveGenProcessor::ampIndex);
    // The LFO pad needs both parameters; if either is missing, both are cleared.
    if (lfoGraph->xParam == nullptr || lfoGraph->yParam == nullptr)
        lfoGraph->xParam = lfoGraph->yParam = nullptr;
    addAndMakeVisible (*lfoGraph);
    lfoGraph->waveBox.setVisible (true);
    lfoGraph->fadeWithMouse = true;

    processor->addChangeListener (this);
    // setSize runs resized, so the children have bounds before refreshFromProcessor fills them.
    setSize (500, 250);
    refreshFromProcessor();
}

AutoFilterUI::~AutoFilterUI()
{
    typeBox.removeChangeListener (this);
    processor->removeChangeListener (this);
}

void AutoFilterUI::refreshFromProcessor()
{
    for (auto* slider : sliders)
        slider->setName (slider->getMidiParam()->getName (10)); // also refreshes the name label

    // A negative wave type leaves the wave selector as it is.
    const int wave = processor->waveGenerator.oscillator.waveType.load();
    if (wave >= 0)
        lfoGraph->waveBox.setSelectedIndexSilently (wave);

    typeBox.setSelectedIndexSilently (FilterTypeEntries::indexForType (processor->getFilterType()));
}

void AutoFilterUI::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &typeBox)
    {
        const int type = FilterTypeEntries::typeForIndex (typeBox.selectedIndex);
        // Unlike the chart, this sets a valid choice even when it equals the current type.
        if (type > 0)
            processor->setFilterType (type);
        // The panel refreshes and repaints at once instead of waiting for the processor's change
        // message.
        refreshFromProcessor();
        filterChart->repaint();
    }
    else if (source == processor)
    {
        refreshFromProcessor();
    }
}

void AutoFilterUI::resized()
{
    const int w = getWidth(), h = getHeight();

    // At 500 x 250 the chart spans x 15 to 328 (2 * 500 / 3 - 20 = 313 wide) and is 235 high,
    // leaving 15 px on its left and below for sliders.
    filterChart->setBounds (15, 0, (int) (2.0 * w / 3.0 - 20.0), h - 15);
    const auto chart = filterChart->getBounds();
    // The hidden selector is centred above the chart, starting 15 px above its top.
    typeBox.setBounds (chart.getWidth() / 2 + chart.getX() - 50, chart.getY() - 15, 100, 15);
    typeBox.toFront (false);

    // OwnedArray indexing gives null past the end, so a processor with fewer parameters leaves
    // those places empty.
    auto slider = [this] (int index) -> QV_Slider* { return sliders[index]; };
    if (auto* s = slider (3)) s->setBounds (chart.getX() - 15, chart.getY(), 15, chart.getHeight());
    if (auto* s = slider (2)) s->setBounds (chart.getX(), chart.getBottom(), chart.getWidth(), 15);

    // The LFO graph starts 19 px right of the chart: at 500 x 250, c = 328 + 19 = 347, which gives
    // a 153 x 83 graph.
    const int c = chart.getRight() + 4 + 15;
    lfoGraph->setBounds (c, 0, w - c, h / 3);
    const auto graph = lfoGraph->getBounds();
    if (auto* s = slider (5)) s->setBounds (c - 15, graph.getY(), 15, graph.getHeight());
    if (auto* s = slider (4)) s->setBounds (graph.getX(), graph.getBottom(), graph.getWidth(), 15);

    const int x2 = graph.getWidth() / 2;
    // Sliders 6 and 7 share the row under slider 4, each half the graph's width (76 px at 500
    // wide).
    if (auto* s = slider (6)) s->setBounds (graph.getX(), graph.getBottom() + 15, x2, 15);
    if (auto* s = slider (7)) s->setBounds (graph.getX() + x2, graph.getBottom() + 15, x2, 15);
    // Slider 1 runs along the chart's bottom edge, from 15 px left of the graph across the graph's
    // width.
    if (auto* s = slider (1)) s->setBounds (graph.getX() - 15, chart.getBottom(), graph.getWidth() + 15, 15);
}
