// ".fx" preset files from outside (shared by users, downloaded from the store): the file lies in
// a pack folder of the product; the index rebuild walks it, the file reader parses it, the
// product loads it by name, hexadecimal state and all, and imports it (in its pack folder, and
// loose in the product folder as a download lands).
#include "FuzzSupport.h"

#include "core/Constants.h"
#include "core/MoravelProcessor.h"
#include "core/PostedWork.h"
#include "core/StateChunk.h"
#include "presets/PresetFiles.h"
#include "presets/PresetSearcher.h"

namespace
{
    const juce::String presetName ("Fuzzed");

    void waitForIndex (InternalPlugin& p)
    {
        const auto end = juce::Time::getMillisecondCounter() + 5000;
        while (! p.isPresetIndexSettled())
        {
            PostedWork::flush();
            if (juce::Time::getMillisecondCounter() > end)
                qvfuzz::fail ("the preset index was not rebuilt within 5 s");
            qvfuzz::pause();
        }
        PostedWork::flush();
    }

    // No entries and nothing awaited, as before the index rebuild.
    void forgetIndex (InternalPlugin& p)
    {
        p.presetsTree.removeAllChildren (nullptr);
        p.awaitedPresetName = {};
    }

    // The product as a fresh instance has it: no preset named, nothing awaited, no entries.
    void resetProduct (InternalPlugin& p)
    {
        p.resetStateTrees();
        forgetIndex (p);
        qvfuzz::restore (p, qvfuzz::baselineState());
    }

    // The same bytes imported, once where they lie in a pack folder and once as a download lands,
    // loose in the product folder. Neither import loads the preset; the one in the pack folder
    // keeps its file whatever it holds; the loose one, when it is a preset with a state, ends up in
    // a pack folder of the product (or stays), and is removed otherwise.
    void checkImports (InternalPlugin& p, const juce::File& packed, const uint8_t* data, size_t size,
                       const juce::MemoryBlock& state)
    {
        p.importPresetFile (packed);
        waitForIndex (p);
        qvfuzz::settle (p);
        QVFUZZ_CHECK (packed.existsAsFile(), "importing a preset file in a pack folder removed it");
        QVFUZZ_CHECK (qvfuzz::stateOf (p) == state, "importing a preset file changed the state");

        const auto productFolder = p.getProductPresetsFolder();
        const auto loose = productFolder.getChildFile (juce::String ("Loose") + PresetFiles::extension);
        qvfuzz::writeBytes (loose, data, size);
        const auto xml = PresetFiles::readPresetXml (loose);
        // A download enters a pack only as a preset with a state; anything else was a broken download.
        const bool kept = xml != nullptr && xml->hasTagName ("Preset") && xml->hasAttribute ("state");

        p.importPresetFile (loose);
        waitForIndex (p);
        qvfuzz::settle (p);
        QVFUZZ_CHECK (qvfuzz::stateOf (p) == state, "importing a downloaded preset file changed the state");

        bool found = loose.existsAsFile();
        for (const auto& pack : productFolder.findChildFiles (juce::File::findDirectories, false))
            found = found || pack.getChildFile (loose.getFileName()).existsAsFile();
        if (kept)
            QVFUZZ_CHECK (found, "an imported downloaded preset is not in a pack folder of the product");

        const auto product = productFolder.getRelativePathFrom (userPresetsFolder) + "/";
        for (const auto& [path, hash] : qvfuzz::hashTree (userPresetsFolder))
        {
            if (hash == "folder")
                continue;
            // "<name>" loose in the product folder or "<pack>/<name>" in one of its packs.
            const auto inProduct = path.startsWith (product) ? path.substring (product.length()) : juce::String();
            const auto depth = inProduct.length() - inProduct.removeCharacters ("/").length();
            QVFUZZ_CHECK (inProduct.isNotEmpty() && depth <= 1, "an import put a file outside the product's pack folders");
        }
    }

    // The product's state between inputs, taken again after every reset rather than before
    // every input: a rejected file is checked to leave it as it was.
    juce::MemoryBlock& settledState()
    {
        static auto* state = new juce::MemoryBlock (qvfuzz::stateOf (qvfuzz::product())); // kept (see FuzzSupport)
        return *state;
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

    auto& p = qvfuzz::product();
    qvfuzz::emptyFolder (userPresetsFolder);
    const auto file = p.getProductPresetsFolder().getChildFile ("Pack").getChildFile (presetName + PresetFiles::extension);
    qvfuzz::writeBytes (file, data, size);

    const auto& stateBefore = settledState();
    p.buildPresetList (false);
    waitForIndex (p);
    QVFUZZ_CHECK (p.getPresetList().contains (presetName), "the index rebuild missed the file");
    const auto indexBefore = p.presetsTree.createCopy();

    // Whether the product should take it: a file that parses, with a state chunk of its own type.
    const auto record = PresetFiles::parsePresetFile (file);
    bool accepted = false;
    if (record.isValid())
    {
        const auto bytes = PresetFiles::decodeState (record["state"].toString());
        const auto tree = StateChunk::decode (bytes.getData(), bytes.getSize());
        accepted = tree.isValid() && tree.getType() == p.getStateType();
    }

    p.loadPresetByName (presetName);
    qvfuzz::settle (p);

    if (! accepted)
    {
        QVFUZZ_CHECK (file.existsAsFile(), "a rejected preset file in a pack folder was deleted");
        QVFUZZ_CHECK (qvfuzz::stateOf (p) == stateBefore, "a rejected preset file changed the state");
        QVFUZZ_CHECK (p.presetsTree.isEquivalentTo (indexBefore), "a rejected preset file changed the preset index");
        checkImports (p, file, data, size, stateBefore);
        forgetIndex (p); // the state, checked above, needs no reset
        return 0;
    }

    QVFUZZ_CHECK (qvfuzz::parametersSane (p), "an accepted preset left a parameter outside its range");
    const auto after = qvfuzz::stateOf (p);
    qvfuzz::restore (p, after);
    QVFUZZ_CHECK (qvfuzz::stateOf (p) == after, "restoring the state of a loaded preset changed it");
    checkImports (p, file, data, size, after);

    resetProduct (p);
    settledState() = qvfuzz::stateOf (p);
    return 0;
}
