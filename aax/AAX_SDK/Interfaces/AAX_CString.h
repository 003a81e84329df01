// The library's string: one std::string behind AAX_IString. Not thread-safe; any one thread.
#pragma once

#include "AAX_IString.h"

#include <string>

class AAX_CString : public AAX_IString
{
public:
    AAX_CString() = default;
    AAX_CString (const char* text);                 // null gives the empty text
    AAX_CString (const std::string& text);
    AAX_CString (const AAX_CString& other);
    AAX_CString (const AAX_IString& other);
    ~AAX_CString() override = default;

    uint32_t Length() const override;
    uint32_t MaxLength() const override;            // 0xFFFFFFFE
    const char* Get() const override;
    void Set (const char* text) override;
    AAX_IString& operator= (const char* text) override;
    AAX_IString& operator= (const AAX_IString& other) override;
    AAX_CString& operator= (const AAX_CString& other);

    const std::string& StdString() const noexcept { return mString; } // the text as std::string
    void Clear();                                                     // empties the text
    void Erase (uint32_t pos, uint32_t count);                        // throws std::out_of_range past the end
    AAX_CString& Append (const char* text);                           // null appends nothing
    AAX_CString& AppendNumber (double number);                        // fixed notation, 3 decimals, classic locale
    bool ToDouble (double* out) const;                                // 0 and false when it does not parse

    bool operator== (const AAX_CString& other) const noexcept { return mString == other.mString; }
    bool operator!= (const AAX_CString& other) const noexcept { return mString != other.mString; }
    bool operator== (const char* other) const noexcept { return mString == (other != nullptr ? other : ""); }
    bool operator!= (const char* other) const noexcept { return ! (*this == other); }
    bool operator< (const AAX_CString& other) const noexcept { return mString < other.mString; }

private:
    std::string mString;
};
