// A named parameter with a normalised value (0..1) that a taper maps to a real value and a
// display delegate turns into text. With an automation delegate, changes made on the plug-in side
// become host requests and take effect when the host pushes them back. Host threads; no locks.
#pragma once

#include "AAX_Assert.h"
#include "AAX_Errors.h"
#include "AAX_IAutomationDelegate.h"
#include "AAX_IDisplayDelegate.h"
#include "AAX_IParameter.h"
#include "AAX_ITaperDelegate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <type_traits>

namespace AAX_CParameterDetail
{
    // Source path passed with every assertion this file reports.
    constexpr const char* kSource = "AAX_SDK/Interfaces/AAX_CParameter";

    // Reads a value as type Out when the parameter's type is Out.
    template <typename T, typename Out>
    bool ReadAs (const T& value, Out* out)
    {
        // Only an exact type match reads, so an int32 value answers false when asked for a float;
        // a null output also gives false.
        if constexpr (std::is_same_v<T, Out>)
        {
            if (out == nullptr)
                return false;
            *out = value;
            return true;
        }
        else
        {
            (void) value;
            (void) out;
            return false;
        }
    }
} // namespace AAX_CParameterDetail

template <typename T>
class AAX_CParameterValue : public AAX_IParameterValue
{
public:
    explicit AAX_CParameterValue (AAX_CParamID identifier, T value = T()) : mValue (value) { SetIdentifier (identifier); }

    // The clone goes through the constructor, so the copied identifier passes the same length
    // check again.
    AAX_CParameterValue* Clone() const override { return new AAX_CParameterValue (mIdentifier, mValue); }
    AAX_CParamID Identifier() const override { return mIdentifier; }
    bool GetValueAsBool (bool* value) const override       { return AAX_CParameterDetail::ReadAs (mValue, value); }
    bool GetValueAsInt32 (int32_t* value) const override   { return AAX_CParameterDetail::ReadAs (mValue, value); }
    bool GetValueAsFloat (float* value) const override     { return AAX_CParameterDetail::ReadAs (mValue, value); }
    bool GetValueAsDouble (double* value) const override   { return AAX_CParameterDetail::ReadAs (mValue, value); }
    // A value has no text form of its own; AAX_CParameter builds text through its display delegate
    // instead.
    bool GetValueAsString (AAX_IString*) const override    { return false; }

    const T& Get() const noexcept { return mValue; }   // the real value
    void Set (const T& value) noexcept { mValue = value; }

    // Keeps at most 31 characters; a longer identifier is reported and cut.
    void SetIdentifier (AAX_CParamID identifier)
    {
        // A null identifier is stored as the empty string.
        const char* text = identifier != nullptr ? identifier : "";
        const size_t len = std::strlen (text);
        if (! (len < eParemeterDefaultMaxIdentifierSize))
            AAX_AssertMessage (AAX_CParameterDetail::kSource, 194, "len < eParemeterDefaultMaxIdentifierSize");
        // Too long an identifier is cut, not refused, leaving room for the terminator, so two long
        // identifiers that share their start can become equal.
        const size_t kept = std::min (len, static_cast<size_t> (eParemeterDefaultMaxIdentifierSize - 1));
        std::memcpy (mIdentifier, text, kept);
        mIdentifier[kept] = '\0';
    }

private:
    // Zero-filled so the buffer holds a terminated string even before SetIdentifier runs.
    char mIdentifier[eParemeterDefaultMaxIdentifierSize] {};
    T mValue;
};

// Owns clones of its taper and display delegates, deleting them on destruction or replacement;
// every value conversion and all text pass through these two.
template <typename T>
class AAX_CParameter : public AAX_IParameter
{
public:
    // The delegates are cloned; the caller keeps its own.
    AAX_CParameter (AAX_CParamID identifier, const AAX_IString& name, T defaultValue,
                    const AAX_ITaperDelegate<T>& taper, const AAX_IDisplayDelegate<T>& display, bool automatable = true)
        : mName (name), mAutomatable (automatable),
          mTaper (taper.Clone()), mDisplay (display.Clone()),
          mValue (identifier, T()), mDefaultValue (defaultValue)
    {
        // mType still holds its default, continuous, at this point, so a new parameter starts with
        // 128 steps, and SetType later leaves the count as it is.
        if (mType == AAX_eParameterType_Discrete)
            mNumSteps = 2;
        else if (mType == AAX_eParameterType_Continuous)
            mNumSteps = 128;
        else
            AAX_AssertMessage (AAX_CParameterDetail::kSource, 699, "0");
        // No automation delegate exists yet and mNeedNotify starts true, so the default is stored
        // at once, clamped by the taper, instead of being posted as a request.
        SetValue (mDefaultValue);
    }

