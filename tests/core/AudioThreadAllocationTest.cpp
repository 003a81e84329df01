// Counts heap allocations made through operator new on the calling thread, so that the tests
// can show the audio block allocates nothing.
#include <gtest/gtest.h>

#include "LockCounter.h"
#include "TestSupport.h"
#include "core/MoravelProcessor.h"
#include "core/ParameterAutomator.h"
#include "modules/wavegen/WaveGenProcessor.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
    thread_local bool counting = false;
    std::atomic<int> allocations { 0 };

    void* countedAlloc (std::size_t size)
    {
        if (counting)
            allocations.fetch_add (1, std::memory_order_relaxed);
        if (void* p = std::malloc (size == 0 ? 1 : size))
            return p;
        throw std::bad_alloc();
    }

    struct PlainPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return PositionInfo(); }
    };
} // namespace

void* operator new (std::size_t size) { return countedAlloc (size); }
void* operator new[] (std::size_t size) { return countedAlloc (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

TEST (AudioThread, TheBlockAllocatesNothing)
{
    PlainPlayHead playHead;
    std::unique_ptr<MoravelProcessor> product (static_cast<MoravelProcessor*> (createPluginFilter()));
    product->setPlayHead (&playHead);
    product->setPlayConfigDetails (2, 2, 48000.0, 512);
    product->prepareToPlay (48000.0, 512);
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

        allocations = 0;
        counting = true;
        for (int block = 10; block < 200; ++block)
        {
            // Host automation arrives on the audio thread too.
            product->getParameters()[MoravelProcessor::qIndex]->setValue ((float) (block % 10) / 10.0f);
            product->getParameters()[MoravelProcessor::enabledIndex]->setValue ((float) (block % 2));
            runBlock (block);
        }
        counting = false;
    });
    audio.join();

    EXPECT_EQ (allocations.load(), 0);
    qvtest::pump (50);
}

// From the very first block on (which posts the "Default" load), with MIDI, program changes and
// host automation arriving on the audio thread: no mutex is locked or tried.
TEST (AudioThread, TheBlockTakesNoLock)
{
    PlainPlayHead playHead;
    std::unique_ptr<MoravelProcessor> product (static_cast<MoravelProcessor*> (createPluginFilter()));
    product->setPlayHead (&playHead);
    product->setPlayConfigDetails (2, 2, 48000.0, 512);
    product->prepareToPlay (48000.0, 512);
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
    std::unique_ptr<MoravelProcessor> product (static_cast<MoravelProcessor*> (createPluginFilter()));
    product->setPlayHead (&playHead);
    product->setPlayConfigDetails (2, 2, 48000.0, 512);
    product->prepareToPlay (48000.0, 512);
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
        allocations = 0;
        counting = true;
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
        counting = false;
    });
    audio.join();

    EXPECT_EQ (allocations.load(), 0);
    qvtest::pump (50);
}
