// The controls chunk: its exact bytes, reading it back, and records that are cut or broken.
#include "AAX_CChunkDataParser.h"
#include "TestHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace aaxtest;

namespace
{
// A chunk record whose heap block ends exactly after its data, so a read past it is caught.
constexpr int32_t kDataSize = INT32_MIN; // the record's size is its data's

// Record owns one zero-filled block of the header size up to fData plus the data bytes. Only fSize
// and fVersion are set, so every other header field stays zero.
class Record
{
public:
    // declaredSize lets a case give fSize a value other than the data length, such as -5 with 20
    // data bytes. kDataSize (INT32_MIN) is used as "no override", so INT32_MIN itself cannot be
    // declared.
    explicit Record (const std::vector<unsigned char>& data, int32_t declaredSize = kDataSize)
        : mBlock (offsetof (AAX_SPlugInChunk, fData) + data.size())
    {
        Chunk()->fSize = declaredSize != kDataSize ? declaredSize : static_cast<int32_t> (data.size());
        // Version 3 is the value the reading test later expects back from GetChunkVersion.
        Chunk()->fVersion = 3;
        std::memcpy (mBlock.data() + offsetof (AAX_SPlugInChunk, fData), data.data(), data.size());
    }

    AAX_SPlugInChunk* Chunk() { return reinterpret_cast<AAX_SPlugInChunk*> (mBlock.data()); }
    // Data returns a copy of the bytes after the header. It has the same length the constructor
    // was given, so it shows exactly what a writer filled in.
    std::vector<unsigned char> Data() const
    {
        return { mBlock.begin() + static_cast<std::ptrdiff_t> (offsetof (AAX_SPlugInChunk, fData)), mBlock.end() };
    }

private:
    std::vector<unsigned char> mBlock;
};

// Each int is truncated to one byte, so values such as 0x3F or 0xF0 are stored as written, and
// characters give their code.
std::vector<unsigned char> Bytes (std::initializer_list<int> values)
{
    std::vector<unsigned char> out;
    for (int v : values)
        out.push_back (static_cast<unsigned char> (v));
    return out;
}

// a is taken by value, so calls can be nested to build a record piece by piece without changing
// the pieces.
std::vector<unsigned char> Append (std::vector<unsigned char> a, const std::vector<unsigned char>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// Exposes the bounded writer, so a too-small budget can be tried.
class BoundedParser : public AAX_CChunkDataParser
{
public:
    using AAX_CChunkDataParser::WriteChunkData;
};
} // namespace

// The 20 bytes are a 4-byte header of 1s, then "d_Gain" with NUL padded to 8 bytes, then the 8
// bytes of the IEEE double 1.0, most significant first (0x3F, 0xF0, then zeros). The 0xEE filler
// makes sure every byte compared was actually written, padding included.
TEST (AaxChunk, OneDoubleGainIsTheseTwentyBytes)
{
    AAX_CChunkDataParser parser;
    parser.AppendDouble ("Gain", 1.0);
    ASSERT_EQ (parser.ComputeChunkSize(), 20);
    Record record (std::vector<unsigned char> (20, 0xEE));
    ASSERT_EQ (parser.GetChunkData (record.Chunk()), 0);
    EXPECT_EQ (record.Chunk()->fSize, 20);
    const auto expected = Bytes ({ 1, 1, 1, 1, 'd', '_', 'G', 'a', 'i', 'n', 0, 0, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0 });
    EXPECT_EQ (record.Data(), expected);
}

TEST (AaxChunk, EntriesOfEveryWrittenTypeReadBackAtTheirPlaces)
{
    AAX_CChunkDataParser parser;
    parser.AppendDouble ("x", -2.5);   // "d_x" and NUL: exactly 4 bytes, no padding
    parser.AppendString ("t", "ab");  // "ab", NUL and one padding byte
    parser.AppendInt32 ("n", -7);
    const int32_t size = parser.ComputeChunkSize();
    // 32 bytes in total: a 4-byte header, 12 for the double's name and value, 8 for the string's
    // name and padded text, and 8 for the int's name and value.
    EXPECT_EQ (size, 4 + (4 + 8) + (4 + 4) + (4 + 4));
    Record record (std::vector<unsigned char> (static_cast<size_t> (size), 0));
    ASSERT_EQ (parser.GetChunkData (record.Chunk()), 0);
    EXPECT_EQ (record.Data()[4 + 3], 0);    // the NUL right after "d_x"
    // Byte 8 is the first byte of -2.5, whose IEEE double is 0xC004000000000000, so it reads 0xC0.
    EXPECT_EQ (record.Data()[4 + 4], 0xC0);                // -2.5 starts at the next multiple of 4

    AAX_CChunkDataParser reader;
    reader.ParseChunk (record.Chunk());
    EXPECT_EQ (reader.GetChunkVersion(), 3);
    ASSERT_EQ (reader.Entries().size(), 3u);
    double d = 0;
    AAX_CString s;
    int32_t n = 0;
    EXPECT_TRUE (reader.LookupDouble ("x", &d));
    EXPECT_EQ (d, -2.5);
    EXPECT_TRUE (reader.LookupString ("t", &s));
    EXPECT_EQ (s.StdString(), "ab");
    EXPECT_TRUE (reader.LookupInt32 ("n", &n));
    EXPECT_EQ (n, -7);
    // A lookup must match the stored type as well as the name.
    EXPECT_FALSE (reader.LookupInt32 ("x", &n)); // wrong type
    EXPECT_FALSE (reader.LookupDouble (nullptr, &d));
}

// After the hit on B at index 1, the search for C finds it next, and A is found by wrapping back
// to 0. Z fails after a full lap without losing the ability to find A again.
TEST (AaxChunk, LookupsStartAfterTheLastHitAndWrapAround)
{
    AAX_CChunkDataParser parser;
    parser.AppendInt32 ("A", 1);
    parser.AppendInt32 ("B", 2);
    parser.AppendInt32 ("C", 3);
    EXPECT_EQ (parser.IndexOfName ("B"), 1);
    EXPECT_EQ (parser.IndexOfName ("C"), 2);
    EXPECT_EQ (parser.IndexOfName ("A"), 0);
    EXPECT_EQ (parser.IndexOfName ("Z"), -1);
    EXPECT_EQ (parser.IndexOfName ("A"), 0);
}

TEST (AaxChunk, BrokenRecordsKeepWhatCameBeforeAndReadNothingPastTheData)
{
    const auto header = Bytes ({ 1, 1, 1, 1 });
    const auto gain = Bytes ({ 'd', '_', 'G', 'a', 'i', 'n', 0, 0, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0 });
    // Each case has a label, the data bytes, a declared size (all means the data's own length),
    // and the number of entries expected after parsing.
    struct Case { const char* what; std::vector<unsigned char> data; int32_t declared; size_t entries; };
    const int32_t all = kDataSize;
    // Complete entries before a fault are kept. A double with only 3 of its 8 value bytes adds
    // nothing. "tag d", with no underscore, ends the parse. Text without a NUL still counts as an
    // entry. An unknown tag is kept as an entry and parsing continues past it, giving 2. A
    // negative size reads nothing even though the data is there.
    const std::vector<Case> cases {
        { "wrong header", Append (Bytes ({ 0, 1, 1, 1 }), gain), all, 0 },
        { "size 3", Bytes ({ 1, 1, 1 }), all, 0 },
        { "header only", header, all, 0 },
        { "negative size", Append (header, gain), -5, 0 },
        { "double cut at the end", Append (Append (header, gain), Bytes ({ 'd', '_', 'x', 0, 0x3F, 0xF0, 0 })), all, 1 },
        { "float cut at the end", Append (Append (header, gain), Bytes ({ 'f', '_', 'x', 0, 0x3F })), all, 1 },
        { "tag d", Append (Append (header, gain), Bytes ({ 'd', 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8 })), all, 1 },
        { "empty tag", Append (Append (header, gain), Bytes ({ 0, 0, 0, 0 })), all, 1 },
        { "text without NUL", Append (Append (header, gain), Bytes ({ 'r', '_', 't', 0, 'a', 'b', 'c' })), all, 2 },
        { "name without NUL", Append (header, Bytes ({ 'd', '_', 'l', 'o', 'n', 'g' })), all, 0 },
        { "unknown tag", Append (Append (header, Bytes ({ 'q', '_', 'z', 0 })), gain), all, 2 },
    };
    for (const Case& c : cases)
    {
        Record record (c.data, c.declared);
        AAX_CChunkDataParser parser;
        EXPECT_NO_THROW (parser.ParseChunk (record.Chunk())) << c.what;
        EXPECT_EQ (parser.Entries().size(), c.entries) << c.what;
        // Only cases with a valid header are checked; in all of them Gain comes first, except
        // "unknown tag", whose first entry has data type 0.
        if (c.entries > 0 && c.data[0] == 1)
        {
            double d = 0;
            EXPECT_TRUE (parser.LookupDouble ("Gain", &d) || parser.Entries()[0].mDataType == 0) << c.what;
        }
    }
    AAX_CChunkDataParser parser;
    // A null chunk is accepted and leaves no entries.
    parser.ParseChunk (nullptr);
    EXPECT_TRUE (parser.Entries().empty());
}

// The fixed seed makes the 100000 records the same on every run. Each record is 4 to 63 bytes long
// behind a valid header, so parsing always goes past the header.
TEST (AaxChunk, RandomRecordsNeverThrow)
{
    std::mt19937 random (20240522);
    const char tags[] = { 'd', 'f', 'l', 's', 'r', 'x', 0, '_' };
    for (int i = 0; i < 100000; ++i)
    {
        std::vector<unsigned char> data (4 + random() % 60);
        data[0] = data[1] = data[2] = data[3] = 1;
        // About one byte in three is a tag letter, NUL or underscore, and a quarter of the rest
        // are zero. This makes name and tag shapes common in otherwise random bytes.
        for (size_t j = 4; j < data.size(); ++j)
            data[j] = (random() % 3 == 0) ? static_cast<unsigned char> (tags[random() % sizeof (tags)])
                                          : static_cast<unsigned char> (random() % 4 == 0 ? 0 : random());
        Record record (data);
        AAX_CChunkDataParser parser;
        ASSERT_NO_THROW (parser.ParseChunk (record.Chunk()));
    }
}

// Both budgets are below the 20 bytes the Gain entry needs, so both writes are refused, yet
// exactly one trace results from the two refusals.
TEST (AaxChunk, AWriteThatWouldOverflowAnswersMinus333AndTraces)
{
    TestHost host;
    // Traces are read back from host.hostServices, which needs the host's services in scope while
    // the parser writes.
    ScopedHostServices services (host.Host());
    BoundedParser parser;
    parser.AppendDouble ("Gain", 1.0);
    Record record (std::vector<unsigned char> (20, 0));
    EXPECT_EQ (parser.WriteChunkData (record.Chunk(), 19), -333);
    EXPECT_EQ (parser.WriteChunkData (record.Chunk(), 3), -333);
    const auto traces = host.hostServices->Traces();
    ASSERT_EQ (traces.size(), 1u);
    EXPECT_EQ (traces[0].first, 0x8000000);
    EXPECT_EQ (traces[0].second, "AAX_CChunkDataParser::GetChunkData ERROR: aborting: chunk data will overflow buffer");
}
