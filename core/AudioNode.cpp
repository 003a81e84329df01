/*
 * Turns the Volume, Pan, Mute and Solo parameters into two channel gains and applies them to audio
 * blocks, and meters levels. On each block the audio thread calls updateInputLevels, then
 * updateGains to set new gain targets, then applyGains to ramp the buffer, then updateLevels.
 * prepareBlock, run by both gain calls, keeps the glide length at 10 ms of the current sample
 * rate. Only channels 0 and 1 get a gain; meters cover up to Levels::capacity channels.
 */
#include "core/AudioNode.h"
#include "core/MidiParam.h"
#include "core/MySharedData.h"
#include "core/Constants.h"
#include "core/simd/VectorMath.h"
#include "ui/toolkit/StyleSheet.h"
#include "core/ParameterAutomator.h"

#include <cmath>

namespace
{
    constexpr int yellowColourId = 10028;
    constexpr int lightBlueColourId = 10029;
    constexpr int muteIconIndex = 29;

    // Relative float comparison: equal within one epsilon of the larger magnitude, or within the
    // smallest normal float near zero.
    bool nearlyEqual (float a, float b) noexcept
    {
        const float diff = std::abs (a - b);
        return diff <= std::numeric_limits<float>::min()
            || diff <= std::numeric_limits<float>::epsilon() * juce::jmax (std::abs (a), std::abs (b));
    }

    double decibelsToGain (double db) noexcept
    {
        // Anything at or below -100 dB counts as silence and gives exactly 0.
        return db > -100.0 ? std::pow (10.0, db / 20.0) : 0.0;
    }

    void setUpRanged (MidiParam& p, float lo, float hi)
    {
        // Sets both the range for index 0 and the parameter's own plain range to the same lo..hi.
        p.setRangeFor (0, juce::NormalisableRange<float> (lo, hi));
        p.setRange (lo, hi);
    }
} // namespace

AudioNode::AudioNode()
    : sharedData (getSharedData())
{
    for (auto& s : gainSmoothers)
        s.setCurrentAndTargetValue (0.0f);

    const juce::NormalisableRange<float> unit (0.0f, 1.0f);
    volume = std::make_unique<MidiParam> ("Volume", unit);
    pan = std::make_unique<MidiParam> ("Pan", unit);
    mute = std::make_unique<MidiParam> ("Mute", unit);
    solo = std::make_unique<MidiParam> ("Solo", unit);

    setUpRanged (*volume, -80.0f, 6.0f);
    volume->setSkew (4.0);
    volume->setUnits ("dB");
    // 80 of the 86 dB span from -80 up to +6, the place 0 dB holds on that span before skew.
    volume->setDefaultValue (80.0f / 86.0f);

    setUpRanged (*pan, -100.0f, 100.0f);
    pan->setUnits ("%");
    pan->setDefaultValue (0.5f);

    solo->setName ("S");
    solo->buttonMode = MidiParam::toggleMode;
    solo->setDefaultValue (0.0f);

    mute->buttonMode = MidiParam::toggleMode;
    mute->setDefaultValue (0.0f);

    // Each parameter's plain value starts at 0, set only where it is not already 0.
    for (auto* p : { volume.get(), pan.get(), mute.get(), solo.get() })
        if (p->getPlainValue() != 0.0f)
            p->setPlainValue (0.0f);

    refreshLook();
}

AudioNode::~AudioNode()
{
    // Parameters are released in the reverse order of their creation.
    solo.reset();
    mute.reset();
    pan.reset();
    volume.reset();
}

void AudioNode::refreshLook()
{
    // The style sheet is set up first so that the colours and icon below are read from it.
    ensureStyleSheet();
    auto& lf = juce::LookAndFeel::getDefaultLookAndFeel();

    solo->getValueObject()->setColour (lf.findColour (lightBlueColourId));
    mute->getValueObject()->setColour (lf.findColour (yellowColourId));
    mute->getValueObject()->setShapeA (StyleSheet::getDefaultIconPath (muteIconIndex));
}

float AudioNode::Levels::operator[] (int channel) const noexcept
{
    return juce::isPositiveAndBelow (channel, size()) ? values[channel].load (std::memory_order_relaxed) : 0.0f;
}

void AudioNode::Levels::set (int channel, float level) noexcept
{
    // Checks against the full capacity rather than size(), so a channel past the metered count can
    // still be stored.
    if (juce::isPositiveAndBelow (channel, capacity))
        values[channel].store (level, std::memory_order_relaxed);
}

void AudioNode::Levels::setSize (int numChannels) noexcept
{
    // Clamped to 2...8: a request for 1 channel still meters 2, and one for 12 meters 8.
    used.store (juce::jlimit (2, capacity, numChannels), std::memory_order_relaxed);
}

void AudioNode::prepare (int numChannels)
{
    for (auto* levels : { &inputRms, &inputPeak, &outputRms, &outputPeak })
        levels->setSize (juce::jmax (levels->size(), numChannels));
}

void AudioNode::prepareBlock()
{
    const int rate = (int) sharedData->audioSetup.sampleRate;

    // 10 ms in samples, rounded down: 48000 Hz gives 480 and 44100 Hz gives 441; a rate of 0 gives
    // 0.
    const int length = (int) std::floor (rate * 0.01);
    if (length != glideLength)
    {
        glideLength = length;
        // SmoothedValue takes its step count from rate x seconds: give it the length directly.
        for (auto& s : gainSmoothers)
        {
            const float current = s.getCurrentValue();
            const float target = s.getTargetValue();
            // reset() jumps to the target, so the current and target values are put back
            // afterwards and a glide in progress continues from where it was, now over the new
            // length.
            s.reset (juce::jmax (0, length));
            s.setCurrentAndTargetValue (current);
            s.setTargetValue (target);
        }
    }
}

