/*
 * Builds the compressor editor over one CompressorProcessor. The processor's params array supplies
 * one generic slider per parameter, and dedicated buttons and sliders are bound to some of the
 * same parameters. Mode, mid/side routing and audition are atomics on the processor that button
 * callbacks write directly. Every edit that can change other controls ends in updateControls,
 * which re-reads parameters and atomics and sets toggles, enabled and visible states without
 * notifications; change broadcasts from the processor take the same path. resized does nothing
 * below 150×100, uses the compact layout below 300 in either dimension and the full one otherwise,
 * and paint draws section titles only in the full layout.
 */
#include "ui/editor/CompressorUI.h"

#include "modules/compressor/CompressorProcessor.h"
#include "ui/toolkit/StyleSheet.h"

#include <cmath>

namespace compressor_panel_parts
{
    using Index = CompressorProcessor::ParameterIndex;

    // There is no range check on index; callers pass the processor's own index constants.
    MidiParam* paramOf (CompressorProcessor* p, int index) { return p->params[index]; }

    // Both overloads build a two-line tooltip, with the title first and the explanation below it.
    void setTooltip (juce::Button& b, const juce::String& first, const juce::String& second)
    {
        b.setTooltip (first + "\n" + second);
    }

    void setTooltip (QV_Button& b, const juce::String& first, const juce::String& second)
    {
        b.setTooltip (first + "\n" + second);
    }

    // Takes a null pointer because sliders[index] returns null for an index outside the array; the
    // float values are truncated to whole pixels.
    void bounds (juce::Component* c, float x, float y, float w, float h)
    {
        if (c != nullptr)
            c->setBounds ((int) x, (int) y, (int) w, (int) h);
    }
} // namespace compressor_panel_parts

//==============================================================================
CompressorUI::ShaperLED::ShaperLED (const std::atomic<float>* watched) : level (watched)
{
    startTimer (50);
}

CompressorUI::ShaperLED::~ShaperLED()
{
    stopTimer();
}

void CompressorUI::ShaperLED::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // The lamp is the accent colour blended a third of the way toward light green. Its brightness
    // is getLevel() clamped to 0..1, so 0 gives a black lamp.
    const auto lamp = findColour (StyleSheet::accentColourId).interpolatedWith (juce::Colours::lightgreen, 0.33f);
    g.setColour (lamp.withBrightness (juce::jlimit (0.0f, 1.0f, getLevel())));
    g.fillEllipse (0.0f, 0.0f, w, h);
    // The outline is inset by 1 px, so its 1.2 px stroke stays inside the bounds.
    g.setColour (findColour (StyleSheet::textColourId).withAlpha ((juce::uint8) 128));
    g.drawEllipse (1.0f, 1.0f, w - 2.0f, h - 2.0f, 1.2f);
}

//==============================================================================
CompressorUI::RMSLabel::RMSLabel (Reader a, Reader b) : first (std::move (a)), second (std::move (b))
{
    startTimer (50);
}

CompressorUI::RMSLabel::~RMSLabel()
{
    stopTimer();
}

float CompressorUI::RMSLabel::toDecibels (float linear) noexcept
{
    // Zero, negative, NaN and infinite readings all show as -100 dB, and NaN passes the first test
    // because no comparison with it is true.
    if (! (linear > 0.0f) || ! std::isfinite (linear))
        return -100.0f;
    // For example, 0.5 gives -6.0 dB, while 1e-6 would be -120 dB and is floored to -100.
    return juce::jmax (-100.0f, 20.0f * std::log10 (linear));
}

