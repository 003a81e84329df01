/*
 * Builds, once per process, the sine table and the two band-limiting residual tables that every
 * oscillator shares. A Blackman-windowed sinc kernel passes through realCepstrum and then
 * minimumPhase, both made of the plain dft and inverseDft sums, and comes out as a minimum-phase
 * impulse. The running sum of that impulse gives the step table, and the running sum of the step
 * gives the ramp table. BlepTableSet::get does the build inside a function-local static, so
 * callers on any thread all receive the same finished tables.
 */
#include "modules/wavegen/BlepTables.h"

#include <cmath>
#include <vector>

namespace
{
    constexpr float twoPiF = 6.2831855f;

    // The angle of term j, k; the product is reduced modulo n first so it stays exact.
    template <typename T>
    T termAngle (int j, int k, int n)
    {
        // Example with n = 161: j = 20 and k = 10 give 200 mod 161 = 39, so the angle is 39 x 2 pi
        // / 161, which lies inside 0 .. 2 pi before the cosine and sine see it.
        return (T) ((j * k) % n) * (T) (2.0 * juce::MathConstants<double>::pi) / (T) n;
    }
} // namespace

template <typename T>
void dft (int n, const T* inRe, const T* inIm, T* outRe, T* outIm)
{
    for (int j = 0; j < n; ++j)
    {
        T re = 0, im = 0;

        for (int k = 0; k < n; ++k)
        {
            const auto a = termAngle<T> (j, k, n);
            const auto c = std::cos (a);
            const auto s = std::sin (a);
            // The input is multiplied by cos a − i sin a, so the real part gains re·c + im·s and
            // the imaginary part gains im·c − re·s.
            re += inRe[k] * c + inIm[k] * s;
            im += inIm[k] * c - inRe[k] * s;
        }

        outRe[j] = re;
        outIm[j] = im;
    }
}

template <typename T>
void inverseDft (int n, T* outRe, T* outIm, const T* inRe, const T* inIm)
{
    for (int j = 0; j < n; ++j)
    {
        T re = 0, im = 0;

        for (int k = 0; k < n; ++k)
        {
            const auto a = termAngle<T> (j, k, n);
            const auto c = std::cos (a);
            const auto s = std::sin (a);
            // Here the input is multiplied by cos a + i sin a, the opposite rotation to dft, and
            // each sum is divided by n below.
            re += inRe[k] * c - inIm[k] * s;
            im += inRe[k] * s + inIm[k] * c;
        }

        outRe[j] = re / (T) n;
        outIm[j] = -im / (T) n;
    }
}

template <typename T>
void realCepstrum (int n, const T* signal, T* cepstrum)
{
    std::vector<T> zeros ((size_t) n, T (0)), re ((size_t) n), im ((size_t) n), outIm ((size_t) n);

    dft (n, signal, zeros.data(), re.data(), im.data());

    for (size_t i = 0; i < (size_t) n; ++i)
    {
        // This takes the log of each bin's magnitude and drops its phase by zeroing the imaginary
        // part, so the inverse transform gives the real cepstrum.
        re[i] = std::log (std::sqrt (re[i] * re[i] + im[i] * im[i]));
        im[i] = 0;
    }

    inverseDft (n, cepstrum, outIm.data(), re.data(), im.data());
}

template <typename T>
void minimumPhase (int n, const T* cepstrum, T* out)
{
    std::vector<T> foldedRe ((size_t) n, T (0)), foldedIm ((size_t) n, T (0));
    std::vector<T> re ((size_t) n), im ((size_t) n), outIm ((size_t) n);

    // Fold the anti-causal half of the cepstrum onto the causal half.
    const int half = n / 2;
    foldedRe[0] = cepstrum[0];

    for (int i = 1; i < half; ++i)
        foldedRe[(size_t) i] = 2 * cepstrum[i];

    if (n % 2 == 0)
        foldedRe[(size_t) half] = cepstrum[half];

    dft (n, foldedRe.data(), foldedIm.data(), re.data(), im.data());

    for (size_t i = 0; i < (size_t) n; ++i)
    {
        // This is the complex exponential of the transformed folded cepstrum: its real part sets
        // each bin's magnitude and its imaginary part becomes the bin's phase.
        const auto magnitude = std::exp (re[i]);
        const auto angle = im[i];
        re[i] = magnitude * std::cos (angle);
        im[i] = magnitude * std::sin (angle);
    }

    inverseDft (n, out, outIm.data(), re.data(), im.data());
}

