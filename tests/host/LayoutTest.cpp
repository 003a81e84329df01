// Bus layouts as hosts negotiate them, and buffers with fewer channels than the layout.
#include "HostTestSupport.h"

#include "core/MoravelProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace LayoutTestCases
{

namespace
{
    using Layout = juce::AudioProcessor::BusesLayout;

    Layout layoutOf (const juce::AudioChannelSet& set)
    {
        Layout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        return layout;
    }

    struct PlainPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return PositionInfo(); }
    };

    // A processor of the base alone, which takes mono as well as stereo.
    struct BaseProcessor : InternalPlugin
    {
        BaseProcessor()
            : InternalPlugin (BusesProperties()
                                  .withInput ("In", juce::AudioChannelSet::stereo(), true)
                                  .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
        {
            postConstruct();
        }
        ~BaseProcessor() override { stopThreadsBeforeDestruction(); }
        void prepare (double, int) override {}
        void process (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        std::unique_ptr<juce::Component> createProcessorPanel() override { return std::make_unique<juce::Component>(); }
    };
} // namespace

// Through the VST3: the layout the host ends up with (stereo; the client refuses mono) is the one
// the instance keeps through every prepare.
TEST (HostLayout, PrepareKeepsTheLayoutTheHostNegotiated)
{
    auto instance = hosttest::load (44100.0, 512, false);
    ASSERT_NE (instance, nullptr);

    EXPECT_FALSE (instance->setBusesLayout (layoutOf (juce::AudioChannelSet::mono())));
    const auto negotiated = instance->getBusesLayout();
    ASSERT_EQ (negotiated, layoutOf (juce::AudioChannelSet::stereo()));

    for (auto [rate, block] : { std::pair { 44100.0, 512 }, std::pair { 96000.0, 64 }, std::pair { 22050.0, 4096 } })
    {
        instance->prepareToPlay (rate, block);
        EXPECT_EQ (instance->getBusesLayout(), negotiated) << rate << " Hz, " << block;
        EXPECT_EQ (instance->getTotalNumInputChannels(), 2);
        EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);
        instance->releaseResources();
    }

    // In process, where the base takes mono: a prepare leaves the host's mono alone.
    BaseProcessor base;
    ASSERT_TRUE (base.setBusesLayout (layoutOf (juce::AudioChannelSet::mono())));
    base.prepareToPlay (48000.0, 256);
    EXPECT_EQ (base.getBusesLayout(), layoutOf (juce::AudioChannelSet::mono()));
    EXPECT_EQ (base.getTotalNumOutputChannels(), 1);
}

// A host that hands the stereo product a one-channel buffer: the product reads and writes that
// channel only (a second one would be a null pointer here), and the channel comes out as the left
// channel of the stereo product fed the same signal on both.
TEST (HostLayout, OneChannelBufferTouchesNoMissingChannel)
{
    PlainPlayHead playHead;
    std::unique_ptr<MoravelProcessor> mono (static_cast<MoravelProcessor*> (createPluginFilter()));
    std::unique_ptr<MoravelProcessor> stereo (static_cast<MoravelProcessor*> (createPluginFilter()));
    for (auto* p : { mono.get(), stereo.get() })
    {
        p->setPlayHead (&playHead);
        p->prepareToPlay (44100.0, 256);
        ASSERT_TRUE (qvtest::pumpUntil ([&] { return ! p->isSuspended(); }, 3000));
        p->enabledParam.setPlainValue (1.0f);
        p->getParamAt (MoravelProcessor::limiterIndex)->setPlainValue (1.0f);
        p->getParamAt (MoravelProcessor::firstBandIndex + 12)->setValueQuantised (0.9f, true, 0.0);
    }

    juce::AudioBuffer<float> signal (1, 256), both (2, 256);
    std::vector<float> samples (256);
    float* channels[] = { samples.data() };
    float peak = 0.0f;

    for (int block = 0; block < 40; ++block)
    {
        hosttest::fillSignal (signal, block * 256);
        std::copy (signal.getReadPointer (0), signal.getReadPointer (0) + 256, samples.begin());
        for (int ch = 0; ch < 2; ++ch)
            both.copyFrom (ch, 0, signal, 0, 0, 256);

        juce::AudioBuffer<float> one (channels, 1, 256); // its second channel pointer is null
        juce::MidiBuffer midi;
        mono->processBlock (one, midi);
        stereo->processBlock (both, midi);

        for (int i = 0; i < 256; ++i)
            ASSERT_NEAR (samples[(size_t) i], both.getSample (0, i), 1e-6f) << "block " << block << " sample " << i;
        peak = juce::jmax (peak, both.getMagnitude (0, 0, 256));
    }
    EXPECT_GT (peak, 0.05f);

    mono.reset();
    stereo.reset();
    hosttest::settingsFile().deleteFile(); // "Enabled" is kept there
}

} // namespace LayoutTestCases
