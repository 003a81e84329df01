// Two states: normalised values from 0.5 up are true, below are false.
#pragma once

#include "AAX_ITaperDelegate.h"

template <typename T>
class AAX_CBinaryTaperDelegate : public AAX_ITaperDelegate<T>
{
public:
    AAX_CBinaryTaperDelegate* Clone() const override { return new AAX_CBinaryTaperDelegate (*this); }
    T GetMaximumValue() const override { return static_cast<T> (true); }
    T GetMinimumValue() const override { return static_cast<T> (false); }
    // Any nonzero value becomes true, which for an integer T is 1, so 5 constrains to 1.
    T ConstrainRealValue (T value) const override { return static_cast<T> (value != static_cast<T> (false)); }
    // The cut is at half: 0.49 reads false and 0.5 reads true, while RealToNormalized sends the
    // two states to the ends, 0 and 1.
    T NormalizedToReal (double normalized) const override { return static_cast<T> (normalized >= 0.5); }
    double RealToNormalized (T real) const override { return real != static_cast<T> (false) ? 1.0 : 0.0; }
};
