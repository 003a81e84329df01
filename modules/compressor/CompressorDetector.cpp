/*
 * Holds the per-sample detector code. The constructor sizes the windows and pre-fills the
 * histories, reserve and resizeWindow size storage, and resetLevels and clearWindows zero running
 * state. process turns each of two detector channels into one gain per sample. For each channel,
 * process copies the running sum, peak, envelope and window position into locals, runs the block
 * and writes them back. Successive calls therefore continue one signal across blocks.
 */
#include "modules/compressor/CompressorDetector.h"

#include <cmath>

CompressorDetector::CompressorDetector()
{
    // Capacity for the longest window is taken now, so resizeWindow never allocates later. The 16
    // zeroed entries match the default window of 16 samples in Settings.
    for (auto& w : windows)
    {
        w.reserve ((size_t) maxWindow);
        w.assign (16, 0.0f);
    }

    // The panel's graphs start full, at silence and no gain change.
    const std::vector<float> silence (historySize / 2, -100.0f);
    // Half of each 1000-entry FIFO, 500 values, is pushed: -100 dB for the level graphs and 0 dB
    // for the gain graph.
    const std::vector<float> unity (historySize / 2, 0.0f);

    for (int j = 0; j < 2; ++j)
    {
        for (auto* fifo : { &inputHistory[j], &outputHistory[j], &gainHistory[j] })
            fifo->setSize (historySize);

        inputHistory[j].push (silence.data(), (int) silence.size());
        outputHistory[j].push (silence.data(), (int) silence.size());
        gainHistory[j].push (unity.data(), (int) unity.size());
    }
}

void CompressorDetector::reserve (int maxBlockSize)
{
    // Only grows. A smaller maxBlockSize keeps the larger curves.
    for (auto& curve : gainCurves)
        if ((int) curve.size() < maxBlockSize)
            curve.resize ((size_t) maxBlockSize, 0.0f);
}

void CompressorDetector::resetLevels() noexcept
{
    for (int j = 0; j < 2; ++j)
    {
        runningSum[j] = 0.0f;
        peak[j] = 0.0f;
    }
}

void CompressorDetector::clearWindows() noexcept
{
    for (int j = 0; j < 2; ++j)
    {
        std::fill (windows[j].begin(), windows[j].end(), 0.0f);
        windowPosition[j] = 0;
        runningSum[j] = 0.0f;
    }
}

void CompressorDetector::resizeWindow (int channel, int length) noexcept
{
    // Within the reserved capacity this neither allocates nor frees.
    windows[channel].assign ((size_t) juce::jmax (0, length), 0.0f);
    windowPosition[channel] = 0;
    runningSum[channel] = 0.0f;
}

double CompressorDetector::timeToCoefficient (float ms, double sampleRate) noexcept
{
    // Gives exp(-1000 / (ms · sampleRate)). For example, 10 ms at 48000 Hz gives exp(-0.00208) ≈
    // 0.9979, so the envelope moves about 0.2% of the way to the level each sample. A coefficient
    // of 0 makes the envelope jump straight to the level.
    if (ms == 0.0f)
        return 0.0;

    return std::exp (-1.0 / sampleRate * (double) (1000.0f / ms));
}

