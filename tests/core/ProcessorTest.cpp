#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/Constants.h"
#include "core/MoravelProcessor.h"
#include "core/PostedWork.h"
#include "core/ProcessorSettingsFile.h"
#include "presets/PresetFiles.h"
#include "presets/PresetSearcher.h"

#include <thread>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace ProcessorTestCases
{

namespace
{
    // A host's play head with a plain position.
    struct TestPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (120.0);
            info.setIsPlaying (true);
            return info;
        }
    };

    TestPlayHead playHead;

    std::unique_ptr<MoravelProcessor> makeProduct()
    {
        std::unique_ptr<MoravelProcessor> p (static_cast<MoravelProcessor*> (createPluginFilter()));
        p->setPlayHead (&playHead);
        return p;
    }

    void prepare (InternalPlugin& p, double rate = 44100.0, int block = 256)
    {
        p.setPlayConfigDetails (2, 2, rate, block);
        p.prepareToPlay (rate, block);
    }

    // Lets posted change messages start their jobs, then waits for the jobs to finish.
    bool waitUntilIdle (InternalPlugin& p, int ms = 3000)
    {
        qvtest::pump (30);
        return qvtest::pumpUntil ([&] { return ! p.isSuspended(); }, ms);
    }

    juce::MemoryBlock stateOf (InternalPlugin& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    juce::AudioBuffer<float> constantBlock (float value, int n = 256)
    {
        juce::AudioBuffer<float> b (2, n);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (b.getWritePointer (ch), value, n);
        return b;
    }

    // A processor of no product: the base's own answers.
    struct BareProcessor : InternalPlugin
    {
        BareProcessor()
            : InternalPlugin (BusesProperties()
                                  .withInput ("In", juce::AudioChannelSet::stereo(), true)
                                  .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
        {
            postConstruct();
        }
        void prepare (double, int) override {}
        void process (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        std::unique_ptr<juce::Component> createProcessorPanel() override { return std::make_unique<juce::Component>(); }
    };
} // namespace

TEST (Processor, IdentityProgramsAndChannelNames)
{
    auto product = makeProduct();
    ASSERT_TRUE (waitUntilIdle (*product));

    EXPECT_EQ (product->getName(), "Moravel");
    EXPECT_EQ (product->getStateType().toString(), "Moravel");
    EXPECT_EQ (product->equaliser.getStateType().toString(), "GraphicEqualizer");
    EXPECT_EQ (product->getNumPrograms(), 1);
    EXPECT_EQ (product->getCurrentProgram(), 0);
    EXPECT_EQ (product->getProgramName (0), "Moravel"); // no preset loaded: the processor's name
    EXPECT_EQ (product->getInputChannelName (0), "1");
    EXPECT_EQ (product->getOutputChannelName (1), "2");
    EXPECT_TRUE (product->isHostFacing());
    EXPECT_FALSE (product->equaliser.isHostFacing());

    // The factory registers the parameters again: nothing is added twice.
    EXPECT_EQ (product->getParameters().size(), 36);
    product->postConstruct();
    EXPECT_EQ (product->getParameters().size(), 36);

    EXPECT_EQ (product->getParameterName (5), "Freq 20");
    EXPECT_LE (product->getParameterName (1).length(), 10);
    EXPECT_EQ (product->getParameterName (36), "");

    juce::PluginDescription d;
    product->fillInPluginDescription (d);
    EXPECT_EQ (d.uniqueId, 38);
    EXPECT_EQ (d.name, "Moravel");
    EXPECT_EQ (d.manufacturerName, "Quenford Software");
    EXPECT_EQ (d.version, "8.2.8");
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_FALSE (d.isInstrument);

    product->equaliser.fillInPluginDescription (d);
    EXPECT_EQ (d.uniqueId, 39);

    BareProcessor bare;
    bare.fillInPluginDescription (d);
    EXPECT_EQ (d.uniqueId, -1);
    EXPECT_EQ (d.name, "Plugin");
    EXPECT_EQ (bare.getStateType().toString(), "Plugin");

    // Mono in and out is a layout the base processes; the product insists on stereo.
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    EXPECT_TRUE (bare.checkBusesLayoutSupported (mono));
    EXPECT_FALSE (product->checkBusesLayoutSupported (mono));
}

TEST (Processor, LimiterShapes)
{
    struct Case
    {
        float in, out;
    };
    for (auto c : { Case { 0.5f, 0.79846f }, Case { 2.0f, 1.0f }, Case { -2.0f, -1.0f }, Case { 0.0f, 0.0f } })
    {
        float x = c.in;
        MoravelProcessor::saturate (&x, 1);
        MoravelProcessor::softClip (&x, 1);
        EXPECT_NEAR (x, c.out, 1e-4f) << c.in;
    }

    // The soft clip alone: the continuous cubic 1.5 (x - x^3 / 3), reaching 1 at |x| = 1.
    float y[] = { 0.5f, -0.3f, 0.7f, 0.666f, 1.0f, 3.0f };
    MoravelProcessor::softClip (y, 6);
    EXPECT_NEAR (y[0], 0.6875f, 1e-4f);
    EXPECT_NEAR (y[1], -0.4365f, 1e-4f);
    EXPECT_NEAR (y[2], 0.8785f, 1e-4f);
    EXPECT_NEAR (y[3], 0.8512f, 1e-3f);
    EXPECT_EQ (y[4], 1.0f);
    EXPECT_EQ (y[5], 1.0f);
}

// While a job applies a state the block is silent, its MIDI still passes, and the host gets back
// the state it just gave.
TEST (Processor, SuspendedBlockIsSilentButPassesMidi)
{
    auto product = makeProduct();
    prepare (*product);
    ASSERT_TRUE (waitUntilIdle (*product));

    product->getParamAt (MoravelProcessor::mixIndex)->setValueQuantised (0.25f, true, 0.0);
    const auto chunk = stateOf (*product);
    product->getParamAt (MoravelProcessor::mixIndex)->setValueQuantised (0.75f, true, 0.0);

    {
        // Hold the processor's lock: the state job starts and waits for it.
        const juce::ScopedLock sl (product->processorLock);
        product->setStateInformation (chunk.getData(), (int) chunk.getSize());
        EXPECT_EQ (stateOf (*product), chunk);

        ASSERT_TRUE (qvtest::pumpUntil ([&] { return product->isSuspended(); }, 2000));

        auto buffer = constantBlock (0.5f);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 3);
        midi.addEvent (juce::MidiMessage::noteOff (1, 60), 255);
        midi.addEvent (juce::MidiMessage::noteOff (1, 61), 256); // beyond the block
        product->processBlock (buffer, midi);

        EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
        EXPECT_EQ (midi.getNumEvents(), 2);
        EXPECT_EQ (stateOf (*product), chunk);
        // The host-visible values are the restored ones before the job has run.
        EXPECT_NEAR (product->getParamAt (MoravelProcessor::mixIndex)->getNormalisedValue(), 0.25f, 1e-6f);
    }

    ASSERT_TRUE (waitUntilIdle (*product));
    EXPECT_NEAR (product->getParamAt (MoravelProcessor::mixIndex)->getNormalisedValue(), 0.25f, 1e-6f);
}

// A host that restores right after creating the instance: the start-up settings job is not
// cancelled, the state is applied after it.
TEST (Processor, RestoreDuringTheSettingsJobQueuesBehindIt)
{
    juce::MemoryBlock chunk;
    {
        auto source = makeProduct();
        ASSERT_TRUE (waitUntilIdle (*source));
        source->getParamAt (MoravelProcessor::qIndex)->setValueQuantised (0.9f, true, 0.0);
        chunk = stateOf (*source);
    }

    auto product = std::make_unique<MoravelProcessor>();
    product->setPlayHead (&playHead);
    {
        const juce::ScopedLock sl (product->processorLock);
        product->markTopLevel(); // starts the settings job, which waits for the lock
        ASSERT_TRUE (product->isLoading());
        product->setStateInformation (chunk.getData(), (int) chunk.getSize());
        qvtest::pump (50);
        EXPECT_TRUE (product->isSuspended());
    }

    ASSERT_TRUE (waitUntilIdle (*product));
    EXPECT_EQ (product->settingsTree["pluginName"].toString(), "Moravel"); // the settings job ran
    EXPECT_NEAR (product->getParamAt (MoravelProcessor::qIndex)->getNormalisedValue(), 0.9f, 1e-5f);
}

TEST (Processor, OnlyTheHostFacingProcessorWritesItsSettingsFile)
{
    const auto productFile = midiMapsFolder.getChildFile ("Moravel");
    const auto moduleFile = midiMapsFolder.getChildFile ("Graphic Equalizer");
    productFile.deleteFile();
    moduleFile.deleteFile();

    {
        GraphicEQProcessor module;
    }
    EXPECT_FALSE (moduleFile.exists());

    {
        auto product = makeProduct();
        ASSERT_TRUE (waitUntilIdle (*product));
        product->setFavouriteName (3, "Warm Pad");
    }
    EXPECT_FALSE (moduleFile.exists());
    ASSERT_TRUE (productFile.existsAsFile());

    auto product = makeProduct();
    ASSERT_TRUE (waitUntilIdle (*product));
    EXPECT_EQ (product->getFavouriteName (3), "Warm Pad");
    EXPECT_EQ (product->getFavouriteName (2), "");
    EXPECT_FALSE (product->armToRec);
    product.reset();
    productFile.deleteFile();
}

// A block longer than the prepared one (a host that breaks its promise) sounds as the same
// signal given in blocks of the prepared length.
TEST (Processor, ABlockLongerThanPreparedIsProcessedInPieces)
{
    auto whole = makeProduct();
    auto split = makeProduct();
    for (auto* p : { whole.get(), split.get() })
    {
        prepare (*p, 44100.0, 512);
        ASSERT_TRUE (waitUntilIdle (*p));
        p->enabledParam.setPlainValue (1.0f);
        p->getParamAt (MoravelProcessor::limiterIndex)->setPlainValue (1.0f);
        p->getParamAt (MoravelProcessor::firstBandIndex + 20)->setValueQuantised (0.9f, true, 0.0);
    }

    auto signal = [] (int i) { return 0.6f * std::sin (0.031f * (float) i) + 0.2f * std::sin (0.47f * (float) i); };
    int t = 0;
    auto fill = [&] (juce::AudioBuffer<float>& b)
    {
        for (int i = 0; i < b.getNumSamples(); ++i, ++t)
            for (int ch = 0; ch < 2; ++ch)
                b.setSample (ch, i, signal (t) * (ch == 0 ? 1.0f : -0.5f));
    };

    // The same settled history for both.
    for (int block = 0; block < 100; ++block)
    {
        juce::AudioBuffer<float> a (2, 512);
        fill (a);
        juce::AudioBuffer<float> b (a);
        juce::MidiBuffer midi;
        whole->processBlock (a, midi);
        split->processBlock (b, midi);
    }

    juce::AudioBuffer<float> longBlock (2, 1000);
    fill (longBlock);
    juce::AudioBuffer<float> first (2, 512), second (2, 488);
    for (int ch = 0; ch < 2; ++ch)
    {
        first.copyFrom (ch, 0, longBlock, ch, 0, 512);
        second.copyFrom (ch, 0, longBlock, ch, 512, 488);
    }

    juce::MidiBuffer midi;
    whole->processBlock (longBlock, midi);
    split->processBlock (first, midi);
    split->processBlock (second, midi);

    float peak = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 1000; ++i)
        {
            const auto expected = i < 512 ? first.getSample (ch, i) : second.getSample (ch, i - 512);
            ASSERT_NEAR (longBlock.getSample (ch, i), expected, 1e-5f) << "channel " << ch << " sample " << i;
            peak = juce::jmax (peak, std::abs (expected));
        }
    EXPECT_GT (peak, 0.1f);

    // "Enabled" is kept in the settings file: the next test starts from a clean one.
    whole.reset();
    split.reset();
    midiMapsFolder.getChildFile ("Moravel").deleteFile();
}

