#include "AllocationCounter.h"
#include "TestSupport.h"
#include "core/ButterworthLowPass.h"
#include "core/MoravelProcessor.h"
#include "core/SaturationLimiter.h"
#include "modules/graphiceq/GraphicEQBank.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <thread>
#include <vector>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace OutputStagesTestCases
{

namespace
{
    constexpr double pi = 3.14159265358979323846;

    // Steady-state gain in dB of the low-pass for a sine at `hz`, measured by correlating the
    // second half of a rendered tone with sine and cosine at that frequency.
    double measuredGainDb (double hz, double sr)
    {
        ButterworthLowPass filter;
        filter.prepare (sr);
        const int n = (int) sr; // one second
        std::vector<float> left ((size_t) n), right ((size_t) n);
        for (int i = 0; i < n; ++i)
            left[(size_t) i] = right[(size_t) i] = (float) std::sin (2 * pi * hz * i / sr);
        for (int pos = 0; pos < n; pos += 512)
            filter.process (left.data() + pos, right.data() + pos, std::min (512, n - pos));

        double c = 0, s = 0;
        for (int i = n / 2; i < n; ++i)
        {
            c += left[(size_t) i] * std::cos (2 * pi * hz * i / sr);
            s += left[(size_t) i] * std::sin (2 * pi * hz * i / sr);
        }
        return 20 * std::log10 (2 * std::hypot (c, s) / (n - n / 2));
    }
} // namespace

TEST (ButterworthLowPass, IsDownThreeDecibelsAtEightKilohertz)
{
    juce::ScopedNoDenormals noDenormals;
    EXPECT_NEAR (measuredGainDb (8000.0, 48000.0), -3.0103, 0.01);
    EXPECT_NEAR (measuredGainDb (12000.0, 48000.0), -10.0, 0.02);
    EXPECT_NEAR (measuredGainDb (1000.0, 48000.0), 0.0, 0.01);
    EXPECT_NEAR (measuredGainDb (8000.0, 44100.0), -3.0103, 0.01);

    // The bilinear design: at 44.1 kHz n = 1 / tan (8000 pi / 44100) = 1.5604706.
    const double n = 1.5604706, c1 = 1.0 / (1.0 + std::sqrt (2.0) * n + n * n);
    const auto c = ButterworthLowPass::design (44100.0);
    EXPECT_NEAR (c.b0, c1, 1e-7);
    EXPECT_NEAR (c.b1, 2 * c1, 1e-7);
    EXPECT_NEAR (c.a1, 2 * c1 * (1 - n * n), 1e-6);
    EXPECT_NEAR (c.a2, c1 * (1 - std::sqrt (2.0) * n + n * n), 1e-6);
}

TEST (ButterworthLowPass, PassesUnchangedWhenEightKilohertzIsBeyondReach)
{
    for (double sr : { 8000.0, 11025.0, 16000.0 })
    {
        ButterworthLowPass filter;
        filter.prepare (sr);
        std::vector<float> left (1000), right (1000);
        for (size_t i = 0; i < left.size(); ++i)
            left[i] = right[i] = (float) std::sin (0.3 * (double) i);
        const auto original = left;
        filter.process (left.data(), right.data(), (int) left.size());
        EXPECT_EQ (left, original) << sr;
    }

    // Just above the limit the filter is designed and stays finite.
    ButterworthLowPass filter;
    filter.prepare (16400.0);
    std::vector<float> left (20000, 1.0f), right (20000, -1.0f);
    filter.process (left.data(), right.data(), (int) left.size());
    EXPECT_NEAR (left.back(), 1.0f, 1e-4f);
}

// The whole product path after the analyser: equaliser, limiter, low-pass. A loud input comes
// out of the limiter at exactly full scale, and steady-state rendering never allocates.
TEST (OutputStages, ProductPathIsBoundedAndDoesNotAllocate)
{
    juce::ScopedNoDenormals noDenormals;
    GraphicEQBank bank;
    SaturationLimiter limiter;
    ButterworthLowPass lowPass;
    bank.prepare (48000.0, 0.70710677f);
    lowPass.prepare (48000.0);

    juce::AudioBuffer<float> buffer (2, 512);
    long allocations = 0;
    float limiterPeak = 0.0f;
    for (int block = 0; block < 300; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (c, i, 8.0f * (float) std::sin (2 * pi * 300.0 * (block * 512 + i) / 48000.0));
        if (block == 150)
            bank.setQ (4.0f);

        qvtest::ScopedAllocationCount count;
        for (int k = 0; k < 31; ++k)
            bank.setTargetGain (k, GraphicEQBank::gainFromDecibels (k % 2 == 0 ? 6.0f : -6.0f));
        auto* ch = buffer.getArrayOfWritePointers();
        bank.process (ch, 512);
        limiter.process (ch, 2, 512);
        for (int c = 0; c < 2; ++c)
            limiterPeak = std::max (limiterPeak, buffer.getMagnitude (c, 0, 512));
        lowPass.process (ch[0], ch[1], 512);
        allocations += count.count();
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (limiterPeak, 1.0f);
}

// The whole product block, as the host calls it (base with dry/wet, MIDI pass-through, output
// stage and meters; equaliser with analyser; limiter; low-pass), in steady state on an audio
// thread: no allocation by new, malloc or JUCE's heap blocks.
TEST (OutputStages, ProductBlockWithEveryStageOnAllocatesNothing)
{
    if (! qvtest::allocationsAreCounted())
        GTEST_SKIP() << "allocations are not counted in sanitizer builds";

    struct StoppedHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return PositionInfo(); }
    } playHead;

    std::unique_ptr<MoravelProcessor> product (static_cast<MoravelProcessor*> (createPluginFilter()));
    product->setPlayHead (&playHead);
    product->prepareToPlay (48000.0, 512);
    qvtest::pump (100);
    product->getParamAt (MoravelProcessor::enabledIndex)->setPlainValue (1.0f);
    product->getParamAt (MoravelProcessor::limiterIndex)->setPlainValue (1.0f);
    product->getParamAt (MoravelProcessor::filterIndex)->setPlainValue (1.0f);
    for (int k = 0; k < GraphicEQBank::numBands; ++k)
        product->getParamAt (MoravelProcessor::firstBandIndex + k)->setPlainValue (k % 2 == 0 ? 6.0f : -6.0f);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    long allocations = -1;
    float peak = 0.0f;

    std::thread audio ([&]
    {
        auto runBlock = [&] (int block)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (ch, i, 2.0f * std::sin (0.01f * (float) (block * 512 + i)));
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 3);
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), 500);
            product->processBlock (buffer, midi);
        };
        for (int block = 0; block < 20; ++block)
            runBlock (block);

        qvtest::ScopedAllocationCount count;
        for (int block = 20; block < 220; ++block)
        {
            runBlock (block);
            peak = std::max (peak, buffer.getMagnitude (0, 512));
        }
        allocations = count.count();
    });
    audio.join();
    qvtest::pump (50);

    EXPECT_EQ (allocations, 0);
    EXPECT_GT (peak, 0.1f);  // the product ran
    EXPECT_LE (peak, 1.0f);  // behind the limiter
}

// The counter the allocation tests rely on sees every route to the heap.
TEST (OutputStages, AllocationCounterSeesNewMallocAndJuceBlocks)
{
    if (! qvtest::allocationsAreCounted())
        GTEST_SKIP() << "allocations are not counted in sanitizer builds";
    long afterNew = 0, afterHeapBlock = 0, afterBuffer = 0;
    {
        qvtest::ScopedAllocationCount count;
        int* volatile p = new int (3);
        delete p;
        afterNew = count.count();
        juce::HeapBlock<float> block (64);
        float* volatile data = block.get();
        data[0] = 1.0f;
        afterHeapBlock = count.count();
        juce::AudioBuffer<float> buffer (2, 100);
        float* volatile samples = buffer.getWritePointer (1);
        samples[0] = 1.0f;
        afterBuffer = count.count();
    }
    EXPECT_EQ (afterNew, 1);
    EXPECT_EQ (afterHeapBlock, 2);
    EXPECT_EQ (afterBuffer, 3);
}

} // namespace OutputStagesTestCases
