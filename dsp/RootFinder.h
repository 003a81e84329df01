#pragma once

#include "dsp/Biquad.h"

#include <vector>

namespace Dsp
{
    // Finds all complex roots of a polynomial by Laguerre's method with deflation, polishes each
    // against the full polynomial and sorts them by imaginary part, largest first (so the upper
    // member of each conjugate pair comes first).
    //
    // The work space is sized once; searching allocates nothing. A search that does not converge
    // throws std::logic_error("laguerre failed"). Designs that use it run off the audio thread.
    class RootFinder
    {
    public:
        explicit RootFinder (int capacity);

        int getCapacity() const { return capacity; }

        // Entry k is the coefficient of s^k; fill entries 0..degree before a search.
        Complex* coefficients() { return coef.data(); }
        const Complex* roots() const { return root.data(); }

        // Finds the `degree` roots of the polynomial in coefficients(). Degree 0 yields none; a
        // degree above the capacity throws std::logic_error.
        void findPolynomialRoots (int degree);

    private:
        int capacity;
        std::vector<Complex> coef, work, root;
    };

    // Refines x towards a root of the degree-m polynomial a[0..m]; `iterations` receives the count
    // used. Throws std::logic_error("laguerre failed") when 80 iterations do not converge.
    void laguerreRoot (int m, const Complex* a, Complex& x, int& iterations);

    // Stable insertion sort, largest imaginary part first.
    void sortRootsByImaginary (Complex* roots, int count);
} // namespace Dsp