void CompressorDetector::process (const juce::AudioBuffer<float>& detector, int numSamples, const Settings& s) noexcept
{
    const juce::ScopedNoDenormals noDenormals;

    const double rate = s.sampleRate;
    const float attack = (float) timeToCoefficient (s.attackMs, rate);
    float release = (float) timeToCoefficient (s.releaseMs, rate);

    const int numChannels = detector.getNumChannels();
    if (numChannels == 0 || numSamples <= 0)
        return;

    // Never reads past the detector buffer, even if the caller asks for more samples than it
    // holds.
    numSamples = juce::jmin (numSamples, detector.getNumSamples());

    const float window = s.window;
    // The window in whole samples, at least 1. peakDecay lets the held peak fall by 1/window per
    // sample, e.g. 0.9961 for 256. historyInterval is the number of samples per history entry,
    // e.g. 48000 / 200 = 240.
    const int windowLength = juce::jmax (1, (int) window);
    const float peakDecay = 1.0f - 1.0f / window;
    const int historyInterval = juce::jmax (1, (int) (rate / (double) s.historyRate));
    const int mode = s.curve.mode;

    for (int j = 0; j < 2; ++j)
    {
        auto& curve = gainCurves[j];
        // Grows only when reserve() did not cover this block size. Apart from a window longer than
        // maxWindow, this is the only way process allocates.
        if ((int) curve.size() < numSamples)
            curve.resize ((size_t) numSamples, 0.0f);

        auto& w = windows[j];
        if ((float) w.size() != window)
            resizeWindow (j, windowLength);

        // With a single-channel buffer, channel 1 reads channel 0.
        const float* input = detector.getReadPointer (juce::jmin (j, numChannels - 1));
        float* gains = curve.data();
        float* windowData = w.data();
        const int length = (int) w.size();

        float sum = runningSum[j];
        float pk = peak[j];
        float env = envelope[j];
        int position = windowPosition[j];

        for (int i = 0; i < numSamples; ++i)
        {
            const float x = std::abs (input[i]);

            pk = x > pk ? x : peakDecay * pk;

            // In feedback mode the detector hears the level after this channel's last gain.
            const float y = s.feedback ? x * displayEnvelope[j] : x;

            const float q = y * y;
            // The window holds squared samples. The running sum swaps the oldest square for the
            // newest, so the RMS needs no loop over the window. Rounding can leave the sum
            // slightly below 0, which is clamped before the square root.
            sum = sum - windowData[position] + q;
            windowData[position] = q;
            position = (position + 1) % windowLength;
            if (sum < 0.0f)
                sum = 0.0f;

            const float rms = std::sqrt (sum / (float) length);

            if (s.autoRelease && rms > 0.0f)
            {
                // Release time in ms from the crest factor, 20 · peak / RMS. A sine with peak/RMS
                // ≈ 1.41 gives about 28 ms. This value replaces the set release for this sample
                // and the rest of the block; a zero RMS keeps the previous one.
                const float t = juce::jlimit (0.005f, 5000.0f, pk * 10.0f / rms * 2.0f);
                release = (float) std::exp (-1.0 / rate * (double) (1000.0f / t));
            }

            const float level = s.usePeak ? pk : rms;

            // In the first two modes attack applies while the level rises above the envelope; in
            // the other two, while it falls below. Any other mode leaves c at 0, so the envelope
            // equals the level.
            float c = 0.0f;
            if (mode == downwardCompression || mode == upwardExpansion)
                c = level > env ? attack : release;
            else if (mode == upwardCompression || mode == downwardExpansion)
                c = env > level ? attack : release;

            env = level + c * (env - level);
            displayEnvelope[j] = env;

            const float r = compressorGain (s.curve, env);
            // r is a reduction in dB; 6 dB gives 10^(-0.3) ≈ 0.501. A reduction past the gain
            // floor gives exactly 0.
            const float gain = -r > GainComputer::gainFloorDb ? std::pow (10.0f, -r * 0.05f) : 0.0f;
            gains[i] = gain;

            // The counter runs even when not recording, so entries stay evenly spaced once
            // playback starts.
            historyCounter[j] = (historyCounter[j] + 1) % historyInterval;
            if (historyCounter[j] == 0 && s.recordHistory)
            {
                const float in = GainComputer::historyDb (rms);
                const float g = GainComputer::historyDb (gain);
                const float out = GainComputer::historyDb (gain * rms);
                inputHistory[j].push (&in, 1);
                gainHistory[j].push (&g, 1);
                outputHistory[j].push (&out, 1);
            }
        }

        runningSum[j] = sum;
        peak[j] = pk;
        envelope[j] = env;
        windowPosition[j] = position;
    }
}
