/*
 * Checks that the product processor builds its compressor from a fixed preset, gives the host play
 * head to the compressor and to its sidechain filter, prepares both along with itself, and saves
 * and restores the compressor's state as a child of the product's tree. Every product here shares
 * one play head that reports 120 bpm and playing. makeProduct and restore both pump the message
 * loop until the plugin is no longer suspended, so parameters are read only after that point. The
 * second test shows that compressor settings leave the output bit for bit unchanged.
 */
#include "TestSupport.h"
#include "core/MoravelProcessor.h"

#include <gtest/gtest.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace ProductCompressorTestCases
{

namespace
{
    // The compressor's and sidechain filter's play heads are later compared against the address of
    // this one shared instance.
    struct HostHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (120.0);
            info.setIsPlaying (true);
            return info;
        }
    };

    HostHead hostHead;

    std::unique_ptr<MoravelProcessor> makeProduct()
    {
        std::unique_ptr<MoravelProcessor> p (static_cast<MoravelProcessor*> (createPluginFilter()));
        p->setPlayHead (&hostHead);
        // A new product starts suspended; the test waits, with a limit of 3000, until it resumes
        // before anything else touches it.
        qvtest::pumpUntil ([&] { return ! p->isSuspended(); }, 3000);
        return p;
    }

    // Round-trips the host chunk into a tree so that tests can edit children by name and feed the
    // result back through restore.
    juce::ValueTree stateOf (InternalPlugin& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return juce::ValueTree::readFromData (block.getData(), block.getSize());
    }

    void restore (InternalPlugin& p, const juce::ValueTree& tree)
    {
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        p.setStateInformation (out.getData(), (int) out.getDataSize());
        // The pumps and the wait let the restore finish resuming the plugin, so assertions never
        // read values from before the restore.
        qvtest::pump (100);
        qvtest::pumpUntil ([&] { return ! p.isSuspended(); }, 5000);
    }
} // namespace

TEST (ProductCompressor, BuiltPresetPreparedAndGivenThePlayHead)
{
    auto product = makeProduct();
    auto& comp = product->compressor;

    EXPECT_EQ (comp.pluginId, 37);
    EXPECT_FALSE (comp.loadsDefaultPreset);
    EXPECT_EQ (comp.getParamAt (CompressorProcessor::autoReleaseIndex)->getPlainValue(), 1.0f);
    EXPECT_NEAR (comp.getParamAt (CompressorProcessor::attackIndex)->getPlainValue(), 0.25f, 1e-6);
    EXPECT_EQ (comp.getParamAt (CompressorProcessor::windowIndex)->getPlainValue(), 128.0f);
    EXPECT_EQ (comp.getParamAt (CompressorProcessor::softClipIndex)->getPlainValue(), 1.0f);
    EXPECT_EQ (comp.getParamAt (CompressorProcessor::autoMakeupIndex)->getPlainValue(), 1.0f);

    EXPECT_EQ (comp.getPlayHead(), &hostHead);
    EXPECT_EQ (comp.sidechainFilter.getPlayHead(), &hostHead);

    product->prepareToPlay (48000.0, 256);
    EXPECT_EQ (comp.getSampleRate(), 48000.0);
    // 24000 samples is half a second at the 48 kHz just prepared.
    EXPECT_EQ (comp.delayLine.getLength(), 24000);
    EXPECT_EQ (comp.sidechainFilter.getSampleRate(), 48000.0);

    // Saved after the equaliser, restored from the product's tree.
    auto tree = stateOf (*product);
    // The equaliser's child is written first and the compressor's second.
    EXPECT_EQ (tree.getChild (0).getType().toString(), "GraphicEqualizer");
    EXPECT_EQ (tree.getChild (1).getType().toString(), "Compressor");

    auto compressorTree = tree.getChildWithName ("Compressor");
    // This changes both a parameter child and a property on the compressor node, so the restore is
    // shown to read each kind.
    compressorTree.getChildWithName ("Threshold").setProperty ("value", -40.0, nullptr);
    compressorTree.setProperty ("compressorMode", 2, nullptr);
    restore (*product, tree);
    EXPECT_EQ (comp.getParamAt (CompressorProcessor::thresholdIndex)->getPlainValue(), -40.0f);
    EXPECT_EQ (comp.compressorMode.load(), 2);
}

TEST (ProductCompressor, CompressorSettingsNeverReachTheOutput)
{
    auto a = makeProduct();
    auto b = makeProduct();

    auto tree = stateOf (*a);
    // ValueTree copies share their data, so this enabled flag is also in the tree later given to
    // b; a and b differ only in compressor settings.
    tree.getChildWithName ("intPlugEnabled").setProperty ("value", 1.0, nullptr);
    restore (*a, tree);

    auto compressorTree = tree.getChildWithName ("Compressor");
    for (const auto& [name, value] : { std::pair<const char*, double> { "PreGain", 20.0 }, { "Threshold", -48.0 }, { "Ratio", 1.0 }, { "PostGain", 24.0 }, { "Lookahead", 10.0 } })
        compressorTree.getChildWithName (name).setProperty ("value", value, nullptr);
    restore (*b, tree);
    // Without this check, identical output could just mean the restore had not yet taken effect.
    ASSERT_EQ (b->compressor.getParamAt (CompressorProcessor::preGainIndex)->getPlainValue(), 20.0f);

    for (auto* p : { a.get(), b.get() })
        p->prepareToPlay (44100.0, 256);

    juce::AudioBuffer<float> x (2, 256), y (2, 256);
    juce::MidiBuffer midi;
    // A fixed seed keeps the noise reproducible, and y copies x so that both products get the same
    // input.
    juce::Random random (9);
    for (int block = 0; block < 100; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                x.setSample (ch, i, random.nextFloat() - 0.5f);
        y.makeCopyOf (x);
        a->processBlock (x, midi);
        b->processBlock (y, midi);
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ (memcmp (x.getReadPointer (ch), y.getReadPointer (ch), 256 * sizeof (float)), 0) << block;
    }
}

} // namespace ProductCompressorTestCases
