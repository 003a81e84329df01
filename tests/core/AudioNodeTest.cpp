/*
 * Checks an AudioNode's gain stage and meters against values worked out independently. Pan, volume
 * and mute are set through the node's parameters, updateGains computes a target gain per channel,
 * and applyGains ramps a buffer from the current gain toward those targets. The gain tests fix the
 * shared sample rate with SampleRateScope, because the glide length is counted in samples: 441 at
 * 44100 Hz, or 10 ms. updateLevels and updateInputLevels fill peak and RMS arrays whose size
 * prepare sets.
 */
#include "core/AudioNode.h"
#include "core/MidiParam.h"
#include "core/MySharedData.h"
#include "core/Constants.h"
#include "ui/toolkit/StyleSheet.h"
#include "core/ParameterAutomator.h"

#include <gtest/gtest.h>

namespace AudioNodeTestCases
{

namespace
{
    // The pan law written out independently: dB = 3 - 3/(1-p) left, 3 - 3/p right.
    double referenceGain (double db) { return db > -100.0 ? std::pow (10.0, db / 20.0) : 0.0; }

    // Sets the shared audio setup's sample rate for one scope and puts the previous rate back on
    // destruction, so one test's rate does not carry into the next. Holding the shared pointer
    // keeps the data alive until the rate is restored.
    struct SampleRateScope
    {
        explicit SampleRateScope (double rate) : data (getSharedData()), old (data->audioSetup.sampleRate) { data->audioSetup.sampleRate = rate; }
        ~SampleRateScope() { data->audioSetup.sampleRate = old; }
        std::shared_ptr<MySharedData> data;
        double old;
    };
} // namespace

TEST (AudioNode, PanLawTable)
{
    struct Case
    {
        float panPercent;
        double left;
        double right;
    };

    const Case cases[] = {
        { 0.0f, 0.7079458, 0.7079458 },
        { 100.0f, 0.0, 0.9965173 },
        { -100.0f, 0.9965173, 0.0 },
        { 50.0f, referenceGain (3.0 - 3.0 / 0.25), referenceGain (3.0 - 3.0 / 0.75) },
    };

    SampleRateScope rate (44100.0);

    for (const auto& c : cases)
    {
        AudioNode node;
        node.pan->setPlainValue (c.panPercent);
        node.updateGains();
        EXPECT_NEAR (node.getTargetGain (0), c.left, 1.0e-6) << c.panPercent;
        EXPECT_NEAR (node.getTargetGain (1), c.right, 1.0e-6) << c.panPercent;
    }
}

TEST (AudioNode, ConstructedWithItsParameters)
{
    AudioNode node;
    EXPECT_EQ (node.volume->getPlainValue(), 0.0f);
    EXPECT_EQ (node.volume->getUnits(), "dB");
    EXPECT_EQ (node.volume->getFullRange().skew, 4.0f);
    EXPECT_NEAR (node.volume->getValueObject()->getDefaultValue(), 80.0f / 86.0f, 1.0e-6f);
    EXPECT_EQ (node.pan->getUnits(), "%");
    EXPECT_EQ (node.pan->getFullRange().start, -100.0f);
    EXPECT_EQ (node.solo->getName (100), "S");
    EXPECT_EQ (node.mute->buttonMode, MidiParam::toggleMode);
    // Before any updateGains the current gain is zero, so the first processed block glides up from
    // silence.
    EXPECT_EQ (node.getCurrentGain (0), 0.0f);

    // The host's reset of "Volume" is 0 dB.
    node.volume->setPlainValue (-20.0f);
    // Going out through the normalised default and back in lands only within 1e-3 of 0 dB, not
    // exactly on it.
    node.volume->setValue (node.volume->getDefaultValue());
    EXPECT_NEAR (node.volume->getPlainValue(), 0.0f, 1.0e-3f);
}

TEST (AudioNode, MuteAndMinimumVolume)
{
    SampleRateScope rate (44100.0);
    AudioNode node;
    node.pan->setPlainValue (60.0f);
    node.mute->setPlainValue (1.0f);
    node.updateGains();
    // Mute silences both sides even with the pan off centre.
    EXPECT_EQ (node.getTargetGain (0), 0.0f);
    EXPECT_EQ (node.getTargetGain (1), 0.0f);

    node.mute->setPlainValue (0.0f);
    node.pan->setPlainValue (0.0f);
    node.volume->setPlainValue (-80.0f);
    node.updateGains();
    // -80 dB is a factor of 0.0001, and it multiplies the centre pan gain.
    EXPECT_NEAR (node.getTargetGain (0), 0.0001 * 0.7079458, 1.0e-9);
}

TEST (AudioNode, GlideContinuesAcrossBlocksSampleExactly)
{
    SampleRateScope rate (44100.0);
    AudioNode node;
    node.updateGains(); // 0 dB, centre: both glide from 0 to -3 dB over 441 samples

    const double target = 0.7079458;
    const int blockSize = 64, steps = 441;

    for (int b = 0; b < 10; ++b)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, blockSize);

