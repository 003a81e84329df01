// The whole plug-in through its built VST3 bundle, as a host drives it: 31 bands at alternating
// +-6 dB, limiter and low-pass on, "Enabled" on, pink noise, two channels. Times processBlock
// in CPU time of the audio thread (the one calling it) and, in the same run, the filter chain alone on the same
// blocks, so that the per-block cost of everything around the chain shows.
//
//   bench_vst3_block --benchmark_counters_tabular=true --benchmark_repetitions=5 \
//                    --benchmark_report_aggregates_only=true
//
// Arguments: block size, sample rate, bands moved every block (0/1).
// Counters: x_realtime (seconds of audio per CPU second), block_us (module, per block),
// chain_x_realtime and chain_us (the chain alone), overhead_us (module minus chain, per block).

#include "core/ButterworthLowPass.h"
#include "core/SaturationLimiter.h"
#include "modules/graphiceq/GraphicEQBank.h"
#include "support/PrivateHome.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <atomic>
#include <ctime>
#include <memory>
#include <pthread.h>
#include <thread>
#include <vector>

namespace
{
    enum Index { enabled = 0, mix = 1, limiter = 2, filter = 4, firstBand = 5 };
    constexpr int numBands = 31;

    double threadCpuSeconds()
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
    }

    void pump (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
        while (juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    // Band gains: alternating +-6 dB, moved by up to 1 dB when automated.
    float bandDecibels (int band, double phase)
    {
        return (band % 2 == 0 ? 6.0f : -6.0f) + (float) std::sin (phase + 0.2 * band);
    }

    // The host's normalised value of a band's dB (range -100..20 dB, 0 dB at the centre).
    float bandNormalised (double dB)
    {
        const double skew = std::log (0.5) / std::log (100.0 / 120.0);
        return (float) std::pow ((dB + 100.0) / 120.0, skew);
    }

    // Pink noise (Paul Kellet's filter of white noise), two independent channels, looped.
    struct PinkNoise
    {
        explicit PinkNoise (int length) : samples (2, length)
        {
            juce::Random random (7);
            for (int ch = 0; ch < 2; ++ch)
            {
                double b[7] {};
                for (int i = 0; i < length; ++i)
                {
                    const double w = random.nextDouble() * 2.0 - 1.0;
                    b[0] = 0.99886 * b[0] + w * 0.0555179;
                    b[1] = 0.99332 * b[1] + w * 0.0750759;
                    b[2] = 0.96900 * b[2] + w * 0.1538520;
                    b[3] = 0.86650 * b[3] + w * 0.3104856;
                    b[4] = 0.55000 * b[4] + w * 0.5329522;
                    b[5] = -0.7616 * b[5] - w * 0.0168980;
                    const double pink = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362;
                    b[6] = w * 0.115926;
                    samples.setSample (ch, i, (float) (0.05 * pink));
                }
            }
        }

        // Copies the next block in, as a host hands fresh input over.
        void fill (juce::AudioBuffer<float>& block)
        {
            const int n = block.getNumSamples();
            if (position + n > samples.getNumSamples())
                position = 0;
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, samples, ch, position, n);
            position += n;
        }

        juce::AudioBuffer<float> samples;
        int position = 0;
    };

    std::unique_ptr<juce::AudioPluginInstance> loadModule (double sampleRate, int blockSize)
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        // QV_BENCH_BUNDLE names another build of the bundle, to compare two builds.
        const auto* other = std::getenv ("QV_BENCH_BUNDLE");
        format.findAllTypesForFile (types, other != nullptr ? juce::String (other) : juce::String (QV_VST3_BUNDLE));
        if (types.size() != 1)
            return {};
        juce::String error;
        auto instance = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
        if (instance == nullptr)
            return {};
        instance->enableAllBuses();
        instance->prepareToPlay (sampleRate, blockSize);
        return instance;
    }

    void setParameter (juce::AudioProcessorParameter& p, float normalised)
    {
        p.beginChangeGesture();
        p.setValueNotifyingHost (normalised);
        p.endChangeGesture();
    }

    // The chain the module runs for its sound, driven as the equaliser drives it.
    struct Chain
    {
        explicit Chain (double sampleRate)
        {
            bank.prepare (sampleRate, 0.70710677f);
            lowPass.prepare (sampleRate);
        }

        void process (juce::AudioBuffer<float>& block, double phase)
        {
            auto* ch = block.getArrayOfWritePointers();
            const int n = block.getNumSamples();
            for (int k = 0; k < numBands; ++k)
                bank.setTargetGain (k, GraphicEQBank::gainFromDecibels (bandDecibels (k, phase)));
            bank.process (ch, n);
            limiter.process (ch, 2, n);
            lowPass.process (ch[0], ch[1], n);
        }

        GraphicEQBank bank;
        SaturationLimiter limiter;
        ButterworthLowPass lowPass;
    };

    void module (benchmark::State& state)
    {
        const int blockSize = (int) state.range (0);
        const double sampleRate = (double) state.range (1);
        const bool automated = state.range (2) != 0;

        auto instance = loadModule (sampleRate, blockSize);
        if (instance == nullptr)
        {
            state.SkipWithError ("the VST3 bundle did not load");
            return;
        }

        auto& parameters = instance->getParameters();
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        PinkNoise noise (1 << 16);

        // The first blocks start the processor up (the default preset is asked for on the first).
        for (int i = 0; i < 8; ++i)
        {
            noise.fill (block);
            instance->processBlock (block, midi);
        }
        pump (100);

        setParameter (*parameters[enabled], 1.0f);
        setParameter (*parameters[mix], 1.0f);
        setParameter (*parameters[limiter], 1.0f);
        setParameter (*parameters[filter], 1.0f);
        for (int k = 0; k < numBands; ++k)
            setParameter (*parameters[firstBand + k], bandNormalised (bandDecibels (k, 0.0)));
        pump (50);

        // Every fade and ramp settles within a second.
        for (int i = 0; i < (int) (sampleRate / blockSize) + 2; ++i)
        {
            noise.fill (block);
            instance->processBlock (block, midi);
        }

        if (parameters[enabled]->getValue() < 0.5f || parameters[limiter]->getValue() < 0.5f)
        {
            state.SkipWithError ("the parameters did not take");
            return;
        }

        // The blocks run on an audio thread of their own, as in a host, while this (the message)
        // thread carries out what they post; only the audio thread's CPU time is counted. Each
        // iteration is a batch of about 85 ms of audio.
        const int batch = juce::jmax (1, 4096 / blockSize);
        double phase = 0.0;
        const double phaseStep = 2.0 * juce::MathConstants<double>::pi * blockSize / sampleRate;
        double moduleSeconds = 0.0;
        int64_t blocks = 0;
        for (auto _ : state)
        {
            std::atomic<bool> done { false };
            double seconds = 0.0;
            std::thread audio ([&]
            {
                pthread_setname_np (pthread_self(), "audio");
                const double start = threadCpuSeconds();
                for (int b = 0; b < batch; ++b)
                {
                    noise.fill (block);
                    if (automated)
                    {
                        phase += phaseStep;
                        for (int k = 0; k < numBands; ++k)
                            parameters[firstBand + k]->setValue (bandNormalised (bandDecibels (k, phase)));
                    }
                    midi.clear();
                    instance->processBlock (block, midi);
                    benchmark::DoNotOptimize (block.getReadPointer (0));
                }
                seconds = threadCpuSeconds() - start;
                done = true;
            });
            while (! done.load())
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            audio.join();
            state.SetIterationTime (seconds);
            moduleSeconds += seconds;
            blocks += batch;
        }

        // The chain alone on the same blocks, as many of them (a tenth of a second of CPU at most).
        Chain chain (sampleRate);
        phase = 0.0;
        int64_t chainBlocks = 0;
        const double chainStart = threadCpuSeconds();
        double chainSeconds = 0.0;
        while (chainBlocks < blocks && chainSeconds < 0.1)
        {
            noise.fill (block);
            if (automated)
                phase += phaseStep;
            chain.process (block, phase);
            benchmark::DoNotOptimize (block.getReadPointer (0));
            if ((++chainBlocks & 63) == 0)
                chainSeconds = threadCpuSeconds() - chainStart;
        }
        chainSeconds = threadCpuSeconds() - chainStart;

        instance->releaseResources();

        const double audioPerBlock = blockSize / sampleRate;
        const double chainPerBlock = chainSeconds / (double) juce::jmax<int64_t> (1, chainBlocks);
        const double modulePerBlock = moduleSeconds / (double) juce::jmax<int64_t> (1, blocks);
        state.counters["x_realtime"] = audioPerBlock / modulePerBlock;
        state.counters["block_us"] = modulePerBlock * 1.0e6;
        state.counters["chain_x_realtime"] = audioPerBlock / chainPerBlock;
        state.counters["chain_us"] = chainPerBlock * 1.0e6;
        state.counters["overhead_us"] = (modulePerBlock - chainPerBlock) * 1.0e6;
        state.SetItemsProcessed (blocks * blockSize);
        state.SetLabel (std::string (qv::simd::levelName (qv::simd::detectedLevel())) + (automated ? " moving" : " static"));
    }

    void arguments (benchmark::internal::Benchmark* b)
    {
        for (int automated : { 0, 1 })
        {
            for (int blockSize : { 1, 32, 64, 512, 1024 })
                b->Args ({ blockSize, 48000, automated });
            for (int rate : { 96000, 192000 })
                for (int blockSize : { 64, 512 })
                    b->Args ({ blockSize, rate, automated });
        }
        b->ArgNames ({ "block", "rate", "moving" });
    }
} // namespace

// On a shared machine the smallest of several repetitions is the figure to read:
//   --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
BENCHMARK (module)
    ->Apply (arguments)
    ->UseManualTime()
    ->MinTime (0.5)
    ->ComputeStatistics ("min", [] (const std::vector<double>& v) { return *std::min_element (v.begin(), v.end()); });

int main (int argc, char** argv)
{
    qvtest::ensurePrivateHome (argv);
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    juce::DeletedAtShutdown::deleteAll();
    return 0;
}
