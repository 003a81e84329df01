// Writes the fuzz targets' seeds into <folder>/<target>/: chunks of the product (binary and
// "VC2!"), preset files as the product saves them, replies of the web service, and small
// archives, good and hostile. Run by hand (build-fuzz/fuzz/fuzz_seed_maker fuzz/seeds); the
// output is checked in.
#include "FuzzSupport.h"

#include "core/InternalPlugin.h"
#include "core/MoravelProcessor.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
    void save (const juce::File& folder, const juce::String& name, const void* data, size_t size)
    {
        folder.createDirectory();
        folder.getChildFile (name).replaceWithData (data, size);
    }

    void save (const juce::File& folder, const juce::String& name, const juce::String& text)
    {
        save (folder, name, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    // A reply followed by the first run of white space, which the reader skips, that makes the
    // JSON target send it to the address it was shaped for. Spaces alone can cycle through a few
    // hashes only, so the runs mix four kinds.
    juce::String replyFor (const char* address, const juce::String& text)
    {
        for (int n = 0; n < 1 << 16; ++n)
        {
            auto padded = text;
            for (int digits = n; digits > 0; digits /= 4)
                padded << " \t\n\r"[digits % 4];
            if (juce::String (qvfuzz::replyAddressFor (padded)) == address)
                return padded;
        }
        std::fprintf (stderr, "no padding sends a reply to %s\n", address);
        std::exit (1);
    }

    void save (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& block)
    {
        save (folder, name, block.getData(), block.getSize());
    }

    // One entry of a hand-made archive: stored (not compressed), with what its headers claim.
    struct Entry
    {
        juce::String name;
        juce::String content;
        juce::uint32 declaredSize;  // what the headers say it unpacks to
        juce::uint32 externalAttributes = 0;
    };

    juce::MemoryBlock makeArchive (const std::vector<Entry>& entries)
    {
        juce::MemoryOutputStream out, central;
        for (const auto& e : entries)
        {
            const auto offset = (juce::uint32) out.getPosition();
            const auto nameBytes = (juce::uint16) e.name.getNumBytesAsUTF8();
            const auto size = (juce::uint32) e.content.getNumBytesAsUTF8();

            out.writeInt (0x04034b50);
            out.writeShort (10); out.writeShort (0x0800); out.writeShort (0); // version, UTF-8 names, stored
            out.writeShort (0); out.writeShort (0x21);                        // time, date
            out.writeInt (0);                                                 // CRC (not checked)
            out.writeInt ((int) size); out.writeInt ((int) e.declaredSize);
            out.writeShort ((short) nameBytes); out.writeShort (0);
            out.write (e.name.toRawUTF8(), nameBytes);
            out.write (e.content.toRawUTF8(), size);

            central.writeInt (0x02014b50);
            central.writeShort (0x031e); central.writeShort (10); central.writeShort (0x0800); central.writeShort (0);
            central.writeShort (0); central.writeShort (0x21); central.writeInt (0);
            central.writeInt ((int) size); central.writeInt ((int) e.declaredSize);
            central.writeShort ((short) nameBytes); central.writeShort (0); central.writeShort (0);
            central.writeShort (0); central.writeShort (0);
            central.writeInt ((int) e.externalAttributes);
            central.writeInt ((int) offset);
            central.write (e.name.toRawUTF8(), nameBytes);
        }

        const auto centralStart = (juce::uint32) out.getPosition();
        out << central.getMemoryBlock();
        out.writeInt (0x06054b50);
        out.writeShort (0); out.writeShort (0);
        out.writeShort ((short) entries.size()); out.writeShort ((short) entries.size());
        out.writeInt ((int) central.getDataSize()); out.writeInt ((int) centralStart);
        out.writeShort (0);
        return out.getMemoryBlock();
    }

    juce::MemoryBlock builtArchive()
    {
        juce::ZipFile::Builder builder;
        builder.addEntry (new juce::MemoryInputStream (juce::MemoryBlock ("<Preset name=\"A\"/>", 18), true), 9,
                          "Presets/Moravel/Pack/A.fx", juce::Time());
        builder.addEntry (new juce::MemoryInputStream (juce::MemoryBlock (2000), true), 9, "Samples/silence.raw", juce::Time());
        juce::MemoryOutputStream out;
        builder.writeToStream (out, nullptr);
        return out.getMemoryBlock();
    }
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: fuzz_seed_maker <folder>\n");
        return 2;
    }
    const auto root = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    qvfuzz::initialise (argv);

    auto& p = qvfuzz::product();

    // Host chunks: binary, with and without a session, and the XML block.
    const auto chunks = root.getChildFile ("chunk");
    const auto state = qvfuzz::stateOf (p);
    save (chunks, "state.bin", state);
    auto tree = p.createStateTree (false);
    juce::MemoryOutputStream noSession;
    tree.writeToStream (noSession);
    save (chunks, "state-without-session.bin", noSession.getMemoryBlock());
    juce::MemoryBlock xmlBlock;
    juce::AudioProcessor::copyXmlToBinary (*p.createStateTree (true).createXml(), xmlBlock);
    save (chunks, "state-vc2.bin", xmlBlock);
    juce::ValueTree settings ("settings");
    settings.getOrCreateChildWithName ("PathList", nullptr).appendChild (juce::ValueTree ("pathType").setProperty ("path", "/tmp", nullptr), nullptr);
    juce::MemoryOutputStream settingsOut;
    settings.writeToStream (settingsOut);
    save (chunks, "library-settings.bin", settingsOut.getMemoryBlock());

    // The state as a VST3 host hands it back, with the client's trailer (int64 0, private tree,
    // int64 size, "JUCEPrivateData"): a true one, and ones whose size or private tree lies.
    {
        juce::MemoryOutputStream privateOut;
        juce::ValueTree ("JUCEPrivateData").setProperty ("Bypass", false, nullptr).writeToStream (privateOut);
        const auto privateTree = privateOut.getMemoryBlock();

        juce::MemoryOutputStream countsOut;
        countsOut.writeString ("JUCEPrivateData");
        countsOut.writeCompressedInt (0x7fffffff);
        const auto absurdCounts = countsOut.getMemoryBlock();

        const auto withTrailer = [] (const juce::MemoryBlock& front, const juce::MemoryBlock& privateData, juce::uint64 claimed) {
            juce::MemoryOutputStream out;
            out.write (front.getData(), front.getSize());
            out.writeInt64 (0);
            out.write (privateData.getData(), privateData.getSize());
            out.writeInt64 ((juce::int64) claimed);
            out << "JUCEPrivateData";
            return out.getMemoryBlock();
        };
        const auto saveChunk = [&] (const char* name, const juce::MemoryBlock& data) { save (chunks, name, data); };

        saveChunk ("trailer.bin", withTrailer (state, privateTree, privateTree.getSize()));
        saveChunk ("trailer-size-7fffffff.bin", withTrailer (state, privateTree, 0x7fffffff));
        saveChunk ("trailer-size-max.bin", withTrailer (state, privateTree, ~(juce::uint64) 0));
        saveChunk ("trailer-size-one-over.bin", withTrailer (state, privateTree, state.getSize() + privateTree.getSize() + 1));
        saveChunk ("trailer-alone.bin", withTrailer ({}, {}, 0x7fffffff));
        saveChunk ("trailer-private-counts.bin", withTrailer (state, absurdCounts, absurdCounts.getSize()));
    }

    // Preset files as savePreset writes them.
    const auto presets = root.getChildFile ("preset");
    p.getMetaTree().setProperty ("name", "Seed", nullptr);
    p.savePreset();
    const auto saved = p.findPresetFile ("Seed");
    if (! saved.existsAsFile())
    {
        std::fprintf (stderr, "savePreset wrote nothing\n");
        return 1;
    }
    save (presets, "saved.fx", saved.loadFileAsString());
    save (presets, "no-state.fx", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Preset name=\"Seed\" product_name=\"Moravel\"/>\n");

    // Replies of the web service for the endpoints the owners read.
    const auto json = root.getChildFile ("json");
    save (json, "preset.json", replyFor ("presets/get_preset/",
                                         "{\"status\":\"ok\",\"preset\":{\"id\":12,\"name\":\"Seed\",\"product_name\":\"Moravel\",\"product_version\":8.28,"
                                         "\"pack\":\"Core\",\"owned\":true,\"download_link\":\"https://example.invalid/Seed.fx\"}}"));
    save (json, "clip.json", replyFor ("audioclip/get_audio_info/", "{\"id\":7,\"name\":\"Kick\",\"owned\":false,\"tags\":[\"drum\",\"kick\"],\"length\":1.5}"));
    save (json, "packs.json", "[{\"id\":1,\"name\":\"Core\",\"presets\":[{\"name\":\"A\"},{\"name\":\"B\"}]},3,null,true]");
    save (json, "user.json", replyFor ("registration/get_user_info/", "{\"user\":{\"id\":5,\"email\":\"a@b.c\",\"balance\":1e3,\"admin\":false},\"token\":\"x\"}"));
    save (json, "session.json", "{\"session\":\"started\",\"errors\":[]}");
    save (json, "scalar.json", "\"text\"");
    // In the shapes the tests' local server answers with, each sent to its own address.
    save (json, "user-record.json", replyFor ("registration/get_user_info/", "{\"email\":\"u@example.com\",\"userId\":77}"));
    save (json, "clip-purchase.json", replyFor ("clips/purchase", "{\"balance\":\"120\",\"clip_id\":7}"));
    save (json, "preset-purchase.json", replyFor ("presets/purchase/", "{\"balance\":0.1}"));
    save (json, "pack.json", replyFor ("presets/get_pack/", "{\"name\":\"Drums\",\"id\":4,\"price\":3}"));
    save (json, "pack-info.json", replyFor ("pack/get_pack_info/", "{\"id\":4,\"name\":\"Keys\"}"));
    save (json, "pack-list.json", replyFor ("presets/list_packs/", "{\"packs\":[{\"id\":1,\"name\":\"A\"}]}"));
    const juce::String savedRecord = "[{\"name\":\"Saved\",\"product_name\":\"Moravel\",\"id\":61,\"price\":0}]";
    save (json, "saved-preset.json", replyFor ("presets/upload_preset/", savedRecord));
    save (json, "updated-preset.json", replyFor ("presets/update/", savedRecord));
    save (json, "error.json", replyFor ("clips/purchase", "{\"error_message\":\"no\",\"balance\":5}"));

    // Archives: a good pack, and entries that lead out, are links, lie about their size or aim
    // at the program's own files.
    const auto zips = root.getChildFile ("zip");
    save (zips, "pack.zip", builtArchive());
    save (zips, "parent.zip", makeArchive ({ { "../outside.txt", "x", 1 } }));
    save (zips, "absolute.zip", makeArchive ({ { "/tmp/absolute.txt", "x", 1 } }));
    save (zips, "link.zip", makeArchive ({ { "Presets/link", "/etc", 4, 0120777u << 16 } }));
    save (zips, "over-declared.zip", makeArchive ({ { "Samples/big.raw", "small", 0x7fffffff } }));
    save (zips, "under-declared.zip", makeArchive ({ { "Samples/a.raw", "longer than declared", 3 } }));
    save (zips, "own-files.zip", makeArchive ({ { "Settings/user", "x", 1 }, { "Library/Samples", "x", 1 } }));
    save (zips, "folders.zip", makeArchive ({ { "Presets/", "", 0 }, { "Presets/Moravel/B.fx", "<Preset/>", 9 } }));

    std::printf ("seeds written to %s\n", root.getFullPathName().toRawUTF8());
    std::fflush (stdout);
    std::_Exit (0); // the product and JUCE are kept for the process (see FuzzSupport)
}