void AudioNode::panGains (double p, double& left, double& right) noexcept
{
    // Clamping keeps 1/p and 1/(1-p) finite. At p = 0.5 both sides get 3 - 6 = -3 dB, about 0.708.
    // At p = 0.99 the left side gets about -297 dB, which gives 0, and the right side about -0.03
    // dB.
    p = juce::jlimit (0.01, 0.99, p);
    left = decibelsToGain (3.0 - 3.0 / (1.0 - p));
    right = decibelsToGain (3.0 - 3.0 / p);
}

void AudioNode::updateGains()
{
    prepareBlock();

    if (mute->getPlainValue() != 0.0f)
    {
        // Muting glides both gains to 0 over the glide length rather than cutting at once.
        for (auto& s : gainSmoothers)
            if (! nearlyEqual (s.getTargetValue(), 0.0f))
                s.setTargetValue (0.0f);
        return;
    }

    double left = 0.0, right = 0.0;
    panGains (pan->getNormalisedValue(), left, right);
    const double vol = decibelsToGain (volume->getPlainValue());

    const float targets[] = { (float) (vol * left), (float) (vol * right) };
    // A new target restarts the full glide from the current value, so a target only nearly equal
    // to the old one is left alone.
    for (int i = 0; i < 2; ++i)
        if (! nearlyEqual (gainSmoothers[i].getTargetValue(), targets[i]))
            gainSmoothers[i].setTargetValue (targets[i]);
}

void AudioNode::applyGains (juce::AudioBuffer<float>& buffer)
{
    prepareBlock();

    // With no sample rate the smoothers are not advanced either.
    if (sharedData->audioSetup.sampleRate == 0.0)
        return;

    const int n = buffer.getNumSamples();

    for (int ch = 0; ch < 2; ++ch)
    {
        auto& s = gainSmoothers[ch];
        const float start = s.getCurrentValue();
        // skip() runs for both smoothers even when the channel is missing or silent, so the glide
        // keeps pace with time on every block.
        const float end = s.skip (n);

        if (ch >= buffer.getNumChannels() || buffer.hasBeenCleared() || n <= 0)
            continue;

        if (nearlyEqual (start, end))
            buffer.applyGain (ch, 0, n, start);
        else
        {
            auto* d = buffer.getWritePointer (ch);
            // A linear ramp across the block: start 0, end 1 and n = 4 give the factors 0, 0.25,
            // 0.5 and 0.75. The end value itself is reached on the next block.
            const float step = (end - start) / (float) n;
            for (int k = 0; k < n; ++k)
                d[k] *= start + (float) k * step;
        }
    }
}

float AudioNode::getCurrentGain (int channel) const noexcept
{
    // Any channel maps to smoother 0 or 1 by its lowest bit, so channel 3 reads the right gain.
    return gainSmoothers[channel & 1].getCurrentValue();
}

float AudioNode::getTargetGain (int channel) const noexcept
{
    return gainSmoothers[channel & 1].getTargetValue();
}

unsigned AudioNode::meter (const juce::AudioBuffer<float>& buffer, Levels& rms, Levels& peak, float runawayLevel)
{
    unsigned runaway = 0;
    const int c = juce::jmin (buffer.getNumChannels(), rms.size(), peak.size());
    const int n = buffer.getNumSamples();

    const bool clear = buffer.hasBeenCleared();

    for (int ch = 0; ch < c; ++ch)
    {
        double x = 0.0, y = 0.0;

        if (! clear && n >= 1)
        {
            // Vectorised: every processor meters its input and output on every block.
            const auto m = qv::vecmath::sumOfSquaresAndPeak (buffer.getReadPointer (ch), n);
            // A NaN or an infinity anywhere leaves the sum of squares not finite.
            if (runawayLevel > 0.0f && ch < 32 && (! std::isfinite (m.sumOfSquares) || m.peak > runawayLevel))
                runaway |= 1u << ch;
            // RMS over the block, clamped to 0...1. A cleared or empty buffer leaves both values
            // at 0, so the meters fall away.
            x = juce::jlimit (0.0, 1.0, std::sqrt (m.sumOfSquares / n));
            y = juce::jlimit (0.0, 1.0, (double) m.peak);
        }

        auto follow = [ch] (Levels& levels, double v) {
            double l = levels[ch];
            if (v > l)
                l = v;
            // The level jumps up to a louder value at once, then moves 5% towards the new value
            // per block: from 0.5 with a silent block it falls to 0.475. Results below 1e-5 are
            // stored as 0.
            l = l * 0.95 + v * 0.05;
            levels.set (ch, l < 0.00001 ? 0.0f : (float) l);
        };

        follow (rms, x);
        follow (peak, y);
    }
    return runaway;
}

unsigned AudioNode::updateInputLevels (const juce::AudioBuffer<float>& buffer, float runawayLevel)
{
    return meter (buffer, inputRms, inputPeak, runawayLevel);
}

void AudioNode::updateLevels (const juce::AudioBuffer<float>& buffer)
{
    meter (buffer, outputRms, outputPeak, 0.0f);
}

void AudioNode::saveState (juce::ValueTree tree)
{
    for (auto* p : { volume.get(), pan.get(), mute.get(), solo.get() })
        p->writeState (tree);
}

void AudioNode::loadState (juce::ValueTree tree)
{
    for (auto* p : { volume.get(), pan.get(), mute.get(), solo.get() })
        p->readState (tree);
}
