/*
 * Wraps a std::string behind the string interface and turns every null input into an empty string.
 * It also formats and parses numbers with the classic locale, whatever the host's locale is.
 */
#include "AAX_CString.h"

#include <locale>
#include <sstream>

AAX_CString::AAX_CString (const char* text) : mString (text != nullptr ? text : "") {}
AAX_CString::AAX_CString (const std::string& text) : mString (text) {}
AAX_CString::AAX_CString (const AAX_CString& other) : AAX_IString(), mString (other.mString) {}
AAX_CString::AAX_CString (const AAX_IString& other) : mString (other.Get() != nullptr ? other.Get() : "") {}

uint32_t AAX_CString::Length() const       { return static_cast<uint32_t> (mString.size()); }
uint32_t AAX_CString::MaxLength() const    { return 0xFFFFFFFEu; }
const char* AAX_CString::Get() const       { return mString.c_str(); }
void AAX_CString::Set (const char* text)   { mString = text != nullptr ? text : ""; }

AAX_IString& AAX_CString::operator= (const char* text)
{
    Set (text);
    return *this;
}

AAX_IString& AAX_CString::operator= (const AAX_IString& other)
{
    // Self-assignment is skipped so that Set does not read from the buffer it is replacing.
    if (&other != this)
        Set (other.Get());
    return *this;
}

AAX_CString& AAX_CString::operator= (const AAX_CString& other)
{
    mString = other.mString;
    return *this;
}

void AAX_CString::Clear() { mString.clear(); }

// std::string::erase throws std::out_of_range when pos exceeds Length(). A count that runs past
// the end erases up to the end.
void AAX_CString::Erase (uint32_t pos, uint32_t count) { mString.erase (pos, count); }

AAX_CString& AAX_CString::Append (const char* text)
{
    if (text != nullptr)
        mString += text;
    return *this;
}

AAX_CString& AAX_CString::AppendNumber (double number)
{
    // The host's locale must not turn the decimal point into a comma.
    std::ostringstream out;
    out.imbue (std::locale::classic());
    out.setf (std::ios::fixed, std::ios::floatfield);
    // Fixed notation with three decimals: 1.5 appends "1.500" and 2.0/3 appends "0.667".
    out.precision (3);
    out << number;
    mString += out.str();
    return *this;
}

bool AAX_CString::ToDouble (double* out) const
{
    std::istringstream in (mString);
    in.imbue (std::locale::classic());
    double value = 0.0;
    // Reads a leading number after any whitespace: "12abc" gives 12 and true, while an empty
    // string or "abc" gives false and stores 0.
    const bool ok = static_cast<bool> (in >> value);
    if (out != nullptr)
        *out = ok ? value : 0.0;
    return ok;
}
