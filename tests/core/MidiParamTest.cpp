/*
 * Checks how MidiParam converts between the normalised 0..1 value a host sees and the plain value
 * the product uses: inversion, confinement to the current range, beat and pitch quantisation,
 * skew, and text in both directions under a comma locale. Further tests cover parameters that
 * share one value object through mirroring or linking, range adoption, an enabled automator taking
 * host input, MIDI button modes, and ObjectWithParamArray's numbered growth and menu. Change
 * broadcasts and host notifications arrive through the message loop, so tests pump it before
 * counting them. ChangeCounter does the counting, and CommaLocale switches only LC_NUMERIC for one
 * test.
 */
#include "core/MidiParam.h"
#include "core/MySharedData.h"
#include "core/Constants.h"
#include "ui/toolkit/StyleSheet.h"
#include "core/ParameterAutomator.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <functional>

namespace MidiParamTestCases
{

namespace
{
    // Registers on construction and unregisters on destruction, so it must be declared after the
    // broadcaster it watches; every test here declares it that way, so it is destroyed first.
    struct ChangeCounter : juce::ChangeListener
    {
        explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
        ~ChangeCounter() override { broadcaster.removeChangeListener (this); }
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

        juce::ChangeBroadcaster& broadcaster;
        int count = 0;
    };

    using Range = juce::NormalisableRange<float>;

