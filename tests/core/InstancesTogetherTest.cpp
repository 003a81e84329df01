// Several product instances of one process, each prepared and run on its own audio thread, as a
// host runs them: they share the play head, the MIDI monitor ring and the audio set-up. Built
// with ThreadSanitizer (QV_SANITIZE=thread) this reports any race between them.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/MoravelProcessor.h"
#include "core/MySharedData.h"
#include "core/ParameterAutomator.h"

#include <atomic>
#include <thread>
#include <vector>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace InstancesTogetherTestCases
{

namespace
{
    // A host's transport, playing: each block moves it on.
    struct PlayingHost : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo p;
            const auto samples = position.load();
            p.setIsPlaying (true);
            p.setBpm (96.0);
            p.setTimeSignature (TimeSignature { 3, 4 });
            p.setTimeInSamples (samples);
            p.setTimeInSeconds ((double) samples / 48000.0);
            p.setPpqPosition ((double) samples / 48000.0 * 96.0 / 60.0);
            p.setPpqPositionOfLastBarStart (0.0);
            return p;
        }
        std::atomic<juce::int64> position { 0 };
    };
} // namespace

TEST (InstancesTogether, RunOnTheirOwnAudioThreadsWithoutRaces)
{
    constexpr int numInstances = 3;
    constexpr int blockSize = 256;

    std::vector<std::unique_ptr<PlayingHost>> hosts;
    std::vector<std::unique_ptr<MoravelProcessor>> products;
    for (int i = 0; i < numInstances; ++i)
    {
        hosts.push_back (std::make_unique<PlayingHost>());
        products.emplace_back (static_cast<MoravelProcessor*> (createPluginFilter()));
        products.back()->setPlayHead (hosts.back().get());
        products.back()->setPlayConfigDetails (2, 2, 48000.0, blockSize);
    }
    qvtest::pump (100);

    // Each instance is prepared on its own thread, then plays with MIDI flowing.
    std::atomic<bool> playing { true };
    std::atomic<int> blocksRun { 0 };
    std::vector<std::thread> audioThreads;
    for (int i = 0; i < numInstances; ++i)
    {
        audioThreads.emplace_back ([&, i]
        {
            auto& product = *products[(size_t) i];
            product.prepareToPlay (i == 0 ? 48000.0 : 44100.0, blockSize);

            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            midi.ensureSize (1024);
            for (int block = 0; playing.load() || block < 50; ++block)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int s = 0; s < blockSize; ++s)
                        buffer.setSample (ch, s, 0.25f * std::sin (0.02f * (float) (block * blockSize + s)));
                midi.clear();
                midi.addEvent (juce::MidiMessage::noteOn (1, 60 + i, (juce::uint8) 90), 1);
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, block % 128), 17);
                midi.addEvent (juce::MidiMessage::noteOff (1, 60 + i), blockSize - 1);
                product.processBlock (buffer, midi);
                hosts[(size_t) i]->position += blockSize;
                ++blocksRun;
            }
        });
    }

    // Meanwhile the control side switches automators on and off, sets their rates and reads
    // what the audio threads share.
    auto shared = getSharedData();
    for (int round = 0; round < 200; ++round)
    {
        for (auto& product : products)
        {
            auto* q = product->getParamAt (MoravelProcessor::qIndex);
            auto* automator = q->getAutomator();
            automator->setEnabled (round % 2 == 0);
            automator->getRate()->setValue (0.25f + 0.25f * (float) (round % 4));
            automator->getSkew()->setValue ((float) (round % 50));
        }

        const auto position = shared->playHead.getPositionInfo();
        EXPECT_TRUE (position.getBpm().hasValue());
        for (int slot = 0; slot < MidiMonitorRing::size; ++slot)
            EXPECT_LE (shared->midiMonitor.getMessage (slot).getRawDataSize(), 3);
        EXPECT_GT (shared->audioSetup.sampleRate.load(), 0.0);

        qvtest::pump (2);
    }

    playing = false;
    for (auto& t : audioThreads)
        t.join();

    EXPECT_GE (blocksRun.load(), numInstances * 50);
    for (auto& product : products)
        product->getParamAt (MoravelProcessor::qIndex)->getAutomator()->setEnabled (false);
    products.clear();
    qvtest::pump (50);
}

} // namespace InstancesTogetherTestCases
