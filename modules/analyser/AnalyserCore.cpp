/*
 * Holds the static conversions (mel, log position, FFT size, block level) and one analyser
 * instance whose FFT, work area, spectrum and window are all sized together by setFftSize. The
 * constructor sets 2048, so analyse can run at once. analyse fills the spectrum, which
 * getBinMagnitude and fillMelSpectrum then read until the next frame.
 */
#include "modules/analyser/AnalyserCore.h"

#include "core/simd/VectorMath.h"

#include <algorithm>
#include <cmath>

float AnalyserCore::hzFromMel (float mel) noexcept
{
    // Inverse of melFromHz: 1000 Hz gives 2595 x log10 (2.4286), about 1000 mel, and this returns
    // about 1000 Hz for it.
    return 700.0f * (std::pow (10.0f, mel / 2595.0f) - 1.0f);
}

float AnalyserCore::melFromHz (float hz) noexcept
{
    return 2595.0f * std::log10 (1.0f + hz / 700.0f);
}

double AnalyserCore::frequencyFromLogPosition (double position) noexcept
{
    // 10^(3p + 1) runs from 10 at p = 0 to 10000 at p = 1; dividing by 10000 gives 0.001 to 1.
    const auto power = std::pow (10.0f, (float) (3.0 * position + 1.0));
    return juce::jlimit (0.0, 1.0, 2.0 * (double) power / 20000.0);
}

double AnalyserCore::logPositionFromFrequency (double fraction) noexcept
{
    // Zero, negative and NaN inputs all fail this test and map to position 0.
    if (! (fraction > 0.0))
        return 0.0;
    // log10 (fraction x 10000) lies from 1 to 4 over the range, so subtracting 1 and dividing by 3
    // gives 0..1; 0.001 returns 0.
    return juce::jlimit (0.0, 1.0, (std::log10 (fraction * 20000.0 * 0.5) - 1.0) / 3.0);
}

int AnalyserCore::roundUpToPowerOfTwo (int n) noexcept
{
    if (n <= 1)
        return 1;
    // Smears the highest set bit of n - 1 into all lower bits: n = 1000 gives 999, then 1023, then
    // 1024. n = 1024 starts from 1023 and stays 1024.
    unsigned p = static_cast<unsigned> (n - 1);
    p |= p >> 1;
    p |= p >> 2;
    p |= p >> 4;
    p |= p >> 8;
    p |= p >> 16;
    return static_cast<int> (p + 1);
}

int AnalyserCore::fftSizeForSampleRate (double sampleRate) noexcept
{
    // The rate over ten is truncated before rounding: 44100 gives 4410, then 8192.
    return roundUpToPowerOfTwo (static_cast<int> (sampleRate / 10.0));
}

float AnalyserCore::blockLevel (const float* const* channels, int numChannels, int numSamples) noexcept
{
    // Only channels 0 and 1 are ever read; any further channels do not count.
    if (numChannels <= 0 || numSamples <= 0)
        return 0.0f;

    auto rms = [numSamples] (const float* x)
    {
        const auto m = qv::vecmath::sumOfSquaresAndPeak (x, numSamples);
        return static_cast<float> (std::sqrt (m.sumOfSquares / numSamples));
    };

    const float level0 = rms (channels[0]);
    if (numChannels == 1)
        return level0;
    return 0.5f * std::abs (rms (channels[1])) + 0.5f * std::abs (level0);
}

AnalyserCore::AnalyserCore()
{
    setFftSize (2048);
}

bool AnalyserCore::setFftSize (int requested)
{
    const int size = roundUpToPowerOfTwo (std::max (1, requested));
    if (size == fftSize)
        return false;

    fftSize = size;
    // size is a power of two here, so log2 is exact: 2048 gives order 11.
    fft = std::make_unique<juce::dsp::FFT> (juce::roundToInt (std::log2 (size)));
    // The real-only forward transform needs twice the frame length to hold its interleaved complex
    // output.
    fftData.assign ((size_t) (2 * size), 0.0f);
    spectrum.assign ((size_t) size, {});
    window.resize ((size_t) size);

    for (int i = 0; i < size; ++i)
    {
        // Divides by size, not size - 1, so the window is periodic: for size 4 it is 0, 0.5, 1,
        // 0.5.
        const float c = std::cos (static_cast<float> (i) * 6.2831855f / static_cast<float> (size));
        window[(size_t) i] = static_cast<float> (0.5 * (1.0 - static_cast<double> (c)));
    }
    return true;
}

void AnalyserCore::analyse (const float* samples, int numSamples) noexcept
{
    // Only the frame itself is read; the rest of the work area is cleared.
    const int taken = samples != nullptr ? juce::jlimit (0, fftSize, numSamples) : 0;
    std::copy (samples, samples + taken, fftData.begin());
    std::fill (fftData.begin() + taken, fftData.end(), 0.0f);

    juce::FloatVectorOperations::multiply (fftData.data(), window.data(), fftSize);
    // With false, the full spectrum is produced, so all fftSize bins below hold values.
    fft->performRealOnlyForwardTransform (fftData.data(), false);

    for (int k = 0; k < fftSize; ++k)
        spectrum[(size_t) k] = { fftData[(size_t) (2 * k)], fftData[(size_t) (2 * k + 1)] };
}

float AnalyserCore::getBinMagnitude (int bin) const noexcept
{
    // Bins outside 0..fftSize - 1 read as 0, so callers may ask past the frame.
    if (! juce::isPositiveAndBelow (bin, fftSize))
        return 0.0f;
    const auto& x = spectrum[(size_t) bin];
    return std::hypot (x.real(), x.imag());
}

float AnalyserCore::melPointFrequency (int point, int numPoints, float lowMel, float highMel) noexcept
{
    return hzFromMel (lowMel + (static_cast<float> (point) / static_cast<float> (numPoints)) * (highMel - lowMel));
}

void AnalyserCore::fillMelSpectrum (float* destination, int numPoints, float sampleRate,
                                        float lowMel, float highMel) const noexcept
{
    const int entries = fftSize;
    const float nyquist = sampleRate * 0.5f;
    // Bin j lies at j / g x nyquist Hz. For fftSize 2048 at 48 kHz, g is 1024 and bins are 23.4375
    // Hz apart.
    const float g = static_cast<float> (entries / 2);
    const float span = highMel - lowMel;

    for (int i = 0; i < numPoints; ++i)
    {
        const float lo = hzFromMel (lowMel + (static_cast<float> (i) / static_cast<float> (numPoints)) * span);
        const float hi = hzFromMel (lowMel + (static_cast<float> (i + 1) / static_cast<float> (numPoints)) * span);
        const float w = hi - lo;

        // Example: lo 100 Hz, hi 110 Hz, w 10. first is ceil (3.84) = 4 and last is floor (4.69) =
        // 4. Bin 4 at 93.75 Hz is 6.25 Hz away and weighs 0.375.
        const int first = static_cast<int> (std::ceil ((lo - w) / nyquist * g));
        const int last = static_cast<int> (std::floor ((lo + w) / nyquist * g));
        // Narrow low points can fall between two bins; destination[i] is then left as it was.
        if (last < first)
            continue;

        float sum = 0.0f;
        for (int j = std::max (0, first); j <= last && static_cast<float> (j) <= g; ++j)
        {
            const float d = std::abs (lo - (static_cast<float> (j) / g) * nyquist);
            if (d < w && j < entries)
                sum += getBinMagnitude (j) * (1.0f - d / w);
        }
        // Adding 1 before the log keeps an empty band at 0 rather than minus infinity.
        destination[i] = std::log10 (sum + 1.0f);
    }
}
