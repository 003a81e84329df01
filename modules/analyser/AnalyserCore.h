#pragma once

#include <juce_dsp/juce_dsp.h>

#include <complex>
#include <memory>
#include <vector>

// The spectrum analyser's measurement core: a Hann-windowed real FFT of one frame, folded into
// mel-spaced points on a log10 scale for the spectrum views. It is fed a frame from a buffer and
// knows nothing of threads; its owner moves samples from the audio thread to the reader.
// setFftSize allocates; analyse and the spectrum reads do not.
class AnalyserCore
{
public:
    // Mel values of 20 Hz and 20 kHz, the bounds of the displayed spectrum.
    static constexpr float lowestMel = 31.748415f;
    static constexpr float highestMel = 3816.9136f;

    static float hzFromMel (float mel) noexcept;
    static float melFromHz (float hz) noexcept;

    // A position 0..1 along three decades, 10 Hz to 10 kHz, as a fraction of 10 kHz, and back;
    // both clamped to 0..1. For views that lay frequencies out logarithmically.
    static double frequencyFromLogPosition (double position) noexcept;
    static double logPositionFromFrequency (double fractionOfTenKilohertz) noexcept;

    // n rounded up to a power of two (a power of two stays).
    static int roundUpToPowerOfTwo (int n) noexcept;

    // The frame length for a rate: a tenth of a second at least, as a power of two
    // (8192 at 44.1 and 48 kHz, 16384 at 96 kHz).
    static int fftSizeForSampleRate (double sampleRate) noexcept;

    // The level the analyser reports for a block: the RMS of channel 0, or with more channels
    // the mean of the RMS of channels 0 and 1. A signal is present from 1e-5 on.
    static float blockLevel (const float* const* channels, int numChannels, int numSamples) noexcept;
    static constexpr float signalPresentLevel = 1.0e-5f;

    AnalyserCore();

    // Sets the frame length to `requested` rounded up to a power of two. Returns false, touching
    // nothing, when the size is already that. Allocates: never on the audio thread.
    bool setFftSize (int requested);
    int getFftSize() const noexcept { return fftSize; }

    // Windows and transforms one frame: at most fftSize samples are taken from `samples`; a
    // shorter frame is padded with zeros.
    void analyse (const float* samples, int numSamples) noexcept;

    // The complex bins of the last frame (fftSize of them; bin k lies at k x rate / fftSize Hz).
    const std::vector<std::complex<float>>& getSpectrum() const noexcept { return spectrum; }
    float getBinMagnitude (int bin) const noexcept;

    // Mel banding of the last frame into `numPoints` values: point i weights the bin magnitudes
    // with a triangle centred on its lower mel edge, as wide either side as the point is in Hz,
    // and holds log10 (1 + weighted sum). A point whose triangle covers no bin keeps its value.
    void fillMelSpectrum (float* destination, int numPoints, float sampleRate,
                          float lowMel = lowestMel, float highMel = highestMel) const noexcept;

    // The lower edge, in Hz, of point i of numPoints (where its triangle is centred).
    static float melPointFrequency (int point, int numPoints,
                                    float lowMel = lowestMel, float highMel = highestMel) noexcept;

    const std::vector<float>& getWindow() const noexcept { return window; }

private:
    int fftSize = 0;
    std::unique_ptr<juce::dsp::FFT> fft;
    std::vector<float> fftData;                    // 2 x fftSize: frame in, complex bins out
    std::vector<std::complex<float>> spectrum;     // fftSize bins
    std::vector<float> window;                     // periodic Hann

    JUCE_DECLARE_NON_COPYABLE (AnalyserCore)
};
