// Shows a value as a number with a fixed count of decimals, in the classic locale whatever
// locale the host set.
#pragma once

#include "AAX_IDisplayDelegate.h"

#include <locale>
#include <sstream>

template <typename T, int32_t Precision = 2, int32_t SpaceAfter = 0>
class AAX_CNumberDisplayDelegate : public AAX_IDisplayDelegate<T>
{
public:
    AAX_CNumberDisplayDelegate* Clone() const override { return new AAX_CNumberDisplayDelegate (*this); }

    // The classic locale keeps the decimal point a dot, and fixed notation prints exactly
    // Precision decimals, so with the default 2, 3.14159 gives "3.14" and 5 gives "5.00"; the
    // result is true even when text is null.
    bool ValueToString (T value, AAX_CString* text) const override
    {
        std::ostringstream out;
        out.imbue (std::locale::classic());
        out.setf (std::ios::fixed, std::ios::floatfield);
        out.precision (Precision);
        out << value;
        if (text != nullptr)
            text->Set (out.str().c_str());
        return true;
    }

    bool ValueToString (T value, int32_t maxLength, AAX_CString* text) const override
    {
        ValueToString (value, text);
        if (text == nullptr)
            return true;
        // A negative or zero maxLength empties the text; with "12.34" and maxLength 3 the cut
        // leaves "12.", and the step below then drops the point to give "12".
        if (maxLength < static_cast<int32_t> (text->Length()))
        {
            const uint32_t keep = static_cast<uint32_t> (maxLength > 0 ? maxLength : 0);
            text->Erase (keep, text->Length() - keep);
        }
        // A cut that ends on the decimal point drops it.
        if (maxLength > 0 && text->Length() == static_cast<uint32_t> (maxLength) && text->StdString().back() == '.')
            text->Erase (text->Length() - 1, 1);
        return true;
    }

    // Reads a leading number and ignores what follows, so "12 dB" gives 12; parsing is in double,
    // so an integer T turns "2.7" into 2, and text with no number sets 0 and returns false.
    bool StringToValue (const AAX_CString& text, T* value) const override
    {
        std::istringstream in (text.StdString());
        in.imbue (std::locale::classic());
        double parsed = 0.0;
        if (! (in >> parsed))
        {
            if (value != nullptr)
                *value = 0;
            return false;
        }
        if (value != nullptr)
            *value = static_cast<T> (parsed);
        return true;
    }
};
