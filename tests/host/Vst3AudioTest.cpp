#include "HostTestSupport.h"

namespace Vst3AudioTestCases
{


namespace
{
    constexpr float centrePanGain = 0.7079458f; // -3 dB on each side
} // namespace

// "Enabled" starts off, so until a preset or a host state switches it on the product passes the
// dry signal through its output stage, whose centre pan law applies all the same.
TEST (Vst3Audio, WithoutARestoreOutputIsInputThroughTheCentrePanLaw)
{
    auto instance = hosttest::load (44100.0, 512);
    ASSERT_NE (instance, nullptr);

    juce::AudioBuffer<float> in (2, 512), out (2, 512);
    int position = 0;
    for (int block = 0; block < 8; ++block, position += 512)
    {
        hosttest::fillSignal (in, position);
        out.makeCopyOf (in);
        hosttest::process (*instance, out);

        if (position < 441) // the output stage fades in over 10 ms
            continue;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_NEAR (out.getSample (ch, i), in.getSample (ch, i) * centrePanGain, 1e-6f)
                    << "block " << block << " channel " << ch << " sample " << i;
    }
}

TEST (Vst3Audio, RunawayOrNonNumericChannelsAreMutedAlone)
{
    auto instance = hosttest::load (44100.0, 256);
    ASSERT_NE (instance, nullptr);

    juce::AudioBuffer<float> in (2, 256), out (2, 256);
    int position = 0;
    auto runBlock = [&] (int channel, float spike)
    {
        hosttest::fillSignal (in, position);
        position += 256;
        if (channel >= 0)
            in.setSample (channel, 100, spike);
        out.makeCopyOf (in);
        hosttest::process (*instance, out);
    };

    for (int i = 0; i < 4; ++i)
        runBlock (-1, 0.0f); // past the fade-in

    struct Case
    {
        int channel;
        float spike;
        bool muted;
    };
    for (auto c : { Case { 0, 25.0f, true }, Case { 1, std::numeric_limits<float>::quiet_NaN(), true },
                    Case { 0, std::numeric_limits<float>::infinity(), true }, Case { 1, 19.0f, false },
                    Case { 0, -25.0f, true } })
    {
        SCOPED_TRACE ("channel " + std::to_string (c.channel) + " spike " + std::to_string (c.spike));
        runBlock (c.channel, c.spike);

        const auto other = 1 - c.channel;
        EXPECT_EQ (out.getMagnitude (c.channel, 0, 256) == 0.0f, c.muted);
        for (int i = 0; i < 256; ++i)
            ASSERT_NEAR (out.getSample (other, i), in.getSample (other, i) * centrePanGain, 1e-6f);
        if (! c.muted)
        {
            EXPECT_NEAR (out.getSample (c.channel, 100), c.spike * centrePanGain, 1e-4f);
        }
        EXPECT_TRUE (hosttest::isFinite (out));

        // The next clean block is back to normal on both channels.
        runBlock (-1, 0.0f);
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_NEAR (out.getSample (ch, 200), in.getSample (ch, 200) * centrePanGain, 1e-6f);
    }
}

TEST (Vst3Audio, MidiPassesThroughWithinTheBlock)
{
    auto instance = hosttest::load (44100.0, 128);
    ASSERT_NE (instance, nullptr);

    juce::AudioBuffer<float> buffer (2, 128);
    for (int block = 0; block < 3; ++block)
    {
        buffer.clear();
        juce::MidiBuffer midi;
        // (Controllers travel as parameters in VST3 and come back at the block's start; notes keep
        // their places.)
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        midi.addEvent (juce::MidiMessage::noteOn (2, 72, (juce::uint8) 30), 50);
        midi.addEvent (juce::MidiMessage::noteOff (1, 60), 127);
        hosttest::process (*instance, buffer, midi);

        juce::Array<int> positions;
        juce::StringArray descriptions;
        for (const auto event : midi)
        {
            positions.add (event.samplePosition);
            descriptions.add (event.getMessage().getDescription());
        }
        EXPECT_EQ (positions, juce::Array<int> ({ 0, 50, 127 }));
        EXPECT_EQ (descriptions[0], juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100).getDescription());
        EXPECT_EQ (descriptions[2], juce::MidiMessage::noteOff (1, 60).getDescription());
    }
}

// A host's audio thread keeps running while its message thread restores states: every block's
// notes still come out, and no block carries NaN or runaway values. States keep coming until
// blocks have certainly fallen inside running jobs (a suspended processor's block is silent,
// while the input is not), so the assertions above are about such blocks, not a lucky timing.
TEST (Vst3Audio, MidiPassesThroughWhileStatesAreApplied)
{
    auto instance = hosttest::load (44100.0, 256);
    ASSERT_NE (instance, nullptr);
    const auto chunk = hosttest::pluginChunk (*instance);
    ASSERT_GT (chunk.getSize(), 0u);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, blocksInsideJobs { 0 }, blocksMissingNotes { 0 }, badBlocks { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        int position = 0;
        while (! stop)
        {
            hosttest::fillSignal (buffer, position);
            position += 256;
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), 10);
            midi.addEvent (juce::MidiMessage::noteOff (1, 64), 200);
            instance->processBlock (buffer, midi);

            ++blocks;
            if (midi.getNumEvents() != 2)
                ++blocksMissingNotes;
            if (hosttest::isSilent (buffer))
                ++blocksInsideJobs;
            if (! hosttest::isFinite (buffer) || buffer.getMagnitude (0, 256) > 20.0f)
                ++badBlocks;
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    constexpr int wantedInside = 5;
    int restores = 0;
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    while (restores < 100 || (blocksInsideJobs.load() < wantedInside && juce::Time::getMillisecondCounter() < deadline))
    {
        hosttest::restoreChunk (*instance, chunk);
        ++restores;
        qvtest::pump (3);
    }
    qvtest::pump (50);
    stop = true;
    audio.join();

    EXPECT_GE (blocksInsideJobs.load(), wantedInside) << "after " << restores << " restores";
    EXPECT_GT (blocks.load(), 50);
    EXPECT_EQ (blocksMissingNotes.load(), 0);
    EXPECT_EQ (badBlocks.load(), 0);
    RecordProperty ("restores", restores);
    RecordProperty ("blocksInsideJobs", blocksInsideJobs.load());
}

} // namespace Vst3AudioTestCases
