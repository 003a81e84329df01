#pragma once

#include "core/SampleFifo.h"
#include "modules/compressor/GainComputer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// The compressor's per-sample loop: for each of two detector channels a windowed RMS (or a
// decaying peak), attack/release smoothing, the static gain computer, one gain per sample, and
// decimated level histories for the panel.
//
// Audio thread only, except reserve() and the consumer side of the history FIFOs. Once reserve()
// has seen the longest block and the window is at most maxWindow, process() never allocates.
class CompressorDetector
{
public:
    // What one block is computed with.
    struct Settings
    {
        GainComputerSettings curve;
        float attackMs = 0.0f;
        float releaseMs = 0.0f;
        float window = 16.0f; // samples; not a whole number rebuilds the windows at every block
        bool usePeak = false;
        bool autoRelease = false;
        bool feedback = false;
        double sampleRate = 44100.0;
        float historyRate = 200.0f; // entries per second and channel
        bool recordHistory = false; // the transport is playing
    };

    static constexpr int maxWindow = 1000;
    static constexpr int historySize = 1000;

    CompressorDetector();

    // Makes room for blocks of up to maxBlockSize samples (message thread, before processing).
    void reserve (int maxBlockSize);

    // Fills the gain curves for the first numSamples samples of detector channels 0 and 1.
    // A buffer without channels changes nothing; a single channel drives both curves.
    void process (const juce::AudioBuffer<float>& detector, int numSamples, const Settings& settings) noexcept;

    // Gains of the last block, one per sample.
    const float* getGainCurve (int channel) const noexcept { return gainCurves[channel & 1].data(); }
    int getGainCurveCapacity() const noexcept { return (int) gainCurves[0].size(); }

    // Running sums and peaks back to 0 (prepare).
    void resetLevels() noexcept;

    // Zeroes both RMS windows, their sums and write positions (after a NaN).
    void clearWindows() noexcept;

    // Attack/release coefficient for a time in ms at a sample rate; 0 for a time of 0.
    static double timeToCoefficient (float ms, double sampleRate) noexcept;

    float envelope[2] {};
    float displayEnvelope[2] {};
    float runningSum[2] {};
    float peak[2] {};
    int historyCounter[2] {};

    // Consumer side read by the panel.
    SampleFifo inputHistory[2], outputHistory[2], gainHistory[2];

private:
    void resizeWindow (int channel, int length) noexcept;

    std::vector<float> gainCurves[2];
    std::vector<float> windows[2];
    int windowPosition[2] {};

    JUCE_DECLARE_NON_COPYABLE (CompressorDetector)
};
