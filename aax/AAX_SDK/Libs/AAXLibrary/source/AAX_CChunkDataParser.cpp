/*
 * Keeps an ordered list of named values of several kinds and converts it to and from the byte
 * record of a plug-in chunk. The Append methods add entries. ComputeChunkSize and then
 * WriteChunkData lay the entries out as a four-byte header followed, per entry, by a two-character
 * type tag and nul-terminated name padded to four bytes, then a big-endian or nul-terminated value
 * padded to four bytes. ParseChunk replaces the entries with those read back from such a record.
 * The Lookup methods find entries by name through IndexOfName, whose remembered start index is
 * state shared across lookups.
 */
#include "AAX_CChunkDataParser.h"

#include "AAX_Assert.h"
#include "AAX_Errors.h"

#include <algorithm>
#include <cstring>

namespace
{
    // Adds three and clears the two low bits, giving the next multiple of four: 5 becomes 8, 8
    // stays 8 and 0 stays 0. Every name and value slot in the record is padded with it.
    constexpr size_t RoundUp4 (size_t n) noexcept { return (n + 3u) & ~static_cast<size_t> (3u); }

    void PutBigEndian (unsigned char* out, uint64_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            out[i] = static_cast<unsigned char> (value >> (8 * (bytes - 1 - i)));
    }

    uint64_t GetBigEndian (const unsigned char* in, int bytes)
    {
        uint64_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | in[i];
        return value;
    }

    // Padded size of an entry's value slot, shared by ComputeChunkSize and WriteChunkData so the
    // computed size and the written layout agree. Floats and 16-bit integers fall to the default
    // of 4. A string takes its length plus the nul, rounded up, so abc takes 4 and abcd takes 8.
    size_t ValueSize (const AAX_CChunkDataParser::ChunkEntry& entry)
    {
        switch (entry.mDataType)
        {
            case AAX_CChunkDataParser::eDouble: return 8;
            case AAX_CChunkDataParser::eString: return RoundUp4 (entry.mStringValue.Length() + 1u);
            default:                            return 4;
        }
    }

    const char* TagOf (int32_t type)
    {
        switch (type)
        {
            case AAX_CChunkDataParser::eFloat:  return "f_";
            case AAX_CChunkDataParser::eInt32:  return "l_";
            case AAX_CChunkDataParser::eDouble: return "d_";
            case AAX_CChunkDataParser::eInt16:  return "s_";
            case AAX_CChunkDataParser::eString: return "r_";
            default:                            return "?_";
        }
    }

    const unsigned char kHeader[4] = { 1, 1, 1, 1 };
} // namespace

// Clears the entries and the search position together, so IndexOfName never starts beyond the new
// list; the version returns to -1 until ParseChunk reads one.
void AAX_CChunkDataParser::ResetEntries()
{
    mEntries.clear();
    mLastFoundIndex = -1;
    mChunkVersion = -1;
}

void AAX_CChunkDataParser::AppendInt32 (const char* name, int32_t value)
{
    ChunkEntry entry;
    entry.mDataType = eInt32;
    entry.mDataName = name;
    entry.mNumeric.mInt32 = value;
    mEntries.push_back (entry);
}

void AAX_CChunkDataParser::AppendDouble (const char* name, double value)
{
    ChunkEntry entry;
    entry.mDataType = eDouble;
    entry.mDataName = name;
    entry.mNumeric.mDouble = value;
    mEntries.push_back (entry);
}

void AAX_CChunkDataParser::AppendString (const char* name, const char* text)
{
    ChunkEntry entry;
    entry.mDataType = eString;
    entry.mDataName = name;
    entry.mStringValue = text;
    mEntries.push_back (entry);
}

// Searches from just after the last match to the end, then wraps to the start, and remembers each
// hit, so names looked up in stored order are each found on the first comparison. Example with
// entries a, b, c: after a is found at 0, a search for c scans 1 and 2; a following search for a
// resets the start, because 2 is the last index, and finds it at 0. With duplicate names, which
// copy is returned depends on the remembered index.
int32_t AAX_CChunkDataParser::IndexOfName (const char* name)
{
    const AAX_CString wanted (name);
    const int32_t count = static_cast<int32_t> (mEntries.size());
    if (mLastFoundIndex >= count - 1)
        mLastFoundIndex = -1;
    for (int32_t i = mLastFoundIndex + 1; i < count; ++i)
        if (mEntries[static_cast<size_t> (i)].mDataName == wanted)
            return mLastFoundIndex = i;
    if (mLastFoundIndex >= 0)
        for (int32_t i = 0; i <= mLastFoundIndex; ++i)
            if (mEntries[static_cast<size_t> (i)].mDataName == wanted)
                return mLastFoundIndex = i;
    return -1;
}

