#pragma once

#include "core/simd/SimdLevel.h"
#include "modules/graphiceq/GraphicEQKernel.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <mutex>

// The equaliser's 31-band crossover filter bank: band 0 is a low-pass at f(0), band k (1..29) a
// low-pass at f(k) followed by a high-pass at f(k-1), band 30 a high-pass at f(29); all 60
// second-order filters of a channel share one "Q". Each band is weighted by its gain, ramped
// linearly across a block towards its target, and the bands are summed. The sum is not flat
// (the crossovers are not complementary); that is the equaliser's sound.
//
// Threads: prepare() and setQ() run off the audio thread (they may allocate nothing but take a
// lock among themselves); they design a complete coefficient set and publish it without a lock.
// setTargetGain() and process() belong to the audio thread, which adopts the newest published set
// at the start of its next block and then ends every gain ramp at its target. process() neither
// allocates nor locks.
class GraphicEQBank
{
public:
    static constexpr int numBands = 31;
    static constexpr int numCrossovers = numBands - 1;
    static constexpr float silentGainDecibels = -100.0f;

    // The crossover between band j and band j + 1 (j = 0..29), and the frequency band j is
    // named after (j = 0..30): mel-spaced from 20 Hz towards 20 kHz, in single precision.
    static float bandFrequency (int j) noexcept;
    static int bandLabelFrequency (int j) noexcept { return static_cast<int> (bandFrequency (j)); }

    // A band's linear gain for a value in dB: 0 at or below -100 dB.
    static float gainFromDecibels (float decibels) noexcept;

    // A crossover at or above this fraction of the sample rate is not designed (see prepare).
    static constexpr double highestCrossoverFraction = 0.49;

    // |H| of one band's filters (without its gain) at `hz`, designed for `sampleRate` (truncated
    // to whole Hz) and "Q" as the bank designs them; 0 for a band that passes nothing there.
    static double bandMagnitude (int band, double hz, double sampleRate, float q) noexcept;

    explicit GraphicEQBank (qv::simd::Level level = qv::simd::detectedLevel());

    // Designs the filters for the rate (truncated to whole Hz) and "Q", and sets the ramp length
    // to floor (rate x 0.01) samples. Filter states are kept. Call while the audio thread is not
    // processing (it adopts the new set at its next block either way).
    // A crossover at or above 0.49 x rate has no filters: the band below it then extends to the
    // top of the spectrum and the bands above it pass nothing.
    void prepare (double sampleRate, float q);

    // New coefficients for all crossovers; filter states are kept, running ramps end when the
    // audio thread adopts them. Any thread but the audio thread. q is clamped to 0.01..20.
    void setQ (float q);

    // Audio thread: the gain band `band` ramps to from the next process() call on.
    void setTargetGain (int band, float linearGain) noexcept;

    // Audio thread: equalises two channels, in place or from `input` into `output`.
    void process (float* const* channels, int numSamples) noexcept { process (channels, channels, numSamples); }
    void process (const float* const* input, float* const* output, int numSamples) noexcept;

    // Any thread: the gain band `band` ramps to, as the audio thread took it in its last block
    // (0 before the first). A new coefficient set ends every ramp there.
    float getSettledGain (int band) const noexcept
    {
        return juce::isPositiveAndBelow (band, numBands) ? settledGains[(size_t) band].load (std::memory_order_relaxed) : 0.0f;
    }

    // For the audio thread and tests: the band's gain as it stands after the last block.
    float getCurrentGain (int band) const noexcept { return gains[(size_t) band].getCurrentValue(); }
    bool isRamping (int band) const noexcept { return gains[(size_t) band].isSmoothing(); }
    // Whether the band's filters ran in the last block (false when it was silent at both ends).
    bool didBandRun (int band) const noexcept { return bandRan[(size_t) band]; }
    int getRampLength() const noexcept { return active->rampLength; }
    int getSampleRate() const noexcept { return active->sampleRate; }
    qv::simd::Level getSimdLevel() const noexcept { return level; }

    // Whether the set in use has `band`'s low-pass (stage 0) or high-pass (stage 1).
    bool hasFilter (int band, int stage) const noexcept { return active->hasFilter[band][stage]; }

private:
    struct alignas (64) CoefficientSet
    {
        float rows[qv::eqkernel::numCoefficientRows][qv::eqkernel::numLanes];
        float bandScale[numBands];  // product of the band's numerator factors, applied with its gain
        bool bandSilent[numBands];
        bool hasFilter[numBands][2];
        int sampleRate = 0;
        int rampLength = 0;
        bool valid = false;
    };

    // One second-order section: c (1 + k1 z^-1 + z^-2) / (1 + a1 z^-1 + a2 z^-2).
    struct Section
    {
        double c = 1.0, k1 = 0.0, a1 = 0.0, a2 = 1.0;
        bool present = false;
    };
    // Band `band`'s low-pass (stage 0) or high-pass (stage 1); absent when the band has none or
    // its crossover is out of reach at this rate.
    static Section designSection (int band, int stage, int sampleRate, float q) noexcept;

    void design (CoefficientSet& set, int sampleRate, float q) const noexcept;
    void publish (CoefficientSet*& written);
    void adoptPendingSet() noexcept;

    qv::simd::Level level;
    const qv::eqkernel::Kernels& kernels;

    // Triple buffer between the designing threads and the audio thread: the writer fills its
    // private set and swaps it into `handover`; the audio thread swaps `handover` with its own
    // set when the fresh bit is set. Neither side waits.
    static constexpr int freshBit = 4;
    std::array<CoefficientSet, 3> sets {};
    std::atomic<int> handover { 1 };
    CoefficientSet* writing = &sets[2];   // designing threads, under writerLock
    CoefficientSet* active = &sets[0];    // audio thread
    std::mutex writerLock;
    int designedSampleRate = 0;           // under writerLock
    float designedQ = 0.70710677f;        // under writerLock

    // Audio thread only.
    alignas (64) float state[qv::eqkernel::numStateRows][qv::eqkernel::numLanes] {};
    alignas (64) float laneGain[qv::eqkernel::numLanes] {};
    alignas (64) float laneStep[qv::eqkernel::numLanes] {};
    alignas (64) float savedState[qv::eqkernel::numStateRows][qv::eqkernel::numLanes] {};
    alignas (64) float scratch[2 * qv::eqkernel::maxChunk * 16] {};
    std::array<juce::SmoothedValue<float>, numBands> gains;
    std::array<float, numBands> targets {};
    std::array<bool, numBands> bandRan {};

    // Written by the audio thread, read anywhere.
    std::array<std::atomic<float>, numBands> settledGains {};

    JUCE_DECLARE_NON_COPYABLE (GraphicEQBank)
};