//==============================================================================
namespace
{
    // A member of a concrete processor that reports whether it is still there.
    struct Member
    {
        explicit Member (std::atomic<bool>& flag) : alive (flag) { alive = true; }
        ~Member() { alive = false; }
        std::atomic<bool>& alive;
    };

    // Its state job waits inside restoreSubStates until released or asked to stop, then looks at
    // its member, as a product's job goes on to restore its modules.
    struct SlowRestoreProcessor : BareProcessor
    {
        SlowRestoreProcessor (juce::WaitableEvent& e, std::atomic<bool>& memberFlag, std::atomic<int>& seen)
            : entered (e), member (memberFlag), memberSeen (seen) {}
        ~SlowRestoreProcessor() override { stopThreadsBeforeDestruction(); }

        void restoreSubStates (juce::ValueTree) override
        {
            entered.signal();
            while (! juce::Thread::currentThreadShouldExit())
                juce::Thread::sleep (2);
            memberSeen = member.alive.load() ? 1 : 0;
        }

        juce::WaitableEvent& entered;
        Member member;
        std::atomic<int>& memberSeen;
    };

    // Its settings job ignores requests to stop until it is released, then writes the settings.
    struct StubbornSettingsProcessor : BareProcessor
    {
        StubbornSettingsProcessor (juce::WaitableEvent& e, juce::WaitableEvent& r) : entered (e), release (r) {}
        ~StubbornSettingsProcessor() override { stopThreadsBeforeDestruction(); }
        const juce::String getName() const override { return "Stubborn Settings"; }