// A matching name stored with another type counts as not found, and the output is written only on
// success and only through a non-null pointer.
bool AAX_CChunkDataParser::LookupInt32 (const char* name, int32_t* value)
{
    const int32_t index = IndexOfName (name);
    if (index < 0 || mEntries[static_cast<size_t> (index)].mDataType != eInt32)
        return false;
    if (value != nullptr)
        *value = mEntries[static_cast<size_t> (index)].mNumeric.mInt32;
    return true;
}

bool AAX_CChunkDataParser::LookupDouble (const char* name, double* value)
{
    const int32_t index = IndexOfName (name);
    if (index < 0 || mEntries[static_cast<size_t> (index)].mDataType != eDouble)
        return false;
    if (value != nullptr)
        *value = mEntries[static_cast<size_t> (index)].mNumeric.mDouble;
    return true;
}

bool AAX_CChunkDataParser::LookupString (const char* name, AAX_CString* value)
{
    const int32_t index = IndexOfName (name);
    if (index < 0 || mEntries[static_cast<size_t> (index)].mDataType != eString)
        return false;
    if (value != nullptr)
        *value = mEntries[static_cast<size_t> (index)].mStringValue;
    return true;
}

// Sums the header, each padded tag-plus-name and each padded value slot, the same steps
// WriteChunkData advances by. Example: one int32 entry named Gain gives 4 + RoundUp4(2+4+1)=8 + 4
// = 16 bytes.
int32_t AAX_CChunkDataParser::ComputeChunkSize() const
{
    size_t size = 4;
    for (const ChunkEntry& entry : mEntries)
        size += RoundUp4 (2u + entry.mDataName.Length() + 1u) + ValueSize (entry);
    return static_cast<int32_t> (size);
}

AAX_Result AAX_CChunkDataParser::GetChunkData (AAX_SPlugInChunk* chunk)
{
    return WriteChunkData (chunk, ComputeChunkSize());
}

// fData must hold at least dataSize bytes: the whole range is zeroed first, which also supplies
// the padding and nul bytes between fields. Each entry is checked against dataSize before it is
// written, and the call fails without setting fSize if one would not fit.
AAX_Result AAX_CChunkDataParser::WriteChunkData (AAX_SPlugInChunk* chunk, int32_t dataSize) const
{
    if (dataSize < 4 || chunk == nullptr)
        return AAX_ERROR_CHUNK_WRITE_FAILED;

    unsigned char* data = reinterpret_cast<unsigned char*> (chunk->fData);
    const size_t n = static_cast<size_t> (dataSize);
    std::memset (data, 0, n);
    std::memcpy (data, kHeader, 4);
    size_t p = 4;

    for (const ChunkEntry& entry : mEntries)
    {
        const size_t nameLength = entry.mDataName.Length();
        const size_t valueBytes = entry.mDataType == eDouble ? 8
                                : entry.mDataType == eInt16  ? 2
                                : entry.mDataType == eString ? entry.mStringValue.Length() + 1u
                                                             : 4;
        // The value's padding counts too: nothing may land past the data.
        if (n < RoundUp4 (p + nameLength + 3u) + std::max (valueBytes, ValueSize (entry)))
        {
            AAX_TraceMessage (AAX_eTracePriorityHost_High, "AAX_CChunkDataParser::GetChunkData ERROR: %s",
                              "aborting: chunk data will overflow buffer");
            return AAX_ERROR_CHUNK_WRITE_FAILED;
        }
        std::memcpy (data + p, TagOf (entry.mDataType), 2);
        std::memcpy (data + p + 2, entry.mDataName.Get(), nameLength + 1u);
        // Moves past the tag, the name and its nul to the next four-byte boundary; for Gain at
        // offset 4 that is RoundUp4(11) = 12, where the value starts.
        p = RoundUp4 (p + nameLength + 3u);
        switch (entry.mDataType)
        {
            case eFloat:  PutBigEndian (data + p, entry.mNumeric.mFloatBits, 4); break;
            case eInt32:  PutBigEndian (data + p, static_cast<uint32_t> (entry.mNumeric.mInt32), 4); break;
            case eInt16:  PutBigEndian (data + p, static_cast<uint16_t> (entry.mNumeric.mInt16), 2); break;
            case eDouble:
            {
                uint64_t bits = 0;
                std::memcpy (&bits, &entry.mNumeric.mDouble, 8);
                PutBigEndian (data + p, bits, 8);
                break;
            }
            case eString: std::memcpy (data + p, entry.mStringValue.Get(), entry.mStringValue.Length() + 1u); break;
            default: break;
        }
        // Advances by the padded slot rather than the bytes written, so a 16-bit value still
        // occupies four bytes.
        p += ValueSize (entry);
    }

    chunk->fSize = dataSize;
    return AAX_SUCCESS;
}

