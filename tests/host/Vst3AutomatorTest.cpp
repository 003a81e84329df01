// A parameter automator restored from a host chunk, run and saved through the built VST3.
#include "HostTestSupport.h"

namespace Vst3AutomatorTestCases
{

namespace
{
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 441; // 10 ms

    // A host transport at 120 bpm in 4/4 that moves on with every block.
    struct HostClock : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo p;
            p.setBpm (120.0);
            p.setTimeSignature (TimeSignature { 4, 4 });
            p.setIsPlaying (true);
            p.setPpqPosition ((double) samples / sampleRate * 2.0);
            p.setTimeInSamples (samples);
            p.setTimeInSeconds ((double) samples / sampleRate);
            return p;
        }

        juce::int64 samples = 0;
    };

    juce::ValueTree chunkTree (juce::AudioPluginInstance& instance)
    {
        const auto chunk = hosttest::pluginChunk (instance);
        return juce::ValueTree::readFromData (chunk.getData(), chunk.getSize());
    }

    juce::MemoryBlock toChunk (const juce::ValueTree& tree)
    {
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        return out.getMemoryBlock();
    }

    // "Enabled" on and every equaliser band at -100 dB, in the product's mirrors and in the
    // equaliser's own tree (which is applied after them).
    void silenceTheWetPath (juce::ValueTree tree)
    {
        tree.getOrCreateChildWithName ("intPlugEnabled", nullptr).setProperty ("value", 1.0, nullptr);

        auto setBands = [] (juce::ValueTree parent) {
            for (int k = 0; k < 31; ++k)
                parent.getOrCreateChildWithName ("test" + juce::String (k), nullptr).setProperty ("value", -100.0, nullptr);
        };

        setBands (tree);
        setBands (tree.getOrCreateChildWithName ("GraphicEqualizer", nullptr));
    }

    // An automator on "Mix" around half the travel; while it runs, "value" holds its base.
    void automateMix (juce::ValueTree tree, double depth, double rate, double skewPercent)
    {
        auto mix = tree.getOrCreateChildWithName ("Mix", nullptr);
        mix.setProperty ("value", 0.5, nullptr);

        auto automator = mix.getOrCreateChildWithName ("Automator", nullptr);
        automator.setProperty ("baseValue", 0.5, nullptr);
        automator.setProperty ("enabled", true, nullptr);
        automator.setProperty ("phase", 0.0, nullptr);
        automator.setProperty ("skew", skewPercent / 100.0, nullptr);
        automator.setProperty ("waveType", 0, nullptr);
        automator.setProperty ("automatorSkew", skewPercent, nullptr);
        automator.setProperty ("depth", depth, nullptr);
        automator.setProperty ("rate", rate, nullptr);
    }

    std::unique_ptr<juce::AudioPluginInstance> loadWith (const juce::ValueTree& tree, HostClock& clock)
    {
        auto instance = hosttest::load (sampleRate, blockSize);
        if (instance == nullptr)
            return {};

        instance->setPlayHead (&clock);
        hosttest::restoreChunk (*instance, toChunk (tree));

        // The state job runs on the plug-in's load thread; until then the block is silent.
        auto* enabled = hosttest::parameterNamed (*instance, "Enabled");
        if (enabled == nullptr || ! qvtest::pumpUntil ([&] { return enabled->getValue() == 1.0f; }, 5000))
            return {};
        qvtest::pump (100);
        return instance;
    }

    // Output level per block for a steady sine in, over `seconds`.
    std::vector<double> blockLevels (juce::AudioPluginInstance& instance, HostClock& clock, double seconds)
    {
        std::vector<double> levels;
        juce::AudioBuffer<float> buffer (2, blockSize);

        for (int block = 0; block < (int) (seconds * sampleRate / blockSize); ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (double) (clock.samples + i) / sampleRate));

            hosttest::process (instance, buffer);
            clock.samples += blockSize;
            levels.push_back (buffer.getRMSLevel (0, 0, blockSize) / (0.5 / std::sqrt (2.0)));
        }

        return levels;
    }

    juce::ValueTree automatorOf (const juce::ValueTree& chunk)
    {
        return chunk.getChildWithName ("Mix").getChildWithName ("Automator");
    }
} // namespace