        void loadSettings() override
        {
            entered.signal();
            release.wait (-1);
            settingsTree.setProperty ("pluginName", getName(), nullptr);
            settingsTree.setProperty ("lateWrite", true, nullptr);
        }

        juce::WaitableEvent& entered;
        juce::WaitableEvent& release;
    };
} // namespace

// A state job still running when the processor goes is stopped while the concrete processor's
// members are there: it never reaches a destroyed module.
TEST (Processor, DestructionStopsAStateJobBeforeTheConcreteProcessorsMembersGo)
{
    juce::WaitableEvent entered;
    std::atomic<bool> memberAlive { false };
    std::atomic<int> memberSeen { -1 };
    {
        SlowRestoreProcessor p (entered, memberAlive, memberSeen);
        juce::ValueTree state (p.getStateType());
        state.appendChild (juce::ValueTree ("anything"), nullptr);
        p.applyStateTree (state, false);
        ASSERT_TRUE (qvtest::pumpUntil ([&] { return entered.wait (0); }, 3000));
    }
    EXPECT_EQ (memberSeen.load(), 1);
    EXPECT_FALSE (memberAlive.load());
    qvtest::pump (20);
}

// A job that outlasts the stop's time-out is waited for: the settings file is written after it
// has returned, with what it wrote, and nothing of it runs on a destroyed processor.
TEST (Processor, DestructionWaitsForAStuckJobBeforeSavingTheSettings)
{
    const auto file = midiMapsFolder.getChildFile ("Stubborn Settings");
    file.deleteFile();

    juce::WaitableEvent entered, release;
    std::thread releaser;
    {
        StubbornSettingsProcessor p (entered, release);
        p.markTopLevel(); // starts the settings job
        ASSERT_TRUE (entered.wait (3000));
        releaser = std::thread ([&] { juce::Thread::sleep (3500); release.signal(); });
    }
    releaser.join();

    const auto saved = ProcessorSettingsFile::read (file);
    ASSERT_TRUE (saved.isValid());
    EXPECT_TRUE ((bool) saved["lateWrite"]);
    file.deleteFile();
    qvtest::pump (20);
}

TEST (Processor, LiveModeSwitchesEnabledWhileAControlIsTouched)
{
    midiMapsFolder.getChildFile ("Moravel").deleteFile(); // "Enabled" starts off
    auto product = makeProduct();
    ASSERT_TRUE (waitUntilIdle (*product));
    auto* enabled = product->getParamAt (MoravelProcessor::enabledIndex);
    auto* q = product->getParamAt (MoravelProcessor::qIndex);

    product->setLive (true);
    EXPECT_EQ (product->enabledParam.buttonMode, MidiParam::momentaryMode);
    EXPECT_EQ (enabled->getPlainValue(), 0.0f);

    q->beginGesture(); // as a control does
    EXPECT_EQ (enabled->getPlainValue(), 1.0f);
    q->endGesture();
    EXPECT_EQ (enabled->getPlainValue(), 0.0f);

    // Leaving live mode with "Enabled" off turns it fully on.
    product->setLive (false);
    EXPECT_EQ (product->enabledParam.buttonMode, MidiParam::toggleMode);
    EXPECT_EQ (enabled->getPlainValue(), 1.0f);

    // Out of live mode a touch changes nothing.
    product->enabledParam.setPlainValue (0.0f);
    q->beginGesture();
    q->endGesture();
    EXPECT_EQ (enabled->getPlainValue(), 0.0f);
}

