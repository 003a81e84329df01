// The audio block allocates nothing and takes no lock, counted on the thread that runs it.
#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "LockCounter.h"
#include "TestSupport.h"
#include "core/Constants.h"
#include "core/MoravelProcessor.h"
#include "core/ParameterAutomator.h"
#include "modules/wavegen/WaveGenProcessor.h"

#include <atomic>
#include <cstdlib>
#include <thread>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace AudioThreadAllocationTestCases
{

namespace
{
    std::atomic<long> allocations { 0 };

    struct PlainPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return PositionInfo(); }
    };

    // The product as the factory makes it, prepared as a host does for 48 kHz, 512-sample blocks.
    std::unique_ptr<MoravelProcessor> preparedProduct (juce::AudioPlayHead& playHead)
    {
        std::unique_ptr<MoravelProcessor> product (static_cast<MoravelProcessor*> (createPluginFilter()));
        product->setPlayHead (&playHead);
        product->setPlayConfigDetails (2, 2, 48000.0, 512);
        product->prepareToPlay (48000.0, 512);
        return product;
    }
} // namespace

TEST (AudioThread, TheBlockAllocatesNothing)
{
    PlainPlayHead playHead;
    auto product = preparedProduct (playHead);
    qvtest::pump (100);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);

    auto runBlock = [&] (int block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, 0.3f * std::sin (0.01f * (float) (block * 512 + i)));
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 3);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, block % 128), 40);
        midi.addEvent (juce::MidiMessage::pitchWheel (1, 8192 + block), 80);
        midi.addEvent (juce::MidiMessage::programChange (1, block % 3), 100);
        midi.addEvent (juce::MidiMessage::noteOff (1, 60), 500);
        product->processBlock (buffer, midi);
    };

    // A host's audio thread: not the message thread.
    std::thread audio ([&]
    {
        for (int block = 0; block < 10; ++block)
            runBlock (block); // the first block posts the "Default" load, which runs later

        const qvtest::ScopedAllocationCount count;
        for (int block = 10; block < 200; ++block)
        {
            // Host automation arrives on the audio thread too.
            product->getParameters()[MoravelProcessor::qIndex]->setValue ((float) (block % 10) / 10.0f);
            product->getParameters()[MoravelProcessor::enabledIndex]->setValue ((float) (block % 2));
            runBlock (block);
        }
        allocations = count.count();
    });
    audio.join();

    EXPECT_EQ (allocations.load(), 0);
    qvtest::pump (50);
}

// Blocks of any length up to the prepared one, in any order, allocate nothing, also when
// another instance was prepared with longer blocks; so do blocks up to twice that length, which
// the product runs in pieces.
TEST (AudioThread, BlocksOfVaryingLengthAllocateNothing)
{
    PlainPlayHead playHead;
    auto product = preparedProduct (playHead);
    product->getParamAt (MoravelProcessor::limiterIndex)->setPlainValue (1.0f);
    product->enabledParam.setPlainValue (1.0f);
    qvtest::pumpUntil ([&] { return ! product->isSuspended(); }, 3000);

    juce::AudioBuffer<float> buffer (2, 1024);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);

    auto runBlock = [&] (int block, int length)
    {
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, 0, length);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                view.setSample (ch, i, 0.3f * std::sin (0.01f * (float) (block * 1024 + i)));
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        midi.addEvent (juce::MidiMessage::noteOff (1, 60), length - 1);
        product->processBlock (view, midi);
    };

    std::thread warmUp ([&]
    {
        for (int block = 0; block < 5; ++block)
            runBlock (block, 512);
    });
    warmUp.join();

    // Meanwhile another instance of the process is prepared with longer blocks.
    std::unique_ptr<MoravelProcessor> other (static_cast<MoravelProcessor*> (createPluginFilter()));
    other->setPlayConfigDetails (2, 2, 48000.0, 2048);
    other->prepareToPlay (48000.0, 2048);

    const int lengths[] = { 512, 1, 37, 256, 511, 512, 100, 700, 2, 1024, 3, 512, 64, 1000, 5, 512 };
    std::thread audio ([&]
    {
        const qvtest::ScopedAllocationCount count;
        for (int round = 0; round < 3; ++round)
            for (auto length : lengths)
                runBlock (round, length);
        allocations = count.count();
    });
    audio.join();

    EXPECT_EQ (allocations.load(), 0);
    qvtest::pumpUntil ([&] { return ! other->isSuspended(); }, 3000);

    // "Enabled" is kept in the settings file: the next test starts from a clean one.
    product.reset();
    other.reset();
    midiMapsFolder.getChildFile ("Moravel").deleteFile();
}

