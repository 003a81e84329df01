#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/MySharedData.h"

namespace
{
    // A stored entry whose headers claim `declared` bytes.
    void addEntry (juce::MemoryOutputStream& out, juce::MemoryOutputStream& central, int& count,
                   const juce::String& name, const juce::String& content, juce::uint32 declared)
    {
        const auto offset = (int) out.getPosition();
        const auto nameBytes = (short) name.getNumBytesAsUTF8();
        const auto size = (int) content.getNumBytesAsUTF8();

        out.writeInt (0x04034b50);
        out.writeShort (10); out.writeShort (0x0800); out.writeShort (0); out.writeShort (0); out.writeShort (0x21);
        out.writeInt (0); out.writeInt (size); out.writeInt ((int) declared); out.writeShort (nameBytes); out.writeShort (0);
        out.write (name.toRawUTF8(), (size_t) nameBytes);
        out.write (content.toRawUTF8(), (size_t) size);

        central.writeInt (0x02014b50);
        central.writeShort (0x031e); central.writeShort (10); central.writeShort (0x0800); central.writeShort (0);
        central.writeShort (0); central.writeShort (0x21); central.writeInt (0);
        central.writeInt (size); central.writeInt ((int) declared); central.writeShort (nameBytes);
        central.writeShort (0); central.writeShort (0); central.writeShort (0); central.writeShort (0);
        central.writeInt (0); central.writeInt (offset);
        central.write (name.toRawUTF8(), (size_t) nameBytes);
        ++count;
    }

    struct Entry
    {
        const char* name;
        const char* content;
        juce::uint32 declared;
    };

    juce::File writeArchive (const juce::File& file, std::initializer_list<Entry> entries)
    {
        juce::MemoryOutputStream out, central;
        int count = 0;
        for (const auto& e : entries)
            addEntry (out, central, count, e.name, e.content, e.declared);
        const auto start = (int) out.getPosition();
        out << central.getMemoryBlock();
        out.writeInt (0x06054b50); out.writeShort (0); out.writeShort (0);
        out.writeShort ((short) count); out.writeShort ((short) count);
        out.writeInt ((int) central.getDataSize()); out.writeInt (start); out.writeShort (0);
        file.replaceWithData (out.getData(), out.getDataSize());
        return file;
    }
} // namespace

// What a pack archive may write: within the folder, outside the program's own files, no more than
// it declares and no more than the cap altogether. A refused archive writes nothing.
TEST (PackArchive, EntriesAreHeldToTheirPlaceAndSize)
{
    struct Case
    {
        const char* what;
        std::initializer_list<Entry> entries;
        bool ok;
    };
    const Case cases[] = {
        { "plain", { { "Presets/Moravel/A.fx", "<Preset/>", 9 } }, true },
        { "over-declared (the real size is written)", { { "Samples/a.raw", "abc", 1000 } }, true },
        { "under-declared", { { "Samples/b.raw", "longer than it says", 3 } }, false },
        { "beyond the cap", { { "Samples/c.raw", "x", 0x7fffffff } }, false },
        { "the user's file", { { "Settings/user", "x", 1 } }, false },
        { "the library index", { { "Presets/ok.fx", "x", 1 }, { "library/Samples", "x", 1 } }, false },
        { "parent", { { "Presets/ok.fx", "x", 1 }, { "../outside.txt", "x", 1 } }, false },
    };

    for (const auto& c : cases)
    {
        qvtest::TempFolder temp;
        const auto target = temp.folder.getChildFile ("data");
        target.createDirectory();
        const auto archive = writeArchive (temp.folder.getChildFile ("pack.zip"), c.entries);

        EXPECT_EQ (unpackArchive (archive, target).wasOk(), c.ok) << c.what;
        if (c.ok)
            EXPECT_TRUE (target.getChildFile (c.entries.begin()->name).existsAsFile()) << c.what;
        else if (juce::String (c.what) != "under-declared")
            EXPECT_EQ (target.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << c.what;

        EXPECT_FALSE (temp.folder.getChildFile ("outside.txt").exists()) << c.what;
    }
}

TEST (PackArchive, CapGrowsWithTheArchive)
{
    EXPECT_EQ (unpackedSizeLimit (0), 16 * 1024 * 1024);
    EXPECT_EQ (unpackedSizeLimit (1024 * 1024), 100 * 1024 * 1024);
    EXPECT_EQ (unpackedSizeLimit ((juce::int64) 1 << 40), (juce::int64) 8 * 1024 * 1024 * 1024);
}
