// Turns a parameter's real value into text and back.
#pragma once

#include "AAX_CString.h"

// The non-template base lets AAX_IParameter::SetDisplayDelegate accept a delegate of any value
// type, and its virtual destructor makes deleting through a base pointer well defined.
class AAX_IDisplayDelegateBase
{
public:
    virtual ~AAX_IDisplayDelegateBase() = default;
};

// T is the type of the parameter's real value.
template <typename T>
class AAX_IDisplayDelegate : public AAX_IDisplayDelegateBase
{
public:
    virtual AAX_IDisplayDelegate* Clone() const = 0;                                          // 1
    // Both ValueToString overloads write into a caller-supplied AAX_CString and report through
    // bool; this one also takes a maximum length.
    virtual bool ValueToString (T value, int32_t maxLength, AAX_CString* text) const = 0;     // 2
    virtual bool ValueToString (T value, AAX_CString* text) const = 0;                        // 3
    virtual bool StringToValue (const AAX_CString& text, T* value) const = 0;                 // 4
};
