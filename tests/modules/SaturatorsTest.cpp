/*
 * Tests the vectorised tanh kernels at every SIMD level the CPU reports, the compressor's soft
 * clip and tanh saturator, and the saturation limiter, each against a double-precision reference.
 * supportedLevels keeps only the levels available at run time, so each loop over levels runs
 * between zero and three times. ulpError measures error in float steps of the reference.
 * limiterModel is the limiter curve: tanh(x)/tanh(1), clamped to ±1, then put through 1.5(u −
 * u³/3). sweep supplies evenly spaced inputs for checks on slope and monotonicity.
 */
#include "core/SaturationLimiter.h"
#include "core/simd/VectorMath.h"
#include "modules/compressor/Saturators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace SaturatorsTestCases
{

using qv::simd::Level;

namespace
{
    std::vector<Level> supportedLevels()
    {
        std::vector<Level> levels;
        for (auto level : { Level::sse2, Level::avx2, Level::avx512 })
            if (qv::simd::isSupported (level))
                levels.push_back (level);
        return levels;
    }

    // Distance in units in the last place of `reference` (as a float).
    double ulpError (float value, double reference)
    {
        const float r = (float) reference;
        // The unit is the gap from |r| to the next float above it; for a reference of 0 this is
        // the smallest subnormal.
        const double ulp = std::nextafter (std::abs (r), INFINITY) - std::abs (r);
        return std::abs ((double) value - reference) / ulp;
    }

    // The limiter's curve, from its formulas, in double precision.
    double limiterModel (double x)
    {
        const double u = std::min (1.0, std::max (-1.0, std::tanh (x) / std::tanh (1.0)));
        // At u = 1 the result is 1.5·(2/3) = 1 exactly. At x = 0.5, u = 0.46212/0.76159 = 0.60678,
        // and the result is 1.5·(0.60678 − 0.07447) = 0.79846.
        return 1.5 * (u - u * u * u / 3.0);
    }

    // A sweep of inputs with a fixed step, for continuity checks.
    std::vector<float> sweep (float from, float to, float step)
    {
        std::vector<float> x;
        // Adding the float step repeatedly builds up rounding error, so the last point may fall
        // just short of `to`.
        for (float v = from; v <= to; v += step)
            x.push_back (v);
        return x;
    }
} // namespace

TEST (VectorMath, TanhIsWithinTwoUlpAtEveryLevel)
{
    std::vector<float> x;
    // A dense grid over ±12 is joined by a geometric run down to 1e-30 for tiny magnitudes, plus a
    // few single points; the last point, -1e30, must give exactly -1.
    for (double v = -12.0; v <= 12.0; v += 1.0e-4)
        x.push_back ((float) v);
    for (double v = 1.0e-30; v < 1.0; v *= 1.1)
    {
        x.push_back ((float) v);
        x.push_back ((float) -v);
    }
    for (float v : { 0.0f, 0.625f, std::nextafter (0.625f, 0.0f), 9.0f, 10.0f, 1.0e6f, -1.0e30f })
        x.push_back (v);

    for (auto level : supportedLevels())
    {
        std::vector<float> y (x.size());
        qv::vecmath::scaledTanh (y.data(), x.data(), (int) x.size(), 1.0f, 1.0f, level);
        double worst = 0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            worst = std::max (worst, ulpError (y[i], std::tanh ((double) x[i])));
            ASSERT_LE (std::abs (y[i]), 1.0f);
        }
        EXPECT_LE (worst, 2.0) << qv::simd::levelName (level);
        EXPECT_EQ (y.back(), -1.0f);
    }
}

TEST (VectorMath, KernelsHandleEveryLengthAndWorkInPlace)
{
    for (auto level : supportedLevels())
        for (int n : { 0, 1, 3, 4, 15, 16, 17, 33 })
        {
            // Each buffer holds one extra sentinel element to catch overruns. The lengths fall
            // below, at and just past multiples of 4 and 16, so whole vectors and remainder tails
            // are both exercised.
            std::vector<float> x ((size_t) n + 1, 7.0f), y ((size_t) n + 1, -5.0f);
            for (int i = 0; i < n; ++i)
                x[(size_t) i] = 0.1f * (float) i - 1.0f;
            qv::vecmath::tanhLimit (y.data(), x.data(), n, level);
            for (int i = 0; i < n; ++i)
                EXPECT_NEAR (y[(size_t) i], limiterModel (x[(size_t) i]), 1e-6);
            EXPECT_EQ (y[(size_t) n], -5.0f); // nothing written past the end

            // Running in place must reproduce the out-of-place result exactly.
            qv::vecmath::tanhLimit (x.data(), x.data(), n, level);
            for (int i = 0; i < n; ++i)
                EXPECT_EQ (x[(size_t) i], y[(size_t) i]);
        }
}