void CompressorUI::RMSLabel::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    // There are four columns of a quarter width each: the name, the first value, the second value
    // and "dB". The base strip runs behind the two value columns, 4 px wider on each side.
    const int f = w / 4;

    g.fillAll (findColour (StyleSheet::panelColourId));
    g.setColour (findColour (StyleSheet::baseColourId));
    g.fillRect (f - 4, 0, 2 * f + 8, h);

    g.setFont (8.0f);
    g.setColour (findColour (StyleSheet::midtoneColourId));
    g.drawText (getName(), 4, 0, f, h, juce::Justification::centredLeft, true);
    // The centre divider is drawn only when the label is taller than 8 px.
    if (h - 4 > 4)
        g.fillRect (w / 2, 4, 1, h - 8);
    g.drawText ("dB", 3 * f, 0, f - 4, h, juce::Justification::centredRight, true);

    g.setColour (findColour (StyleSheet::textColourId));
    g.drawText (juce::String (toDecibels (first()), 1), f, 0, f, h, juce::Justification::centredLeft, true);
    g.drawText (juce::String (toDecibels (second()), 1), 2 * f, 0, f, h, juce::Justification::centredRight, true);
}

//==============================================================================
CompressorUI::CompressorUI (CompressorProcessor* p)
    : autoReleaseButton (p->params[CompressorProcessor::autoReleaseIndex]),
      feedbackButton (p->params[CompressorProcessor::feedbackIndex]),
      peakButton (p->params[CompressorProcessor::usePeakIndex]),
      detectorFilterButton (p->params[CompressorProcessor::filterEnabledIndex]),
      autoMakeupButton (p->params[CompressorProcessor::autoMakeupIndex]),
      ratioSlider (p->params[CompressorProcessor::ratioIndex]),
      thresholdSlider (p->params[CompressorProcessor::thresholdIndex]),
      processor (p),
      historyGraph (p),
      inMeter (p->audioNode, "In", false),
      outMeter (p->audioNode, "Out", true),
      shaperLed (&p->saturationLevelChange),
      rmsIn ([p] { return p->audioNode.inputRms[0]; }, [p] { return p->audioNode.inputRms[1]; }),
      rmsOut ([p] { return p->audioNode.outputRms[0]; }, [p] { return p->audioNode.outputRms[1]; }),
      rmsGr ([p] { return p->latchedEnvelopes[0].load(); }, [p] { return p->latchedEnvelopes[1].load(); })
{
    using namespace compressor_panel_parts;

    // One slider per parameter in params order, so sliders[i] belongs to parameter index i, which
    // the layouts rely on.
    for (auto* param : processor->params)
    {
        auto* slider = sliders.add (new QV_Slider (param));
        slider->style = 7;
        addAndMakeVisible (slider);
    }

    // These two are extra sliders bound to the same parameters as their generic counterparts, and
    // are placed beside the curve graph.
    addAndMakeVisible (thresholdSlider);
    addAndMakeVisible (ratioSlider);
    addAndMakeVisible (shaperLed);

    // Mode: compression or expansion, upward or downward.
    const int mode = processor->compressorMode.load();
    // Mode values: 0 is compress down, 1 compress up, 2 expand down, 3 expand up. Each button's
    // next works out the mode from the other pair's current toggle; for example, clicking expand
    // while down is lit gives 2.
    const struct
    {
        juce::TextButton& button;
        juce::Colour colour;
        bool on;
        std::function<int()> next;
    } modeButtons[] = {
        { compressButton, juce::Colours::green, mode < 2, [this] { return downButton.getToggleState() ? 0 : 1; } },
        { expandButton, juce::Colours::teal, mode >= 2, [this] { return downButton.getToggleState() ? 2 : 3; } },
        { upButton, juce::Colours::orange, mode == 1 || mode == 3, [this] { return compressButton.getToggleState() ? 1 : 3; } },
        { downButton, juce::Colours::brown, ! (mode == 1 || mode == 3), [this] { return compressButton.getToggleState() ? 0 : 2; } },
    };
    for (const auto& m : modeButtons)
    {
        addAndMakeVisible (m.button);
        m.button.getProperties().set ("square", true);
        m.button.setColour (juce::TextButton::buttonColourId, m.colour);
        m.button.setToggleState (m.on, juce::dontSendNotification);
        // next is copied into the callback because modeButtons is local and ends with the
        // constructor.
        m.button.onClick = [this, next = m.next] { setMode (next()); };
    }

    rmsIn.setName ("in");
    rmsOut.setName ("out");
    rmsGr.setName ("GR");
    for (auto* label : { &rmsIn, &rmsOut, &rmsGr })
        addAndMakeVisible (label);

    // Mid/side routing: which detector channel compresses the mid and the side (2: none).
    const struct
    {
        juce::TextButton& button;
        int edge;
        const char* tip;
        std::atomic<int>& target;
        int value;
    } routeButtons[] = {
        { midByMidButton, juce::Button::ConnectedOnBottom, "Use Mid to compress Mid", processor->midCompBy, 0 },
        { midBySideButton, juce::Button::ConnectedOnBottom, "Use Mid to compress Side", processor->midCompBy, 1 },
        { sideByMidButton, juce::Button::ConnectedOnTop, "Use Side to compress Mid", processor->sideCompBy, 0 },
        { sideBySideButton, juce::Button::ConnectedOnTop, "Use Side to compress Side", processor->sideCompBy, 1 },
    };
    for (const auto& r : routeButtons)
    {
        addAndMakeVisible (r.button);
        r.button.setClickingTogglesState (true);
        r.button.setConnectedEdges (r.edge);
        r.button.setTooltip (r.tip);
        r.button.setToggleState (r.target.load() == r.value, juce::dontSendNotification);
        // Pointers and the value are copied out because r refers into the local array.
        auto* button = &r.button;
        auto* target = &r.target;
        const int value = r.value;
        r.button.onClick = [this, button, target, value] {
            *target = button->getToggleState() ? value : 2;
            updateControls();
        };
    }

    addAndMakeVisible (midSideButton);
    midSideButton.setClickingTogglesState (true);
    midSideButton.getProperties().set ("square", true);
    midSideButton.getProperties().set ("alwaysOn", true);
    midSideButton.setToggleState (processor->useMidSideMode.load(), juce::dontSendNotification);
    midSideButton.onClick = [this] {
        processor->useMidSideMode = midSideButton.getToggleState();
        updateControls();
    };

    // Stereo link and the routing buttons share a place, so the link is hidden in mid/side mode;
    // updateControls repeats this.
    if (auto* link = sliders[CompressorProcessor::stereoLinkIndex])
        link->setVisible (! processor->useMidSideMode.load());

    // The meters keep their own dB range; their faders are the two gains.
    addAndMakeVisible (inMeter);
    inMeter.setGainParameter (paramOf (processor, CompressorProcessor::preGainIndex), false);
    addAndMakeVisible (outMeter);
    outMeter.setGainParameter (paramOf (processor, CompressorProcessor::postGainIndex), false);

    addAndMakeVisible (detectorInputBox);
    detectorInputBox.addItem ("Main (1 & 2)", 1);
    detectorInputBox.addItem ("Sidechain (3 & 4)", 2);
    // A nonzero sidechain parameter selects item index 1, the sidechain input.
    detectorInputBox.setSelectedItemIndex (paramOf (processor, CompressorProcessor::sidechainIndex)->getPlainValue() != 0.0f ? 1 : 0,
                                           juce::dontSendNotification);
    detectorInputBox.onChange = [this] { detectorInputChosen(); };

    // The chart keeps a pointer to the processor's sidechain filter.
    filterChart = std::make_unique<BrickWallChart> (&processor->sidechainFilter);
    addAndMakeVisible (*filterChart);
    for (int index : { (int) CompressorProcessor::attackIndex, (int) CompressorProcessor::releaseIndex, (int) CompressorProcessor::mixIndex })
        if (auto* s = sliders[index])
            s->keepNameUpright = true;

    addAndMakeVisible (detectorFilterButton);
    detectorFilterButton.setTooltip ("Enable EQ in the detector");
    detectorFilterButton.setColour (StyleSheet::midtoneColourId, juce::Colours::yellowgreen);
    detectorFilterButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);

    const auto darkRed = juce::Colours::darkred;
    const struct
    {
        QV_Button& button;
        const char* first;
        const char* second;
        juce::Colour colour, midtone;
    } optionButtons[] = {
        { autoReleaseButton, "Auto Release Mode", "Automatically scale release time (avoids pumping)", juce::Colours::blue, juce::Colours::blue },
        { autoMakeupButton, "Auto Makeup ", "Automatically adjust output gain", juce::Colours::purple, juce::Colours::purple },
        { feedbackButton, "Enable Feedback Mode", "Use detection feedback", juce::Colours::green, juce::Colours::green },
        { peakButton, "Peak Mode", "Choose to use Peak or RMS as the trigger",
          juce::Colour::fromHSV (darkRed.getHue(), 0.1f, darkRed.getBrightness(), 1.0f), juce::Colours::grey },
    };
    // Each option button is both set square and tagged with the "square" property.
    for (const auto& o : optionButtons)
    {
        addAndMakeVisible (o.button);
        o.button.setSquare();
        o.button.getProperties().set ("square", true);
        setTooltip (o.button, o.first, o.second);
        o.button.setColour (juce::TextButton::buttonColourId, o.colour);
        o.button.setColour (StyleSheet::midtoneColourId, o.midtone);
    }

    const struct
    {
        juce::TextButton& button;
        int index;
        const char* first;
        const char* second;
    } saturatorButtons[] = {
        { softButton, CompressorProcessor::softClipIndex, "Soft Clip", "Clip the output to avoid distortion" },
        { tradButton, CompressorProcessor::saturationIndex, "Saturate", "Enable Traditional saturation" },
        { tapeButton, CompressorProcessor::tanhSaturationIndex, "Saturate", "Enable tape saturation" },
    };
    for (const auto& s : saturatorButtons)
    {
        addAndMakeVisible (s.button);
        s.button.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
        s.button.setClickingTogglesState (true);
        s.button.setColour (juce::TextButton::buttonColourId, juce::Colours::gold);
        s.button.setColour (StyleSheet::midtoneColourId, juce::Colours::gold);
        setTooltip (s.button, s.first, s.second);
        // The starting state comes from whether the parameter is engaged, not from its value.
        s.button.setToggleState (paramOf (processor, s.index)->isEngaged(), juce::dontSendNotification);
        auto* button = &s.button;
        const int index = s.index;
        s.button.onClick = [this, button, index] { saturatorClicked (*button, index); };
    }

    curveGraph = std::make_unique<DynamicsCurveGraph> (processor);
    addAndMakeVisible (*curveGraph);
    paramOf (processor, CompressorProcessor::ratioIndex)->setLabel (":1");

    processor->addChangeListener (this);
    addAndMakeVisible (historyGraph);
    addAndMakeVisible (auditionButton);
    auditionButton.setClickingTogglesState (true);
    auditionButton.setToggleState (processor->listen.load(), juce::dontSendNotification);
    // Audition writes straight to the processor's listen atomic.
    auditionButton.onClick = [this] { processor->listen = auditionButton.getToggleState(); };

    // updateControls runs first so the controls are in step before setSize triggers the first
    // layout.
    updateControls();
    setSize (600, 500);
}