// Switching "Enabled" on ramps the wet part in over exactly one block.
TEST (Processor, WetPartRampsInOverOneBlock)
{
    midiMapsFolder.getChildFile ("Moravel").deleteFile(); // "Enabled" starts off
    auto product = makeProduct();
    prepare (*product, 44100.0, 256);
    ASSERT_TRUE (waitUntilIdle (*product));

    product->getParamAt (MoravelProcessor::limiterIndex)->setPlainValue (1.0f);
    product->getParamAt (MoravelProcessor::filterIndex)->setPlainValue (0.0f);

    // Settle every filter and fade with the effect off (dry only).
    for (int i = 0; i < 200; ++i)
    {
        auto b = constantBlock (0.5f);
        juce::MidiBuffer midi;
        product->processBlock (b, midi);
    }

    const float gain = 0.7079458f;
    const float wet = 0.79846f; // the limiter's output for 0.5: the cubic soft clip of tanh (0.5) / tanh (1)

    product->enabledParam.setPlainValue (1.0f);
    auto b = constantBlock (0.5f);
    juce::MidiBuffer midi;
    product->processBlock (b, midi);
    for (int k = 0; k < 256; k += 15)
    {
        const float w = (float) k / 256.0f;
        EXPECT_NEAR (b.getSample (0, k), gain * (w * wet + (1.0f - w) * 0.5f), 2e-4f) << k;
    }

    b = constantBlock (0.5f);
    product->processBlock (b, midi);
    EXPECT_NEAR (b.getSample (1, 100), gain * wet, 2e-4f);
}

//==============================================================================
namespace
{
    juce::File productPresets() { return userPresetsFolder.getChildFile ("Moravel"); }

    void writePreset (const juce::String& name, const juce::MemoryBlock& state)
    {
        juce::ValueTree preset ("Preset");
        preset.setProperty ("name", name, nullptr);
        preset.setProperty ("product_name", "Moravel", nullptr);
        preset.setProperty ("product_version", "8.28", nullptr);
        preset.setProperty ("state", PresetFiles::encodeState (state), nullptr);
        preset.setProperty ("preset_name", name, nullptr);
        preset.appendChild (juce::ValueTree ("asset"), nullptr);
        const auto file = productPresets().getChildFile ("User").getChildFile (name + ".fx");
        file.getParentDirectory().createDirectory();
        preset.createXml()->writeTo (file);
    }

    // Presets A, B and C that differ in "Q".
    void writeThreePresets()
    {
        productPresets().deleteRecursively();
        auto maker = makeProduct();
        ASSERT_TRUE (waitUntilIdle (*maker));
        const char* names[] = { "A", "B", "C" };
        for (int i = 0; i < 3; ++i)
        {
            maker->getParamAt (MoravelProcessor::qIndex)->setValueQuantised (0.1f + 0.2f * (float) i, true, 0.0);
            writePreset (names[i], stateOf (*maker));
        }
    }

    void programChange (InternalPlugin& p, int program)
    {
        auto b = constantBlock (0.0f, 64);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::programChange (1, program), 0);
        p.processBlock (b, midi);
        PostedWork::flush();
        qvtest::pumpUntil ([&] { return ! p.hasPresetStepsWaiting(); }, 3000); // the re-index first
        qvtest::pump (20);
    }
} // namespace

TEST (Processor, ProgramChangesStepWithinTenOfTheLastOne)
{
    writeThreePresets();
    auto product = makeProduct();
    prepare (*product);
    ASSERT_TRUE (waitUntilIdle (*product));

    struct Step
    {
        int program;
        const char* preset;
    };
    for (auto s : { Step { 5, "" }, Step { 9, "A" }, Step { 20, "A" }, Step { 12, "C" }, Step { 12, "C" }, Step { 13, "A" },
                    Step { 2, "A" } })
    {
        programChange (*product, s.program);
        EXPECT_EQ (product->getPresetName(), s.preset) << "program " << s.program;
    }

    ASSERT_TRUE (waitUntilIdle (*product));
    EXPECT_NEAR (product->getParamAt (MoravelProcessor::qIndex)->getNormalisedValue(), 0.1f, 1e-5f);
    productPresets().deleteRecursively();
}

// The list built on first use is not the last word: a preset added (or saved) afterwards is
// re-indexed by the searcher and stepped to like the others.
TEST (Processor, ProgramChangesFindAPresetAddedLater)
{
    writeThreePresets();
    auto product = makeProduct();
    prepare (*product);
    ASSERT_TRUE (waitUntilIdle (*product));
    EXPECT_EQ (product->presetSearcher->getThreadName(), "Preset Searching");

    programChange (*product, 5);
    programChange (*product, 6);
    EXPECT_EQ (product->getPresetName(), "A");
    EXPECT_EQ (product->getPresetList().size(), 3);

    // Added after the list was built; it sorts between A and B.
    {
        auto maker = makeProduct();
        ASSERT_TRUE (waitUntilIdle (*maker));
        maker->getParamAt (MoravelProcessor::qIndex)->setValueQuantised (0.77f, true, 0.0);
        writePreset ("Ab", stateOf (*maker));
    }

    programChange (*product, 7);
    EXPECT_EQ (product->getPresetName(), "Ab");
    ASSERT_TRUE (waitUntilIdle (*product));
    EXPECT_NEAR (product->getParamAt (MoravelProcessor::qIndex)->getNormalisedValue(), 0.77f, 1e-5f);

    programChange (*product, 8);
    EXPECT_EQ (product->getPresetName(), "B");
    programChange (*product, 7);
    EXPECT_EQ (product->getPresetName(), "Ab");
    EXPECT_FALSE (product->hasPresetStepsWaiting());
    productPresets().deleteRecursively();
}

