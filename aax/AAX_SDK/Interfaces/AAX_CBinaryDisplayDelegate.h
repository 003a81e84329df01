// Shows a two-state value as one of two texts, and reads either text back.
#pragma once

#include "AAX_IDisplayDelegate.h"

// Any value that compares unequal to T(false) shows the true text, so an int32 value of 2 or -1
// shows it too.
template <typename T>
class AAX_CBinaryDisplayDelegate : public AAX_IDisplayDelegate<T>
{
public:
    AAX_CBinaryDisplayDelegate (const char* falseText, const char* trueText) : mFalse (falseText), mTrue (trueText) {}

    AAX_CBinaryDisplayDelegate* Clone() const override { return new AAX_CBinaryDisplayDelegate (*this); }

    // A null output returns false with nothing written.
    bool ValueToString (T value, AAX_CString* text) const override
    {
        if (text == nullptr)
            return false;
        *text = value != static_cast<T> (false) ? mTrue : mFalse;
        return true;
    }

    bool ValueToString (T value, int32_t maxLength, AAX_CString* text) const override
    {
        if (! ValueToString (value, text))
            return false;
        // A negative maxLength leaves the text whole; otherwise only the first maxLength
        // characters stay, so "Bypassed" with maxLength 3 becomes "Byp" and 0 leaves it empty.
        if (maxLength >= 0 && text->Length() > static_cast<uint32_t> (maxLength))
            text->Erase (static_cast<uint32_t> (maxLength), text->Length() - static_cast<uint32_t> (maxLength));
        return true;
    }

    // Only an exact match of either text is read. The true text is tested first, so if both texts
    // are equal the result is always true; any other text returns false and leaves the value
    // alone.
    bool StringToValue (const AAX_CString& text, T* value) const override
    {
        if (value == nullptr)
            return false;
        if (text == mTrue)  { *value = static_cast<T> (true);  return true; }
        if (text == mFalse) { *value = static_cast<T> (false); return true; }
        return false;
    }

private:
    AAX_CString mFalse;
    AAX_CString mTrue;
};
