/*
 * Runs the saturator shapes in place through vectorised helpers: a cubic soft clip on the first
 * two channels, and a tanh curve divided by tanh (a) so that 1 stays 1.
 */
#include "modules/compressor/Saturators.h"

#include "core/simd/VectorMath.h"

#include <cmath>

void softClip (float* samples, int count) noexcept
{
    qv::vecmath::cubicSoftClip (samples, samples, count);
}

void softClipStereo (juce::AudioBuffer<float>& buffer) noexcept
{
    for (int channel = 0; channel < juce::jmin (2, buffer.getNumChannels()); ++channel)
        softClip (buffer.getWritePointer (channel), buffer.getNumSamples());
}

float tanhSaturate (juce::AudioBuffer<float>& buffer, float drive) noexcept
{
    // Every 6 of drive doubles a. Example: drive 6 gives a = 2 and a divisor of tanh (2), about
    // 0.964.
    const float a = std::pow (2.0f, drive / 6.0f);
    const float b = std::tanh (a);
    const int n = buffer.getNumSamples();

    float last = b;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        float* samples = buffer.getWritePointer (channel);
        qv::vecmath::scaledTanh (samples, samples, n, a, 1.0f / b);
        if (n > 0)
            last = samples[n - 1];
    }
    return last;
}