    // An equaliser-band-like gain: -100..20 dB with 0 dB in the middle of the travel.
    std::unique_ptr<MidiParam> makeBandGain()
    {
        auto p = std::make_unique<MidiParam> ("Band", Range (-100.0f, 20.0f));
        p->setSkewForCentre (0.0);
        // 100/120 is where 0 dB sits on the unskewed span; the default test below reads it back as
        // 0.5, the skewed position of 0 dB.
        p->setDefaultValue (100.0f / 120.0f);
        p->setUnits ("dB");
        return p;
    }
} // namespace

TEST (MidiParam, SetValueQuantisedAppliesItsStepsInOrder)
{
    struct Case
    {
        const char* what;
        std::function<void (MidiParam&)> setUp;
        float input;
        float expectedPlain;
        float expectedGetValue; // negative: not checked
    };

    const Case cases[] = {
        { "plain range maps linearly", [] (MidiParam& p) { p.setRangeFor (0, Range (0.0f, 10.0f)); }, 0.3f, 3.0f, 0.3f },
        { "inverted stores the mirror image", [] (MidiParam& p) { p.setRangeFor (0, Range (0.0f, 10.0f)); p.inverted = true; }, 0.25f, 7.5f, 0.25f },
        { "confined to the current range (above)", [] (MidiParam& p) {
             // 0.9 gives 9 on the full range; the current range 2..8 then caps it at 8, which
             // reads back as 0.8 of the full range.
             p.setRangeFor (0, Range (0.0f, 10.0f));
             p.getValueObject()->setCurrentRange (2.0f, 8.0f); },
          0.9f, 8.0f, 0.8f },
        { "confined to the current range (below)", [] (MidiParam& p) {
             p.setRangeFor (0, Range (0.0f, 10.0f));
             p.getValueObject()->setCurrentRange (2.0f, 8.0f); },
          0.1f, 2.0f, 0.2f },
        { "input outside 0..1 is clamped", [] (MidiParam& p) { p.setRangeFor (0, Range (0.0f, 10.0f)); }, 1.7f, 10.0f, 1.0f },
        { "beat: straight snaps to a power of two", [] (MidiParam& p) {
             // 0.18 of 0..4 is 0.72, which becomes 1.0, or 0.25 normalised.
             p.setRangeFor (1, Range (0.0f, 4.0f));
             p.setBeatQuantisation (3); },
          0.18f, 1.0f, 0.25f },
        { "beat: may leave the current range, never the full range", [] (MidiParam& p) {
             // Input 1 gives 4, which lies outside the current 0..3 but is kept.
             p.setRangeFor (1, Range (0.0f, 4.0f));
             p.setBeatQuantisation (3);
             p.getValueObject()->setCurrentRange (0.0f, 3.0f); },
          1.0f, 4.0f, 1.0f },
        { "beat: triplets", [] (MidiParam& p) {
             p.setRangeFor (1, Range (0.0f, 4.0f));
             p.setBeatQuantisation (4); },
          0.3f, 4.0f / 3.0f, -1.0f },
        { "pitch: major scale moves up to the next degree", [] (MidiParam& p) {
             p.setRangeFor (2, Range (0.0f, 127.0f));
             p.setPitchScale (2741); },
          61.7f / 127.0f, 62.0f, 62.0f / 127.0f },
        { "pitch: with a root", [] (MidiParam& p) {
             p.setRangeFor (2, Range (0.0f, 127.0f));
             p.setPitchScale (1453);
             p.setPitchRoot (2); },
          13.5f / 127.0f, 14.0f, -1.0f },
        { "integer truncation, not rounding", [] (MidiParam& p) {
             p.setRangeFor (0, Range (0.0f, 10.0f));
             // 0.59 of 0..10 is 5.9, which is cut to 5 rather than rounded to 6.
             p.setBeatQuantisation (6); },
          0.59f, 5.0f, 0.5f },
        { "skew round trip", [] (MidiParam& p) {
             p.setRangeFor (0, Range (-100.0f, 20.0f));
             p.setSkewForCentre (0.0); },
          0.5f, 0.0f, 0.5f },
        { "skew round trip off centre", [] (MidiParam& p) {
             p.setRangeFor (0, Range (-100.0f, 20.0f));
             // The expected value uses the skew factor log(0.5)/log(100/120), the factor
             // NormalisableRange needs to put plain 0 at 0.5 on this span.
             p.setSkewForCentre (0.0); },
          0.8f, Range (-100.0f, 20.0f, 0.0f, std::log (0.5f) / std::log (100.0f / 120.0f)).convertFrom0to1 (0.8f), 0.8f },
    };

    // Each case starts from a fresh 0..1 parameter, applies its setUp, then calls
    // setValueQuantised with the case's input, false and 0.0.
    for (const auto& c : cases)
    {
        MidiParam p ("P", Range (0.0f, 1.0f));
        c.setUp (p);
        p.setValueQuantised (c.input, false, 0.0);

        EXPECT_NEAR (p.getPlainValue(), c.expectedPlain, 1.0e-4f) << c.what;
        if (c.expectedGetValue >= 0.0f)
            EXPECT_NEAR (p.getValue(), c.expectedGetValue, 1.0e-5f) << c.what;
    }
}

// Beat quantisation 6 makes values whole numbers; the parameter is boolean only with both that and
// a 0..1 range, not with 0..1 alone or 0..10 with it.
TEST (MidiParam, BooleanOnlyForIntegerUnitRange)
{
    MidiParam p ("P", Range (0.0f, 10.0f));
    p.setBeatQuantisation (6);
    EXPECT_FALSE (p.isBoolean());

    MidiParam b ("B", Range (0.0f, 1.0f));
    EXPECT_FALSE (b.isBoolean());
    b.setBeatQuantisation (6);
    EXPECT_TRUE (b.isBoolean());
}

TEST (MidiParam, DefaultAndTextOfASkewedGainAreNormalisedPositions)
{
    auto p = makeBandGain();
    const auto& range = p->getNormalisableRange();

    EXPECT_NEAR (p->getDefaultValue(), 0.5f, 1.0e-5f);
    EXPECT_NEAR (p->getDefaultValue(), range.convertTo0to1 (0.0f), 1.0e-6f);
    // Text is read as a plain value and converted through the skewed range; a trailing unit is
    // accepted, and 500, above the top of 20, gives 1.
    EXPECT_NEAR (p->getValueForText ("6"), range.convertTo0to1 (6.0f), 1.0e-6f);
    EXPECT_NEAR (p->getValueForText ("6 dB"), range.convertTo0to1 (6.0f), 1.0e-6f);
    EXPECT_NEAR (p->getValueForText ("500"), 1.0f, 1.0e-6f);

    // What the host does with them lands on the plain values.
    p->setValue (p->getDefaultValue());
    EXPECT_NEAR (p->getPlainValue(), 0.0f, 1.0e-3f);
    p->setValue (p->getValueForText ("6"));
    EXPECT_NEAR (p->getPlainValue(), 6.0f, 1.0e-3f);
    // Converted back to text with up to 20 characters, 6 prints without decimals or its unit.
    EXPECT_EQ (p->getText (p->getValue(), 20), "6");

    // A reset lands on the same plain value, inverted or not.
    p->inverted = true;
    p->resetToDefault (false);
    EXPECT_NEAR (p->getPlainValue(), 0.0f, 1.0e-3f);
    EXPECT_NEAR (p->getValue(), 0.5f, 1.0e-5f);
}

namespace
{
    // A C locale whose decimal separator is a comma (as many hosts' users have), compiled into a
    // folder of the test's own when the system has none; restores "C" when it goes.
    struct CommaLocale
    {
        // Tries installed locales first; only when none gives a decimal comma does it compile one
        // with localedef and point LOCPATH at its folder.
        CommaLocale()
        {
            for (auto name : { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8" })
                if (use (name))
                    return;

            const auto dir = folder.folder;
            juce::ChildProcess localedef;
            const juce::StringArray command { "localedef", "-i", "de_DE", "-f", "UTF-8",
                                              dir.getChildFile ("de_DE.UTF-8").getFullPathName() };
            // Zero stream flags and at most 30000 ms; if localedef cannot start, fails or runs too
            // long, active stays false and the test skips.
            if (localedef.start (command, 0) && localedef.waitForProcessToFinish (30000))
            {
                // glibc's setlocale reads LOCPATH, so it is set before use is tried; the 1
                // overwrites any value already there.
                setenv ("LOCPATH", dir.getFullPathName().toRawUTF8(), 1);
                use ("de_DE.UTF-8");
            }
        }

        ~CommaLocale()
        {
            // Puts back "C", not whatever locale was in force before; only the numeric category
            // was changed.
            std::setlocale (LC_NUMERIC, "C");
            unsetenv ("LOCPATH");
        }

        bool use (const char* name)
        {
            // Active only if setlocale accepts the name and its decimal point is a comma; any
            // other outcome resets to "C" so no half-switched locale lingers.
            active = std::setlocale (LC_NUMERIC, name) != nullptr && std::localeconv()->decimal_point[0] == ',';
            if (! active)
                std::setlocale (LC_NUMERIC, "C");
            return active;
        }

        // Declared before active, so it is destroyed after the destructor body has already left
        // the compiled locale.
        qvtest::TempFolder folder;
        bool active = false;
    };
} // namespace

// The text of a value reads back as that value whatever the process's locale: a comma would read
// back as the whole number before it.
TEST (MidiParam, TextOfAValueReadsBackUnderACommaLocale)
{
    MidiParam p ("Mix", Range (0.0f, 100.0f));
    auto gain = makeBandGain();

    CommaLocale locale;
    if (! locale.active)
        GTEST_SKIP() << "no locale with a decimal comma could be made";

    struct Case
    {
        MidiParam* param;
        float plain;
        const char* text;
    };
    // Covers the linear 0..100 range and the skewed gain; each value must print with a point, and
    // parsing that text must give back the same normalised value within 1e-5.
    for (auto c : { Case { &p, 0.5f, "0.5" }, Case { &p, 37.25f, "37.25" }, Case { gain.get(), -12.5f, "-12.5" },
                    Case { gain.get(), 6.0f, "6" } })
    {
        const auto& range = c.param->getNormalisableRange();
        const auto normalised = range.convertTo0to1 (c.plain);
        const auto text = c.param->getText (normalised, 20);
        EXPECT_EQ (text, c.text);
        EXPECT_NEAR (c.param->getValueForText (text), normalised, 1.0e-5f) << text;
    }
}

// A setValue with the value the parameter already has must broadcast nothing; the pumping
// afterwards gives any queued broadcast a chance to arrive before the count is read.
TEST (MidiParam, HostSetValueWithTheCurrentValueDoesNothing)
{
    MidiParam p ("P", Range (0.0f, 10.0f));
    p.setValue (0.5f);
    ChangeCounter counter (p);
    p.setValue (p.getValue());
    qvtest::pump (50);
    EXPECT_EQ (counter.count, 0);
}

TEST (MidiParam, MirrorSharesValueObjectAndIdentity)
{
    MidiParam source ("Enabled", Range (0.0f, 1.0f));
    source.setIdentifier ("intPlugEnabled");
    source.saveMode = 1;

    // Built from a pointer to the source, it takes the source's value object, identifier, name and
    // saveMode instead of its own.
    MidiParam mirror (&source);
    EXPECT_EQ (mirror.getValueObject(), source.getValueObject());
    EXPECT_EQ (mirror.getIdentifier(), source.getIdentifier());
    EXPECT_EQ (mirror.getParameterID(), "intPlugEnabled");
    EXPECT_EQ (mirror.getStateId().toString(), "intPlugEnabled");
    EXPECT_EQ (mirror.getName (100), "Enabled");
    EXPECT_EQ (mirror.saveMode, 1);

    ChangeCounter sourceChanges (source), mirrorChanges (mirror);

    mirror.setValueQuantised (1.0f, true, 0.0);
    EXPECT_EQ (source.getValue(), 1.0f);
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return sourceChanges.count > 0 && mirrorChanges.count > 0; }, 2000));

