// Downloaded pack archives, by the two installs that take them (inputs of odd size go to the
// second): the bytes lie as a ".zip" in the data folder, where the shared data's start-up install
// takes them; or they are a pack the library downloaded to its cache. Both hold a pack to the
// content folders and are whole or not at all.
#include "FuzzSupport.h"

#include "core/Constants.h"
#include "core/MySharedData.h"
#include "presets/LibraryManager.h"

namespace
{
    juce::File sentinelFolder() { return userDataFolder.getSiblingFile ("Sentinel"); }

    // The process's own files in the data folder, which no pack may replace.
    const char* const ownFolders[] = { "Settings", "Library" };

    struct World
    {
        World() : shared (getSharedData())
        {
            qvfuzz::writeBytes (sentinelFolder().getChildFile ("keep.txt"), (const uint8_t*) "keep", 4);
            sentinel = qvfuzz::hashTree (sentinelFolder());
        }

        std::shared_ptr<MySharedData> shared;
        LibraryManager library;
        std::map<juce::String, juce::String> sentinel;
    };

    World& world()
    {
        static auto* w = new World(); // kept for the process (see FuzzSupport)
        return *w;
    }

    void resetDataFolder()
    {
        qvfuzz::emptyFolder (userDataFolder);
        qvfuzz::writeBytes (settingsFolder.getChildFile ("user"), (const uint8_t*) "user data", 9);
        qvfuzz::writeBytes (libraryFolder.getChildFile ("Settings"), (const uint8_t*) "library settings", 16);
        qvfuzz::writeBytes (libraryFolder.getChildFile ("Samples"), (const uint8_t*) "library index", 13);
    }

    // The data folder without the archive: compared with how the reset left it, it tells whether
    // the next input needs the reset at all (most archives write nothing).
    std::map<juce::String, juce::String> besidesArchive (std::map<juce::String, juce::String> all)
    {
        all.erase ("pack.zip");
        return all;
    }

    // What lies in the process's own folders.
    std::map<juce::String, juce::String> ownFiles (const std::map<juce::String, juce::String>& all)
    {
        std::map<juce::String, juce::String> own;
        for (const auto& [path, hash] : all)
            for (const auto* name : ownFolders)
                if (path == name || path.startsWith (juce::String (name) + "/"))
                    own[path] = hash;
        return own;
    }
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char*** argv)
{
    qvfuzz::initialise (*argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > 1024 * 1024)
        return 0;

    auto& w = world();
    static std::map<juce::String, juce::String> pristine;
    static bool clean = false;
    if (! clean)
    {
        resetDataFolder();
        pristine = besidesArchive (qvfuzz::hashTree (userDataFolder));
    }
    const auto archive = userDataFolder.getChildFile ("pack.zip");

    const bool byLibrary = (size & 1) != 0;
    const auto cached = userDataFolder.getSiblingFile ("Cache").getChildFile ("pack.zip");
    if (! byLibrary)
        qvfuzz::writeBytes (archive, data, size);
    const auto before = qvfuzz::hashTree (userDataFolder);

    // The start-up install keeps an archive it refuses, so nothing downloaded is lost.
    const bool refusedAtStart = ! byLibrary && checkArchive (archive, userDataFolder, {}, refusedPackEntry).failed();

    juce::Result result = juce::Result::ok();
    if (byLibrary)
    {
        qvfuzz::writeBytes (cached, data, size);
        result = w.library.installPackArchive (cached);
    }
    else
    {
        w.shared->installDownloadedPacks();
    }

    const auto after = qvfuzz::hashTree (userDataFolder);
    QVFUZZ_CHECK (qvfuzz::hashTree (sentinelFolder()) == w.sentinel, "an archive changed files outside the data folder");
    QVFUZZ_CHECK (ownFiles (after) == ownFiles (before), "an archive replaced the program's own files");

    // Both installs: only the content folders, never the user's own presets, no archive
    // unpacked from an archive, and a refused archive (kept by the start-up install) writes
    // nothing at all.
    if (byLibrary ? result.failed() : archive.existsAsFile())
        QVFUZZ_CHECK (after == before, "a refused archive changed the data folder");
    for (const auto& [path, hash] : after)
    {
        const auto found = before.find (path);
        if (found != before.end() && found->second == hash)
            continue;
        juce::StringArray parts;
        parts.addTokens (path, "/", {});
        QVFUZZ_CHECK (juce::StringArray ({ "Presets", "SampleBanks", "Samples", "Downloads" }).contains (parts[0]),
                      "an archive wrote outside the content folders: " + path);
        QVFUZZ_CHECK (! (parts[0] == "Presets" && parts.size() > 2 && parts[2].equalsIgnoreCase ("User")),
                      "an archive wrote into the user's own presets: " + path);
        QVFUZZ_CHECK (! path.endsWithIgnoreCase (".zip"), "an archive unpacked an archive: " + path);
    }
    if (byLibrary)
        for (const auto& [path, hash] : before)
            QVFUZZ_CHECK (after.count (path) == 1, "an archive removed a file");

    juce::int64 written = 0;
    for (const auto& [path, hash] : after)
    {
        QVFUZZ_CHECK (! hash.startsWith ("link -> "), "an archive made a link");
        if (path != "pack.zip")
            written += qvfuzz::sizeInHash (hash);
    }
    QVFUZZ_CHECK (written <= unpackedSizeLimit ((juce::int64) size) + 64, "an archive wrote more than its cap");

    if (refusedAtStart)
        QVFUZZ_CHECK (after.count ("pack.zip") == 1 && after.at ("pack.zip") == before.at ("pack.zip"),
                      "a refused archive was not kept as it was");

    // Kept when refused or cut short; gone only when every entry was unpacked.
    if (! byLibrary && ! archive.existsAsFile())
    {
        juce::MemoryInputStream in (data, size, false);
        juce::ZipFile zip (in);
        for (int i = 0; i < zip.getNumEntries(); ++i)
        {
            const auto name = zip.getEntry (i)->filename.replaceCharacter ('\\', '/');
            if (name.isNotEmpty() && ! name.endsWithChar ('/'))
                QVFUZZ_CHECK (userDataFolder.getChildFile (name).existsAsFile(), "a removed archive left an entry out");
        }
    }

    clean = besidesArchive (after) == pristine;
    return 0;
}
