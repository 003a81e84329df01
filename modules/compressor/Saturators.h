#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Saturator shapes shared by the compressor and the product's limiter. All work in place, run
// on the audio thread, and neither allocate nor lock.

// The cubic soft clip: 1.5 (v - v^3 / 3) for |v| <= 1 and +-1 beyond. Continuous, with a smooth
// knee into the rails (its slope is 0 at |v| = 1).
void softClip (float* samples, int count) noexcept;

// softClip over channels 0 and 1 (those that exist).
void softClipStereo (juce::AudioBuffer<float>& buffer) noexcept;

// Every sample v of every channel becomes tanh (a v) / tanh (a) with a = 2^(drive / 6), so that
// v = 1 maps to 1. Returns the last value written (tanh (a) when the buffer is empty).
// With drive 0 this is the "Saturation" shape, tanh (v) / tanh (1).
float tanhSaturate (juce::AudioBuffer<float>& buffer, float drive) noexcept;
