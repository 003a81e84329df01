#include "AllocationCounter.h"
#include "EQReference.h"
#include "TestSupport.h"
#include "core/MySharedData.h"
#include "core/PostedWork.h"
#include "modules/analyser/FFTProcessor.h"
#include "modules/graphiceq/GraphicEQProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <thread>

namespace EqualiserModuleTestCases
{

namespace
{
    struct TestPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return PositionInfo(); }
    };
    TestPlayHead playHead;

    constexpr double pi = 3.14159265358979323846;

    void fillSine (juce::AudioBuffer<float>& b, double hz, double sr, int start, float amplitude = 0.5f)
    {
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (ch, i, amplitude * (float) std::sin (2 * pi * hz * (start + i) / sr));
    }

    int largestPoint (const float* values, int n)
    {
        int best = 0;
        for (int i = 1; i < n; ++i)
            if (values[i] > values[best])
                best = i;
        return best;
    }
} // namespace

TEST (FFTProcessor, MeasuresWithoutTouchingTheAudioAndFindsOneKilohertz)
{
    FFTProcessor analyser;
    EXPECT_EQ (analyser.getFftSize(), 2048);
    analyser.setPlayHead (&playHead);
    analyser.prepareToPlay (48000.0, 512);
    EXPECT_EQ (analyser.getFftSize(), 8192);
    EXPECT_EQ (analyser.getQueueSize(), 16384);

    juce::AudioBuffer<float> block (2, 512), copy (2, 512);
    juce::MidiBuffer midi;
    for (int b = 0; b < 20; ++b)
    {
        fillSine (block, 1000.0, 48000.0, b * 512);
        copy.makeCopyOf (block);
        analyser.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (block.getSample (ch, i), copy.getSample (ch, i));
    }
    EXPECT_TRUE (analyser.signalPresent.load());
    EXPECT_GT (analyser.lastProcessTime.load(), 0u);

    const int points = 256;
    const float* mel = analyser.getMelSpectrum (points);
    const int best = largestPoint (mel, points);
    const double centre = AnalyserCore::melPointFrequency (best, points);
    const double width = AnalyserCore::melPointFrequency (best + 1, points) - centre;
    EXPECT_NEAR (centre, 1000.0, width / 2);

    // The newest frame, read as bins: the peak lies in the bin of 1 kHz. The read never resizes
    // the queue the audio thread writes.
    const float* bins = analyser.getLinearSpectrum();
    EXPECT_EQ (largestPoint (bins, 4096), (int) std::lround (1000.0 * 8192 / 48000.0));
    EXPECT_EQ (analyser.getQueueSize(), 16384);

    // A silent block says so but still feeds the queue.
    block.clear();
    analyser.processBlock (block, midi);
    EXPECT_FALSE (analyser.signalPresent.load());
}

// With several frames queued, both spectra show the newest: 1 kHz then 3 kHz queued reads 3 kHz.
TEST (FFTProcessor, SpectraShowTheNewestQueuedFrame)
{
    for (const bool mel : { true, false })
    {
        SCOPED_TRACE (mel ? "mel" : "linear");
        FFTProcessor analyser;
        analyser.setPlayHead (&playHead);
        analyser.prepareToPlay (48000.0, 512);
        ASSERT_EQ (analyser.getFftSize(), 8192);

        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        for (int b = 0; b < 32; ++b) // two whole frames: the first at 1 kHz, the second at 3 kHz
        {
            fillSine (block, b < 16 ? 1000.0 : 3000.0, 48000.0, b * 512);
            analyser.processBlock (block, midi);
        }

        if (mel)
        {
            const int points = 256;
            const int best = largestPoint (analyser.getMelSpectrum (points), points);
            const double centre = AnalyserCore::melPointFrequency (best, points);
            const double width = AnalyserCore::melPointFrequency (best + 1, points) - centre;
            EXPECT_NEAR (centre, 3000.0, width);
        }
        else
        {
            EXPECT_EQ (largestPoint (analyser.getLinearSpectrum(), 4096), (int) std::lround (3000.0 * 8192 / 48000.0));
        }
    }
}