TEST (Processor, FirstBlockLoadsDefaultUnlessAStateWasRestored)
{
    productPresets().deleteRecursively();
    {
        auto maker = makeProduct();
        ASSERT_TRUE (waitUntilIdle (*maker));
        maker->getParamAt (MoravelProcessor::qIndex)->setValueQuantised (0.3f, true, 0.0);
        writePreset ("Default", stateOf (*maker));
    }

    {
        auto product = makeProduct();
        prepare (*product);
        ASSERT_TRUE (waitUntilIdle (*product));
        auto b = constantBlock (0.1f);
        juce::MidiBuffer midi;
        product->processBlock (b, midi);
        PostedWork::flush();
        ASSERT_TRUE (waitUntilIdle (*product));
        EXPECT_EQ (product->getPresetName(), "Default");
        EXPECT_TRUE ((bool) product->getMetaTree()["owned"]); // the current preset is owned
        EXPECT_NEAR (product->getParamAt (MoravelProcessor::qIndex)->getNormalisedValue(), 0.3f, 1e-5f);
    }

    {
        auto product = makeProduct();
        prepare (*product);
        ASSERT_TRUE (waitUntilIdle (*product));
        const auto own = stateOf (*product);
        product->setStateInformation (own.getData(), (int) own.getSize());
        auto b = constantBlock (0.1f);
        juce::MidiBuffer midi;
        product->processBlock (b, midi);
        PostedWork::flush();
        ASSERT_TRUE (waitUntilIdle (*product));
        EXPECT_EQ (product->getPresetName(), "");
    }

    {
        // Destroyed with the load still posted: nothing happens.
        auto product = makeProduct();
        prepare (*product);
        ASSERT_TRUE (waitUntilIdle (*product));
        auto b = constantBlock (0.1f);
        juce::MidiBuffer midi;
        product->processBlock (b, midi);
        product.reset();
        PostedWork::flush();
        qvtest::pump (20);
    }
    productPresets().deleteRecursively();
}

TEST (Processor, ParameterChangesMarkThePresetDirtyButRestoresDoNot)
{
    auto product = makeProduct();
    prepare (*product);
    ASSERT_TRUE (waitUntilIdle (*product));
    const auto chunk = stateOf (*product);

    product->setDirty (false);
    EXPECT_FALSE (product->isDirty());
    product->setStateInformation (chunk.getData(), (int) chunk.getSize());
    ASSERT_TRUE (waitUntilIdle (*product));
    qvtest::pump (50);
    EXPECT_FALSE (product->isDirty());

    // Nor does a restore that changes values.
    product->getParamAt (MoravelProcessor::qIndex)->setValueQuantised (0.9f, true, 0.0);
    const auto other = stateOf (*product);
    product->getParamAt (MoravelProcessor::qIndex)->setValueQuantised (0.2f, true, 0.0);
    qvtest::pump (50);
    product->setDirty (false);
    product->setStateInformation (other.getData(), (int) other.getSize());
    ASSERT_TRUE (waitUntilIdle (*product));
    qvtest::pump (100);
    EXPECT_NEAR (product->getParamAt (MoravelProcessor::qIndex)->getNormalisedValue(), 0.9f, 1e-5f);
    EXPECT_FALSE (product->isDirty());

    product->getParameters()[MoravelProcessor::qIndex]->setValueNotifyingHost (0.42f);
    EXPECT_TRUE (qvtest::pumpUntil ([&] { return product->isDirty(); }, 2000));

    // Host automation comes on the audio thread (JUCE's client calls setValueNotifyingHost there):
    // the processor hears of it on the message thread, never on the audio thread, which must not
    // write the tree.
    product->setDirty (false);
    std::thread audio ([&] { product->getParameters()[MoravelProcessor::qIndex]->setValueNotifyingHost (0.61f); });
    audio.join();
    EXPECT_FALSE (product->isDirty());
    EXPECT_TRUE (qvtest::pumpUntil ([&] { return product->isDirty(); }, 2000));

    // A "Dirty" flag set on a child of "meta" marks the processor dirty; false does nothing.
    product->setDirty (false);
    auto asset = product->getAssetTree();
    asset.setProperty ("Dirty", false, nullptr);
    EXPECT_FALSE (product->isDirty());
    asset.setProperty ("Dirty", true, nullptr);
    EXPECT_TRUE (product->isDirty());
}

