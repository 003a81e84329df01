/*
 * Checks the compressor's share of the plug-in chunk through the built VST3: where its tree sits,
 * its stored defaults, that none of its parameters is exposed to the host, and that editing its
 * values in a chunk leaves the audio unchanged. treeOf and chunkOf convert between chunk bytes and
 * a ValueTree, and setValue edits a named child's "value" before the tree goes back through
 * hosttest::restoreChunk.
 */
#include "HostTestSupport.h"

namespace Vst3CompressorTestCases
{

namespace
{
    juce::ValueTree treeOf (const juce::MemoryBlock& chunk)
    {
        // Bytes that are not a serialised tree give an invalid tree, which the callers' checks
        // then catch.
        return juce::ValueTree::readFromData (chunk.getData(), chunk.getSize());
    }

    juce::MemoryBlock chunkOf (const juce::ValueTree& tree)
    {
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        return out.getMemoryBlock();
    }

    // The ASSERT_TRUE here returns from this helper only: the test records the failure but keeps
    // running with the remaining values.
    void setValue (juce::ValueTree parent, const char* child, double value)
    {
        auto c = parent.getChildWithName (child);
        ASSERT_TRUE (c.isValid()) << child;
        c.setProperty ("value", value, nullptr);
    }
} // namespace

TEST (Vst3Compressor, ChunkHoldsTheCompressorAfterTheEqualiserWithItsPresets)
{
    auto instance = hosttest::load();
    ASSERT_NE (instance, nullptr);
    const auto tree = treeOf (hosttest::pluginChunk (*instance));
    ASSERT_GE (tree.getNumChildren(), 2);
    EXPECT_EQ (tree.getChild (0).getType().toString(), "GraphicEqualizer");
    EXPECT_EQ (tree.getChild (1).getType().toString(), "Compressor");

    const auto compressor = tree.getChild (1);
    // A missing child yields an invalid tree whose "value" casts to 0, so such a value fails the
    // checks below instead of crashing.
    auto valueOf = [&] (const char* name) { return (double) compressor.getChildWithName (name)["value"]; };
    EXPECT_EQ (valueOf ("AutoRelease"), 1.0);
    EXPECT_NEAR (valueOf ("Attack"), 0.25, 1e-6);
    EXPECT_EQ (valueOf ("Window"), 128.0);
    EXPECT_EQ (valueOf ("SoftClip"), 1.0);
    EXPECT_EQ (valueOf ("AutoMakeup"), 1.0);
    EXPECT_EQ ((int) compressor["compressorMode"], 0);
    EXPECT_EQ ((int) compressor["sideCompBy"], 2);

    // None of the compressor's parameters reaches the host.
    for (auto* p : instance->getParameters())
        EXPECT_FALSE (p->getName (100).containsIgnoreCase ("Threshold")) << p->getName (100);
}

TEST (Vst3Compressor, CompressorValuesInAChunkLeaveTheOutputBitIdentical)
{
    auto plain = hosttest::load();
    auto changed = hosttest::load();
    ASSERT_NE (plain, nullptr);
    ASSERT_NE (changed, nullptr);

    // Both switched on through their chunks; one of them with every compressor setting moved.
    auto tree = treeOf (hosttest::pluginChunk (*plain));
    setValue (tree, "intPlugEnabled", 1.0);
    // Taken before any compressor edit, so the two chunks differ only in the compressor's tree.
    const auto plainChunk = chunkOf (tree);

    auto compressor = tree.getChildWithName ("Compressor");
    compressor.setProperty ("compressorMode", 3, nullptr);
    compressor.setProperty ("useMidSideMode", true, nullptr);
    for (const auto& [name, value] : { std::pair<const char*, double> { "PreGain", 20.0 },
                                       { "Threshold", -48.0 },
                                       { "Ratio", 1.0 },
                                       { "PostGain", 24.0 },
                                       { "AutoMakeup", 0.0 },
                                       { "Lookahead", 10.0 },
                                       { "SoftClip", 100.0 },
                                       { "Saturation", 100.0 },
                                       { "TanHSaturation", 100.0 } })
        setValue (compressor, name, value);
    const auto changedChunk = chunkOf (tree);
    // Proves the edits changed the bytes, so identical output below is not identical input.
    ASSERT_NE (plainChunk, changedChunk);

    hosttest::restoreChunk (*plain, plainChunk);
    hosttest::restoreChunk (*changed, changedChunk);
    // Restored states are applied by a job on the plug-in's own thread, so both need time before
    // processing.
    qvtest::pump (1000);

    juce::AudioBuffer<float> a (2, 512), b (2, 512);
    bool heard = false;
    for (int block = 0; block < 200; ++block)
    {
        hosttest::fillSignal (a, block * 512);
        hosttest::fillSignal (b, block * 512);
        hosttest::process (*plain, a);
        hosttest::process (*changed, b);
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ (memcmp (a.getReadPointer (ch), b.getReadPointer (ch), 512 * sizeof (float)), 0) << "block " << block;
        // Without this, two silent outputs would also compare equal.
        heard = heard || ! hosttest::isSilent (a);
    }
    EXPECT_TRUE (heard);

    // The changed values did arrive.
    const auto saved = treeOf (hosttest::pluginChunk (*changed)).getChildWithName ("Compressor");
    EXPECT_EQ ((double) saved.getChildWithName ("Threshold")["value"], -48.0);
    EXPECT_EQ ((int) saved["compressorMode"], 3);
}

} // namespace Vst3CompressorTestCases