CompressorUI::~CompressorUI()
{
    // The processor must still exist when the panel goes, since this call uses it.
    processor->removeChangeListener (this);
}

void CompressorUI::setMode (int mode)
{
    processor->setCompressorMode (mode); // also marks the curve for rebuilding
    updateControls();
}

void CompressorUI::saturatorClicked (juce::TextButton& button, int index)
{
    auto* param = processor->params[index];
    // On and off are carried by the engaged state; the value goes to 1.0 in both cases.
    param->setEngaged (button.getToggleState());
    param->setValueQuantised (1.0f, true, 0.0);
    updateControls();
}

void CompressorUI::detectorInputChosen()
{
    // A box with no selection (index -1) chose nothing.
    const int index = detectorInputBox.getSelectedItemIndex();
    if (index < 0)
        return;

    auto* sidechain = processor->params[CompressorProcessor::sidechainIndex];
    // The begin and end calls bracket the switch as one gesture.
    sidechain->beginGesture();
    sidechain->setValueQuantised (index != 0 ? 1.0f : 0.0f, true, 0.0);
    sidechain->endGesture();
}

void CompressorUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateControls();
}

void CompressorUI::updateControls()
{
    auto value = [this] (int index) { return processor->params[index]->getPlainValue(); };

    // Release time is disabled while auto-release is nonzero.
    if (auto* release = sliders[CompressorProcessor::releaseIndex])
        release->setEnabled (value (CompressorProcessor::autoReleaseIndex) == 0.0f);
    // Filter frequency and resonance are enabled only while the detector filter is on.
    for (int index : { (int) CompressorProcessor::filterFreqIndex, (int) CompressorProcessor::filterResIndex })
        if (auto* s = sliders[index])
            s->setEnabled (value (CompressorProcessor::filterEnabledIndex) != 0.0f);

    const int mode = processor->compressorMode.load();
    const bool upward = mode == 1 || mode == 3;
    // For example, mode 3 lights expand and up and clears compress and down.
    compressButton.setToggleState (mode < 2, juce::dontSendNotification);
    expandButton.setToggleState (mode >= 2, juce::dontSendNotification);
    upButton.setToggleState (upward, juce::dontSendNotification);
    downButton.setToggleState (! upward, juce::dontSendNotification);

    const bool midSide = processor->useMidSideMode.load();
    midSideButton.setToggleState (midSide, juce::dontSendNotification);

    const int mid = processor->midCompBy.load(), side = processor->sideCompBy.load();
    const struct
    {
        juce::TextButton& button;
        bool on;
    } routes[] = { { midByMidButton, mid == 0 }, { midBySideButton, mid == 1 }, { sideByMidButton, side == 0 }, { sideBySideButton, side == 1 } };
    for (const auto& r : routes)
    {
        // The routing buttons show only in mid/side mode.
        r.button.setVisible (midSide);
        r.button.setToggleState (r.on, juce::dontSendNotification);
    }

    if (auto* link = sliders[CompressorProcessor::stereoLinkIndex])
        link->setVisible (! midSide);

    const juce::String bullet (juce::CharPointer_UTF8 ("\xe2\x80\xa2"));
    midSideButton.setButtonText (midSide ? "Mid " + bullet + " Side" : "Left " + bullet + " Right");

    // The box is re-synced without notification so onChange does not write the parameter back.
    detectorInputBox.setSelectedItemIndex (value (CompressorProcessor::sidechainIndex) != 0.0f ? 1 : 0, juce::dontSendNotification);
    repaint();
}

