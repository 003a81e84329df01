// The product's audio path at 48 kHz stereo: 31 bands at alternating +-6 dB, limiter and 8 kHz
// low-pass on. "x_realtime" is seconds of audio processed per CPU second.
//
//   bench_audio_path --benchmark_counters_tabular=true

#include "StraightforwardChain.h"
#include "core/ButterworthLowPass.h"
#include "core/MoravelProcessor.h"
#include "core/SaturationLimiter.h"
#include "modules/graphiceq/GraphicEQBank.h"

#include <benchmark/benchmark.h>

// The plug-in's factory function, which productProcessor calls to build the product the way a host
// does; its result is cast to MoravelProcessor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
    constexpr double sampleRate = 48000.0;

    void fillNoise (juce::AudioBuffer<float>& buffer)
    {
        // A fixed seed gives every benchmark and every run the same noise, uniform in ±0.3.
        juce::Random random (42);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, 0.3f * (random.nextFloat() * 2.0f - 1.0f));
    }

    void setCounters (benchmark::State& state, int blockSize)
    {
        // kIsRate divides by the measured time: 1,000 blocks of 512 samples are about 10.7 s of
        // audio, so 0.1 s of CPU reads as x_realtime ≈ 107.
        state.counters["x_realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                           benchmark::Counter::kIsRate);
        // Items are samples per channel, not samples times channels.
        state.SetItemsProcessed (state.iterations() * blockSize);
    }

    // Even bands get +6 dB and odd bands -6 dB, so no band is ever muted.
    float gainDb (int band) { return band % 2 == 0 ? 6.0f : -6.0f; }

    // Fresh input every block (the noise is copied in), as a host would hand it over.
    struct Input
    {
        explicit Input (int blockSize) : source (2, blockSize), block (2, blockSize) { fillNoise (source); }
        void refresh()
        {
            // Processing is in place, so without this copy each iteration would process the
            // previous iteration's already limited and filtered output.
            block.copyFrom (0, 0, source, 0, 0, source.getNumSamples());
            block.copyFrom (1, 0, source, 1, 0, source.getNumSamples());
        }
        juce::AudioBuffer<float> source, block;
    };

    void straightforwardChain (benchmark::State& state)
    {
        // Flushes denormals on this thread so decaying filter tails do not slow the run.
        juce::ScopedNoDenormals noDenormals;
        const int blockSize = (int) state.range (0);
        StraightforwardChain chain;
        // The same Q the vectorised bank is prepared with, so both paths use one Q.
        chain.prepare (sampleRate, blockSize, 0.70710677f);
        // Targets are set once; the 10 ms ramps settle within the first iterations, about 8 blocks
        // at 64 samples.
        for (int k = 0; k < StraightforwardEQ::numBands; ++k)
            chain.eq.setGainDb (k, gainDb (k));
        Input input (blockSize);

        for (auto _ : state)
        {
            input.refresh();
            chain.process (input.block, true, true);
            benchmark::DoNotOptimize (input.block.getReadPointer (0));
        }
        setCounters (state, blockSize);
    }

    void vectorisedChain (benchmark::State& state)
    {
        juce::ScopedNoDenormals noDenormals;
        const int blockSize = (int) state.range (0);
        // The second argument picks the instruction-set level; levels the CPU lacks are reported
        // as skipped rather than run.
        const auto level = (qv::simd::Level) state.range (1);
        if (! qv::simd::isSupported (level))
        {
            state.SkipWithError ("instruction set not available on this CPU");
            return;
        }
        state.SetLabel (qv::simd::levelName (level));

        GraphicEQBank bank (level);
        SaturationLimiter limiter (level);
        ButterworthLowPass lowPass;
        bank.prepare (sampleRate, 0.70710677f);
        lowPass.prepare (sampleRate);
        Input input (blockSize);

        for (auto _ : state)
        {
            input.refresh();
            auto* ch = input.block.getArrayOfWritePointers();
            // Targets are set on every block, so their cost is timed here, unlike
            // straightforwardChain, which sets gains once before the loop.
            for (int k = 0; k < GraphicEQBank::numBands; ++k)
                bank.setTargetGain (k, GraphicEQBank::gainFromDecibels (gainDb (k)));
            bank.process (ch, blockSize);
            limiter.process (ch, 2, blockSize);
            lowPass.process (ch[0], ch[1], blockSize);
            benchmark::DoNotOptimize (ch[0]);
        }
        setCounters (state, blockSize);
    }

    // The stages one by one, at 512 samples.
    void bankOnly (benchmark::State& state)
    {
        juce::ScopedNoDenormals noDenormals;
        const auto level = (qv::simd::Level) state.range (0);
        if (! qv::simd::isSupported (level))
        {
            state.SkipWithError ("instruction set not available on this CPU");
            return;
        }
        state.SetLabel (qv::simd::levelName (level));
        GraphicEQBank bank (level);
        bank.prepare (sampleRate, 0.70710677f);
        // Fixed 512-sample blocks; the stage benchmarks take at most the level argument.
        Input input (512);
        for (auto _ : state)
        {
            input.refresh();
            for (int k = 0; k < GraphicEQBank::numBands; ++k)
                bank.setTargetGain (k, GraphicEQBank::gainFromDecibels (gainDb (k)));
            bank.process (input.block.getArrayOfWritePointers(), 512);
            benchmark::DoNotOptimize (input.block.getReadPointer (0));
        }
        setCounters (state, 512);
    }

    void limiterPerSampleTanhf (benchmark::State& state)
    {
        // The straightforward limiter's loop on its own, without the equaliser in front, so it
        // sees only the ±0.3 noise.
        Input input (512);
        for (auto _ : state)
        {
            input.refresh();
            for (int c = 0; c < 2; ++c)
            {
                float* x = input.block.getWritePointer (c);
                for (int i = 0; i < 512; ++i)
                {
                    const float u = std::clamp (std::tanh (x[i]) / 0.7615942f, -1.0f, 1.0f);
                    x[i] = u * (1.5f - 0.5f * u * u);
                }
            }
            benchmark::DoNotOptimize (input.block.getReadPointer (0));
        }
        setCounters (state, 512);
    }

    void limiterVectorised (benchmark::State& state)
    {
        const auto level = (qv::simd::Level) state.range (0);
        if (! qv::simd::isSupported (level))
        {
            state.SkipWithError ("instruction set not available on this CPU");
            return;
        }
        state.SetLabel (qv::simd::levelName (level));
        SaturationLimiter limiter (level);
        Input input (512);
        for (auto _ : state)
        {
            input.refresh();
            limiter.process (input.block.getArrayOfWritePointers(), 2, 512);
            benchmark::DoNotOptimize (input.block.getReadPointer (0));
        }
        setCounters (state, 512);
    }

    void lowPassOnly (benchmark::State& state)
    {
        juce::ScopedNoDenormals noDenormals;
        ButterworthLowPass lowPass;
        lowPass.prepare (sampleRate);
        Input input (512);
        for (auto _ : state)
        {
            input.refresh();
            lowPass.process (input.block.getWritePointer (0), input.block.getWritePointer (1), 512);
            benchmark::DoNotOptimize (input.block.getReadPointer (0));
        }
        setCounters (state, 512);
    }
    // The whole product as the host runs it: the processor base's block (MIDI, meters, dry/wet,
    // output stage) around equaliser, analyser, limiter and low-pass.
    struct PlainPlayHead : juce::AudioPlayHead
    {
        // An empty position: no tempo, time or transport for the product to follow.
        juce::Optional<PositionInfo> getPosition() const override { return PositionInfo(); }
    };

    void productProcessor (benchmark::State& state)
    {
        const int blockSize = (int) state.range (0);
        // Starts JUCE's message manager, which the warm-up loop below dispatches.
        juce::ScopedJuceInitialiser_GUI juceInit;
        PlainPlayHead playHead;
        // The unique_ptr owns the product from here; the static_cast relies on createPluginFilter
        // making a MoravelProcessor.
        std::unique_ptr<MoravelProcessor> product (static_cast<MoravelProcessor*> (createPluginFilter()));
        product->setPlayHead (&playHead);
        // Two inputs and two outputs at the benchmark rate, set before prepareToPlay.
        product->setPlayConfigDetails (2, 2, sampleRate, blockSize);
        product->prepareToPlay (sampleRate, blockSize);
        // Enabled, limiter and filter are switched on, so the timed path includes the same stages
        // as vectorisedChain.
        product->enabledParam.setPlainValue (1.0f);
        product->getParamAt (MoravelProcessor::limiterIndex)->setPlainValue (1.0f);
        product->getParamAt (MoravelProcessor::filterIndex)->setPlainValue (1.0f);
        // Band parameters take plain dB values, in the same ±6 dB pattern as the other benchmarks.
        for (int k = 0; k < 31; ++k)
            product->getParamAt (MoravelProcessor::firstBandIndex + k)->setPlainValue (gainDb (k));

        Input input (blockSize);
        juce::MidiBuffer midi;

        // Time the product only once it makes sound: a suspended product (a state or preset
        // still being applied) returns silent blocks at a fraction of the cost. Its first blocks
        // fade in, and posted work needs the message loop.
        bool sounding = false;
        // The warm-up gives up after 5 s, so a product that never sounds is reported instead of
        // hanging the run.
        const auto giveUpAt = juce::Time::getMillisecondCounter() + 5000;
        while (! sounding && juce::Time::getMillisecondCounter() < giveUpAt)
        {
            // 5 ms of message dispatch per round lets posted work run before the next 8 blocks.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
            for (int k = 0; k < 8; ++k)
            {
                input.refresh();
                product->processBlock (input.block, midi);
            }
            // Sounding means not suspended and a channel-0 peak above 0.01 on the last block; the
            // input peaks at 0.3.
            sounding = ! product->isSuspended() && input.block.getMagnitude (0, 0, blockSize) > 0.01f;
        }

        if (! sounding)
        {
            state.SkipWithError ("the product produced no sound");
        }
        else
        {
            for (auto _ : state)
            {
                input.refresh();
                product->processBlock (input.block, midi);
                benchmark::DoNotOptimize (input.block.getReadPointer (0));
            }
            setCounters (state, blockSize);
        }

        // The product goes first, then JUCE's shutdown singletons, while juceInit stays alive
        // until the function returns.
        product.reset();
        juce::DeletedAtShutdown::deleteAll();
    }
} // namespace

BENCHMARK (straightforwardChain)->Arg (64)->Arg (512)->Arg (1024);
// Every pair of block size and level gives 9 runs.
BENCHMARK (vectorisedChain)->ArgsProduct ({ { 64, 512, 1024 }, { 0, 1, 2 } });
BENCHMARK (bankOnly)->Arg (0)->Arg (1)->Arg (2);
BENCHMARK (limiterPerSampleTanhf);
BENCHMARK (limiterVectorised)->Arg (0)->Arg (1)->Arg (2);
BENCHMARK (lowPassOnly);
// The same block sizes as the chain benchmarks, so the product's figures line up with theirs.
BENCHMARK (productProcessor)->Arg (64)->Arg (512)->Arg (1024);

// Defines main, which parses the benchmark flags and runs everything registered above.
BENCHMARK_MAIN();
