#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

// The compressor's numeric core, free of the processor: the static gain computer with its soft
// knee, the transfer curve the panel draws, ring-buffer copies with gain ramps for the lookahead
// delay, and tempo-synced times. Nothing here allocates except the transfer curve's path.

// The compressor's four characteristics.
enum CompressorMode
{
    downwardCompression = 0,
    upwardCompression = 1,
    downwardExpansion = 2,
    upwardExpansion = 3
};

// What the static curve depends on.
struct GainComputerSettings
{
    float threshold = -15.0f; // dB
    float ratio = 0.5f;       // slope factor 0..1: 0 no gain change, 1 the full difference
    float knee = 0.0f;        // 0..1; the knee's half-width is 24 dB per unit
    int mode = downwardCompression;
};

namespace GainComputer
{
    constexpr float levelFloorDb = -200.0f;
    constexpr float gainFloorDb = -100.0f;
    constexpr float kneeScaleDb = 24.0f;
    constexpr float kneeEntryMarginDb = 0.1f;
    constexpr int transferCurvePoints = 100;
    constexpr float transferCurveStepDb = 0.6060606f; // 60 / 99
    constexpr float historyLimit = 20.0f;             // linear, before conversion to dB

    // 20 log10 (x), floored at -200 dB (and -200 for x <= 0).
    float levelToDb (float x) noexcept;

    // 10^(dB / 20), or 0 at -100 dB or below.
    float dbToGain (float db) noexcept;

    // A history value in dB: -100 for v <= 0, else 20 log10 (min (v, 20)) floored at -100.
    float historyDb (float v) noexcept;
} // namespace GainComputer

// The gain reduction r in dB for a linear input level; the gain to apply is -r dB. Negative for
// the upward modes. Inside the knee a quadratic Bezier over (input + reduction) joins the hard
// characteristic with equal slopes at both knee edges.
float compressorGain (const GainComputerSettings& settings, float level) noexcept;

// Quadratic Bezier at t (clamped to 0..1).
float kneeBezier (float t, float p0, float p1, float p2) noexcept;

// The static curve as the panel draws it: output level (dB, -60..0) over 100 input steps from
// -60 dB, ending before the first point that reaches 0 dB; flipped so that louder is higher.
// The path's bounds always span (0, 0) to (100, 60).
juce::Path buildTransferPath (const GainComputerSettings& settings);

// Fills the whole destination from a ring, starting at readPosition and wrapping, with a linear
// gain ramp from startGain to endGain. A read position outside the ring copies nothing. Channels
// beyond the smaller channel count are left alone.
void readCircular (juce::AudioBuffer<float>& destination,
                   const juce::AudioBuffer<float>& ring,
                   int readPosition,
                   float startGain,
                   float endGain) noexcept;

// Writes the whole source into a ring from writePosition, wrapping, with a linear gain ramp.
// A write position outside the ring writes nothing. When the source is longer than the ring only
// its last ring-length samples remain, as if written one by one.
void writeCircular (juce::AudioBuffer<float>& ring,
                    int writePosition,
                    const juce::AudioBuffer<float>& source,
                    float startGain,
                    float endGain) noexcept;

// Every sample v of every channel becomes tanh (factor v). The "TanH Saturation" shape uses 2.
void tanhDrive (juce::AudioBuffer<float>& buffer, float factor) noexcept;

// Length in milliseconds of that many bars; a tempo of 0 counts as 120 bpm and 0 beats per bar
// as 4.
double tempoSyncedMs (double bars, double tempo, double beatsPerBar) noexcept;
