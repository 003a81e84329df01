/*
 * Tests that MidiParam writes its state into a juce::ValueTree child named after the parameter and
 * reads it back: current ranges of the unquantised, beat and pitch sets, quantisation indices,
 * units, the value and an "Automator" child. Each test builds a parameter or a state tree by hand,
 * reads the state into a parameter and checks the value object's fields. Reading is expected to
 * clip or reset bad ranges, to drop quantisation the value object has no range for, to clamp the
 * value, and, with saveMode 2, to take only the value and the automator. The settings part from
 * saveParamState carries the inverted flag and, for saveMode 1, a nested copy of the parameter
 * state.
 */
#include "core/MidiParam.h"
#include "core/MySharedData.h"
#include "core/Constants.h"
#include "ui/toolkit/StyleSheet.h"
#include "core/ParameterAutomator.h"

#include <gtest/gtest.h>

namespace ParameterStateTestCases
{

namespace
{
    using Range = juce::NormalisableRange<float>;

    // A delay time that can also run on a beat grid and a pitch scale.
    std::unique_ptr<MidiParam> makeTime (const juce::String& name = "Time")
    {
        // Kinds 1 and 2 get ranges here so that the beat and pitch sets exist; without them a
        // stored quantisation would be dropped on read (see the cases table below).
        auto p = std::make_unique<MidiParam> (name, Range (0.0f, 1000.0f));
        p->setUnits ("ms");
        p->setRangeFor (1, Range (0.0f, 4.0f));
        p->setRangeFor (2, Range (0.0f, 48.0f));
        return p;
    }
} // namespace

TEST (ParameterState, RoundTripsValueRangesQuantisationUnitsAndAutomator)
{
    juce::ValueTree state ("state");

    {
        auto p = makeTime();
        // Each set keeps its own current range, so all three are changed here and must come back
        // unchanged after the round trip.
        p->getValueObject()->unquantisedSet.currentRange.start = 100.0f;
        p->getValueObject()->unquantisedSet.currentRange.end = 800.0f;
        p->getValueObject()->pitchSet.currentRange.end = 24.0f;
        p->getValueObject()->beatSet.currentRange.start = 0.25f;
        // The beat quantisation is set before the value, so 2.0 is taken inside the beat range
        // 0.25..4; it also switches the units to "meas", which is what gets written.
        p->setBeatQuantisation (3);
        p->setPlainValue (2.0f);
        p->getAutomator()->setEnabled (true);
        // With the automator enabled, the written "value" is this base value and not the plain
        // value 2.0.
        p->getAutomator()->setBaseValue (0.3f);
        p->writeState (state);
    }

    auto child = state.getChildWithName ("Time");
    ASSERT_TRUE (child.isValid());
    EXPECT_EQ ((double) child.getProperty ("UnQ_Prop_CurrentRange_min"), 100.0);
    EXPECT_EQ (child.getProperty ("units").toString(), "meas");
    EXPECT_EQ ((int) child.getProperty ("QIndex"), 3);
    // No scale was chosen, so the pitch index written is 1.
    EXPECT_EQ ((int) child.getProperty ("pitch_QIndex"), 1);
    EXPECT_NEAR ((double) child.getProperty ("value"), 0.3, 1.0e-6); // the automator's base value
    ASSERT_TRUE (child.getChildWithName ("Automator").isValid());

    // Through the binary stream, as a host chunk would carry it.
    juce::MemoryOutputStream out;
    state.writeToStream (out);
    auto restored = juce::ValueTree::readFromData (out.getData(), out.getDataSize());

    auto q = makeTime();
    // q starts from makeTime with units "ms", so "meas" and the ranges below can only come from
    // the restored tree.
    q->readState (restored);
    auto* vo = q->getValueObject();
    EXPECT_EQ (vo->unquantisedSet.currentRange.start, 100.0f);
    EXPECT_EQ (vo->unquantisedSet.currentRange.end, 800.0f);
    EXPECT_EQ (vo->beatSet.currentRange.start, 0.25f);
    EXPECT_EQ (vo->pitchSet.currentRange.end, 24.0f);
    EXPECT_EQ (vo->beatMode, 3);
    EXPECT_TRUE (vo->isBeatMode());
    EXPECT_EQ (q->getUnits(), "meas");
    ASSERT_NE (q->getExistingAutomator(), nullptr);
    EXPECT_TRUE (q->isAutomatorActive());
    EXPECT_NEAR (q->getValue(), 0.3f, 1.0e-6f);

    // Without an automator the plain value round-trips, and a stale "Automator" child goes.
    q->getAutomator()->setEnabled (false);
    // Back on the unquantised set, 300 lies inside the stored current range 100..800.
    q->setBeatQuantisation (0);
    q->setPlainValue (300.0f);
    // The tree already holds an "Automator" child from the first write; writing without an active
    // automator must remove it.
    q->writeState (restored);
    EXPECT_FALSE (restored.getChildWithName ("Time").getChildWithName ("Automator").isValid());

    auto r = makeTime();
    r->readState (restored);
    EXPECT_EQ (r->getPlainValue(), 300.0f);
}

TEST (ParameterState, ChildWithoutValueResetsToTheDefaultPlainValue)
{
    // Both passes must give the same default plain value, so inversion must not change how the
    // default is applied.
    for (bool inverted : { false, true })
    {
        MidiParam p ("Band", Range (-100.0f, 20.0f));
        p.setSkewForCentre (0.0);
        p.setDefaultValue (100.0f / 120.0f);
        p.inverted = inverted;
        p.setPlainValue (12.0f);
        p.getAutomator()->setEnabled (true);

        juce::ValueTree state ("state");
        auto child = state.getOrCreateChildWithName ("Band", nullptr);
        child.setProperty ("QIndex", 3, nullptr); // ignored: no value means default

        // The child has no "value", so the plain value 12 and the enabled automator set above must
        // both be undone by the read.
        p.readState (state);
        EXPECT_NEAR (p.getPlainValue(), 0.0f, 1.0e-3f) << "inverted " << inverted;
        EXPECT_FALSE (p.isAutomatorActive());
        EXPECT_EQ (p.getValueObject()->beatMode, 0);
    }
}

TEST (ParameterState, ReadingGuardsRangesAndQuantisation)
{
    juce::ValueTree state ("state");
    auto child = state.getOrCreateChildWithName ("Mix", nullptr);
    // The stored range -50..5000 lies outside the full range 0..100, Mix has no beat range for
    // QIndex 3, and 1e9 is far above the maximum.
    child.setProperty ("UnQ_Prop_CurrentRange_min", -50.0, nullptr);
    child.setProperty ("UnQ_Prop_CurrentRange_max", 5000.0, nullptr);
    child.setProperty ("QIndex", 3, nullptr);
    child.setProperty ("value", 1.0e9, nullptr);

    MidiParam mix ("Mix", Range (0.0f, 100.0f));
    mix.readState (state);
    EXPECT_EQ (mix.getCurrentRangeStart(), 0.0f); // clipped to the full range
    EXPECT_EQ (mix.getCurrentRangeEnd(), 100.0f);
    EXPECT_EQ (mix.getValueObject()->beatMode, 0); // a mix takes no beat grid
    EXPECT_EQ (mix.getPlainValue(), 100.0f);       // a value out of range is kept inside it

    // A reversed stored range falls back to the full range.
    child.setProperty ("UnQ_Prop_CurrentRange_min", 60.0, nullptr);
    // Min above max: the read must not keep the reversed pair.
    child.setProperty ("UnQ_Prop_CurrentRange_max", 40.0, nullptr);
    child.setProperty ("value", 50.0, nullptr);
    // The same parameter reads again, so the earlier clipped state must not carry over; 50 lies in
    // the full range and stays.
    mix.readState (state);
    EXPECT_EQ (mix.getCurrentRangeStart(), 0.0f);
    EXPECT_EQ (mix.getCurrentRangeEnd(), 100.0f);
    EXPECT_EQ (mix.getPlainValue(), 50.0f);
}

// A stored quantisation applies only where the value object has the range for it: a damaged or
// foreign state leaves a plain parameter plain.
TEST (ParameterState, QuantisationIsTakenOnlyWhereTheValueObjectAllowsIt)
{
    // One row per combination of defined sets and stored indices; the expected fields are what the
    // value object should hold after readState.
    struct Case
    {
        const char* what;
        bool beatRange, pitchRange;
        int qIndex, pitchQIndex;
        int expectedBeatMode, expectedPitchMask;
        const char* expectedUnits;
    };
    // A pitch index of 1 means no scale, as written at the first test, so rows storing 1 store
    // only a beat index.
    const Case cases[] = {
        { "plain, beat stored", false, false, 5, 1, 0, 1, "dB" },
        { "plain, scale stored", false, false, 0, 2741, 0, 1, "dB" },
        { "plain, both stored", false, false, 3, 2741, 0, 1, "dB" },
        { "beat range only, scale stored", true, false, 0, 2741, 0, 1, "dB" },
        { "beat range, beat stored", true, false, 3, 1, 3, 1, "meas" },
        { "pitch range, scale stored", false, true, 0, 2741, 0, 2741, "semis" },
    };

    for (const auto& c : cases)
    {
        MidiParam p ("Gain", Range (-20.0f, 20.0f));
        p.setUnits ("dB");
        if (c.beatRange)
            p.setRangeFor (1, Range (0.0f, 4.0f));
        if (c.pitchRange)
            p.setRangeFor (2, Range (-12.0f, 12.0f));

        juce::ValueTree state ("state");
        auto child = state.getOrCreateChildWithName ("Gain", nullptr);
        child.setProperty ("QIndex", c.qIndex, nullptr);
        child.setProperty ("pitch_QIndex", c.pitchQIndex, nullptr);
        child.setProperty ("value", 2.0, nullptr);

        p.readState (state);
        const auto* vo = p.getValueObject();
        EXPECT_EQ (vo->beatMode, c.expectedBeatMode) << c.what;
        EXPECT_EQ (vo->pitchMask, c.expectedPitchMask) << c.what;
        EXPECT_EQ (p.getUnits(), c.expectedUnits) << c.what;
        // When nothing was taken, the parameter must still be on the unquantised set, with its
        // full range starting at -20 and the value 2 as stored.
        if (c.expectedBeatMode == 0 && c.expectedPitchMask == 1)
        {
            EXPECT_EQ (vo->getActiveSetIndex(), ParameterValueObject::unquantisedKind) << c.what;
            EXPECT_EQ (p.getPlainValue(), 2.0f) << c.what;
            EXPECT_EQ (p.getNormalisableRange().start, -20.0f) << c.what;
        }
    }
}

TEST (ParameterState, SaveModeTwoTakesOnlyValueAndAutomator)
{
    juce::ValueTree state ("state");
    auto child = state.getOrCreateChildWithName ("Time", nullptr);
    child.setProperty ("units", "s", nullptr);
    child.setProperty ("QIndex", 3, nullptr);
    child.setProperty ("UnQ_Prop_CurrentRange_max", 10.0, nullptr);
    child.setProperty ("value", 250.0, nullptr);

    auto p = makeTime();
    // In save mode 2 the stored units, QIndex and range max must all be ignored, leaving
    // makeTime's "ms" and 1000.
    p->saveMode = 2;
    p->readState (state);
    EXPECT_EQ (p->getUnits(), "ms");
    EXPECT_EQ (p->getValueObject()->beatMode, 0);
    EXPECT_EQ (p->getCurrentRangeEnd(), 1000.0f);
    EXPECT_EQ (p->getPlainValue(), 250.0f);
}

TEST (ParameterState, SettingsPartHoldsInvertedAndForSaveModeOneTheParameter)
{
    juce::ValueTree settings ("settings");
    MidiParam enabled ("Enabled", Range (0.0f, 1.0f));
    enabled.setIdentifier ("intPlugEnabled");
    enabled.saveMode = 1;
    enabled.inverted = true;
    enabled.setPlainValue (1.0f);
    // The node takes the identifier as its name, holds "inverted", and in save mode 1 nests a
    // child of the same name carrying the parameter value.
    enabled.saveParamState (settings);

    auto node = settings.getChildWithName ("intPlugEnabled");
    EXPECT_TRUE ((bool) node.getProperty ("inverted"));
    EXPECT_EQ ((double) node.getChildWithName ("intPlugEnabled").getProperty ("value"), 1.0);

    MidiParam other ("Enabled", Range (0.0f, 1.0f));
    other.setIdentifier ("intPlugEnabled");
    other.saveMode = 1;
    // A fresh parameter with the same identifier and save mode gets back both the flag and the
    // value.
    other.loadParamState (settings);
    EXPECT_TRUE (other.inverted);
    EXPECT_EQ (other.getPlainValue(), 1.0f);

    // Save mode 0: only the flag.
    juce::ValueTree settings0 ("settings");
    MidiParam plain ("Plain", Range (0.0f, 1.0f));
    // The default save mode writes a node with no children.
    plain.saveParamState (settings0);
    EXPECT_EQ (settings0.getChildWithName ("Plain").getNumChildren(), 0);
    EXPECT_FALSE ((bool) settings0.getChildWithName ("Plain").getProperty ("inverted"));
}

} // namespace ParameterStateTestCases