TEST (FFTProcessor, DisabledItMeasuresNothing)
{
    FFTProcessor analyser;
    analyser.setPlayHead (&playHead);
    analyser.prepareToPlay (44100.0, 256);
    analyser.enabledParam.setPlainValue (0.0f);

    juce::AudioBuffer<float> block (2, 256);
    fillSine (block, 440.0, 44100.0, 0);
    juce::MidiBuffer midi;
    analyser.processBlock (block, midi);
    EXPECT_EQ (analyser.lastProcessTime.load(), 0u);
    EXPECT_FALSE (analyser.signalPresent.load());

    std::vector<float> before (analyser.getMelSpectrum (64), analyser.getMelSpectrum (64) + 64);
    EXPECT_EQ (before, std::vector<float> (64, 0.0f)); // nothing queued: nothing to show
}

TEST (GraphicEQProcessor, RunsTheBankAndRebuildsOnQWithoutAllocating)
{
    GraphicEQProcessor eq;
    eq.setPlayHead (&playHead);
    eq.setPlayConfigDetails (2, 2, 48000.0, 512);
    eq.prepareToPlay (48000.0, 512);
    EXPECT_EQ (eq.analyser.getFftSize(), 8192);
    ASSERT_EQ (eq.getResponseCurve().size(), 256);

    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;

    // Every band at -100 dB: exact silence.
    for (int k = 0; k < 31; ++k)
        eq.getParamAt (2 + k)->setPlainValue (-100.0f);
    for (int b = 0; b < 4; ++b)
    {
        fillSine (block, 300.0, 48000.0, b * 512);
        eq.processBlock (block, midi);
    }
    EXPECT_EQ (block.getMagnitude (0, 512), 0.0f);

    // Band 10 alone: a tone inside it passes, one far outside hardly.
    eq.getParamAt (2 + 10)->setPlainValue (0.0f);
    auto levelOf = [&] (double hz)
    {
        float peak = 0.0f;
        for (int b = 0; b < 20; ++b)
        {
            fillSine (block, hz, 48000.0, b * 512);
            eq.processBlock (block, midi);
            if (b >= 10)
                peak = std::max (peak, block.getMagnitude (0, 0, 512));
        }
        return peak;
    };
    // (at 1300 Hz band 10's two filters give 0.58 with the default "Q")
    EXPECT_GT (levelOf (1300.0), 0.28f);
    EXPECT_LT (levelOf (150.0), 0.01f);

    // "Q" moved on the audio thread: posted, rebuilt on the message thread, taken up by the next
    // block; nothing on the audio thread allocates.
    const auto curveBefore = eq.getResponseCurve();
    long allocations = 0;
    std::thread audio ([&]
    {
        qvtest::ScopedAllocationCount count;
        eq.getParamAt (1)->setPlainValue (8.0f);
        fillSine (block, 1300.0, 48000.0, 0);
        eq.processBlock (block, midi);
        allocations = count.count();
    });
    audio.join();
    EXPECT_EQ (allocations, 0);
    EXPECT_TRUE (qvtest::pumpUntil ([&] { return eq.getResponseCurve() != curveBefore; }, 3000));
    // A narrow "Q" lifts the band's middle: its crossovers resonate.
    EXPECT_GT (levelOf (1300.0), 0.5f);
}

// Blocks of any length up to the prepared size, in any order, take no new memory.
TEST (GraphicEQProcessor, AnyBlockLengthWithinThePreparedSizeAllocatesNothing)
{
    if (! qvtest::allocationsAreCounted())
        GTEST_SKIP() << "allocations are not counted in sanitizer builds";

    GraphicEQProcessor eq;
    eq.setPlayHead (&playHead);
    eq.setPlayConfigDetails (2, 2, 48000.0, 512);
    eq.prepareToPlay (48000.0, 512);
    for (int k = 0; k < 31; ++k)
        eq.getParamAt (2 + k)->setPlainValue (k % 2 == 0 ? 6.0f : -6.0f);

    juce::AudioBuffer<float> storage (2, 512);
    juce::MidiBuffer midi;
    long allocations = 0;
    int done = 0;
    for (int round = 0; round < 3; ++round)
        for (int n : { 64, 512, 1, 300, 511, 128, 512, 7 })
        {
            juce::AudioBuffer<float> b (storage.getArrayOfWritePointers(), 2, n);
            fillSine (b, 1000.0, 48000.0, done);
            done += n;
            const qvtest::ScopedAllocationCount count;
            eq.processBlock (b, midi);
            allocations += count.count();
        }
    EXPECT_EQ (allocations, 0);
}

