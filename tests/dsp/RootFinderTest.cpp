/*
 * Tests RootFinder's polynomial solver. findRoots() writes real coefficients, lowest power first,
 * into the finder's coefficient array, calls findPolynomialRoots() with the degree, and copies out
 * that many roots. The tests check roots of known polynomials and their order, one Laguerre step
 * from a point where the derivative vanishes, the rebuilding of random polynomials from their
 * roots, how failures are reported, and that the sort is stable.
 */
#include "dsp/RootFinder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>

namespace RootFinderTestCases
{

using namespace Dsp;

namespace
{
    std::vector<Complex> findRoots (RootFinder& finder, const std::vector<double>& coefficients)
    {
        // The degree is one less than the number of coefficients; a vector with one coefficient
        // gives degree 0 and no roots.
        const int n = (int) coefficients.size() - 1;
        for (int k = 0; k <= n; ++k)
            finder.coefficients()[k] = coefficients[(size_t) k];
        finder.findPolynomialRoots (n);
        return std::vector<Complex> (finder.roots(), finder.roots() + n);
    }
} // namespace

TEST (RootFinderTest, KnownPolynomials)
{
    struct Case
    {
        std::vector<double> coefficients; // lowest power first
        std::vector<Complex> roots;       // in the expected order
    };

    const double r3 = std::sqrt (3.0) / 2;
    // Expected roots run from the largest imaginary part down, the order sortRootsByImaginary
    // gives.
    const Case cases[] = {
        { { 1, 0, 1 }, { { 0, 1 }, { 0, -1 } } },
        { { 3, 3, 1 }, { { -1.5, r3 }, { -1.5, -r3 } } },
        { { -2, 1 }, { { 2, 0 } } },
        // Reverse Bessel polynomial of degree 3; roots from tables of Bessel filter poles.
        { { 15, 15, 6, 1 }, { { -1.8389073226869, 1.7543809597837 }, { -2.3221853546260, 0 }, { -1.8389073226869, -1.7543809597837 } } },
    };

    // Room for degree 8, more than every case here needs.
    RootFinder finder (8);
    for (const auto& c : cases)
    {
        const auto roots = findRoots (finder, c.coefficients);
        for (size_t i = 0; i < c.roots.size(); ++i)
            EXPECT_NEAR (std::abs (roots[i] - c.roots[i]), 0.0, 1e-10) << "root " << i << " of degree " << roots.size();
    }

    // Degree 0: no roots, no failure.
    finder.coefficients()[0] = 5;
    EXPECT_NO_THROW (finder.findPolynomialRoots (0));
}

TEST (RootFinderTest, LaguerreFromAFlatStart)
{
    // s^2 + 1 from x = 0, where the first derivative vanishes: one step lands on j.
    const Complex a[] = { 1, 0, 1 };
    // x is both the starting point and the result; iterations receives the step count.
    Complex x = 0;
    int iterations = 0;
    laguerreRoot (2, a, x, iterations);
    EXPECT_EQ (x, Complex (0, 1));
    EXPECT_LE (iterations, 2);
}

TEST (RootFinderTest, RandomRealPolynomialsReMultiply)
{
    // Fixed seed, so every run checks the same 400 polynomials.
    std::mt19937 rng (20240601);
    std::uniform_real_distribution<double> coefficient (-1, 1);
    RootFinder finder (20);

    for (int trial = 0; trial < 400; ++trial)
    {
        // Degrees cycle from 1 to 20, so each degree is tried 20 times.
        const int n = 1 + trial % 20;
        std::vector<double> c ((size_t) n + 1);
        for (auto& x : c)
            x = coefficient (rng);
        // Keeps the leading coefficient at 0.25 or more in magnitude, so the polynomial truly has
        // degree n and its roots stay bounded.
        c[(size_t) n] = (c[(size_t) n] < 0 ? -1 : 1) * (0.25 + std::abs (c[(size_t) n]));

        const auto roots = findRoots (finder, c);

        // Multiply the leading coefficient by (s - r) for every root found.
        std::vector<Complex> product { c[(size_t) n] };
        for (const auto& r : roots)
        {
            std::vector<Complex> next (product.size() + 1, 0.0);
            for (size_t k = 0; k < product.size(); ++k)
            {
                // Multiplying by (s - r): each coefficient moves up one power for the s term, and
                // r times it is subtracted at its own power.
                next[k + 1] += product[k];
                next[k] -= r * product[k];
            }
            product = next;
        }

        // The tolerance scales with the largest coefficient, up to 1.25 here.
        double scale = 0;
        for (double x : c)
            scale = std::max (scale, std::abs (x));
        for (int k = 0; k <= n; ++k)
            ASSERT_NEAR (std::abs (product[(size_t) k] - c[(size_t) k]), 0.0, 1e-9 * scale) << "trial " << trial << " degree " << n << " k " << k;

        // Roots come back with imaginary parts in non-increasing order.
        for (int k = 1; k < n; ++k)
            ASSERT_GE (roots[(size_t) k - 1].imag(), roots[(size_t) k].imag());
    }
}

TEST (RootFinderTest, FailureIsReported)
{
    RootFinder finder (4);
    const std::vector<double> broken { 1, std::nan (""), 1 };
    try
    {
        findRoots (finder, broken);
        FAIL() << "a NaN coefficient cannot converge";
    }
    catch (const std::logic_error& e)
    {
        EXPECT_STREQ (e.what(), "laguerre failed");
    }

    // Degree 5 is more than the capacity of 4 the finder was built with, so the call is rejected.
    EXPECT_THROW (finder.findPolynomialRoots (5), std::logic_error);
}

TEST (RootFinderTest, SortKeepsEqualImaginaryPartsInOrder)
{
    // Sorting is by descending imaginary part. The three real roots 3, 2 and -1 tie, and must keep
    // the order they had.
    Complex roots[] = { { 3, 0 }, { 1, -2 }, { 2, 0 }, { 0, 5 }, { -1, 0 } };
    sortRootsByImaginary (roots, 5);
    const Complex expected[] = { { 0, 5 }, { 3, 0 }, { 2, 0 }, { -1, 0 }, { 1, -2 } };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (roots[i], expected[i]);
}

} // namespace RootFinderTestCases