// Always starts from an empty list. A null chunk leaves the version at -1; a record of four bytes
// or less, or one whose header differs, yields no entries but keeps the chunk's version. Each step
// reads a tag-plus-name text, then a value whose size depends on the tag's first character, using
// the same padding WriteChunkData writes.
void AAX_CChunkDataParser::ParseChunk (const AAX_SPlugInChunk* chunk)
{
    ResetEntries();
    if (chunk == nullptr)
        return;
    mChunkVersion = chunk->fVersion;
    if (chunk->fSize <= 4)
        return;

    const unsigned char* data = reinterpret_cast<const unsigned char*> (chunk->fData);
    const size_t n = static_cast<size_t> (chunk->fSize);
    if (std::memcmp (data, kHeader, 4) != 0)
        return;

    size_t p = 4;
    while (p < n)
    {
        // The name scan is bounded by both the remaining bytes and 255, so memchr stays inside the
        // record; without a nul, the whole window becomes the text.
        const size_t limit = std::min<size_t> (n - p, 255);
        const void* nul = std::memchr (data + p, 0, limit);
        const size_t textLength = nul != nullptr ? static_cast<size_t> (static_cast<const unsigned char*> (nul) - (data + p)) : limit;
        // A record from outside may be cut or broken: stop at the first entry that does not fit
        // or has no room for its tag, keeping what came before.
        if (textLength < 2)
            break;
        const size_t v = RoundUp4 (p + textLength + 1u);

        ChunkEntry entry;
        entry.mDataName = AAX_CString (std::string (reinterpret_cast<const char*> (data + p + 2), textLength - 2));
        size_t next = v;
        switch (data[p])
        {
            case 'd':
                if (v + 8 > n) return;
                entry.mDataType = eDouble;
                {
                    const uint64_t bits = GetBigEndian (data + v, 8);
                    std::memcpy (&entry.mNumeric.mDouble, &bits, 8);
                }
                next = v + 8;
                break;
            case 'f':
                if (v + 4 > n) return;
                entry.mDataType = eFloat;
                entry.mNumeric.mFloatBits = static_cast<uint32_t> (GetBigEndian (data + v, 4));
                next = v + 4;
                break;
            case 'l':
                if (v + 4 > n) return;
                entry.mDataType = eInt32;
                entry.mNumeric.mInt32 = static_cast<int32_t> (static_cast<uint32_t> (GetBigEndian (data + v, 4)));
                next = v + 4;
                break;
            case 's':
                // Reads two bytes but steps over four, matching the padded slot WriteChunkData
                // writes for a 16-bit value.
                if (v + 4 > n) return;
                entry.mDataType = eInt16;
                entry.mNumeric.mInt16 = static_cast<int16_t> (static_cast<uint16_t> (GetBigEndian (data + v, 2)));
                next = v + 4;
                break;
            case 'r':
            {
                if (v > n) return;
                const void* end = std::memchr (data + v, 0, n - v);
                const size_t length = end != nullptr ? static_cast<size_t> (static_cast<const unsigned char*> (end) - (data + v)) : n - v;
                entry.mDataType = eString;
                entry.mStringValue = AAX_CString (std::string (reinterpret_cast<const char*> (data + v), length));
                next = RoundUp4 (v + length + 1u);
                break;
            }
            // An unrecognised tag keeps the name with type 0 and no value, and parsing continues
            // right after the name.
            default:
                entry.mDataType = 0;
                next = v;
                break;
        }
        mEntries.push_back (entry);
        p = next;
    }
}