        // Calling updateGains on every block with unchanged parameters must not restart the glide.
        node.updateGains();
        node.applyGains (buffer);

        // Each block's expected ramp runs between its start and end fractions of the 441 steps.
        // Block 6, for instance, goes from 384/441 toward 441/441 of the target, spread evenly
        // over all 64 samples; from block 7 on, both ends equal the target, so the output is flat.
        const double start = target * juce::jmin (b * blockSize, steps) / steps;
        const double end = target * juce::jmin ((b + 1) * blockSize, steps) / steps;

        for (int k = 0; k < blockSize; ++k)
        {
            const double expected = start + k * (end - start) / blockSize;
            ASSERT_NEAR (buffer.getSample (0, k), expected, 2.0e-6) << "block " << b << " sample " << k;
            ASSERT_NEAR (buffer.getSample (1, k), expected, 2.0e-6) << "block " << b << " sample " << k;
        }
    }

    EXPECT_NEAR (node.getCurrentGain (0), target, 1.0e-6);
}

TEST (AudioNode, WithoutASampleRateTheBufferIsLeftAlone)
{
    // With a rate of zero there is no glide length, and applyGains must leave the buffer exactly
    // as it was.
    SampleRateScope rate (0.0);
    AudioNode node;
    node.updateGains();
    juce::AudioBuffer<float> buffer (2, 16);
    buffer.clear();
    buffer.setSample (0, 3, 0.5f);
    node.applyGains (buffer);
    EXPECT_EQ (buffer.getSample (0, 3), 0.5f);
}

TEST (AudioNode, LevelsRiseAtOnceAndFallByFivePercent)
{
    AudioNode node;
    juce::AudioBuffer<float> loud (3, 32);
    loud.clear();
    loud.setSample (0, 5, 2.0f);

    // Unprepared for a third channel, the meters take the two they have room for.
    node.updateLevels (loud);
    // An unprepared node has two meter slots, so the third channel is ignored.
    EXPECT_EQ (node.outputPeak.size(), 2);

    node.prepare (3);
    node.updateLevels (loud);
    EXPECT_EQ (node.outputPeak.size(), 3);
    // The 2.0 input peak is expected to read 1.0, capped at full scale.
    EXPECT_FLOAT_EQ (node.outputPeak[0], 1.0f);

    juce::AudioBuffer<float> silent (3, 32);
    silent.clear();
    node.updateLevels (silent);
    // With no louder input, each block multiplies the held peak by 0.95: 1 becomes 0.95, then
    // 0.9025.
    EXPECT_FLOAT_EQ (node.outputPeak[0], 0.95f);
    node.updateLevels (silent);
    EXPECT_FLOAT_EQ (node.outputPeak[0], 0.9025f);

    for (int i = 0; i < 300; ++i)
        node.updateLevels (silent);
    // After 302 falls, 0.95^302 is still about 2e-7, so the exact zero expected here means the
    // meter drops small levels to zero.
    EXPECT_EQ (node.outputPeak[0], 0.0f);

    juce::AudioBuffer<float> sine (2, 100);
    for (int k = 0; k < 100; ++k)
        sine.setSample (0, k, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * k / 100.0));
    sine.clear (1, 0, 100);
    node.updateInputLevels (sine);
    // One whole period of a sine with amplitude 0.5, 100 samples long, has an RMS of 0.5/sqrt(2),
    // about 0.35355.
    EXPECT_NEAR (node.inputRms[0], 0.5 / std::sqrt (2.0), 1.0e-5);
}

} // namespace AudioNodeTestCases
