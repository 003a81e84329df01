// Maps a parameter's normalised value (0..1) to its real value and back.
#pragma once

class AAX_ITaperDelegateBase
{
public:
    virtual ~AAX_ITaperDelegateBase() = default;
};

template <typename T>
class AAX_ITaperDelegate : public AAX_ITaperDelegateBase
{
public:
    virtual AAX_ITaperDelegate* Clone() const = 0;                 // 1: a new copy, owned by the caller
    virtual T GetMaximumValue() const = 0;                         // 2
    virtual T GetMinimumValue() const = 0;                         // 3
    virtual T ConstrainRealValue (T value) const = 0;              // 4
    virtual T NormalizedToReal (double normalized) const = 0;      // 5
    virtual double RealToNormalized (T real) const = 0;            // 6
};