    // Unregisters from the automation delegate, which this class does not delete.
    ~AAX_CParameter() override
    {
        if (mAutomationDelegate != nullptr)
            mAutomationDelegate->UnregisterParameter (Identifier());
        delete mTaper;
        delete mDisplay;
    }

    AAX_IParameterValue* CloneValue() const override { return new AAX_CParameterValue<T> (mValue.Identifier(), mValue.Get()); }
    AAX_CParamID Identifier() const override         { return mValue.Identifier(); }
    void SetName (const AAX_CString& name) override  { mName = name; }
    const AAX_CString& Name() const override         { return mName; }

    // Keyed by length, so a second short name of the same length replaces the first.
    void AddShortenedName (const AAX_CString& name) override { mShortNames[static_cast<int32_t> (name.Length())] = name; }

    // Gives the longest stored name that fits, or the shortest if none fits: for "Frequency" with
    // "Freq" and "Fr", length 5 gives "Freq", length 1 gives "Fr", and 9 or more or a negative
    // length gives the full name.
    const AAX_CString& ShortenedName (int32_t length) const override
    {
        if (length < 0 || length >= static_cast<int32_t> (mName.Length()) || mShortNames.empty())
            return mName;
        auto fit = mShortNames.upper_bound (length);
        if (fit == mShortNames.begin())
            return fit->second; // every stored name is longer: the shortest
        return std::prev (fit)->second;
    }

    void ClearShortenedNames() override { mShortNames.clear(); }
    bool Automatable() const override   { return mAutomatable; }

    // Moves the registration from the old delegate to the new one; passing null detaches the
    // parameter, after which value changes apply at once.
    void SetAutomationDelegate (AAX_IAutomationDelegate* delegate) override
    {
        if (mAutomationDelegate != nullptr)
            mAutomationDelegate->UnregisterParameter (Identifier());
        mAutomationDelegate = delegate;
        if (mAutomationDelegate != nullptr)
            mAutomationDelegate->RegisterParameter (Identifier());
    }

    void Touch() override   { if (mAutomationDelegate != nullptr) mAutomationDelegate->PostTouchRequest (Identifier()); }
    void Release() override { if (mAutomationDelegate != nullptr) mAutomationDelegate->PostReleaseRequest (Identifier()); }

    // The real value from the taper goes through SetValue, so with an automation delegate it
    // becomes a host request and the stored value stays until the host pushes it back.
    void SetNormalizedValue (double value) override        { SetValue (mTaper->NormalizedToReal (value)); }
    double GetNormalizedValue() const override             { return mTaper->RealToNormalized (mValue.Get()); }
    // Changes only the default, clamped by the taper; the current value is left as it is.
    void SetNormalizedDefaultValue (double value) override { mDefaultValue = mTaper->ConstrainRealValue (mTaper->NormalizedToReal (value)); }
    double GetNormalizedDefaultValue() const override      { return mTaper->RealToNormalized (mDefaultValue); }
    void SetToDefaultValue() override                      { SetValue (mDefaultValue); }

    // Zero steps are reported and ignored, keeping the previous count.
    void SetNumberOfSteps (uint32_t steps) override
    {
        if (! (0 < steps))
        {
            AAX_AssertMessage (AAX_CParameterDetail::kSource, 834, "0 < numSteps");
            return;
        }
        mNumSteps = steps;
    }

    uint32_t GetNumberOfSteps() const override { return mNumSteps; }
    uint32_t GetStepValue() const override     { return GetStepValueFromNormalizedValue (GetNormalizedValue()); }

    // Spreads the steps evenly over 0..1: with 128 steps, step 64 gives 64/127, about 0.504, and
    // steps past the last clamp to 1; fewer than two steps give 0.
    double GetNormalizedValueFromStep (uint32_t step) const override
    {
        if (mNumSteps < 2)
            return 0.0;
        return std::clamp (static_cast<double> (step) / static_cast<double> (mNumSteps - 1), 0.0, 1.0);
    }

    // Rounds to the nearest step: with 128 steps, 0.5 gives 0.5*127+0.5 = 64 and 1.0 gives 127.5,
    // held to 127; negative input and NaN fail the test below and give step 0.
    uint32_t GetStepValueFromNormalizedValue (double value) const override
    {
        if (mNumSteps < 2)
            return 0;
        const double step = value * static_cast<double> (mNumSteps - 1) + 0.5;
        if (! (step > 0.0))
            return 0;
        return static_cast<uint32_t> (std::min (step, static_cast<double> (mNumSteps - 1)));
    }

    // With fewer than two steps the call does nothing.
    void SetStepValue (uint32_t step) override
    {
        if (mNumSteps >= 2)
            SetNormalizedValue (GetNormalizedValueFromStep (step));
    }

