// The band-limiting residual tables against an independent double-precision construction.
#include <gtest/gtest.h>

#include "modules/wavegen/BlepOscillator.h"
#include "modules/wavegen/BlepTables.h"

#include <cmath>
#include <complex>
#include <thread>
#include <vector>

namespace BlepTablesTestCases
{

namespace
{
    using cd = std::complex<double>;
    constexpr double pi = 3.14159265358979323846;

    std::vector<cd> transform (const std::vector<cd>& x, bool inverse)
    {
        const auto n = x.size();
        std::vector<cd> out (n);

        for (size_t j = 0; j < n; ++j)
        {
            cd sum = 0.0;

            for (size_t k = 0; k < n; ++k)
                sum += x[k] * std::polar (1.0, (inverse ? 2.0 : -2.0) * pi * (double) ((j * k) % n) / (double) n);

            out[j] = inverse ? sum / (double) n : sum;
        }

        return out;
    }

    struct ReferenceTables
    {
        std::vector<double> step, ramp;
    };

    // Blackman-windowed sinc over -9 .. 9, made minimum-phase through the folded real cepstrum,
    // integrated once (step) and twice (ramp), normalised; the step is stored as one minus itself
    // and the ramp minus a straight line.
    ReferenceTables referenceTables()
    {
        const int n = 161;
        std::vector<cd> h ((size_t) n);

        for (int i = 0; i < n; ++i)
        {
            const double x = -9.0 + 18.0 * i / (n - 1);
            const double sinc = x == 0.0 ? 1.0 : std::sin (pi * x) / (pi * x);
            const double w = 0.42 - 0.5 * std::cos (2.0 * pi * i / (n - 1)) + 0.08 * std::cos (4.0 * pi * i / (n - 1));
            h[(size_t) i] = sinc * w;
        }

        auto spectrum = transform (h, false);
        for (auto& b : spectrum)
            b = std::log (std::abs (b));
        const auto cepstrum = transform (spectrum, true);

        std::vector<cd> folded ((size_t) n, 0.0);
        folded[0] = cepstrum[0].real();
        for (int i = 1; i < n / 2; ++i)
            folded[(size_t) i] = 2.0 * cepstrum[(size_t) i].real();

        auto minSpectrum = transform (folded, false);
        for (auto& b : minSpectrum)
            b = std::exp (b);
        const auto minPhase = transform (minSpectrum, true);

        ReferenceTables t;
        double s1 = 0, s2 = 0;

        for (int i = 0; i < n; ++i)
        {
            s1 += minPhase[(size_t) i].real();
            s2 += s1;
            t.step.push_back (s1);
            t.ramp.push_back (s2);
        }

        const auto stepEnd = t.step.back();
        const auto rampMax = *std::max_element (t.ramp.begin(), t.ramp.end());

        for (int i = 0; i < n; ++i)
        {
            t.step[(size_t) i] = 1.0 - t.step[(size_t) i] / stepEnd;
            t.ramp[(size_t) i] = t.ramp[(size_t) i] / rampMax - (double) i / (n - 1);
        }

        return t;
    }