TEST (Saturators, SoftClipIsTheContinuousCubic)
{
    struct Case { float in, out; };
    // The expected values follow 1.5(x − x³/3), clamped at |x| ≥ 1. For example, 0.5 gives
    // 1.5·(0.5 − 0.04167) = 0.6875, and 0.7 gives 1.5·0.58567 = 0.8785.
    for (auto c : { Case { 0.5f, 0.6875f }, Case { -0.3f, -0.4365f }, Case { 0.7f, 0.8785f }, Case { 0.0f, 0.0f },
                    Case { 1.0f, 1.0f }, Case { 1.5f, 1.0f }, Case { -40.0f, -1.0f } })
    {
        float v = c.in;
        softClip (&v, 1);
        EXPECT_NEAR (v, c.out, 2e-7f) << c.in;
    }

    // No jump anywhere (the slope never exceeds 1.5), and within 0.2 % of the earlier curve
    // (u - u^3 / 3) / 0.666 where that one is defined without its step.
    auto x = sweep (-2.0f, 2.0f, 1.0e-4f);
    auto y = x;
    softClip (y.data(), (int) y.size());
    for (size_t i = 1; i < x.size(); ++i)
    {
        // The cubic's slope, 1.5(1 − x²), peaks at 1.5 at x = 0, which gives the bound used here.
        ASSERT_LE (std::abs (y[i] - y[i - 1]), 1.5f * (x[i] - x[i - 1]) + 1e-6f) << x[i];
        ASSERT_GE (y[i], y[i - 1]);
    }
    for (size_t i = 0; i < x.size(); ++i)
        if (std::abs (x[i]) < 0.666f && x[i] != 0.0f)
        {
            // 1.5 is the reciprocal of 0.6667, so the ratio works out to about 0.6667/0.666 ≈
            // 1.001, inside 0.002.
            const double earlier = (x[i] - x[i] * x[i] * x[i] / 3.0) / 0.666;
            ASSERT_NEAR (y[i] / earlier, 1.0, 0.002) << x[i];
        }
}

TEST (Saturators, TanhSaturateNormalisesByItsDrive)
{
    juce::AudioBuffer<float> buffer (2, 3);
    const float values[] = { 0.5f, 1.0f, -0.25f };
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 3; ++i)
            buffer.setSample (c, i, values[i]);

    // At 0 dB the drive is 1 and each sample becomes tanh(x)/tanh(1): 0.5 gives 0.60678 and 1
    // gives 1. The value returned equals the processed final sample.
    const float last = tanhSaturate (buffer, 0.0f);
    EXPECT_NEAR (buffer.getSample (0, 0), 0.60678, 1e-5);
    EXPECT_NEAR (buffer.getSample (1, 1), 1.0, 1e-6);
    EXPECT_NEAR (last, std::tanh (-0.25) / std::tanh (1.0), 1e-6);

    for (int i = 0; i < 3; ++i)
        buffer.setSample (0, i, values[i]);
    tanhSaturate (buffer, 6.0f); // a = 2
    EXPECT_NEAR (buffer.getSample (0, 0), std::tanh (1.0) / std::tanh (2.0), 1e-6);

    juce::AudioBuffer<float> empty (2, 0);
    // With no samples, the return value at 0 dB is tanh(1).
    EXPECT_NEAR (tanhSaturate (empty, 0.0f), std::tanh (1.0), 1e-6);
}

TEST (SaturationLimiter, LoudInputPeaksAtExactlyOneAndTheCurveHasNoJump)
{
    for (auto level : supportedLevels())
    {
        SaturationLimiter limiter (level);

        // A sine ten times too loud, plus isolated huge values.
        std::vector<float> left (4800), right (4800);
        for (size_t i = 0; i < left.size(); ++i)
        {
            // The input is a sine ten times full scale with its mirror image on the right. Spikes
            // of 1e30 and -3e38, near the float limit, must also land on exactly ±1.
            left[i] = 10.0f * (float) std::sin (2.0 * 3.141592653589793 * 440.0 * (double) i / 48000.0);
            right[i] = -left[i];
        }
        left[100] = 1.0e30f;
        right[200] = -3.0e38f;
        float* ch[2] = { left.data(), right.data() };
        limiter.process (ch, 2, (int) left.size());

        float peak = 0.0f;
        for (size_t i = 0; i < left.size(); ++i)
            peak = std::max ({ peak, std::abs (left[i]), std::abs (right[i]) });
        EXPECT_EQ (peak, 1.0f) << qv::simd::levelName (level);
        EXPECT_EQ (left[100], 1.0f);
        EXPECT_EQ (right[200], -1.0f);

        // The curve follows its model, rises (up to a rounding wobble on the flat top) and never steps.
        auto x = sweep (-4.0f, 4.0f, 1.0e-4f);
        auto y = x;
        float* one[1] = { y.data() };
        limiter.process (one, 1, (int) y.size());
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR (y[i], limiterModel (x[i]), 1.0e-6) << x[i];
        for (size_t i = 1; i < x.size(); ++i)
        {
            // The allowance of about one float step near 1 covers rounding on the flat top.
            ASSERT_GE (y[i], y[i - 1] - 1.2e-7f);
            // The model's steepest slope is 1.5/tanh(1) ≈ 1.97 at 0, which stays under the bound
            // of 2.
            ASSERT_LE (y[i] - y[i - 1], 2.0f * (x[i] - x[i - 1]) + 1e-6f) << x[i];
        }
    }

    // This matches the model's value at 0.5 worked out above, 0.798464.
    EXPECT_NEAR (SaturationLimiter::processSample (0.5f), 0.798464, 1e-6);
    EXPECT_EQ (SaturationLimiter::processSample (2.0f), 1.0f);
    EXPECT_EQ (SaturationLimiter::processSample (-2.0f), -1.0f);
}

} // namespace SaturatorsTestCases
