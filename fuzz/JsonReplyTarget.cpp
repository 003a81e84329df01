// JSON replies of the web service: the converter on its own, then the reply through the client's
// cache to the owners that handle replies (the product and the sound library), under one of the
// addresses they dispatch on.
#include "FuzzSupport.h"

#include "core/Constants.h"
#include "core/MoravelProcessor.h"
#include "core/PostedWork.h"
#include "presets/LibraryManager.h"
#include "presets/PresetFiles.h"
#include "web/API_Adaptor.h"
#include "web/JsonToJuceReader.h"

namespace
{
    int depthOf (const juce::ValueTree& tree)
    {
        int deepest = 0;
        for (const auto& child : tree)
            deepest = juce::jmax (deepest, 1 + depthOf (child));
        return deepest;
    }

    juce::File sentinelFolder() { return userDataFolder.getSiblingFile ("Sentinel"); }

    struct World
    {
        World()
        {
            qvfuzz::writeBytes (sentinelFolder().getChildFile ("keep.txt"), (const uint8_t*) "keep", 4);
            presetFile = qvfuzz::product().getProductPresetsFolder().getChildFile ("User").getChildFile ("Kept.fx");
            qvfuzz::writeBytes (presetFile, (const uint8_t*) "<Preset name=\"Kept\"/>", 21);
            qvfuzz::product().getPresetEntry ("Kept");
            sentinel = qvfuzz::hashTree (sentinelFolder());
        }

        LibraryManager library;
        juce::File presetFile;
        std::map<juce::String, juce::String> sentinel;
    };

    World& world()
    {
        static auto* w = new World(); // kept for the process (see FuzzSupport)
        return *w;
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

    // What the client reads off the connection.
    const auto text = juce::String::createStringFromData (data, (int) size);

    juce::ValueTree tree ("response");
    tree.setProperty ("before", 1, nullptr);
    const auto snapshot = tree.createCopy();
    if (JsonToJuceReader().parse (text, tree))
        QVFUZZ_CHECK (depthOf (tree) <= JsonToJuceReader::maxNesting, "an accepted reply nests deeper than the bound");
    else
        QVFUZZ_CHECK (tree.isEquivalentTo (snapshot), "a refused reply changed the tree");

    auto& w = world();
    auto& p = qvfuzz::product();
    const auto* const endpoint = qvfuzz::replyAddressFor (text);
    auto url = API_Adaptor::endpoint (endpoint);
    if (juce::String (endpoint) == "presets/list_packs/")
        url = url.withParameter ("product", getProductName()); // a list for no product is passed over

    p.apiAdaptor.storeReply (url, text, 200);
    w.library.apiAdaptor.storeReply (url, text, 200);
    p.handleApiResponses();
    w.library.changeListenerCallback (&w.library.apiAdaptor);
    PostedWork::flush();
    w.library.dispatchPendingMessages();

    QVFUZZ_CHECK (qvfuzz::hashTree (sentinelFolder()) == w.sentinel, "a reply changed files outside the data folder");
    QVFUZZ_CHECK (w.presetFile.existsAsFile(), "a reply removed a preset's file");

    p.apiAdaptor.replies.clear();
    w.library.apiAdaptor.replies.clear();
    return 0;
}