TEST (Vst3Automator, MixAutomatorModulatesTheOutputAtTheTempoRate)
{
    HostClock clock;
    auto source = hosttest::load (sampleRate, blockSize);
    ASSERT_NE (source, nullptr);

    auto tree = chunkTree (*source);
    ASSERT_TRUE (tree.isValid());
    silenceTheWetPath (tree);

    // The equaliser's bands have to be able to silence the wet path for "Mix" to be heard.
    {
        HostClock probeClock;
        auto probe = loadWith (tree, probeClock);
        ASSERT_NE (probe, nullptr);
        const auto levels = blockLevels (*probe, probeClock, 0.5);
        ASSERT_LT (levels.back(), 0.01) << "bands at -100 dB must silence the wet path";
    }

    automateMix (tree, 50.0, 1.0, 0.0);
    auto instance = loadWith (tree, clock);
    ASSERT_NE (instance, nullptr);

    // Mix = 0.5 + 0.25 sin: the dry share, and with it the output, swings between 0.25 and 0.75
    // (times the centre pan law) once every 2 seconds (1 measure at 120 bpm in 4/4).
    auto levels = blockLevels (*instance, clock, 8.5);
    levels.erase (levels.begin(), levels.begin() + 50); // the fades at the start

    const auto [low, high] = std::minmax_element (levels.begin(), levels.end());
    EXPECT_NEAR (*low, 0.25 * 0.7079458, 0.02);
    EXPECT_NEAR (*high, 0.75 * 0.7079458, 0.02);

    double mean = 0.0;
    for (auto l : levels)
        mean += l;
    mean /= (double) levels.size();

    std::vector<double> upward;
    for (size_t i = 1; i < levels.size(); ++i)
        if (levels[i - 1] < mean && levels[i] >= mean)
            upward.push_back ((double) (i - 1) + (mean - levels[i - 1]) / (levels[i] - levels[i - 1]));

    ASSERT_GE (upward.size(), 3u);
    const auto blocksPerCycle = (upward.back() - upward.front()) / (double) (upward.size() - 1);
    EXPECT_NEAR (sampleRate / blockSize / blocksPerCycle, 0.5, 0.01);
}

TEST (Vst3Automator, DepthRateAndSkewSurviveSaveAndReload)
{
    HostClock clock;
    auto source = hosttest::load (sampleRate, blockSize);
    ASSERT_NE (source, nullptr);

    auto tree = chunkTree (*source);
    silenceTheWetPath (tree);
    automateMix (tree, 35.0, 0.25, 30.0);

    auto first = loadWith (tree, clock);
    ASSERT_NE (first, nullptr);
    blockLevels (*first, clock, 0.2);
    const auto saved = chunkTree (*first);
    const auto automator = automatorOf (saved);
    ASSERT_TRUE (automator.isValid());
    EXPECT_TRUE ((bool) automator["enabled"]);
    EXPECT_EQ ((double) automator["depth"], 35.0);
    EXPECT_EQ ((double) automator["rate"], 0.25);
    EXPECT_EQ ((double) automator["automatorSkew"], 30.0);
    EXPECT_NEAR ((double) automator["skew"], 0.3, 1e-6);

    // Once more through another instance: nothing drifts.
    HostClock secondClock;
    auto second = loadWith (saved, secondClock);
    ASSERT_NE (second, nullptr);
    const auto again = automatorOf (chunkTree (*second));
    ASSERT_TRUE (again.isValid());

    for (auto key : { "depth", "rate", "automatorSkew", "skew", "phase", "waveType", "enabled", "baseValue" })
        EXPECT_EQ (again[key], automator[key]) << key;
}

} // namespace Vst3AutomatorTestCases
