// The object model every host object and every library object shares: 16-byte identifiers,
// 32-bit results, and the three operations of IACFUnknown in slots 0 to 2.
#pragma once

#include <cstdint>
#include <cstring>

using ACFRESULT = int32_t;
using acfUInt32 = uint32_t;

// A 16-byte interface or class identifier, always compared whole.
struct acfUID
{
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t  Data4[8];
};
using acfIID   = acfUID;
using acfCLSID = acfUID;

inline bool operator== (const acfUID& a, const acfUID& b) noexcept { return std::memcmp (&a, &b, sizeof (acfUID)) == 0; }
inline bool operator!= (const acfUID& a, const acfUID& b) noexcept { return ! (a == b); }

// Builds an identifier from the usual {8-4-4-4-12} spelling, split into its numeric fields.
constexpr acfUID ACF_MakeUID (uint32_t d1, uint16_t d2, uint16_t d3,
                              uint8_t a, uint8_t b, uint8_t c, uint8_t d,
                              uint8_t e, uint8_t f, uint8_t g, uint8_t h) noexcept
{
    return acfUID { d1, d2, d3, { a, b, c, d, e, f, g, h } };
}

// ACF statuses that cross the module boundary.
enum : ACFRESULT
{
    ACF_OK                    = 0,
    ACF_E_UNEXPECTED          = static_cast<ACFRESULT> (0x8000FFFFu),
    ACF_E_INVALIDARG          = static_cast<ACFRESULT> (0x80000003u),
    ACF_E_NOINTERFACE         = static_cast<ACFRESULT> (0x80000004u),
    ACF_E_POINTER             = static_cast<ACFRESULT> (0x80000005u),
    ACF_CLASS_E_NOAGGREGATION = static_cast<ACFRESULT> (0x80040110u)
};

constexpr bool ACF_Succeeded (ACFRESULT r) noexcept { return r >= 0; }
constexpr bool ACF_Failed (ACFRESULT r) noexcept    { return r < 0; }

// {00000000-0000-0000-C000-000000000046}
constexpr acfIID IID_IACFUnknown = ACF_MakeUID (0x00000000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

// Slots 0-2 of every ACF object. No virtual destructor: the slot layout is the contract.
class IACFUnknown
{
public:
    virtual ACFRESULT QueryInterface (const acfIID& iid, void** out) = 0; // slot 0
    virtual acfUInt32 AddRef() = 0;                                        // slot 1
    virtual acfUInt32 Release() = 0;                                       // slot 2

protected:
    ~IACFUnknown() = default;
};

// Creates host objects by class identifier (host component factory, slot 3).
class IACFComponentFactory : public IACFUnknown
{
public:
    virtual ACFRESULT CreateComponent (const acfCLSID& clsid, IACFUnknown* outer, const acfIID& iid, void** out) = 0; // slot 3

protected:
    ~IACFComponentFactory() = default;
};

// {382B6A96-7FD0-11D6-BCFE-00306542A024}
constexpr acfIID IID_IACFComponentFactory = ACF_MakeUID (0x382B6A96, 0x7FD0, 0x11D6, 0xBC, 0xFE, 0x00, 0x30, 0x65, 0x42, 0xA0, 0x24);

// The plug-in definition the registration hands back to the host; only its identity matters here.
// {00EEF015-7FD0-11D6-8485-00306542A024}
constexpr acfIID IID_IACFPluginDefinition = ACF_MakeUID (0x00EEF015, 0x7FD0, 0x11D6, 0x84, 0x85, 0x00, 0x30, 0x65, 0x42, 0xA0, 0x24);