//==============================================================================
void CompressorUI::resized()
{
    const int w = getWidth(), h = getHeight();
    // Below 150×100 the children keep their previous bounds.
    if (w < 150 || h < 100)
        return;

    if (w < 300 || h < 300)
        layOutCompact (w, h);
    else
        layOutFull (w, h);
}

void CompressorUI::layOutCompact (int w, int h)
{
    using compressor_panel_parts::bounds;

    if ((float) w > 2.5f * (float) h)
    {
        // For example, 400×120 shrinks to 300 wide, and the next pass finds 300 ≤ 2.5 × 120 and
        // lays out.
        setBounds (getX(), getY(), (int) (2.5f * (float) h), h); // the resize that follows lays it out
        return;
    }

    // Compact layout: the in meter sits at the left, a 2×2 grid of sliders 1–4 follows, then the
    // history, then the out meter. For example, w = 250 and h = 100 give sliders at x 24 and 69,
    // history from 118 with width 108, and the out meter at 230.
    inMeter.setBounds (0, 0, 20, h);
    const int e = inMeter.getRight() + 4;
    const int r = h / 2;
    bounds (sliders[1], (float) e, 0.0f, 45.0f, (float) r);
    bounds (sliders[2], (float) (e + 45), 0.0f, 45.0f, (float) r);
    bounds (sliders[3], (float) e, (float) (h / 2), 45.0f, (float) r);
    bounds (sliders[4], (float) (e + 45), (float) (h / 2), 45.0f, (float) r);

    // When slider 4 is missing, its right edge is taken as e + 90, the end of the two 45 px
    // columns.
    const int m = (sliders[4] != nullptr ? sliders[4]->getRight() : e + 90) + 4;
    historyGraph.setBounds (m, 4, w - m - 24, h);
    outMeter.setBounds (historyGraph.getRight() + 4, 0, 20, h);
}

