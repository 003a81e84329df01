/*
 * The audio thread measures each block's level and queues the newest samples of channel 0 into the
 * fifo. A reader, the graph view, takes the newest frame under readerLock, runs it through the
 * AnalyserCore and gets a pointer into magnitudes. That pointer holds until the next call or
 * resize. setFftSize holds both the callback lock and the reader lock, so the analyser, fifo,
 * frame and magnitudes change size together.
 */
#include "modules/analyser/FFTProcessor.h"

#include "ui/editor/FFTGraphView.h"

#include <algorithm>

FFTProcessor::FFTProcessor()
    : InternalPlugin (BusesProperties()
                          .withInput ("In", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginId = 12;
    enabledParam.setPlainValue (1.0f);
    loadsDefaultPreset = false;
    // Sizes every buffer before postConstruct runs; prepare later resizes for the actual rate.
    setFftSize (2048);
    postConstruct();
}

FFTProcessor::~FFTProcessor()
{
    // Jobs still running may reach this class's members: they end before the members go.
    stopThreadsBeforeDestruction();
}

void FFTProcessor::setFftSize (int requested)
{
    // The callback lock keeps process from pushing while the fifo is resized; readerLock does the
    // same for the reader.
    const juce::ScopedLock lock (getCallbackLock());
    const juce::ScopedLock readLock (readerLock);

    const int size = AnalyserCore::roundUpToPowerOfTwo (std::max (1, requested));
    if (size == fftSize.load())
        return;

    analyser.setFftSize (size);
    // The queue is sized here, never by the reader: a block adds at most size - 1 samples.
    fifo.setSize (2 * size);
    frame.assign ((size_t) size, 0.0f);
    magnitudes.assign ((size_t) size, 0.0f);
    fftSize = size;

    // Set only while still zero: the first size, e.g. 2048, gives 1024, and later resizes keep it.
    if (binLimit == 0.0f)
        binLimit = (float) size * 0.5f;
}

void FFTProcessor::prepare (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    // 48 kHz gives 8192; the same size returns early with nothing touched.
    setFftSize (AnalyserCore::fftSizeForSampleRate (sampleRate));
}

void FFTProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // While disabled, signalPresent and lastProcessTime are left at their last values.
    if (enabledParam.getPlainValue() == 0.0f)
        return;

    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    if (channels == 0)
        return;

    const float* const* data = buffer.getArrayOfReadPointers();
    const float level = AnalyserCore::blockLevel (data, std::min (channels, 2), n);
    signalPresent = level >= AnalyserCore::signalPresentLevel;
    lastProcessTime = juce::Time::getMillisecondCounter();

    const int size = fftSize.load();
    // A long block queues only its last size - 1 samples: with size 8192 and 10000 samples, from
    // index 1809 on.
    if (n >= size)
        fifo.push (data[0] + n - size + 1, size - 1);
    else
        fifo.push (data[0], n);
}

void FFTProcessor::takeNewestFrame()
{
    const int size = (int) frame.size();
    const int ready = fifo.getNumReady();
    if (ready >= size)
    {
        // Drops everything older than one frame, then pulls exactly one frame.
        fifo.skip (ready - size);
        fifo.pull (frame.data(), size);
    }
    else if (ready > 0)
    {
        // Partial batch: slides the frame left by ready samples and appends them. With size 8 and
        // ready 3, old samples 3..7 move to 0..4 and the new ones fill 5..7.
        std::move (frame.begin() + ready, frame.end(), frame.begin());
        fifo.pull (frame.data() + size - ready, ready);
    }
}

const float* FFTProcessor::getMelSpectrum (int numPoints)
{
    const juce::ScopedLock lock (readerLock);
    // Grows, never shrinks; magnitudes is shared with getLinearSpectrum.
    if ((int) magnitudes.size() < numPoints)
        magnitudes.resize ((size_t) numPoints, 0.0f);

    const int size = (int) frame.size();
    const int ready = fifo.getNumReady();
    // Nothing queued returns the previous values without analysing.
    if (ready == 0)
        return magnitudes.data();

    // Frames older than the newest full one are dropped: the display shows what plays now.
    if (ready >= size)
    {
        fifo.skip (ready - size);
        fifo.pull (frame.data(), size);
    }

    // With fewer than a frame queued, those samples stay queued and the previous frame is analysed
    // again.
    analyser.analyse (frame.data(), size);
    analyser.fillMelSpectrum (magnitudes.data(), numPoints, (float) getSampleRate());
    return magnitudes.data();
}

const float* FFTProcessor::getLinearSpectrum()
{
    const juce::ScopedLock lock (readerLock);
    takeNewestFrame();
    analyser.analyse (frame.data(), (int) frame.size());
    // magnitudes may be longer than fftSize after a larger mel request; bins past fftSize read as
    // 0.
    for (size_t i = 0; i < magnitudes.size(); ++i)
        magnitudes[i] = analyser.getBinMagnitude ((int) i);
    return magnitudes.data();
}

std::unique_ptr<juce::Component> FFTProcessor::createProcessorPanel()
{
    // The panel is the spectrum graph view itself.
    return createGraphView (*this);
}

std::unique_ptr<juce::Component> FFTProcessor::createGraphView (FFTProcessor& analyser)
{
    return std::make_unique<FFTGraphView> (analyser);
}