// A state whose root is not exactly the product's type, in either encoding, is not applied:
// the product keeps its state to the byte.
TEST (Processor, AStateOfAnotherTypeIsNotApplied)
{
    auto product = makeProduct();
    prepare (*product);
    ASSERT_TRUE (waitUntilIdle (*product));

    const auto original = stateOf (*product);
    const auto tree = juce::ValueTree::readFromData (original.getData(), original.getSize());
    ASSERT_TRUE (tree.isValid());

    for (const juce::String type : { "moravel", "MoravEl", "GraphicEqualizer" })
    {
        for (const bool asXml : { false, true })
        {
            SCOPED_TRACE (type + (asXml ? " (XML)" : " (binary)"));
            juce::ValueTree other (type);
            other.copyPropertiesAndChildrenFrom (tree, nullptr);
            for (auto child : other)
                if (child.hasProperty ("value"))
                    child.setProperty ("value", 0.5 * (double) child["value"] + 0.25, nullptr);

            juce::MemoryBlock chunk;
            if (asXml)
            {
                juce::AudioProcessor::copyXmlToBinary (*other.createXml(), chunk);
            }
            else
            {
                juce::MemoryOutputStream out (chunk, false);
                other.writeToStream (out);
            }

            product->setStateInformation (chunk.getData(), (int) chunk.getSize());
            qvtest::pump (30);
            ASSERT_TRUE (waitUntilIdle (*product));
            EXPECT_EQ (stateOf (*product), original);
        }
    }
}

// A chunk whose equaliser part disagrees with the product's own values (damaged, or edited by
// hand) and whose compressor part is missing, or holds settings (and perhaps a session) but no
// values: the modules' jobs,
// which set the shared parameters after the product's job, are no edits either, and the state
// then reported restores to the same bytes.
TEST (Processor, RestoreWithDisagreeingOrMissingModulePartsIsNoEdit)
{
    enum class CompressorPart { missing, settingsOnly, sessionOnly };
    for (const auto part : { CompressorPart::missing, CompressorPart::settingsOnly, CompressorPart::sessionOnly })
    {
        SCOPED_TRACE (part == CompressorPart::missing        ? "no compressor part"
                      : part == CompressorPart::settingsOnly ? "a compressor part without values"
                                                             : "a compressor part with a session but no values");
        auto product = makeProduct();
        prepare (*product);
        ASSERT_TRUE (waitUntilIdle (*product));
        const auto idle = [&]
        {
            return qvtest::pumpUntil ([&]
            {
                return ! product->isSuspended() && ! product->equaliser.isSuspended() && ! product->compressor.isSuspended();
            }, 3000);
        };

        const auto original = stateOf (*product);
        auto tree = juce::ValueTree::readFromData (original.getData(), original.getSize());
        ASSERT_TRUE (tree.isValid());
        auto equaliserQ = tree.getChildWithName ("GraphicEqualizer").getChildWithName ("Q");
        ASSERT_TRUE (equaliserQ.isValid());
        const float rootQ = tree.getChildWithName ("Q")["value"];
        equaliserQ.setProperty ("value", rootQ * 0.5f, nullptr);

        auto compressor = tree.getChildWithName ("Compressor");
        ASSERT_TRUE (compressor.isValid());
        if (part == CompressorPart::missing)
        {
            tree.removeChild (compressor, nullptr);
        }
        else
        {
            ASSERT_GT (compressor.getNumChildren(), 0);
            compressor.removeAllChildren (nullptr);
            compressor.removeProperty ("dirty", nullptr);
            if (part == CompressorPart::sessionOnly)
                compressor.appendChild (juce::ValueTree ("session"), nullptr);
        }

        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        product->setStateInformation (out.getData(), (int) out.getDataSize());
        qvtest::pump (30);
        ASSERT_TRUE (idle());
        qvtest::pump (50);
        EXPECT_FALSE (product->isDirty());
        EXPECT_FALSE (product->compressor.isDirty());

        const auto reported = stateOf (*product);
        product->setStateInformation (reported.getData(), (int) reported.getSize());
        qvtest::pump (30);
        ASSERT_TRUE (idle());
        qvtest::pump (50);
        EXPECT_EQ (stateOf (*product), reported);
    }
}

// A host restore tells the values' holders later, through the message queue. The restore's job
// can start and end, and be counted out by posted work, before that queue is served: what the
// holders hear then is still no edit.
TEST (Processor, ARestoreCountedOutBeforeItsQueuedNotificationsIsNoEdit)
{
    auto product = makeProduct();
    prepare (*product);
    ASSERT_TRUE (waitUntilIdle (*product));

    const auto original = stateOf (*product);
    auto tree = juce::ValueTree::readFromData (original.getData(), original.getSize());
    ASSERT_TRUE (tree.isValid());
    tree.removeProperty ("dirty", nullptr);
    for (auto child : tree)
        if (child.hasProperty ("value"))
            child.setProperty ("value", 0.5 * (double) child["value"] + 0.25, nullptr);
    juce::MemoryOutputStream out;
    tree.writeToStream (out);

    product->setStateInformation (out.getData(), (int) out.getDataSize());
    // The job starts now, and only posted work runs until it has ended (the queue waits).
    product->applyStateBroadcaster.dispatchPendingMessages();
    const auto end = juce::Time::getMillisecondCounter() + 3000;
    while ((product->isSuspended() || product->isRestoringState()) && juce::Time::getMillisecondCounter() < end)
    {
        PostedWork::flush();
        juce::Thread::sleep (1);
    }
    ASSERT_FALSE (product->isRestoringState());

    qvtest::pump (50);
    ASSERT_TRUE (waitUntilIdle (*product));
    EXPECT_FALSE (product->isDirty());
}

namespace
{
    // Asks the load thread to stop as soon as a state job writes the watched value.
    struct StopTheJobOnWrite : ParameterValueObject::Listener
    {
        void valueObjectChanged (ParameterValueObject*) override
        {
            if (auto* t = juce::Thread::getCurrentThread(); t != nullptr && t->getThreadName() == "Plug Load-Save Thread")
                t->signalThreadShouldExit();
        }
    };