// The response curve weights each band by the gain its ramp ends on, as the audio thread took it:
// nothing before the first block, and a band moved since the last block still at its old gain.
TEST (GraphicEQProcessor, ResponseCurveWeightsTheGainsTheAudioThreadTook)
{
    const double rate = getSharedData()->audioSetup.sampleRate;
    GraphicEQProcessor eq;
    eq.setPlayHead (&playHead);
    eq.setPlayConfigDetails (2, 2, rate, 512);
    eq.prepareToPlay (rate, 512);

    const auto before = eq.getResponseCurve();
    ASSERT_EQ (before.size(), 256);
    for (float v : before)
        ASSERT_EQ (v, 0.0f);

    for (int k = 0; k < 31; ++k)
        eq.getParamAt (2 + k)->setPlainValue (-100.0f);
    eq.getParamAt (2 + 10)->setPlainValue (0.0f);
    eq.getParamAt (2 + 3)->setPlainValue (6.0f);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    fillSine (block, 1000.0, rate, 0);
    eq.processBlock (block, midi);

    // Moved after the block: not yet taken.
    eq.getParamAt (2 + 20)->setPlainValue (0.0f);
    eq.rebuildBandFilters();
    const auto curve = eq.getResponseCurve();
    ASSERT_EQ (curve.size(), 256);

    const double q = eq.getQ();
    const double gains[31] = { 0, 0, 0, std::pow (10.0, 6.0 / 20.0), 0, 0, 0, 0, 0, 0, 1.0 };
    double largest = 0.0;
    for (int p = 0; p < 256; ++p)
    {
        const double mel = p / 256.0 * 3785.165 + 31.748415;
        const double hz = (std::pow (10.0, mel / 2595.0) - 1.0) * 700.0;
        double sum = 0.0;
        for (int k = 0; k < 31; ++k)
        {
            if (gains[k] == 0.0)
                continue;
            std::complex<double> h = 1.0;
            if (k < 30)
                h *= eqref::lowPass (eqref::crossover (k), (int) rate, q).response (hz, (int) rate);
            if (k > 0)
                h *= eqref::highPass (eqref::crossover (k - 1), (int) rate, q).response (hz, (int) rate);
            sum += std::abs (h) * gains[k];
        }
        const double expected = sum / 31.0;
        largest = std::max (largest, expected);
        EXPECT_NEAR (curve[p], expected, 1e-3 * expected + 1e-6) << p << " at " << hz << " Hz";
    }
    EXPECT_GT (largest, 0.02); // the two bands show
}

// Preparing on the host's thread while the message thread rebuilds for "Q" and reads the curve:
// with nothing changed each computes the same curve, and every read sees it whole.
TEST (GraphicEQProcessor, PrepareAndRebuildOnTwoThreadsKeepTheCurveWhole)
{
    GraphicEQProcessor eq;
    eq.setPlayHead (&playHead);
    eq.setPlayConfigDetails (2, 2, 48000.0, 512);
    eq.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    fillSine (block, 1000.0, 48000.0, 0);
    eq.processBlock (block, midi); // every band at 0 dB taken
    eq.rebuildBandFilters();
    const auto reference = eq.getResponseCurve();
    ASSERT_EQ (reference.size(), 256);
    ASSERT_GT (reference[128], 0.0f);

    std::atomic<bool> running { true };
    std::thread host ([&] {
        while (running.load())
            eq.prepare (48000.0, 512);
    });

    int torn = 0;
    for (int k = 0; k < 300; ++k)
    {
        eq.rebuildBandFilters();
        if (eq.getResponseCurve() != reference)
            ++torn;
    }
    running = false;
    host.join();
    EXPECT_EQ (torn, 0);
}

} // namespace EqualiserModuleTestCases
