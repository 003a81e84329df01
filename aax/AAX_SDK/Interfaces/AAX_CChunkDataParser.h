// Writes and reads the controls chunk: a header 01 01 01 01, then tagged, named, big-endian
// values, each starting at a multiple of 4. Used from the effect's host calls; no locks.
#pragma once

#include "AAX.h"
#include "AAX_CString.h"

#include <vector>

class AAX_CChunkDataParser
{
public:
    // One value of the chunk.
    struct ChunkEntry
    {
        int32_t mDataType = 0;      // 1 float, 2 int32, 3 double, 4 int16, 5 text, 0 unknown tag
        AAX_CString mDataName;
        union
        {
            uint32_t mFloatBits;
            int32_t mInt32;
            double mDouble;
            int16_t mInt16;
        } mNumeric { 0 };
        AAX_CString mStringValue;
    };

    enum : int32_t { eFloat = 1, eInt32 = 2, eDouble = 3, eInt16 = 4, eString = 5 };

    AAX_CChunkDataParser() = default;
    virtual ~AAX_CChunkDataParser() = default;

    void ResetEntries();                                       // empties; version and last index -1
    void AppendInt32 (const char* name, int32_t value);
    void AppendDouble (const char* name, double value);
    void AppendString (const char* name, const char* text);

    int32_t IndexOfName (const char* name);                    // -1 when absent
    bool LookupInt32 (const char* name, int32_t* value);
    bool LookupDouble (const char* name, double* value);
    bool LookupString (const char* name, AAX_CString* value);

    int32_t ComputeChunkSize() const;                          // data size in bytes
    AAX_Result GetChunkData (AAX_SPlugInChunk* chunk);         // writes data and size; 0 or -333
    void ParseChunk (const AAX_SPlugInChunk* chunk);           // replaces the entries with the record's

    int32_t GetChunkVersion() const noexcept { return mChunkVersion; }
    const std::vector<ChunkEntry>& Entries() const noexcept { return mEntries; }

protected:
    // Writes the entries into at most dataSize bytes of the record's data; -333 and a trace when
    // they do not fit.
    AAX_Result WriteChunkData (AAX_SPlugInChunk* chunk, int32_t dataSize) const;

private:
    int32_t mLastFoundIndex = -1;
    int32_t mChunkVersion = -1;
    std::vector<ChunkEntry> mEntries;
};
