#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include "core/SampleFifo.h"

#include <array>
#include <atomic>

// The program's one oscillator engine: a phase in radians turned into one of six waveforms, with a
// skew warp of the phase, a master and a tone pitch ratio with hard sync between them, a smoothed
// phase offset and a smoothed frequency multiplier.
//
// Used as a value source (advancePhase + waveformValue (skewPhase (wavePhase))), as an audio
// renderer (renderBlock; in mode 0 the jumps and corners are band-limited with the step and ramp
// residual tables) and as a drawing source (waveformValue and the scope ring).
//
// Angles are radians, increments radians per sample, single precision throughout.
//
// Threads: rendering and advancing run on the owner's processing thread. Owners write the plain
// settings fields from any thread; a change takes effect at the next sample that reads it.
// setWaveType may be called from any thread (the waveform selector calls it on the message
// thread): the waveform is an atomic that the renderer reads once per sample, and the rendering
// side is asked to drop its pending corrections, which it does before it next touches them. Nothing on the rendering path locks or
// allocates (see setMaximumBlockSize).
class BlepOscillator
{
public:
    // A pending band-limiting correction. The table position at sample s of the block being
    // processed is (s + offset) x rate.
    struct Correction
    {
        float offset = 0.0f;     // where the discontinuity lies relative to the block start, negated, in samples
        float rate = 0.0f;       // table points per sample when the record was made
        float stepHeight = 0.0f; // factor of the step residual (the negated jump); 0 for a corner
        float rampHeight = 0.0f; // factor of the ramp residual; 0 for a jump
    };

    // How many corrections can be pending at once. Ordinary settings keep a few dozen alive; when
    // the list is full the oldest (the first in the list; new ones are appended) makes room for
    // the newest.
    static constexpr int correctionCapacity = 256;

    enum WaveType
    {
        sine = 0,
        fallingSaw = 1,
        risingSaw = 2,
        triangle = 3,
        square = 4,
        smoothedRandom = 5
    };

    BlepOscillator();
    ~BlepOscillator();

    //==============================================================================================
    void setWaveType (int type);
    // Also resizes the scope ring: call where nothing else renders, advances or reads it (prepare).
    void setSampleRate (float sr);
    // The same without touching the scope ring, for owners whose oscillator may be advancing on
    // another thread at that moment (the automators).
    void setSampleRateKeepingScope (float sr);

    // Room for blocks of up to this many samples, so that rendering never allocates. Longer blocks
    // are rendered in pieces. Call where allocation is allowed (prepare).
    void setMaximumBlockSize (int maximumBlockSize);

    // Sets both increments from a base increment and returns the master increment.
    float setIncrement (float baseIncrement);
    void setToneOffset (float semitones);
    float getToneOffset() const;
    void setOvertoneDepth (float depth);
    float getFrequency() const;
    float getCurrentMasterIncrement() const;

    // Value of the current waveform at a phase already wrapped into 0 .. 2 pi. The random waveform
    // takes one step per call.
    float waveformValue (float phase);
    // Phase warped by `skew`, wrapped into 0 .. 2 pi.
    float skewPhase (float angle) const;

    static float sineFromTable (float phase);
    static float sineAt (float ignored, float phase);
    static float triangleWave (float phase);

    // Moves the oscillator n samples on without rendering (value-source use).
    void advancePhase (int n);
    // Fills the render buffer with n naive samples and queues the corrections of their
    // discontinuities. May allocate when n exceeds the room made by setMaximumBlockSize.
    void renderPhaseBlock (int n);
    // Adds n rendered samples into channels 0 and 1 of the buffer.
    void renderBlock (juce::AudioBuffer<float>& buffer, int n);

    void writeOscillatorState (juce::ValueTree tree) const;
    void readOscillatorState (juce::ValueTree tree);

    //==============================================================================================
    // Band-limiting corrections.
    static void buildBlepTables();
    void mixCorrections (float* buffer, int n);
    void finishBlock (float* buffer, int n);
    void addCorrection (Correction correction);
    void setBandwidth (float x);
    void initCorrections();
    void clearCorrections();
    void releaseCorrections();

    // For displays and tests: the pending corrections, oldest first. Rendering thread only.
    int getNumPendingCorrections() const;
    Correction getPendingCorrection (int index) const;

    // The naive samples of the last renderPhaseBlock.
    const float* getRenderBuffer() const noexcept { return renderBuffer.data(); }

    static const juce::Array<float>& sineTable();
    static const juce::Array<float>& stepTable();
    static const juce::Array<float>& rampTable();

    //==============================================================================================
    float oversampling = 8.0f;
    int zeroCrossings = 10;
    float bandwidth = 0.5f;

    float overtoneDepth = 128.0f;
    float masterIncrement = 0.0f;
    float masterRatio = 1.0f;
    float masterPhase = 0.0f;
    float toneIncrement = 0.0f;
    float toneRatio = 1.0f;
    float wavePhase = 0.01f;
    float currentPhase = 0.0f, previousPhase = 0.0f;
    float lastOutput = 0.0f;
    float lastDifference = 0.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> frequencyMultiplier { 1.0f };
    float actualIncrement = 0.1f;
    float volume = 1.0f;
    float pan = 0.5f;
    float skew = 0.0f;
    float sampleRate = 44100.0f;
    bool stereo = false;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> phaseOffset { 0.0f };
    bool hardSync = true;
    // Written by any thread (setWaveType, state reads); the renderer takes it once per sample.
    std::atomic<int> waveType { square };
    int mode = 2; // 0 band-limited, 2 plain

    // Every 20th produced value, for displays: written by the rendering thread, read by one display.
    SampleFifo scopeRing;

private:
    float valueOf (int type, float phase);
    void renderPhases (float* out, int n);
    void renderPiece (juce::AudioBuffer<float>& buffer, int start, int n);
    void queueCorrection (float offset, float stepHeight, float rampHeight);
    void applyPendingClear();

    std::array<Correction, (size_t) correctionCapacity> corrections {};
    int numCorrections = 0;
    std::atomic<uint32_t> clearsRequested { 0 };
    uint32_t clearsDone = 0;

    std::array<float, 2> previousGains { 0.0f, 0.0f };
    std::vector<float> renderBuffer;
    int scopeCounter = 0;
    juce::SingleThreadedIIRFilter dcFilter;
    juce::Random random; // each oscillator its own: a generator is not safe to share across threads

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BlepOscillator)
};
