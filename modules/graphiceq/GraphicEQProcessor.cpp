/*
 * Builds the module's parameters in a fixed order: Mix at index 0, Q at 1, and the band gains from
 * 2 onwards. Each block it turns the band gains into linear targets for GraphicEQBank, lets the
 * bank filter the buffer, and passes the result to the analyser. A Q change posts a rebuild, which
 * redesigns the bank's filters and recomputes a 256-point response curve that other threads copy
 * under a lock. prepare must run before process, because it sets the bank and the analyser up for
 * the sample rate.
 */
#include "modules/graphiceq/GraphicEQProcessor.h"

#include "core/MySharedData.h"
#include "ui/editor/GraphicEQUI.h"

#include <limits>

GraphicEQProcessor::GraphicEQProcessor()
    : InternalPlugin (BusesProperties()
                          .withInput ("In", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginId = 39;
    // NaN never compares equal, so the first block computes every band's gain.
    bandDecibels.fill (std::numeric_limits<float>::quiet_NaN()); // unknown: computed on the first block
    bandGains.fill (0.0f);

    auto* mix = params.add (new MidiParam (&mixParam));
    mix->setDefaultValue (1.0f);
    mix->setValueQuantised (1.0f, true, 0.0);

    auto* q = params.add (new MidiParam ("Q", { 0.0f, 1.0f }));
    q->setRange (0.1f, 20.0f);
    q->setSkewForCentre (5.0);
    // The default is kept as a proportion of the range: that of the plain 0.70710677.
    q->setDefaultValue ((0.70710677f - 0.1f) / (20.0f - 0.1f));
    q->setPlainValue (0.70710677f);

    for (int k = 0; k < numBands; ++k)
    {
        // Indices 2..32 of params, in the order added here; process and getQ rely on this order.
        const auto frequency = (int) bandFrequency (k);
        auto* band = params.add (new MidiParam (juce::String (k) + "Band " + juce::String (frequency), { 0.0f, 1.0f }));
        band->setIdentifier ("test" + juce::String (k));
        band->setName ("Freq " + juce::String (frequency));
        band->setUnits ("dB");
        band->setRange (-100.0f, 20.0f);
        band->setSkewForCentre (0.0);
        // The same linear proportion of the range as Q's default: (0 - -100) / 120 gives 0.8333333
        // for 0 dB.
        band->setDefaultValue (0.8333333f);
        if (band->getPlainValue() != 0.0f)
            band->setPlainValue (0.0f);
    }

    postConstruct();
}

GraphicEQProcessor::~GraphicEQProcessor()
{
    // Jobs still running may reach this class's members: they end before the members go.
    stopThreadsBeforeDestruction();
}

float GraphicEQProcessor::bandFrequency (int j) noexcept
{
    return GraphicEQBank::bandFrequency (j);
}

float GraphicEQProcessor::getQ() const
{
    // Index 1 is Q because the constructor adds Mix first and Q second.
    return params[1]->getPlainValue();
}

void GraphicEQProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    InternalPlugin::setPlayHead (newPlayHead);
    analyser.setPlayHead (newPlayHead); // null included
}

void GraphicEQProcessor::prepare (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    sampleRateInt = (int) sampleRate;
    bank.prepare (sampleRate, getQ());
    computeResponse();
    analyser.prepareToPlay (sampleRate, blockSize);
}

void GraphicEQProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Buffers with fewer than two channels bypass the bank but still reach the analyser.
    if (buffer.getNumChannels() >= 2)
    {
        for (int k = 0; k < numBands; ++k)
        {
            // The gain is recomputed only when its value moves.
            const float dB = params[2 + k]->getPlainValue();
            if (dB != bandDecibels[(size_t) k])
            {
                bandDecibels[(size_t) k] = dB;
                bandGains[(size_t) k] = GraphicEQBank::gainFromDecibels (dB);
            }
            // The target is set again every block, even when the gain did not change.
            bank.setTargetGain (k, bandGains[(size_t) k]);
        }
        bank.process (buffer.getArrayOfWritePointers(), buffer.getNumSamples());
    }

    analyser.processBlock (buffer, midi);
}

std::unique_ptr<juce::Component> GraphicEQProcessor::createProcessorPanel()
{
    return std::make_unique<GraphicEQUI> (*this);
}

void GraphicEQProcessor::parameterValueChanged (int parameterIndex, float)
{
    // Message thread; the rebuild is posted so that a burst of "Q" changes rebuilds once.
    if (parameterIndex == 1)
        rebuildPoster.postWork();
}

void GraphicEQProcessor::rebuildBandFilters()
{
    bank.setQ (getQ());
    computeResponse();
}

void GraphicEQProcessor::computeResponse()
{
    constexpr int numPoints = 256;
    juce::Array<float> curve;
    curve.resize (numPoints);

    // Uses the shared audio setup's rate rather than prepare's argument, and 44100 when no shared
    // data is attached.
    const double rate = sharedData != nullptr ? sharedData->audioSetup.sampleRate.load() : 44100.0;
    const float q = getQ();
    for (int p = 0; p < numPoints; ++p)
    {
        // 0.00390625 is 1/256. p = 0 gives mel 31.748, and 700 * (10^(31.748/2595) - 1) is about
        // 20 Hz; p = 255 lands near 19.7 kHz.
        const float mel = (float) p * 0.00390625f * 3785.165f + 31.748415f;
        const double hz = (std::pow (10.0f, mel / 2595.0f) - 1.0f) * 700.0f;
        double sum = 0.0;
        for (int k = 0; k < numBands; ++k)
            sum += GraphicEQBank::bandMagnitude (k, hz, rate, q) * bank.getSettledGain (k);
        curve.set (p, (float) (sum / numBands));
    }

    // The curve is built outside the lock, so the lock is held only for the swap.
    const juce::ScopedLock sl (responseLock);
    responseCurve.swapWith (curve);
}

juce::Array<float> GraphicEQProcessor::getResponseCurve() const
{
    const juce::ScopedLock sl (responseLock);
    return responseCurve;
}