    bool editMarksDirty (MoravelProcessor& product, float value)
    {
        product.setDirty (false);
        product.getParameters()[MoravelProcessor::qIndex]->setValueNotifyingHost (value);
        return qvtest::pumpUntil ([&] { return product.isDirty(); }, 2000);
    }
} // namespace

// However a restore ends, edits afterwards mark the preset dirty again.
TEST (Processor, EditsMarkThePresetDirtyAfterAnyRestore)
{
    auto product = makeProduct();
    prepare (*product);
    ASSERT_TRUE (waitUntilIdle (*product));
    auto* q = product->getParamAt (MoravelProcessor::qIndex);

    q->setValueQuantised (0.9f, true, 0.0);
    const auto chunk = stateOf (*product);
    q->setValueQuantised (0.2f, true, 0.0);
    qvtest::pump (50);

    {
        // A job asked to stop right after it has written the parameters.
        StopTheJobOnWrite stopper;
        q->getValueObject()->addListener (&stopper);
        product->setStateInformation (chunk.getData(), (int) chunk.getSize());
        ASSERT_TRUE (waitUntilIdle (*product));
        q->getValueObject()->removeListener (&stopper);
        qvtest::pump (50);
        EXPECT_TRUE (editMarksDirty (*product, 0.3f));
    }

    {
        // A job whose end is handled while a settings job runs.
        {
            const juce::ScopedLock sl (product->processorLock);
            product->setStateInformation (chunk.getData(), (int) chunk.getSize());
            ASSERT_TRUE (qvtest::pumpUntil ([&] { return product->isSuspended(); }, 2000));
        }
        for (int i = 0; i < 3000 && product->isSuspended(); ++i)
            juce::Thread::sleep (1); // not pumping: the job's end waits in the message queue
        ASSERT_FALSE (product->isSuspended());

        {
            const juce::ScopedLock sl (product->processorLock);
            ASSERT_TRUE (product->loadSaveThread->requestJob (PlugLoadSave::applySettingsMode, product->settingsTree));
            qvtest::pump (50);
        }
        ASSERT_TRUE (waitUntilIdle (*product));
        qvtest::pump (50);
        EXPECT_NEAR (q->getNormalisedValue(), 0.9f, 1e-5f);
        EXPECT_TRUE (editMarksDirty (*product, 0.4f));
    }
}

TEST (Processor, PresetEntriesAndAssetOwnership)
{
    auto product = makeProduct();
    ASSERT_TRUE (waitUntilIdle (*product));

    product->getMetaTree().setProperty ("name", "Default", nullptr);
    auto entry = product->getPresetEntry ("default");
    EXPECT_EQ (entry["name"].toString(), "Default");
    EXPECT_EQ (product->getPresetEntry ("Default"), entry);
    EXPECT_EQ (product->presetsTree.getNumChildren(), 1);

    EXPECT_EQ (product->getAssetId(), -1);
    EXPECT_TRUE (product->isAssetOwned()); // no asset: nothing to own
}

// Saving a preset moves it into its pack: the loose copy and other packs' copies go, but only
// once the new file is written.
TEST (Processor, SavingAPresetReplacesItsOtherCopiesOnlyOnceWritten)
{
    productPresets().deleteRecursively();
    const auto loose = productPresets().getChildFile ("Warm Pad.fx");
    const auto elsewhere = productPresets().getChildFile ("Old Pack/Warm Pad.fx");
    const auto target = productPresets().getChildFile ("User/Warm Pad.fx");
    for (auto f : { loose, elsewhere })
    {
        f.getParentDirectory().createDirectory();
        ASSERT_TRUE (f.replaceWithText ("<Preset/>"));
    }

    auto maker = makeProduct();
    ASSERT_TRUE (waitUntilIdle (*maker));
    maker->getMetaTree().setProperty ("name", "Warm Pad", nullptr);

    // A folder (not empty) where the file belongs: nothing is written, nothing is lost.
    ASSERT_TRUE (target.createDirectory());
    ASSERT_TRUE (target.getChildFile ("keep").replaceWithText ("x"));
    maker->savePreset();
    EXPECT_TRUE (loose.existsAsFile());
    EXPECT_TRUE (elsewhere.existsAsFile());
    EXPECT_TRUE (target.isDirectory());

    ASSERT_TRUE (target.deleteRecursively());
    maker->savePreset();
    EXPECT_TRUE (target.existsAsFile());
    EXPECT_FALSE (loose.exists());
    EXPECT_FALSE (elsewhere.exists());
    productPresets().deleteRecursively();
}

TEST (Processor, SavedPresetLoadsIntoAnotherInstance)
{
    productPresets().deleteRecursively();
    {
        auto maker = makeProduct();
        ASSERT_TRUE (waitUntilIdle (*maker));
        maker->getParamAt (MoravelProcessor::qIndex)->setValueQuantised (0.65f, true, 0.0);
        maker->getMetaTree().setProperty ("name", "Warm Pad", nullptr);
        maker->savePreset();
        EXPECT_EQ (maker->getMetaTree()["product_version"].toString(), "8.28");
    }

    const auto file = productPresets().getChildFile ("User/Warm Pad.fx");
    ASSERT_TRUE (file.existsAsFile());
    const auto record = PresetFiles::parsePresetFile (file);
    EXPECT_EQ (record["preset_name"].toString(), "Warm Pad");
    EXPECT_TRUE (record.getChildWithName ("asset").isValid());

    auto product = makeProduct();
    ASSERT_TRUE (waitUntilIdle (*product));
    product->loadPresetByName ("Warm Pad");
    ASSERT_TRUE (waitUntilIdle (*product));
    EXPECT_EQ (product->getPresetName(), "Warm Pad");
    EXPECT_NEAR (product->getParamAt (MoravelProcessor::qIndex)->getNormalisedValue(), 0.65f, 1e-5f);

    // Loading the current preset again does nothing; a missing preset changes nothing either.
    product->getParamAt (MoravelProcessor::qIndex)->setValueQuantised (0.1f, true, 0.0);
    product->loadPresetByName ("Warm Pad");
    product->loadPresetByName ("Missing");
    ASSERT_TRUE (waitUntilIdle (*product));
    EXPECT_EQ (product->getPresetName(), "Warm Pad");
    EXPECT_NEAR (product->getParamAt (MoravelProcessor::qIndex)->getNormalisedValue(), 0.1f, 1e-5f);
    productPresets().deleteRecursively();
}