    const int before = mirrorChanges.count;
    source.setValueQuantised (0.0f, true, 0.0);
    EXPECT_EQ (mirror.getValue(), 0.0f);
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return mirrorChanges.count > before; }, 2000));
}

TEST (MidiParam, LinkedParameterFollowsAndKeepsItsOwnIdentity)
{
    MidiParam a ("Cutoff", Range (20.0f, 20000.0f));
    MidiParam b ("Other", Range (0.0f, 1.0f));
    b.inverted = true;
    // Linking shares a's value object but leaves b's name, identifier and inversion as they were.
    b.linkToParameter (&a, false);

    EXPECT_EQ (b.getValueObject(), a.getValueObject());
    EXPECT_EQ (b.getName (100), "Other");
    EXPECT_EQ (b.getIdentifier().toString(), "Other");

    a.setPlainValue (1000.0f);
    EXPECT_EQ (b.getPlainValue(), 1000.0f);

    // b's inversion applies to what it writes: 0 through b sets a to the top of a's 20..20000
    // range.
    b.setValueQuantised (0.0f, false, 0.0); // b is inverted: 0 means the top
    EXPECT_EQ (a.getPlainValue(), 20000.0f);

    // Unlinking gives a private object at 0 named "none".
    b.linkToParameter (nullptr, false);
    EXPECT_NE (b.getValueObject(), a.getValueObject());
    EXPECT_EQ (b.getPlainValue(), 0.0f);
    EXPECT_EQ (b.getName (100), "none");
    EXPECT_EQ (a.getPlainValue(), 20000.0f);
}