void CompressorUI::layOutFull (int w, int h)
{
    using compressor_panel_parts::bounds;

    // L is the history band's height and J the top of the lower row. For example, h = 500 and w =
    // 600 give L = 335, J = 350 and K = 100.
    const float L = (float) h * 0.67f;
    const int J = (int) L + 15;
    const int K = w / 6;

    inMeter.setBounds (10, 4, 40, (int) ((float) h / 3.0f));
    // The mode buttons start 50 px below the in meter: compress and expand stacked, then down and
    // up side by side 4 px lower.
    const int c = inMeter.getBottom() + 50 + 4;
    compressButton.setBounds (0, c, 56, 15);
    expandButton.setBounds (0, c + 15, 56, 15);
    downButton.setBounds (0, c + 34, 28, 15);
    upButton.setBounds (28, c + 34, 28, 15);

    outMeter.setBounds (w - 46, 4, 40, (int) ((float) h / 3.0f));
    autoMakeupButton.setBounds (w - 56, outMeter.getBottom() + 4, 56, 25);
    bounds (sliders[CompressorProcessor::mixIndex], (float) autoMakeupButton.getX(), (float) (autoMakeupButton.getBottom() + 4), 60.0f, 50.0f);

    // The history spans the gap between the two meters and is faded and sent to the back, so the
    // knobs laid over it stay readable.
    historyGraph.setBounds (60, 0, w - 120, (int) (L - 4.0f));
    historyGraph.toBack();
    historyGraph.setAlpha (0.5f);

    // Knob row over the bottom of the history.
    const auto G = historyGraph.getBounds().toFloat();
    // u is 178.5 left of the centre and u2 8.5 right of it, giving two pairs of 85 px knobs with a
    // 17 px gap. For w = 600 the centre is 300, so u = 121.5 and u2 = 308.5.
    const float u = G.getWidth() / 2.0f + G.getX() - 178.5f;
    const float v = G.getBottom() - 110.0f;
    const float u2 = G.getWidth() / 2.0f + G.getX() + 8.5f;
    bounds (sliders[1], u, v, 85.0f, 90.0f);
    bounds (sliders[5], u + 4.0f, v + 90.0f, 77.0f, 15.0f);
    bounds (sliders[2], u + 85.0f, v, 85.0f, 90.0f);
    bounds (sliders[7], u + 89.0f, v + 90.0f, 77.0f, 15.0f);
    bounds (sliders[3], u2, v, 85.0f, 90.0f);
    bounds (sliders[6], u2 + 4.0f, v + 90.0f, 77.0f, 15.0f);
    bounds (sliders[4], u2 + 85.0f, v, 85.0f, 90.0f);
    bounds (&autoReleaseButton, u2 + 93.0f, v + 90.0f, 69.0f, 17.0f);

    // Left column.
    detectorInputBox.setBounds (0, J, K, 15);
    auditionButton.setBounds (0, detectorInputBox.getBottom(), K, 15);
    midSideButton.setBounds (0, auditionButton.getBottom() + 23, K, 15);
    const int P = midSideButton.getBottom() + 4;
    // The stereo link and the routing buttons share row P, but only one of them is visible at a
    // time.
    bounds (sliders[CompressorProcessor::stereoLinkIndex], 0.0f, (float) P, (float) K, 15.0f);
    // The routing buttons fill the right two thirds of the column, leaving the first third for the
    // labels drawn in paint.
    const int Q = (int) ((float) K / 3.0f), R = (int) (2.0f * (float) K / 3.0f);
    midByMidButton.setBounds (Q, P, Q, 15);
    midBySideButton.setBounds (R, P, Q, 15);
    sideByMidButton.setBounds (Q, P + 15, Q, 15);
    sideBySideButton.setBounds (R, P + 15, Q, 15);
    const int S = sideBySideButton.getBottom() + 16;
    const int k2 = (int) ((float) K / 2.0f);
    peakButton.setBounds (0, S, k2, 15);
    feedbackButton.setBounds (k2, S, k2, 15);

    // Displays.
    const int V = (int) ((float) w / 3.0f - 23.0f);
    // For example, w = 600 and h = 500 give V = 177 and W = 135.
    const int W = (int) ((float) h - (L + 15.0f) - 15.0f);
    filterChart->setBounds (K + 19, J, V, W);
    const auto chart = filterChart->getBounds();
    detectorFilterButton.setBounds (chart.getX() + 5, chart.getY() + 5, 15, 15);
    detectorFilterButton.toFront (false);
    // Resonance is a 14 px vertical slider left of the chart, and frequency a 14 px strip under
    // it.
    bounds (sliders[CompressorProcessor::filterResIndex], (float) (chart.getX() - 15), (float) chart.getY(), 14.0f, (float) chart.getHeight());
    bounds (sliders[CompressorProcessor::filterFreqIndex], (float) chart.getX(), (float) (chart.getBottom() + 1), (float) chart.getWidth(), 14.0f);

    curveGraph->setBounds (2 * w / 4 + 17, J, V, W);
    const auto graph = curveGraph->getBounds();
    thresholdSlider.setBounds (graph.getX() - 15, graph.getY(), 14, graph.getHeight());
    ratioSlider.setBounds (graph.getX(), graph.getBottom() + 1, graph.getWidth(), 14);

    // Right column.
    const int a = graph.getRight() + 4;
    // The three saturator buttons share the width right of the curve graph equally, and the LED
    // sits 13 px above them at the right edge.
    const int b = (int) ((float) (w - a) / 3.0f);
    softButton.setBounds (a, J, b, 20);
    tradButton.setBounds (softButton.getRight(), J, b, 20);
    tapeButton.setBounds (tradButton.getRight(), J, b, 20);
    shaperLed.setBounds (w - 12, softButton.getY() - 13, 9, 9);
    int i = 0;
    // The RMS labels go in rows 20 px apart, starting 80 px above the bottom.
    for (auto* label : { &rmsIn, &rmsOut, &rmsGr })
        label->setBounds (a, h - 80 + 20 * i++, w - a, 15);
}

