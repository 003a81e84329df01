// The library's string interface, as strings cross between host and plug-in.
#pragma once

#include "AAX.h"

class AAX_IString
{
public:
    virtual ~AAX_IString() = default;                               // slot 0
    virtual uint32_t Length() const = 0;                            // 1: length in bytes
    virtual uint32_t MaxLength() const = 0;                         // 2: largest length it can hold
    virtual const char* Get() const = 0;                            // 3: NUL-terminated text
    virtual void Set (const char* text) = 0;                        // 4: copies a NUL-terminated text
    virtual AAX_IString& operator= (const char* text) = 0;          // 5
    virtual AAX_IString& operator= (const AAX_IString& other) = 0;  // 6: takes the other's text
};
