// ".fx" preset files from outside (shared by users, downloaded from the store): the file lies in
// a pack folder of the product; the index rebuild walks it, the file reader parses it and the
// product loads it by name, hexadecimal state and all.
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
        while (p.presetSearcher->isThreadRunning() || p.presetIndexAnswerDue.load())
        {
            PostedWork::flush();
            if (juce::Time::getMillisecondCounter() > end)
                qvfuzz::fail ("the preset index was not rebuilt within 5 s");
            juce::Thread::yield();
        }
        PostedWork::flush();
    }

    // The product as a fresh instance has it: no preset named, nothing awaited, no entries.
    void resetProduct (InternalPlugin& p)
    {
        p.resetStateTrees();
        p.presetsTree.removeAllChildren (nullptr);
        p.awaitedPresetName = {};
        qvfuzz::restore (p, qvfuzz::baselineState());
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

    const auto stateBefore = qvfuzz::stateOf (p);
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
    }
    else
    {
        QVFUZZ_CHECK (qvfuzz::parametersSane (p), "an accepted preset left a parameter outside its range");
        const auto after = qvfuzz::stateOf (p);
        qvfuzz::restore (p, after);
        QVFUZZ_CHECK (qvfuzz::stateOf (p) == after, "restoring the state of a loaded preset changed it");
    }

    resetProduct (p);
    return 0;
}