void CompressorUI::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    // Titles are drawn only in the full layout, with the same threshold resized uses.
    if (w < 300 || h < 300)
        return;

    const auto chart = filterChart->getBounds().toFloat();
    const auto graph = curveGraph->getBounds().toFloat();
    const auto midSide = midSideButton.getBounds().toFloat();
    const float top = chart.getY() - 14.0f;

    auto section = [&] (const juce::String& title, juce::Rectangle<float> area) { drawTitledSection (g, *this, title, area); };
    section ("Mode", { (float) compressButton.getX(), (float) compressButton.getY() - 12.0f, (float) compressButton.getWidth(), 12.0f });
    section ("Input", { 0.0f, top, midSide.getWidth(), 12.0f });
    section ("Filter", { chart.getX() - 15.0f, top, chart.getRight() - (chart.getX() - 15.0f), 12.0f });
    section ("Response", { graph.getX() - 15.0f, top, graph.getRight() - (graph.getX() - 15.0f), 12.0f });
    section ("Limiter", { graph.getRight() + 4.0f, top, (float) w - (graph.getRight() + 4.0f), 12.0f });
    section ("Stereo", { midSide.getX(), midSide.getY() - 12.0f, midSide.getWidth(), 12.0f });
    section ("Options", { (float) peakButton.getX(), (float) peakButton.getY() - 12.0f, midSide.getWidth(), 12.0f });

    // The labels go in the empty third left of the routing buttons, so they appear only in
    // mid/side mode.
    if (midByMidButton.isVisible())
    {
        g.setColour (findColour (StyleSheet::textColourId));
        const auto mm = midByMidButton.getBounds();
        g.drawText ("M -> ", mm.getX() - mm.getWidth(), mm.getY(), mm.getWidth(), 15, juce::Justification::centred, true);
        const auto sm = sideByMidButton.getBounds();
        g.drawText ("S  -> ", sm.getX() - mm.getWidth(), sm.getY(), mm.getWidth(), 15, juce::Justification::centred, true);
    }
}