TEST (MidiParam, SetRangeAdoptsTheRangeOfAFreshParameter)
{
    MidiParam p ("P", Range (0.0f, 1.0f));
    ChangeCounter counter (p);
    // Both ends lie outside the fresh 0..1 range, so the full range takes them; the result of the
    // wait below is not checked, only the count it leaves.
    p.setRange (-80.0f, 6.0f);
    EXPECT_EQ (p.getFullRange().start, -80.0f);
    EXPECT_EQ (p.getCurrentRangeEnd(), 6.0f);
    qvtest::pumpUntil ([&] { return counter.count > 0; }, 1000);
    const int after = counter.count;

    p.setRange (-80.0f, 6.0f); // the same: nothing
    qvtest::pump (30);
    EXPECT_EQ (counter.count, after);

    // -10..0 fits inside -80..6, so the full range keeps its start and only the current range
    // moves; the value ends at plain 0.
    p.setRange (-10.0f, 0.0f); // inside: only the current range
    EXPECT_EQ (p.getFullRange().start, -80.0f);
    EXPECT_EQ (p.getCurrentRangeStart(), -10.0f);
    EXPECT_EQ (p.getPlainValue(), 0.0f);
}

TEST (MidiParam, AutomatorTakesHostInputIntoItsBaseValue)
{
    MidiParam p ("P", Range (0.0f, 10.0f));
    p.setValueQuantised (0.2f, false, 0.0);
    auto* automator = p.getAutomator();
    // With the automator on, host input goes into its base value; getValue reports that base while
    // the plain value stays at 2 from the earlier 0.2.
    automator->setEnabled (true);

    p.setValue (0.7f);
    EXPECT_NEAR (automator->baseValue.load(), 0.7f, 1.0e-6f);
    EXPECT_NEAR (p.getValue(), 0.7f, 1.0e-6f);
    EXPECT_NEAR (p.getPlainValue(), 2.0f, 1.0e-5f); // the automator moves the value, not the host

    p.setFromAutomator (0.5f);
    EXPECT_NEAR (p.getPlainValue(), 5.0f, 1.0e-5f);
}