// From the very first block on (which posts the "Default" load), with MIDI, program changes and
// host automation arriving on the audio thread: no mutex is locked or tried.
TEST (AudioThread, TheBlockTakesNoLock)
{
    PlainPlayHead playHead;
    auto product = preparedProduct (playHead);
    qvtest::pumpUntil ([&] { return ! product->isSuspended(); }, 3000);

    auto* mix = product->getParamAt (MoravelProcessor::mixIndex);
    mix->getAutomator()->setEnabled (true);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    int locks = -1;

    std::thread audio ([&]
    {
        qvtest::ScopedLockCount counter;
        for (int block = 0; block < 100; ++block)
        {
            for (int i = 0; i < 4; ++i)
                product->getParameters()[i]->setValue ((float) ((block + i) % 10) / 10.0f);
            product->getParameters()[MoravelProcessor::firstBandIndex + block % 31]->setValue (0.7f);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (ch, i, 0.3f * std::sin (0.01f * (float) (block * 512 + i)));
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 3);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, block % 128), 40);
            midi.addEvent (juce::MidiMessage::programChange (1, block % 3), 100);
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), 500);
            product->processBlock (buffer, midi);
        }
        locks = counter.count();
    });
    audio.join();

    EXPECT_EQ (locks, 0);
    qvtest::pump (50);
}

TEST (AudioThread, AutomatorsAndTheWaveGeneratorAllocateNothing)
{
    PlainPlayHead playHead;
    auto product = preparedProduct (playHead);
    qvtest::pump (100);

    auto* mix = product->getParamAt (MoravelProcessor::mixIndex);
    ASSERT_NE (mix, nullptr);
    mix->getAutomator()->setEnabled (true);

    WaveGenProcessor waveGen;
    waveGen.setPlayHead (&playHead);
    waveGen.setPlayConfigDetails (2, 2, 48000.0, 512);
    waveGen.prepareToPlay (48000.0, 512);
    waveGen.getParamAt (WaveGenProcessor::freqIndex)->setUnits ("Hz");
    waveGen.getParamAt (WaveGenProcessor::freqIndex)->setPlainValue (5.0f);
    waveGen.oscillator.setWaveType (4);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    std::thread audio ([&]
    {
        auto runBlocks = [&] (int count)
        {
            for (int block = 0; block < count; ++block)
            {
                buffer.clear();
                product->processBlock (buffer, midi);
                waveGen.process (buffer, midi);
            }
        };

        runBlocks (10);
        const qvtest::ScopedAllocationCount count;
        runBlocks (200);

        // Host automation of the wave generator arrives on the audio thread too, and its
        // listeners are told there (as JUCE's VST3 client does).
        for (int round = 0; round < 5; ++round)
        {
            for (int i = 0; i < WaveGenProcessor::numParameters; ++i)
            {
                auto* p = waveGen.getParameters()[i];
                p->setValue (0.2f + 0.1f * (float) round);
                p->sendValueChangedMessageToListeners (p->getValue());
            }
            runBlocks (2);
        }
        allocations = count.count();
    });
    audio.join();

    EXPECT_EQ (allocations.load(), 0);
    qvtest::pump (50);
}

} // namespace AudioThreadAllocationTestCases
