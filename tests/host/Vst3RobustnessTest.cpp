#include "HostTestSupport.h"

namespace Vst3RobustnessTestCases
{

// What a plug-in validator does: odd block sizes, every common sample rate, repeated
// prepare/release and restores in the middle of the stream. Nothing may crash, and the output
// must stay finite and bounded.
TEST (Vst3Robustness, OddBlocksRatesAndRestoresMidStream)
{
    auto instance = hosttest::load (44100.0, 8192, false);
    ASSERT_NE (instance, nullptr);
    const auto chunk = hosttest::pluginChunk (*instance);

    juce::Random random (7);
    const int blockSizes[] = { 0, 1, 2, 3, 7, 31, 64, 127, 255, 511, 513, 1023, 2047, 4095, 8191, 8192 };
    const double rates[] = { 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };

    for (int round = 0; round < 2; ++round)
    {
        for (auto rate : rates)
        {
            SCOPED_TRACE ("rate " + std::to_string (rate));
            instance->prepareToPlay (rate, 8192);

            for (auto size : blockSizes)
            {
                juce::AudioBuffer<float> buffer (2, size);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < size; ++i)
                        buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

                juce::MidiBuffer midi;
                if (size > 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), size / 2);

                instance->processBlock (buffer, midi);
                ASSERT_TRUE (hosttest::isFinite (buffer)) << "block of " << size;
                ASSERT_LE (buffer.getMagnitude (0, size), 20.0f) << "block of " << size;
                ASSERT_EQ (midi.getNumEvents(), size > 0 ? 1 : 0) << "block of " << size;

                if (size == 511)
                    hosttest::restoreChunk (*instance, chunk);
                if (size % 4 == 3)
                    qvtest::pump (1);
            }

            instance->releaseResources();
        }
    }

    // Repeated prepare and release without audio in between.
    for (int i = 0; i < 20; ++i)
    {
        instance->prepareToPlay (i % 2 == 0 ? 44100.0 : 96000.0, 64 + i);
        instance->releaseResources();
    }

    instance->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    hosttest::fillSignal (buffer, 0, 48000.0);
    hosttest::process (*instance, buffer);
    EXPECT_TRUE (hosttest::isFinite (buffer));
}

// Loading and unloading many instances, some while a state job runs, leaves nothing behind.
TEST (Vst3Robustness, InstancesComeAndGoWhileJobsRun)
{
    auto first = hosttest::load();
    ASSERT_NE (first, nullptr);
    const auto chunk = hosttest::pluginChunk (*first);
    first.reset();

    for (int i = 0; i < 10; ++i)
    {
        auto instance = hosttest::load (44100.0, 256, i % 2 == 0);
        ASSERT_NE (instance, nullptr);
        hosttest::restoreChunk (*instance, chunk);
        if (i % 3 == 0)
            qvtest::pump (1);
    }
    qvtest::pump (100);
}

} // namespace Vst3RobustnessTestCases
