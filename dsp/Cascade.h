#pragma once

#include "dsp/AnalogPrototype.h"
#include "dsp/Biquad.h"
#include "dsp/PoleZeroLayout.h"

#include <vector>

namespace Dsp
{
    // A chain of biquad sections made from an analog prototype by a band transform, scaled so that
    // the chain's gain at the layout's normal frequency is the layout's normal gain. The cascade
    // holds coefficients only; running audio through them is the owner's business.
    //
    // Storage is sized for `maxOrder` at construction. A set-up either succeeds or throws and
    // leaves the stages as they were (std::invalid_argument for rejected arguments: a sample rate
    // not above 0, a frequency not strictly between 0 and half the sample rate, a bandwidth not
    // above 0, or the prototype's own; std::logic_error when a root search fails). Band edges
    // beyond 0 or half the sample rate are clamped, not rejected. Set-ups allocate: call them off
    // the audio thread.
    class Cascade
    {
    public:
        explicit Cascade (int maxOrder);

        int getMaxOrder() const { return maxOrder; }
        int getNumStages() const { return numStages; }
        const BiquadCoefficients& getStage (int index) const { return stages[(size_t) index]; }

        // Sets the stages from the layout's entries and normalises the gain.
        void setLayout (const PoleZeroLayout& layout);

        // Complex response of the whole chain at a normalised frequency (cycles per sample).
        Complex getCascadeResponse (double normalisedFrequency) const;

        // Multiplies the first stage's numerator.
        void scaleGain (double factor);

        PoleZeroLayout& getDigitalLayout() { return digital; }
        AnalogPrototype& getAnalogPrototype() { return analog; }

    private:
        int maxOrder;
        int numStages = 0;
        std::vector<BiquadCoefficients> stages;
        PoleZeroLayout digital;
        AnalogPrototype analog;
    };

    // Band transforms: each empties the digital layout and fills it from the analog prototype. fc
    // and fw are normalised (cycles per sample).
    void lowPassTransform (double fc, PoleZeroLayout& digital, const PoleZeroLayout& analog);
    void highPassTransform (double fc, PoleZeroLayout& digital, const PoleZeroLayout& analog);
    void bandPassTransform (double fc, double fw, PoleZeroLayout& digital, const PoleZeroLayout& analog);
    void bandStopTransform (double fc, double fw, PoleZeroLayout& digital, const PoleZeroLayout& analog);

    // Set-ups: order, sample rate, then frequencies in hertz, gains and ripples in decibels.
    namespace Butterworth
    {
        void setupLowPass (Cascade&, int order, double sampleRate, double cutoffFrequency);
        void setupHighPass (Cascade&, int order, double sampleRate, double cutoffFrequency);
        void setupBandPass (Cascade&, int order, double sampleRate, double centerFrequency, double widthFrequency);
        void setupBandStop (Cascade&, int order, double sampleRate, double centerFrequency, double widthFrequency);
        void setupLowShelf (Cascade&, int order, double sampleRate, double cutoffFrequency, double gainDb);
        void setupHighShelf (Cascade&, int order, double sampleRate, double cutoffFrequency, double gainDb);
        void setupBandShelf (Cascade&, int order, double sampleRate, double centerFrequency, double widthFrequency, double gainDb);
    } // namespace Butterworth

    namespace ChebyshevI
    {
        void setupLowPass (Cascade&, int order, double sampleRate, double cutoffFrequency, double rippleDb);
        void setupHighPass (Cascade&, int order, double sampleRate, double cutoffFrequency, double rippleDb);
        void setupBandPass (Cascade&, int order, double sampleRate, double centerFrequency, double widthFrequency, double rippleDb);
        void setupBandStop (Cascade&, int order, double sampleRate, double centerFrequency, double widthFrequency, double rippleDb);
        void setupLowShelf (Cascade&, int order, double sampleRate, double cutoffFrequency, double gainDb, double rippleDb);
        void setupHighShelf (Cascade&, int order, double sampleRate, double cutoffFrequency, double gainDb, double rippleDb);
        void setupBandShelf (Cascade&, int order, double sampleRate, double centerFrequency, double widthFrequency, double gainDb, double rippleDb);
    } // namespace ChebyshevI

    namespace ChebyshevII
    {
        void setupLowPass (Cascade&, int order, double sampleRate, double cutoffFrequency, double stopBandDb);
        void setupHighPass (Cascade&, int order, double sampleRate, double cutoffFrequency, double stopBandDb);
        void setupBandPass (Cascade&, int order, double sampleRate, double centerFrequency, double widthFrequency, double stopBandDb);
        void setupBandStop (Cascade&, int order, double sampleRate, double centerFrequency, double widthFrequency, double stopBandDb);
        void setupLowShelf (Cascade&, int order, double sampleRate, double cutoffFrequency, double gainDb, double stopBandDb);
        void setupHighShelf (Cascade&, int order, double sampleRate, double cutoffFrequency, double gainDb, double stopBandDb);
        void setupBandShelf (Cascade&, int order, double sampleRate, double centerFrequency, double widthFrequency, double gainDb, double stopBandDb);
    } // namespace ChebyshevII

    namespace Elliptic
    {
        void setupLowPass (Cascade&, int order, double sampleRate, double cutoffFrequency, double rippleDb, double rollOff);
        void setupHighPass (Cascade&, int order, double sampleRate, double cutoffFrequency, double rippleDb, double rollOff);
        void setupBandPass (Cascade&, int order, double sampleRate, double centerFrequency, double widthFrequency, double rippleDb, double rollOff);
        void setupBandStop (Cascade&, int order, double sampleRate, double centerFrequency, double widthFrequency, double rippleDb, double rollOff);
    } // namespace Elliptic

    namespace Bessel
    {
        void setupLowPass (Cascade&, int order, double sampleRate, double cutoffFrequency, RootFinder& work);
        void setupHighPass (Cascade&, int order, double sampleRate, double cutoffFrequency, RootFinder& work);
        void setupBandPass (Cascade&, int order, double sampleRate, double centerFrequency, double widthFrequency, RootFinder& work);
        void setupBandStop (Cascade&, int order, double sampleRate, double centerFrequency, double widthFrequency, RootFinder& work);
        void setupLowShelf (Cascade&, int order, double sampleRate, double cutoffFrequency, double gainDb, RootFinder& work);
    } // namespace Bessel

    namespace Legendre
    {
        void setupLowPass (Cascade&, int order, double sampleRate, double cutoffFrequency, LegendreWorkspace& work);
        void setupHighPass (Cascade&, int order, double sampleRate, double cutoffFrequency, LegendreWorkspace& work);
        void setupBandPass (Cascade&, int order, double sampleRate, double centerFrequency, double widthFrequency, LegendreWorkspace& work);
        void setupBandStop (Cascade&, int order, double sampleRate, double centerFrequency, double widthFrequency, LegendreWorkspace& work);
    } // namespace Legendre
} // namespace Dsp
