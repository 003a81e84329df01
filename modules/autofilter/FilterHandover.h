#pragma once

#include "dsp/Filter.h"

#include <atomic>
#include <cstdint>
#include <memory>

// Hands filters and parameter changes from the control threads (message thread, load thread) to
// the audio thread, which alone owns and runs the live filter.
//
// A new filter is published whole and taken over by the audio thread at its next block; the
// filter it replaces is handed back and destroyed on a control thread, never on the audio thread.
// Parameter changes travel as single values, so that the live filter keeps its state and glides
// to them. Each published filter starts a new generation: a value written for one generation is
// never applied to the filter of another.
//
// Control-side calls must be serialised by the owner. acquire() is audio-thread only and never
// allocates, frees, locks or waits.
class FilterHandover
{
public:
    FilterHandover() = default;
    ~FilterHandover();

    //==============================================================================
    // Control side
    void publishFilter (std::unique_ptr<Dsp::Filter> filter);
    void publishParam (int index, double value) noexcept;
    void requestReset() noexcept { resetRequested.store (true); }

    // Destroys a filter the audio thread has handed back.
    void collectGarbage();

    // The values the running filter has or is about to get: those it last published, except where
    // the control side has written a value it has not taken yet. Until the audio thread runs the
    // newest published filter, `controlValues` (what the control side gave that filter) whole.
    Dsp::ParamValues currentValues (const Dsp::ParamValues& controlValues) const noexcept;

    //==============================================================================
    // Audio side: takes over a published filter and pending values, applies a requested reset,
    // and returns the live filter (null until one was published and taken over).
    Dsp::Filter* acquire() noexcept;
    Dsp::Filter* getLive() const noexcept { return live.get(); }
    // Audio side: the number of the live filter's publication (0 until one was taken over).
    uint32_t getLiveGeneration() const noexcept { return liveGeneration; }

    // Audio side, after the block's own changes to the live filter: makes its values readable by
    // the control side (currentValues).
    void publishLiveValues() noexcept;

private:
    static constexpr int maxParams = 8;

    // Filters the audio thread has put down and no control thread has destroyed yet. Every publish
    // collects them first, so at most two can wait at once (the one pending when it collected and
    // the one it publishes); the rest is margin.
    static constexpr int maxRetired = 4;

    struct Packet
    {
        std::unique_ptr<Dsp::Filter> filter;
        uint32_t generation = 0;
    };

    void applyPendingValues() noexcept;

    std::atomic<Packet*> pending { nullptr };
    std::atomic<Packet*> retired[maxRetired] {};
    std::atomic<uint64_t> mailbox { 0 }; // generation << 32 | bits of the changed values
    std::atomic<double> values[maxParams] {};
    std::atomic<bool> resetRequested { false };
    uint32_t controlGeneration = 0;

    std::unique_ptr<Dsp::Filter> live;
    uint32_t liveGeneration = 0;

    // The live filter's values for the control side, under a sequence count that is odd while
    // the audio thread writes them.
    std::atomic<uint32_t> publishedSequence { 0 };
    std::atomic<uint32_t> publishedGeneration { 0 };
    std::atomic<double> publishedValues[maxParams] {};
};
