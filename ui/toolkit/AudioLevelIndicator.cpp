/*
 * Draws a two-channel level meter behind a gain fader. Its timer repaints every 40 ms. Each paint
 * converts the node's per-channel RMS to decibels, maps the values into minDb..maxDb and updates
 * the hold markers, so the markers decay at the paint rate. setGainParameter builds the fader and
 * may also take the meter's dB span from the parameter's range.
 */
#include "ui/toolkit/AudioLevelIndicator.h"

#include "core/AudioNode.h"
#include "core/MidiParam.h"
#include "core/MySharedData.h"
#include "ui/toolkit/QV_Slider.h"

#include <cmath>

namespace
{
    juce::Colour meterColour (juce::Colour c)
    {
        return c.withBrightness (0.9f).withSaturation (0.9f);
    }
} // namespace

AudioLevelIndicator::AudioLevelIndicator (AudioNode& n, const juce::String& name, bool isOutput)
    : node (&n)
    , output (isOutput)
    , sharedData (getSharedData())
{
    setName (name);
    // Uses the node's volume parameter and takes its range.
    setGainParameter (node->volume.get(), true);
    setWantsKeyboardFocus (false);
    startTimer (40);
}

AudioLevelIndicator::~AudioLevelIndicator()
{
    stopTimer();
    gainSlider.reset();
}

void AudioLevelIndicator::setGainParameter (MidiParam* param, bool takeRange)
{
    auto slider = std::make_unique<QV_Slider> (param);
    // Replacing the unique_ptr destroys any earlier fader, which also removes it from this
    // component.
    gainSlider = std::move (slider);
    addAndMakeVisible (*gainSlider);
    gainSlider->setName (getName());
    gainSlider->style = 1;

    // The fader shows the parameter's value as it is: building a meter writes nothing.
    if (takeRange)
    {
        const auto& range = gainSlider->getMidiParam()->getCurrentRange();
        minDb = range.start;
        maxDb = range.end;
        // A reversed range collapses to its end value.
        if (minDb > maxDb)
            minDb = maxDb = range.end;
    }

    showGainSlider = true;
    resized();
}

void AudioLevelIndicator::resized()
{
    const int w = getWidth(), h = getHeight();
    if (gainSlider != nullptr)
    {
        gainSlider->setBounds (0, 0, w, h);
        // The fader hides when the meter is 10 px wide or less, or 30 px tall or less.
        gainSlider->setVisible (showGainSlider && w > 10 && h > 30);
    }

    // The gradient runs bottom to top: transparent dark green at 0, green at 0.45, yellow at 0.6,
    // orange at 0.8 and red at the top. A gradient position therefore matches a meter height.
    gradient = juce::ColourGradient (meterColour (juce::Colours::darkgreen).withAlpha (0.0f), 0.0f, (float) h,
                                     meterColour (juce::Colours::red), 0.0f, 0.0f, false);
    gradient.addColour (0.45, meterColour (juce::Colours::green));
    gradient.addColour (0.6, meterColour (juce::Colours::yellow));
    gradient.addColour (0.8, meterColour (juce::Colours::orange));
}

void AudioLevelIndicator::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    float n[2] { 0.0f, 0.0f };

    if (isEnabled())
    {
        const auto& levels = output ? node->outputRms : node->inputRms;
        for (int c = 0; c < 2; ++c)
        {
            const float v = levels[c];
            // Silence floors at -100 dB. An RMS of 0.1 is -20 dB, which over the default -80..0
            // span maps to 0.75.
            const double db = v > 0.0f ? juce::jmax (-100.0, 20.0 * std::log10 ((double) v)) : -100.0;
            n[c] = juce::jlimit (0.0f, 1.0f, (float) ((db - minDb) / (maxDb - minDb)));
            // If minDb equals maxDb the division is by zero. jlimit clamps an infinite result,
            // while NaN passes through it and is caught here.
            if (! std::isfinite (n[c]))
                n[c] = 0.0f;
            // The hold rises instantly and falls by 10% of the gap per paint: a hold of 0.75 with
            // a silent input becomes 0.675.
            held[c] = n[c] > held[c] ? n[c] : (float) ((double) held[c] * 0.9 + (double) n[c] * 0.1);
        }
    }

    for (int c = 0; c < 2; ++c)
    {
        const float x = c == 0 ? w / 4.0f : 3.0f * w / 4.0f;
        if (n[c] > 0.0f)
        {
            g.setGradientFill (gradient);
            // Each bar is nearly half the width, centred at a quarter (left channel) or three
            // quarters (right channel) of it.
            g.drawLine (x, h, x, (1.0f - n[c]) * h, w / 2.0f - 1.0f);
        }

        const float y = (1.0f - held[c]) * h;
        // The marker brightens with height and reaches full brightness from two-thirds of the way
        // up.
        g.setColour (gradient.getColourAtPosition (held[c]).withBrightness (juce::jlimit (0.0f, 1.0f, 1.5f * held[c])));
        g.drawLine (x, y, x, y + 2.0f, w / 2.0f);
    }
}
