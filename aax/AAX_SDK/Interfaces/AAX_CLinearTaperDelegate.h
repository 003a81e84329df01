// A straight line from minimum to maximum (0..1 by default). Stateless after construction.
#pragma once

#include "AAX_ITaperDelegate.h"

#include <algorithm>

template <typename T, int32_t RealPrecision = 0>
class AAX_CLinearTaperDelegate : public AAX_ITaperDelegate<T>
{
public:
    AAX_CLinearTaperDelegate (T minValue = 0, T maxValue = 1) : mMinValue (minValue), mMaxValue (maxValue) {}

    AAX_CLinearTaperDelegate* Clone() const override { return new AAX_CLinearTaperDelegate (*this); }
    T GetMaximumValue() const override { return mMaxValue; }
    T GetMinimumValue() const override { return mMinValue; }

    // Bounds may come in either order because clamping uses the smaller and the larger one, so a
    // taper from 10 down to 0 clamps 12 to 10; equal bounds yield that one value.
    T ConstrainRealValue (T value) const override
    {
        if (mMinValue == mMaxValue)
            return mMinValue;
        const T low = std::min (mMinValue, mMaxValue);
        const T high = std::max (mMinValue, mMaxValue);
        return std::min (std::max (value, low), high);
    }

    // Interpolates in double and converts to T before clamping, so an integer taper from 0 to 10
    // turns 0.55 (real 5.5) into 5, and inputs outside 0..1 land on the bounds.
    T NormalizedToReal (double normalized) const override
    {
        const double real = static_cast<double> (mMinValue) + (static_cast<double> (mMaxValue) - static_cast<double> (mMinValue)) * normalized;
        return ConstrainRealValue (static_cast<T> (real));
    }

    // Clamps first, so on 0..10 the value 15 gives 1.0 and 5 gives 0.5; equal bounds give 0.5
    // rather than dividing by zero.
    double RealToNormalized (T real) const override
    {
        const T constrained = ConstrainRealValue (real);
        if (mMinValue == mMaxValue)
            return 0.5;
        return (static_cast<double> (constrained) - static_cast<double> (mMinValue))
             / (static_cast<double> (mMaxValue) - static_cast<double> (mMinValue));
    }

private:
    T mMinValue;
    T mMaxValue;
};
