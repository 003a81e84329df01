#include "HostTestSupport.h"

namespace Vst3ParametersTestCases
{

namespace
{
    // The host's id of a parameter: JUCE's client hashes the parameter's string id and clears the
    // top bit.
    juce::String vstIdOf (const juce::String& parameterId)
    {
        return juce::String ((juce::uint32) parameterId.hashCode() & 0x7fffffffu);
    }

    // Position of a plain value on a range whose skew puts `centre` at 0.5.
    double skewedPosition (double lo, double hi, double centre, double value)
    {
        const auto skew = std::log (0.5) / std::log ((centre - lo) / (hi - lo));
        return std::pow ((value - lo) / (hi - lo), skew);
    }

    struct Expected
    {
        juce::String name, id, label;
        double lo, hi, initial, defaultValue;
    };
} // namespace

TEST (Vst3Parameters, AreTheProductsThirtySixPlusBypass)
{
    auto instance = hosttest::load();
    ASSERT_NE (instance, nullptr);

    // Band edges of the equaliser, stepping evenly on the mel scale from 20 Hz.
    const int bandHz[] = { 20, 102, 194, 296, 410, 537, 679, 837, 1012, 1209, 1427, 1670, 1942, 2244, 2581, 2956,
                           3375, 3841, 4361, 4940, 5586, 6305, 7107, 8000, 8996, 10105, 11342, 12720, 14255, 15967, 17874 };

    std::vector<Expected> expected {
        { "Enabled", "intPlugEnabled", "", 0.0, 1.0, 0.0, 1.0 },
        { "Mix", "Mix", "%", 0.0, 100.0, 1.0, 1.0 },
        { "Limit", "Use Limiter", "", 0.0, 1.0, 0.0, 0.0 },
        // The host sees defaults as positions on the skewed range: "Q" defaults to plain 0.7071.
        { "Q", "Q", "", 0.1, 20.0, skewedPosition (0.1, 20.0, 5.0, 0.70710677), skewedPosition (0.1, 20.0, 5.0, 0.70710677) },
        { "Filter", "Filter Mix", "", 0.0, 1.0, 1.0, 1.0 },
    };
    for (int k = 0; k < 31; ++k)
        expected.push_back ({ "Freq " + juce::String (bandHz[k]), "test" + juce::String (k), "dB", -100.0, 20.0, 0.5, 0.5 });

    // After them come the client's "Bypass" and its MIDI controller stand-ins.
    const auto& params = instance->getParameters();
    ASSERT_GE (params.size(), 37);

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& e = expected[i];
        auto* p = params[(int) i];
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p);
        ASSERT_NE (hosted, nullptr);
        SCOPED_TRACE (("parameter " + juce::String ((int) i) + " " + e.name).toStdString());

        EXPECT_EQ (p->getName (100), e.name);
        EXPECT_EQ (hosted->getParameterID(), vstIdOf (e.id));
        EXPECT_EQ (p->getLabel(), e.label);
        EXPECT_NEAR (p->getText (0.0f, 100).getDoubleValue(), e.lo, 1e-4);
        EXPECT_NEAR (p->getText (1.0f, 100).getDoubleValue(), e.hi, 1e-4);
        EXPECT_NEAR (p->getValue(), e.initial, 1e-5);
        EXPECT_NEAR (p->getDefaultValue(), e.defaultValue, 1e-5);
    }

    EXPECT_EQ (params[36]->getName (100), "Bypass");
}

// A host turns typed text into a position through the plug-in: a band's "6" is the position of
// +6 dB on its skewed range, and every parameter's text of that position reads back as typed.
TEST (Vst3Parameters, TypedTextBecomesThePositionOfThatPlainValue)
{
    auto instance = hosttest::load();
    ASSERT_NE (instance, nullptr);
    const auto& params = instance->getParameters();
    ASSERT_GE (params.size(), 37);

    struct Case
    {
        int index;
        const char* text;
        double position;
    };
    const Case cases[] = {
        { 5, "6", skewedPosition (-100.0, 20.0, 0.0, 6.0) },     // "Freq 20"
        { 20, "-12", skewedPosition (-100.0, 20.0, 0.0, -12.0) }, // a band in the middle
        { 35, "0", 0.5 },                                         // the last band, 0 dB at the centre
        { 1, "50", 0.5 },                                         // "Mix", linear
        { 3, "5", 0.5 },                                          // "Q", 5 at the centre
    };

    for (const auto& c : cases)
    {
        auto* p = params[c.index];
        SCOPED_TRACE ((p->getName (100) + " " + c.text).toStdString());
        const auto position = p->getValueForText (c.text);
        EXPECT_NEAR (position, c.position, 1e-5);
        EXPECT_NEAR (p->getText (position, 100).getDoubleValue(), juce::String (c.text).getDoubleValue(), 1e-3);
    }
}

// A host's "reset to default" and a state whose "Q" holds no value both give the plain 0.7071.
TEST (Vst3Parameters, QDefaultsToTheFlatResponse)
{
    auto instance = hosttest::load();
    ASSERT_NE (instance, nullptr);
    auto* q = instance->getParameters()[3];
    ASSERT_EQ (q->getName (100), "Q");
    EXPECT_NEAR (q->getDefaultValue(), 0.178, 1e-3);
    EXPECT_NEAR (q->getText (q->getDefaultValue(), 100).getDoubleValue(), 0.7071, 1e-3);

    hosttest::setParameter (*q, 0.9f);
    qvtest::pump (50);
    auto tree = juce::ValueTree::readFromData (hosttest::pluginChunk (*instance).getData(), hosttest::pluginChunk (*instance).getSize());
    // The product's "Q" and the equaliser's own, which it mirrors.
    for (auto owner : { tree, tree.getChildWithName ("GraphicEqualizer") })
    {
        ASSERT_TRUE (owner.getChildWithName ("Q").hasProperty ("value"));
        owner.getChildWithName ("Q").removeProperty ("value", nullptr);
    }
    juce::MemoryOutputStream chunk;
    tree.writeToStream (chunk);

    hosttest::restoreChunk (*instance, chunk.getData(), chunk.getDataSize());
    EXPECT_NEAR (q->getValue(), q->getDefaultValue(), 1e-5); // at once
    qvtest::pump (300);
    EXPECT_NEAR (q->getValue(), q->getDefaultValue(), 1e-5); // and once its job has run
    EXPECT_NEAR (q->getText (q->getValue(), 100).getDoubleValue(), 0.7071, 1e-3);
}

} // namespace Vst3ParametersTestCases
