// What the plug-in tells the host about its parameters, and when.
#include "HostTestSupport.h"

namespace Vst3NotificationTestCases
{

namespace
{
    // Counts the edits the plug-in reports for one host parameter (its performEdit calls reach
    // the host's parameter as setValueNotifyingHost).
    struct EditCounter : juce::AudioProcessorParameter::Listener
    {
        explicit EditCounter (juce::AudioProcessorParameter& p) : param (p) { param.addListener (this); }
        ~EditCounter() override { param.removeListener (this); }

        void parameterValueChanged (int, float v) override
        {
            ++count;
            last = v;
        }
        void parameterGestureChanged (int, bool) override {}

        juce::AudioProcessorParameter& param;
        int count = 0;
        float last = -1.0f;
    };

    void runBlocks (juce::AudioPluginInstance& instance, int blocks)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            hosttest::process (instance, buffer);
        }
    }
} // namespace

// Host automation is not reported back to the host as an edit.
TEST (Vst3Notifications, HostAutomationIsNotEchoed)
{
    auto instance = hosttest::load();
    ASSERT_NE (instance, nullptr);
    qvtest::pump (100);

    auto* mix = hosttest::parameterNamed (*instance, "Mix");
    auto* q = hosttest::parameterNamed (*instance, "Q");
    ASSERT_NE (mix, nullptr);
    ASSERT_NE (q, nullptr);
    EditCounter mixEdits (*mix), qEdits (*q);

    for (int i = 0; i < 8; ++i)
    {
        mix->setValue (0.125f * (float) i);
        q->setValue (1.0f - 0.125f * (float) i);
        runBlocks (*instance, 1);
    }
    qvtest::pump (100);

    EXPECT_EQ (mixEdits.count, 0);
    EXPECT_EQ (qEdits.count, 0);
    EXPECT_EQ (mix->getValue(), 0.875f);
}

// Until the host has prepared the instance it hears nothing from it; what changed meanwhile
// arrives once it has.
TEST (Vst3Notifications, ChangesBeforeActivationArriveAfterIt)
{
    auto source = hosttest::load();
    ASSERT_NE (source, nullptr);
    auto* sourceMix = hosttest::parameterNamed (*source, "Mix");
    ASSERT_NE (sourceMix, nullptr);
    hosttest::setParameter (*sourceMix, 0.3f);
    qvtest::pump (50);
    const auto chunk = hosttest::pluginChunk (*source);
    hosttest::setParameter (*sourceMix, 0.6f);
    qvtest::pump (50);
    const auto laterChunk = hosttest::pluginChunk (*source);
    source.reset();

    auto instance = hosttest::load (44100.0, 512, false);
    ASSERT_NE (instance, nullptr);
    auto* mix = hosttest::parameterNamed (*instance, "Mix");
    ASSERT_NE (mix, nullptr);
    EditCounter edits (*mix);

    // The host re-reads the values itself while it restores, and they are the restored ones
    // already; only what comes after counts.
    hosttest::restoreChunk (*instance, chunk);
    EXPECT_NEAR (mix->getValue(), 0.3f, 1e-6f);
    edits.count = 0;
    qvtest::pump (300); // the state job runs; its notification is held
    EXPECT_EQ (edits.count, 0);

    instance->prepareToPlay (44100.0, 512);
    qvtest::pump (100);
    EXPECT_NEAR (mix->getValue(), 0.3f, 1e-6f);

    // Deactivated, it is silent towards the host again.
    instance->releaseResources();
    hosttest::restoreChunk (*instance, laterChunk);
    EXPECT_NEAR (mix->getValue(), 0.6f, 1e-6f);
    edits.count = 0;
    qvtest::pump (300);
    EXPECT_EQ (edits.count, 0);

    instance->prepareToPlay (44100.0, 512);
    qvtest::pump (100);
    EXPECT_NEAR (mix->getValue(), 0.6f, 1e-6f);
}

} // namespace Vst3NotificationTestCases
