// Revision and version numbers of this library.
#pragma once

#include <cstdint>

#define AAX_SDK_2p3p0_REVISION 0x02030000
#define AAX_SDK_2p3p1_REVISION 0x02030100
#define AAX_SDK_2p3p2_REVISION 0x02030200
#define AAX_SDK_2p4p0_REVISION 0x02040000
#define AAX_SDK_2p4p1_REVISION 0x02040100
#define AAX_SDK_CURRENT_REVISION AAX_SDK_2p4p1_REVISION

// What ACFGetSDKVersion reports: 0x204 in the high word, 20,204,000 in the low word.
constexpr uint64_t AAX_SDK_VERSION = (static_cast<uint64_t> (0x0204) << 32) | 20204000u;
static_assert (AAX_SDK_VERSION == 0x00000204013449E0ull, "SDK version");