    bool GetValueString (int32_t maxLength, AAX_CString* text) const override { return mDisplay->ValueToString (mValue.Get(), maxLength, text); }
    bool GetValueString (AAX_CString* text) const override                   { return mDisplay->ValueToString (mValue.Get(), text); }

    // These succeed only when the argument type is T, so a float parameter answers false for an
    // int32.
    bool GetNormalizedValueFromBool (bool value, double* normalized) const override       { return NormalizedFrom (value, normalized); }
    bool GetNormalizedValueFromInt32 (int32_t value, double* normalized) const override   { return NormalizedFrom (value, normalized); }
    bool GetNormalizedValueFromFloat (float value, double* normalized) const override     { return NormalizedFrom (value, normalized); }
    bool GetNormalizedValueFromDouble (double value, double* normalized) const override   { return NormalizedFrom (value, normalized); }

    // Unparsable text returns false and leaves the output alone; otherwise the parsed real value
    // is mapped through the taper.
    bool GetNormalizedValueFromString (const AAX_CString& text, double* normalized) const override
    {
        T value {};
        if (! mDisplay->StringToValue (text, &value))
            return false;
        if (normalized != nullptr)
            *normalized = mTaper->RealToNormalized (value);
        return true;
    }

    // Succeeds only when the requested type is T; the taper clamps the resulting real value.
    bool GetBoolFromNormalizedValue (double normalized, bool* value) const override       { return ValueFrom (normalized, value); }
    bool GetInt32FromNormalizedValue (double normalized, int32_t* value) const override   { return ValueFrom (normalized, value); }
    bool GetFloatFromNormalizedValue (double normalized, float* value) const override     { return ValueFrom (normalized, value); }
    bool GetDoubleFromNormalizedValue (double normalized, double* value) const override   { return ValueFrom (normalized, value); }

    // The text is written even when the real value falls outside the taper's reported minimum and
    // maximum; the result is then false.
    bool GetStringFromNormalizedValue (double normalized, int32_t maxLength, AAX_CString& text) const override
    {
        const T real = mTaper->NormalizedToReal (normalized);
        return mDisplay->ValueToString (real, maxLength, &text) && InTaperRange (real);
    }

    bool GetStringFromNormalizedValue (double normalized, AAX_CString& text) const override
    {
        const T real = mTaper->NormalizedToReal (normalized);
        return mDisplay->ValueToString (real, &text) && InTaperRange (real);
    }

    // Text the display delegate cannot read returns false with no change; otherwise SetValue runs,
    // so under automation the value is only requested.
    bool SetValueFromString (const AAX_CString& text) override
    {
        T value {};
        if (! mDisplay->StringToValue (text, &value))
            return false;
        SetValue (value);
        return true;
    }

    bool GetValueAsBool (bool* value) const override     { return mValue.GetValueAsBool (value); }
    bool GetValueAsInt32 (int32_t* value) const override { return mValue.GetValueAsInt32 (value); }
    bool GetValueAsFloat (float* value) const override   { return mValue.GetValueAsFloat (value); }
    bool GetValueAsDouble (double* value) const override { return mValue.GetValueAsDouble (value); }

    // Formats into a local string and copies it out only on success.
    bool GetValueAsString (AAX_IString* value) const override
    {
        if (value == nullptr)
            return false;
        AAX_CString text;
        const bool ok = GetValueString (&text);
        if (ok)
            value->Set (text.Get());
        return ok;
    }

    bool SetValueWithBool (bool value) override       { return SetWith (value); }
    bool SetValueWithInt32 (int32_t value) override   { return SetWith (value); }
    bool SetValueWithFloat (float value) override     { return SetWith (value); }
    bool SetValueWithDouble (double value) override   { return SetWith (value); }
    bool SetValueWithString (const AAX_IString& value) override { return SetValueFromString (AAX_CString (value)); }

    // Changing the type leaves the step count as it is.
    void SetType (AAX_EParameterType type) override                        { mType = type; }
    AAX_EParameterType GetType() const override                            { return mType; }
    void SetOrientation (AAX_EParameterOrientation orientation) override   { mOrientation = orientation; }
    AAX_EParameterOrientation GetOrientation() const override              { return mOrientation; }

    // A delegate of another value type is ignored. With preserveValue the real value is reapplied
    // through the new taper, which may clamp it; otherwise the old normalized position is kept, so
    // 0.5 on 0..10 (real 5) becomes 50 on 0..100. mNeedNotify makes the update store and post even
    // when the real value comes out equal.
    void SetTaperDelegate (AAX_ITaperDelegateBase& delegate, bool preserveValue) override
    {
        auto* typed = dynamic_cast<AAX_ITaperDelegate<T>*> (&delegate);
        if (typed == nullptr)
            return;
        const double oldNormalized = GetNormalizedValue();
        delete mTaper;
        mTaper = typed->Clone();
        mNeedNotify = true;
        if (preserveValue)
            SetValue (mValue.Get());
        else
            UpdateNormalizedValue (oldNormalized);
    }

