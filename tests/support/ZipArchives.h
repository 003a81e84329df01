#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <string_view>

namespace qvtest
{
    // One stored (uncompressed) zip entry, written byte by byte so that a test can make what
    // JUCE's ZipFile::Builder will not: a size header that lies, a Unix link, any name.
    struct ZipEntrySpec
    {
        juce::String name;
        juce::String content;
        juce::int64 declared = -1; // the uncompressed size the headers claim; -1: the real one
        bool link = false;         // marked as a Unix symbolic link whose target is the content
    };

    // Writes the entries as a zip file (replacing the file) and returns it.
    inline juce::File writeZip (const juce::File& file, std::initializer_list<ZipEntrySpec> entries)
    {
        juce::MemoryOutputStream out, central;
        int count = 0;
        for (const auto& e : entries)
        {
            const auto offset = (int) out.getPosition();
            const auto nameBytes = (short) e.name.getNumBytesAsUTF8();
            const auto size = (int) e.content.getNumBytesAsUTF8();
            const auto declared = (int) (juce::uint32) (e.declared >= 0 ? e.declared : size);
            const int attributes = (e.link ? 0120777 : 0100644) << 16;

            out.writeInt (0x04034b50);
            out.writeShort (10); out.writeShort (0x0800); out.writeShort (0); out.writeShort (0); out.writeShort (0x21);
            out.writeInt (0); out.writeInt (size); out.writeInt (declared); out.writeShort (nameBytes); out.writeShort (0);
            out.write (e.name.toRawUTF8(), (size_t) nameBytes);
            out.write (e.content.toRawUTF8(), (size_t) size);

            central.writeInt (0x02014b50);
            central.writeShort (0x031e); central.writeShort (10); central.writeShort (0x0800); central.writeShort (0);
            central.writeShort (0); central.writeShort (0x21); central.writeInt (0);
            central.writeInt (size); central.writeInt (declared); central.writeShort (nameBytes);
            central.writeShort (0); central.writeShort (0); central.writeShort (0); central.writeShort (0);
            central.writeInt (attributes); central.writeInt (offset);
            central.write (e.name.toRawUTF8(), (size_t) nameBytes);
            ++count;
        }

        const auto start = (int) out.getPosition();
        out << central.getMemoryBlock();
        out.writeInt (0x06054b50); out.writeShort (0); out.writeShort (0);
        out.writeShort ((short) count); out.writeShort ((short) count);
        out.writeInt ((int) central.getDataSize()); out.writeInt (start); out.writeShort (0);
        file.getParentDirectory().createDirectory();
        file.replaceWithData (out.getData(), out.getDataSize());
        return file;
    }

    // Writes a real (deflated) zip with JUCE's builder: each pair is a path and its bytes.
    inline juce::File buildZip (const juce::File& file, std::initializer_list<std::pair<juce::String, juce::MemoryBlock>> entries)
    {
        juce::ZipFile::Builder builder;
        for (const auto& [path, bytes] : entries)
            builder.addEntry (new juce::MemoryInputStream (bytes, true), 9, path, juce::Time::getCurrentTime());

        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream out (file);
        builder.writeToStream (out, nullptr);
        return file;
    }

    // Flips `count` bytes of a zip's file from `from` bytes after the first occurrence of the entry's
    // name (its local header): in a deflated entry, damaged data that inflates short without an
    // error. False when the file is too short for that.
    inline bool damageEntry (const juce::File& file, const juce::String& entryName, size_t from = 2000, size_t count = 400)
    {
        juce::MemoryBlock bytes;
        if (! file.loadFileAsData (bytes))
            return false;
        const std::string_view all (static_cast<const char*> (bytes.getData()), bytes.getSize());
        const auto name = all.find (entryName.toStdString());
        if (name == std::string_view::npos || name + from + count > bytes.getSize())
            return false;
        for (auto i = name + from; i < name + from + count; ++i)
            bytes[i] ^= 0x5a;
        return file.replaceWithData (bytes.getData(), bytes.getSize());
    }

    // Bytes that deflate well but not to nothing: four letters at random, seeded.
    inline juce::MemoryBlock letterNoise (size_t size, juce::int64 seed = 3)
    {
        juce::MemoryBlock noise (size);
        juce::Random random (seed);
        for (size_t i = 0; i < size; ++i)
            noise[i] = (char) ('a' + random.nextInt (4));
        return noise;
    }
} // namespace qvtest