template void dft<float> (int, const float*, const float*, float*, float*);
template void dft<double> (int, const double*, const double*, double*, double*);
template void inverseDft<float> (int, float*, float*, const float*, const float*);
template void inverseDft<double> (int, double*, double*, const double*, const double*);
template void realCepstrum<float> (int, const float*, float*);
template void realCepstrum<double> (int, const double*, double*);
template void minimumPhase<float> (int, const float*, float*);
template void minimumPhase<double> (int, const double*, double*);

void buildBandLimitingTables (int zeroCrossings,
                              float oversampling,
                              juce::Array<float>& stepTable,
                              juce::Array<float>& rampTable)
{
    // With the arguments used by get, 10 zero crossings and 8 points per crossing, n = 2 x 10 x 8
    // + 1 = 161 and last = 160.
    const int n = (int) (2.0f * (float) zeroCrossings * oversampling + 1.0f);
    const int last = n - 1;

    // Blackman-windowed sinc over +-0.9 x zeroCrossings.
    std::vector<double> kernel ((size_t) n);

    for (int i = 0; i < n; ++i)
    {
        // x runs evenly from −0.9 x zeroCrossings at i = 0 to +0.9 x zeroCrossings at i = last.
        // For 10 crossings that is −9 .. 9 in steps of 18 / 160 = 0.1125, and the midpoint i = 80
        // lands on x = 0, the case the sinc handles separately.
        const double x = -0.9 * zeroCrossings + (1.8 * zeroCrossings) * i / last;
        const double sinc = x == 0.0 ? 1.0 : std::sin (juce::MathConstants<double>::pi * x) / (juce::MathConstants<double>::pi * x);
        const double window = 0.42 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / last)
                              + 0.08 * std::cos (4.0 * juce::MathConstants<double>::pi * i / last);
        kernel[(size_t) i] = sinc * window;
    }

    std::vector<double> cepstrum ((size_t) n), minPhase ((size_t) n);
    realCepstrum (n, kernel.data(), cepstrum.data());
    minimumPhase (n, cepstrum.data(), minPhase.data());

    stepTable.clearQuick();
    rampTable.clearQuick();
    stepTable.ensureStorageAllocated (n);
    rampTable.ensureStorageAllocated (n);

    float s1 = 0.0f, s2 = 0.0f;

    for (int i = 0; i < n; ++i)
    {
        // The running sum of the impulse is the band-limited step, and the running sum of that is
        // its integral. The ramp sums use the step before it is normalised, so the ramp gets its
        // own scale from its largest value below.
        s1 += (float) minPhase[(size_t) i];
        stepTable.add (s1);
        s2 += s1;
        rampTable.add (s2);
    }

    // Dividing by the last sum makes the step end at exactly 1. The final pass stores 1 minus the
    // step, so the step residual ends at 0.
    const auto stepScale = (float) (1.0 / (double) stepTable.getUnchecked (last));

    for (auto& v : stepTable)
        v *= stepScale;

    float largest = rampTable.getFirst();

    for (auto v : rampTable)
        largest = juce::jmax (largest, v);

    const auto rampScale = (float) (1.0 / (double) largest);

    // After the ramp is scaled to a peak of 1, the straight ramp i / last is taken away. When the
    // largest sum is the last one, the residual at i = last is 1 − 1 = 0.
    for (int i = 0; i < n; ++i)
        rampTable.getReference (i) = rampTable.getUnchecked (i) * rampScale - (float) i / (float) last;

    for (auto& v : stepTable)
        v = -(v - 1.0f);
}

const BlepTableSet& BlepTableSet::get()
{
    // A function-local static is initialised exactly once, even when oscillators are constructed
    // on several threads at the same moment: the others block until the build is done.
    static const BlepTableSet tables = [] {
        BlepTableSet t;

        // One sine cycle, the angle accumulated in single precision.
        t.sineTable.ensureStorageAllocated (100);
        float angle = 0.0f;

        // The loop stops at 100 values or when the single-precision angle reaches twoPiF,
        // whichever comes first.
        while (angle < twoPiF && t.sineTable.size() < 100)
        {
            t.sineTable.add (std::sin (angle));
            angle += 0.06283186f;
        }

        // These arguments give the 161-point size the header states for stepTable and rampTable.
        buildBandLimitingTables (10, 8.0f, t.stepTable, t.rampTable);
        return t;
    }();

    return tables;
}