    double largestDifference (const juce::Array<float>& table, const std::vector<double>& reference)
    {
        double worst = 0.0;

        for (size_t i = 0; i < reference.size(); ++i)
            worst = std::max (worst, std::abs ((double) table[(int) i] - reference[i]));

        return worst;
    }
} // namespace

TEST (BlepTables, MatchAnIndependentMinimumPhaseConstruction)
{
    BlepOscillator osc;
    const auto& step = BlepOscillator::stepTable();
    const auto& ramp = BlepOscillator::rampTable();
    const auto reference = referenceTables();

    ASSERT_EQ (step.size(), 161);
    ASSERT_EQ (ramp.size(), 161);

    EXPECT_LT (largestDifference (step, reference.step), 1e-5);
    EXPECT_LT (largestDifference (ramp, reference.ramp), 1e-5);

    // A residual of a unit step: about 1 at the start, exactly 0 at the end.
    EXPECT_EQ (step[160], 0.0f);
    EXPECT_NEAR (step[0], reference.step[0], 1e-5);
    EXPECT_GT (step[0], 0.95f);

    // The ramp residual is 0 at both ends and never positive in between.
    EXPECT_NEAR (ramp[0], 0.0f, 1e-4);
    EXPECT_NEAR (ramp[160], 0.0f, 1e-6);

    for (int i = 1; i < 160; ++i)
        EXPECT_LE (ramp[i], 1e-4f) << i;

    // A second build changes nothing.
    const auto* before = step.begin();
    BlepOscillator::buildBlepTables();
    BlepOscillator other;
    EXPECT_EQ (BlepOscillator::stepTable().begin(), before);
    EXPECT_EQ (BlepOscillator::stepTable().size(), 161);
}

TEST (BlepTables, SineTableHoldsOneCycle)
{
    const auto& sine = BlepOscillator::sineTable();
    ASSERT_EQ (sine.size(), 100);

    for (int k = 0; k < 100; ++k)
        EXPECT_NEAR (sine[k], std::sin (k * 2.0 * pi / 100.0), 1e-5) << k;

    // Linear interpolation between 100 points stays within 5e-4 of the true sine, and 2 pi wraps.
    for (int i = 0; i <= 1000; ++i)
    {
        const auto x = (float) (i * 2.0 * pi / 1000.0);
        EXPECT_NEAR (BlepOscillator::sineFromTable (x), std::sin ((double) x), 5e-4) << x;
    }

    EXPECT_EQ (BlepOscillator::sineFromTable (6.2831855f), sine[0]);
}

TEST (BlepTables, TransformHelpersInvertEachOther)
{
    const int n = 17;
    std::vector<float> re (n), im (n), bre (n), bim (n), ore (n), oim (n);

    for (int i = 0; i < n; ++i)
    {
        re[(size_t) i] = std::sin (0.7f * i) + 0.1f * i;
        im[(size_t) i] = std::cos (1.3f * i);
    }

    dft (n, re.data(), im.data(), bre.data(), bim.data());

    // Bin 0 is the plain sum.
    double sumRe = 0, sumIm = 0;
    for (int i = 0; i < n; ++i)
    {
        sumRe += re[(size_t) i];
        sumIm += im[(size_t) i];
    }
    EXPECT_NEAR (bre[0], sumRe, 1e-4);
    EXPECT_NEAR (bim[0], sumIm, 1e-4);

    inverseDft (n, ore.data(), oim.data(), bre.data(), bim.data());

    for (int i = 0; i < n; ++i)
        EXPECT_NEAR (ore[(size_t) i], re[(size_t) i], 1e-4) << i;

}

TEST (BlepTables, MinimumPhaseTurnsAMaximumPhasePairAround)
{
    // 0.5 + z^-1 has its zero outside the unit circle; its minimum-phase counterpart with the same
    // magnitude response is 1 + 0.5 z^-1. The cepstrum decays as 0.5^k / k, so 64 points suffice.
    auto check = [] (auto zero) {
        using T = decltype (zero);
        const int n = 64;
        std::vector<T> x ((size_t) n, T (0)), c ((size_t) n), y ((size_t) n);
        x[0] = T (0.5);
        x[1] = T (1);

        realCepstrum (n, x.data(), c.data());
        minimumPhase (n, c.data(), y.data());

        EXPECT_NEAR (y[0], 1.0, 1e-4);
        EXPECT_NEAR (y[1], 0.5, 1e-4);

        for (int i = 2; i < n; ++i)
            EXPECT_NEAR (y[(size_t) i], 0.0, 1e-4) << i;
    };

    check (0.0f);
    check (0.0);
}

TEST (BlepTables, FirstBuildIsSafeFromSeveralThreadsAtOnce)
{
    // Run in a fresh process, so that these threads are the first in it to ask for the tables.
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    EXPECT_EXIT (
        {
            std::vector<std::thread> threads;
            std::atomic<bool> go { false };
            std::atomic<int> bad { 0 };

            for (int t = 0; t < 8; ++t)
                threads.emplace_back ([&] {
                    while (! go.load())
                        std::this_thread::yield();

                    BlepOscillator osc;

                    if (BlepOscillator::stepTable().size() != 161 || BlepOscillator::rampTable().size() != 161
                        || BlepOscillator::sineTable().size() != 100 || BlepOscillator::stepTable()[160] != 0.0f)
                        ++bad;
                });

            go = true;

            for (auto& t : threads)
                t.join();

            std::exit (bad.load() == 0 ? 0 : 1);
        },
        testing::ExitedWithCode (0),
        "");
}

} // namespace BlepTablesTestCases
