// Basic types of the AAX library, shared by the host interfaces and the plug-in side.
#pragma once

#include "AAX_ACF.h"

#include <cstddef>
#include <cstdint>

#define AAX_CALLBACK

using AAX_Result          = int32_t;
using AAX_CTypeID         = uint32_t;
using AAX_CParamID        = const char*;
using AAX_CFieldIndex     = int32_t;
using AAX_CBoolean        = uint8_t;
using AAX_CPropertyValue  = int32_t;
using AAX_CSampleRate     = float;
using AAX_CSelector       = uint32_t;
using AAX_CProcPtrID      = uint32_t;
using AAX_CTransportCounter = int64_t;
using AAX_CTargetPlatform = uint64_t;
using AAX_CTimestamp      = int64_t;

// A 32-bit big-endian character code: 'Qnfd' is the value whose bytes, most significant first,
// are Q, n, f, d. Built by a function so no multi-character literal is needed.
constexpr AAX_CTypeID AAX_FourCC (const char (&code)[5]) noexcept
{
    return (static_cast<AAX_CTypeID> (static_cast<unsigned char> (code[0])) << 24)
         | (static_cast<AAX_CTypeID> (static_cast<unsigned char> (code[1])) << 16)
         | (static_cast<AAX_CTypeID> (static_cast<unsigned char> (code[2])) << 8)
         |  static_cast<AAX_CTypeID> (static_cast<unsigned char> (code[3]));
}

// Index of a pointer-sized field in an algorithm context structure.
#define AAX_FIELD_INDEX(aContextType, aMember) \
    static_cast<AAX_CFieldIndex> (offsetof (aContextType, aMember) / sizeof (void*))

// Size of a view, vertical first.
struct AAX_Point
{
    float vert;
    float horz;
};

// A rectangle of a view.
struct AAX_Rect
{
    float top;
    float left;
    float width;
    float height;
};

// The chunk record the host provides: a 56-byte header, then the data. The host allocates the data.
struct AAX_SPlugInChunk
{
    int32_t     fSize;           // data size in bytes
    int32_t     fVersion;
    AAX_CTypeID fManufacturerID; // neither read nor written by the library
    AAX_CTypeID fProductID;
    AAX_CTypeID fPlugInID;
    AAX_CTypeID fChunkID;
    char        fName[32];
    char        fData[1];        // fSize bytes in the host's record
};

static_assert (offsetof (AAX_SPlugInChunk, fChunkID) == 20, "chunk record layout");
static_assert (offsetof (AAX_SPlugInChunk, fName) == 24, "chunk record layout");
static_assert (offsetof (AAX_SPlugInChunk, fData) == 56, "chunk record layout");

// One plug-in identifier triple.
struct AAX_SPlugInIdentifierTriad
{
    AAX_CTypeID mManufacturerID;
    AAX_CTypeID mProductID;
    AAX_CTypeID mPlugInID;
};

// Hybrid rendering block (the library only passes it along).
struct AAX_SHybridRenderInfo
{
    float** mAudioInputs;
    int32_t* mNumAudioInputs;
    float** mAudioOutputs;
    int32_t* mNumAudioOutputs;
    int32_t* mNumSamples;
    AAX_CTimestamp* mClock;
};

// Untyped process and instance procedures as the host stores them.
using AAX_CProcessProc      = void (AAX_CALLBACK*) (void* const instancesBegin[], const void* instancesEnd);
using AAX_CInstanceInitProc = int32_t (AAX_CALLBACK*) (const void* instance, int32_t action);
using AAX_CBackgroundProc   = int32_t (AAX_CALLBACK*) ();

// A feature identifier of the description host.
using AAX_Feature_UID = acfUID;

// One MIDI message of up to 4 bytes.
struct AAX_CMidiPacket
{
    uint32_t      mTimestamp;
    uint32_t      mLength;
    unsigned char mData[4];
    AAX_CBoolean  mIsImmediate;
};

// A block of MIDI messages a node delivers.
struct AAX_CMidiStream
{
    uint32_t         mBufferSize;
    AAX_CMidiPacket* mBuffer;
};

class AAX_IString;
