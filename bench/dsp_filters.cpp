// Cost of the auto filter's processing path: a two-channel gliding RBJ filter on float blocks,
// with and without a glide running.
#include "dsp/RBJ.h"
#include "dsp/SmoothedFilterDesign.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
    template <class Design>
    void processBlocks (benchmark::State& state, bool glide)
    {
        Dsp::SmoothedFilterDesign<Design, 2> filter (1024);
        filter.copyParamsFrom (nullptr);

        std::vector<float> left (512, 0.1f), right (512, -0.1f);
        float* channels[] = { left.data(), right.data() };
        double cutoff = 1000;

        for (auto _ : state)
        {
            if (glide)
            {
                // A new target every block keeps the filter gliding all the time.
                cutoff = cutoff > 8000 ? 1000 : cutoff * 1.1;
                filter.setParam (1, cutoff);
            }
            filter.process (512, channels);
            benchmark::DoNotOptimize (left.data());
        }
        state.SetItemsProcessed (state.iterations() * 512);
    }

    void lowPassSteady (benchmark::State& s) { processBlocks<Dsp::RBJ::Design::LowPass> (s, false); }
    void lowPassGliding (benchmark::State& s) { processBlocks<Dsp::RBJ::Design::LowPass> (s, true); }
    void bandShelfGliding (benchmark::State& s) { processBlocks<Dsp::RBJ::Design::BandShelf> (s, true); }
} // namespace

BENCHMARK (lowPassSteady);
BENCHMARK (lowPassGliding);
BENCHMARK (bandShelfGliding);
BENCHMARK_MAIN();
