// Cost of rendering one block with the oscillator engine, plain and band-limited.
#include <benchmark/benchmark.h>

#include "modules/wavegen/BlepOscillator.h"

// Renders one 512-sample stereo block per iteration; the two arguments set osc.mode and the wave
// type.
static void renderBlock (benchmark::State& state)
{
    const auto mode = (int) state.range (0);
    const auto type = (int) state.range (1);
    const int n = 512;

    BlepOscillator osc;
    osc.mode = mode;
    osc.setWaveType (type);
    osc.setSampleRate (48000.0f);
    osc.setMaximumBlockSize (n);
    // The increment is 2π · 1234.5 / 48000 ≈ 0.1616 per sample.
    osc.setIncrement (6.2831855f * 1234.5f / 48000.0f);
    juce::AudioBuffer<float> buffer (2, n);

    for (auto _ : state)
    {
        buffer.clear();
        osc.renderBlock (buffer, n);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * n);
}

// Modes 0 and 2 against wave types 0, 2, 3 and 4 give eight runs.
BENCHMARK (renderBlock)->ArgsProduct ({ { 0, 2 }, { 0, 2, 3, 4 } });

static void advanceAndRead (benchmark::State& state)
{
    BlepOscillator osc;
    osc.setWaveType (0);
    osc.setSampleRate (48000.0f);
    osc.setIncrement (6.2831855f * 0.5f / 48000.0f);

    for (auto _ : state)
    {
        // Moves the phase 512 samples in one call and reads a single value, so this times the
        // jump, not rendering.
        osc.advancePhase (512);
        benchmark::DoNotOptimize (osc.waveformValue (osc.skewPhase (osc.wavePhase)));
    }
}

BENCHMARK (advanceAndRead);

BENCHMARK_MAIN();