// A state of this processor's type that holds no values, from the host or from a preset file,
// changes no value and leaves the processor clean (and the default preset owned), as a state
// with values would: the state it then reports restores to the same bytes.
TEST (Processor, AStateWithoutValuesLeavesTheProcessorClean)
{
    productPresets().deleteRecursively();
    juce::ValueTree empty ("Moravel");
    empty.setProperty ("product_name", "Moravel", nullptr);
    empty.setProperty ("product_version", "8.28", nullptr);
    juce::MemoryOutputStream chunk;
    empty.writeToStream (chunk);
    writePreset ("Empty", chunk.getMemoryBlock());
    writePreset ("Default", chunk.getMemoryBlock());

    // An empty name: the host's chunk; otherwise the preset file of that name.
    for (const juce::String preset : { "", "Empty", "Default" })
    {
        SCOPED_TRACE (preset.isEmpty() ? "a host chunk" : preset);

        // Settled by a restore of its own state first: a fresh processor's modules carry no
        // clean mark until a state has reached them.
        auto product = makeProduct();
        ASSERT_TRUE (waitUntilIdle (*product));
        const auto own = stateOf (*product);
        product->setStateInformation (own.getData(), (int) own.getSize());
        ASSERT_TRUE (waitUntilIdle (*product));
        ASSERT_TRUE (qvtest::pumpUntil ([&] { return ! product->isRestoringState(); }, 2000));
        product->getParamAt (MoravelProcessor::qIndex)->setValueQuantised (0.3f, true, 0.0);
        qvtest::pump (50);
        ASSERT_TRUE (product->isDirty());

        if (preset.isEmpty())
            product->setStateInformation (chunk.getData(), (int) chunk.getDataSize());
        else
            product->loadPresetByName (preset);
        ASSERT_TRUE (waitUntilIdle (*product));
        qvtest::pump (50);
        EXPECT_FALSE (product->isDirty());
        EXPECT_NEAR (product->getParamAt (MoravelProcessor::qIndex)->getNormalisedValue(), 0.3f, 1e-5f);
        if (preset == "Default")
            EXPECT_TRUE ((bool) product->getMetaTree()["owned"]);

        const auto reported = stateOf (*product);
        product->setStateInformation (reported.getData(), (int) reported.getSize());
        ASSERT_TRUE (waitUntilIdle (*product));
        qvtest::pump (50);
        EXPECT_EQ (stateOf (*product), reported);
    }
    productPresets().deleteRecursively();
}

// A preset file that does not parse, or parses but holds no state, is loaded through the
// processor as a user picks it: the file stays as it was, byte for byte, and the processor keeps
// its state and its preset name.
TEST (Processor, APresetFileThatCannotBeLoadedIsKeptAsItIs)
{
    productPresets().deleteRecursively();
    const auto broken = productPresets().getChildFile ("User/Broken.fx");
    const auto stateless = productPresets().getChildFile ("User/No State.fx");
    ASSERT_TRUE (broken.getParentDirectory().createDirectory());
    ASSERT_TRUE (broken.replaceWithText ("<Preset name=\"Broken\" state=\"0a1b"));
    ASSERT_TRUE (stateless.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                            "<Preset name=\"No State\" product_name=\"Moravel\" product_version=\"8.28\"/>\n"));
    juce::MemoryBlock brokenBytes, statelessBytes;
    ASSERT_TRUE (broken.loadFileAsData (brokenBytes));
    ASSERT_TRUE (stateless.loadFileAsData (statelessBytes));

    {
        auto product = makeProduct();
        ASSERT_TRUE (waitUntilIdle (*product));
        product->getParamAt (MoravelProcessor::qIndex)->setValueQuantised (0.3f, true, 0.0);
        const auto nameBefore = product->getPresetName();

        for (const auto* name : { "Broken", "No State" })
        {
            SCOPED_TRACE (name);
            product->loadPresetByName (name);
            ASSERT_TRUE (waitUntilIdle (*product));
            qvtest::pump (50);
            EXPECT_EQ (product->getPresetName(), nameBefore);
            EXPECT_NEAR (product->getParamAt (MoravelProcessor::qIndex)->getNormalisedValue(), 0.3f, 1e-5f);
        }
    } // the processor goes, saving its settings

    juce::MemoryBlock brokenAfter, statelessAfter;
    EXPECT_TRUE (broken.loadFileAsData (brokenAfter));
    EXPECT_TRUE (stateless.loadFileAsData (statelessAfter));
    EXPECT_EQ (brokenAfter, brokenBytes);
    EXPECT_EQ (statelessAfter, statelessBytes);
    productPresets().deleteRecursively();
}

} // namespace ProcessorTestCases