    // A delegate of another value type is ignored; otherwise the current value is posted again so
    // the host can show the new text.
    void SetDisplayDelegate (AAX_IDisplayDelegateBase& delegate) override
    {
        auto* typed = dynamic_cast<AAX_IDisplayDelegate<T>*> (&delegate);
        if (typed == nullptr)
            return;
        delete mDisplay;
        mDisplay = typed->Clone();
        if (mAutomationDelegate != nullptr)
            mAutomationDelegate->PostCurrentValue (Identifier(), GetNormalizedValue());
    }

    // The path by which host pushes arrive: it stores the real value directly and reports the
    // normalized value to the automation delegate, returning that result. It skips when the real
    // value is unchanged and no notification is pending.
    AAX_Result UpdateNormalizedValue (double normalized) override
    {
        const T real = mTaper->NormalizedToReal (normalized);
        if (! mNeedNotify && real == mValue.Get())
            return AAX_SUCCESS;
        mValue.Set (real);
        if (mAutomationDelegate == nullptr)
        {
            mNeedNotify = false;
            return AAX_SUCCESS;
        }
        // Posts the normalized argument as given, not the value after the taper clamped it.
        const AAX_Result result = mAutomationDelegate->PostCurrentValue (Identifier(), normalized);
        mNeedNotify = false;
        return result;
    }

private:
    // The value setter: through the host when automated, else at once.
    void SetValue (T value)
    {
        // The round trip through normalized and back in UpdateNormalizedValue clamps the value: on
        // a 0..1 linear taper, 2 becomes 1.0 and is stored as 1.
        const double normalized = mTaper->RealToNormalized (value);
        if (mAutomationDelegate != nullptr)
        {
            // The request is wrapped in touch and release so the host sees a whole gesture; the
            // stored value stays until the host pushes it back through UpdateNormalizedValue.
            Touch();
            mAutomationDelegate->PostSetValueRequest (Identifier(), normalized);
            Release();
            return;
        }
        // Lets UpdateNormalizedValue pass its unchanged-value check.
        mNeedNotify = true;
        UpdateNormalizedValue (normalized);
    }

    template <typename In>
    bool NormalizedFrom (In value, double* normalized) const
    {
        if constexpr (std::is_same_v<In, T>)
        {
            if (normalized != nullptr)
                *normalized = mTaper->RealToNormalized (value);
            return true;
        }
        else
        {
            (void) value;
            (void) normalized;
            return false;
        }
    }

    template <typename Out>
    bool ValueFrom (double normalized, Out* value) const
    {
        if constexpr (std::is_same_v<Out, T>)
        {
            if (value != nullptr)
                *value = mTaper->NormalizedToReal (normalized);
            return true;
        }
        else
        {
            (void) normalized;
            (void) value;
            return false;
        }
    }

    template <typename In>
    bool SetWith (In value)
    {
        if constexpr (std::is_same_v<In, T>)
        {
            SetValue (value);
            return true;
        }
        else
        {
            (void) value;
            return false;
        }
    }

    // Both ends are inclusive and taken from the taper as reported.
    bool InTaperRange (T real) const
    {
        return mTaper->GetMinimumValue() <= real && real <= mTaper->GetMaximumValue();
    }

    AAX_CString mName;
    std::map<int32_t, AAX_CString> mShortNames;
    bool mAutomatable;
    // Set to 128 by the constructor; afterwards changed only by SetNumberOfSteps.
    uint32_t mNumSteps = 0;
    AAX_EParameterType mType = AAX_eParameterType_Continuous;
    AAX_EParameterOrientation mOrientation = AAX_eParameterOrientation_Default;
    // Owned clone, deleted in the destructor and when SetTaperDelegate replaces it.
    AAX_ITaperDelegate<T>* mTaper;
    AAX_IDisplayDelegate<T>* mDisplay;
    // Not owned; while null, changes apply at once instead of going to the host.
    AAX_IAutomationDelegate* mAutomationDelegate = nullptr;
    // True while the next update must store and post even if the real value is unchanged; cleared
    // by each update that gets past that check.
    bool mNeedNotify = true;
    AAX_CParameterValue<T> mValue;
    // The default in real units; SetNormalizedDefaultValue clamps it through the taper.
    T mDefaultValue;

    // Copying is deleted, so the owned taper and display pointers are never held by two
    // parameters.
    AAX_CParameter (const AAX_CParameter&) = delete;
    AAX_CParameter& operator= (const AAX_CParameter&) = delete;
};