TEST (MidiParam, MidiValuesHonourButtonModes)
{
    MidiParam toggle ("T", Range (0.0f, 1.0f));
    toggle.buttonMode = MidiParam::toggleMode;
    toggle.applyMidiValue (0.3f, 0.0);
    EXPECT_EQ (toggle.getPlainValue(), 1.0f);
    toggle.applyMidiValue (0.0f, 0.0); // releases are ignored
    EXPECT_EQ (toggle.getPlainValue(), 1.0f);
    toggle.applyMidiValue (1.0f, 0.0);
    EXPECT_EQ (toggle.getPlainValue(), 0.0f);

    MidiParam c ("C", Range (0.0f, 1.0f));
    // The comma operator sets the value first and then reads it: 0.5 × 127 = 63.5 comes out as 63.
    EXPECT_EQ ((c.setValueQuantised (0.5f, false, 0.0), c.getMidiValue()), 63);
}

TEST (MidiParam, HostHearsOfChangesOnTheMessageThread)
{
    struct HostListener : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float v) override
        {
            ++calls;
            last = v;
            onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
        }
        void parameterGestureChanged (int, bool) override {}
        int calls = 0;
        float last = -1.0f;
        bool onMessageThread = false;
    } host;

    MidiParam p ("P", Range (0.0f, 1.0f));
    p.addListener (&host);

    std::thread audio ([&] { p.setValueQuantised (0.25f, true, 0.0); });
    audio.join();
    EXPECT_EQ (host.calls, 0); // nothing reaches the host from the setting thread

    ASSERT_TRUE (qvtest::pumpUntil ([&] { return host.calls > 0; }, 2000));
    EXPECT_TRUE (host.onMessageThread);
    EXPECT_FLOAT_EQ (host.last, 0.25f);
    p.removeListener (&host);
}

TEST (ObjectWithParamArray, GetParamAppendsNumberedParameters)
{
    ObjectWithParamArray owner;
    owner.params.add (new MidiParam ("A", Range (0.0f, 1.0f)));
    owner.params.add (new MidiParam ("B", Range (0.0f, 1.0f)));
    owner.params.add (new MidiParam ("C", Range (0.0f, 1.0f)));

    // getParam grows the array up to the requested index, naming the new entries Parameter3 to
    // Parameter5. A negative index gives nullptr, and getParamAt never grows the array, returning
    // nullptr past the end.
    auto* p = owner.getParam (5);
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (owner.getNumParams(), 6);
    EXPECT_EQ (owner.getParamAt (3)->getName (100), "Parameter3");
    EXPECT_EQ (p->getName (100), "Parameter5");
    EXPECT_EQ (owner.getParam (-1), nullptr);
    EXPECT_EQ (owner.getParamAt (6), nullptr);

    // Groups are given as start, end and name; index 2, where the two groups meet, is named
    // Second, and index 5, beyond both, gets an empty name.
    owner.groups.add ({ 0, 2, "First" });
    owner.groups.add ({ 2, 4, "Second" });
    EXPECT_EQ (owner.getGroupName (2), "Second");
    EXPECT_EQ (owner.getGroupName (5), "");

    // The menu lists one item per parameter, six here, and ticks the one passed in, parameter 1,
    // whose item ID the test expects to be 30001.
    auto menu = buildParameterMenu (&owner, owner.getParamAt (1));
    int items = 0, ticked = -1;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        if (it.getItem().isTicked)
            ticked = it.getItem().itemID;
        ++items;
    }
    EXPECT_EQ (items, 6);
    EXPECT_EQ (ticked, 30001);
}

} // namespace MidiParamTestCases
