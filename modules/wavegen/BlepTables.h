#pragma once

#include <juce_core/juce_core.h>

// Transform helpers and the construction of the band-limiting residual tables.
// The transforms are plain O(n^2) sums; they run once per process on 161 points. They exist for
// single and double precision; the tables are built in double precision, because single-precision
// sums leave a rounding floor around -120 dB in the kernel's stop band whose logarithm then
// dominates the cepstrum and distorts the minimum-phase result by up to a fifth of the step.

// Forward transform: out = sum x[k] e^(-i 2 pi j k / n). Outputs are zeroed first.
template <typename T>
void dft (int n, const T* inRe, const T* inIm, T* outRe, T* outIm);

// Inverse transform (scaled by 1/n). Only the real output is used by the table build.
template <typename T>
void inverseDft (int n, T* outRe, T* outIm, const T* inRe, const T* inIm);

// Real cepstrum of a real signal: inverse transform of ln |X|.
template <typename T>
void realCepstrum (int n, const T* signal, T* cepstrum);

// Minimum-phase signal whose magnitude spectrum matches the cepstrum's (folded cepstrum,
// exponential of its transform, inverse transform).
template <typename T>
void minimumPhase (int n, const T* cepstrum, T* out);

// Fills `stepTable` (one minus a normalised minimum-phase band-limited step) and `rampTable`
// (its normalised integral minus a straight ramp), each 2 x zeroCrossings x oversampling + 1
// values long. Both arrays are replaced.
void buildBandLimitingTables (int zeroCrossings,
                              float oversampling,
                              juce::Array<float>& stepTable,
                              juce::Array<float>& rampTable);

// The process-wide tables every oscillator reads. Built once, on first use, from whichever thread
// gets there first; other threads asking at the same time wait for that build to finish.
struct BlepTableSet
{
    juce::Array<float> sineTable; // 100 values of one sine cycle
    juce::Array<float> stepTable; // 161 values
    juce::Array<float> rampTable; // 161 values

    static const BlepTableSet& get();
};
