#pragma once

#include "core/InternalPlugin.h"
#include "core/SampleFifo.h"
#include "modules/analyser/AnalyserCore.h"

#include <atomic>
#include <vector>

// The spectrum analyser module held by the equaliser (and the auto filter). On the audio thread
// it measures the block's level, stamps the time and queues the newest samples of channel 0; the
// audio passes unchanged. The spectrum reads run on the reader's thread (the views' message
// thread): they take a frame from the queue, window and transform it, and fold it into mel points.
class FFTProcessor : public InternalPlugin
{
public:
    FFTProcessor();
    ~FFTProcessor() override;

    const juce::String getName() const override { return "FFT Processor"; }
    void prepare (double sampleRate, int blockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    std::unique_ptr<juce::Component> createProcessorPanel() override;
    // The live spectrum view of any analyser, as its own panel is; the caller owns it.
    static std::unique_ptr<juce::Component> createGraphView (FFTProcessor& analyser);

    // Sets the frame length (rounded up to a power of two) and sizes every buffer for it, the
    // queue included. Takes the callback lock; never call it on the audio thread.
    void setFftSize (int requested);
    int getFftSize() const noexcept { return fftSize.load(); }

    // Reader's thread. The mel spectrum of the newest full frame in `numPoints` points (log10 of
    // one plus the triangle-weighted bin magnitudes); with fewer than a frame queued, the last
    // frame is analysed again; with nothing queued the previous result is returned unchanged.
    const float* getMelSpectrum (int numPoints);

    // Reader's thread. The magnitude of every bin of the newest fftSize samples.
    const float* getLinearSpectrum();

    // Total size of the queue from the audio thread (twice the frame length).
    int getQueueSize() const noexcept { return fifo.getTotalSize(); }

    // Kept for the views; nothing in the product changes them.
    void setBinLimit (float value) noexcept { binLimit = value; }
    void setBinLimitFraction (float fraction) noexcept { binLimit = (float) fftSize.load() * fraction; }
    float binLimit = 0.0f;

    // Read by the views without a lock.
    std::atomic<bool> signalPresent { false };
    std::atomic<juce::uint32> lastProcessTime { 0 };

private:
    void takeNewestFrame();

    AnalyserCore analyser;
    SampleFifo fifo;
    std::vector<float> frame;        // the frame being analysed, newest samples last
    std::vector<float> magnitudes;
    std::atomic<int> fftSize { 0 };

    // Keeps the reads and a change of size apart; the audio thread never takes it.
    juce::CriticalSection readerLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FFTProcessor)
};
