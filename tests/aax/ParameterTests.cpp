// Parameters: steps, texts, names, identifiers, host automation and the registry.
#include "AAX_CLinearTaperDelegate.h"
#include "AAX_CNumberDisplayDelegate.h"
#include "AAX_CParameter.h"
#include "AAX_CParameterRegistry.h"
#include "AAX_VAutomationDelegate.h"
#include "TestHost.h"

#include <gtest/gtest.h>

#include <locale>

using namespace aaxtest;

namespace
{
// Every test parameter uses a linear taper and a display that writes three decimals, as the
// "0.250" texts below show.
std::unique_ptr<AAX_CParameter<float>> MakeParameter (const char* id, float defaultValue = 0.0f, const char* name = "Gain")
{
    return std::make_unique<AAX_CParameter<float>> (id, AAX_CString (name), defaultValue,
                                                    AAX_CLinearTaperDelegate<float, 0>(), AAX_CNumberDisplayDelegate<float, 3>(), true);
}

std::string Text (const AAX_CString& s) { return s.StdString(); }

// Numbers written with a comma, as some hosts set the process locale.
struct CommaDecimal : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
};

// Counts destructor runs so the registry test can tell which parameters were deleted.
class CountedParameter : public AAX_CParameter<float>
{
public:
    using AAX_CParameter<float>::AAX_CParameter;
    ~CountedParameter() override { ++destroyed; }
    static inline int destroyed = 0;
};
} // namespace

TEST (AaxParameters, StepsMapNormalisedValuesAndBack)
{
    auto p = MakeParameter ("p");
    struct Case { uint32_t steps; double normalized; uint32_t step; };
    // The results fit rounding normalized × (steps − 1) to the nearest step after clamping: 0.34
    // with 11 steps gives 3.4, so step 3; 0.5 with 2 steps gives 1; 1.7 and −3.0 clamp to the last
    // and first steps; one step always gives 0.
    for (const Case& c : { Case { 2, 0.49, 0 }, Case { 2, 0.5, 1 }, Case { 2, 1.7, 1 }, Case { 2, -3.0, 0 },
                           Case { 1, 0.9, 0 }, Case { 11, 0.34, 3 }, Case { 128, 1.0, 127 } })
    {
        p->SetNumberOfSteps (c.steps);
        EXPECT_EQ (p->GetStepValueFromNormalizedValue (c.normalized), c.step) << c.steps << " " << c.normalized;
    }
    p->SetNumberOfSteps (1);
    // With one step, every step maps to 0.0; with five steps, step 1 is 1/4 = 0.25 and step 9
    // clamps to 1.0.
    EXPECT_EQ (p->GetNormalizedValueFromStep (5), 0.0);
    p->SetNumberOfSteps (5);
    EXPECT_DOUBLE_EQ (p->GetNormalizedValueFromStep (1), 0.25);
    EXPECT_DOUBLE_EQ (p->GetNormalizedValueFromStep (9), 1.0);
    p->SetStepValue (3);
    EXPECT_EQ (p->GetStepValue(), 3u);
    EXPECT_EQ (p->GetType(), AAX_eParameterType_Continuous);
}

TEST (AaxParameters, ValueTextsWithAndWithoutAMaximumLength)
{
    auto p = MakeParameter ("p", 0.25f);
    struct Case { int32_t maxLength; const char* text; };
    // Lengths of 5 and above keep "0.250"; 4 cuts to "0.25"; 2 gives "0" rather than "0."; 0 and
    // −1 still succeed and replace "old" with empty text.
    for (const Case& c : { Case { 99, "0.250" }, Case { 5, "0.250" }, Case { 4, "0.25" }, Case { 2, "0" }, Case { 1, "0" },
                           Case { 0, "" }, Case { -1, "" } })
    {
        AAX_CString text ("old");
        EXPECT_TRUE (p->GetValueString (c.maxLength, &text));
        EXPECT_EQ (Text (text), c.text) << c.maxLength;
    }
    AAX_CString text;
    // 1.2 lies beyond the range and is shown as the maximum, "1.000".
    EXPECT_TRUE (p->GetStringFromNormalizedValue (1.2, text));
    EXPECT_EQ (Text (text), "1.000");
    double normalized = -1.0;
    EXPECT_TRUE (p->GetNormalizedValueFromString (AAX_CString ("0.75"), &normalized));
    EXPECT_DOUBLE_EQ (normalized, 0.75);
    EXPECT_FALSE (p->GetNormalizedValueFromString (AAX_CString ("loud"), &normalized));
    EXPECT_FALSE (p->SetValueFromString (AAX_CString ("loud")));
}

TEST (AaxParameters, TextsIgnoreTheHostsLocale)
{
    // All three texts are produced while the comma locale is global; it is restored before the
    // checks so later tests run under the original locale.
    const std::locale previous = std::locale::global (std::locale (std::locale::classic(), new CommaDecimal));
    auto p = MakeParameter ("p", 0.5f);
    AAX_CString text;
    p->GetValueString (&text);
    double normalized = 0.0;
    const bool parsed = p->GetNormalizedValueFromString (AAX_CString ("0.25"), &normalized);
    AAX_CString appended;
    appended.AppendNumber (1.5);
    std::locale::global (previous);

    EXPECT_EQ (Text (text), "0.500");
    EXPECT_TRUE (parsed);
    EXPECT_DOUBLE_EQ (normalized, 0.25);
    EXPECT_EQ (Text (appended), "1.500");
}

TEST (AaxParameters, ShortenedNamesPickTheLongestThatFits)
{
    auto p = MakeParameter ("p", 0.0f, "Frequency");
    // With no short names stored, the full name comes back even when it is longer than asked.
    EXPECT_EQ (Text (p->ShortenedName (3)), "Frequency"); // none stored
    p->AddShortenedName ("Frq");
    p->AddShortenedName ("Freq");
    p->AddShortenedName ("F");
    struct Case { int32_t length; const char* name; };
    // The longest stored name that fits is chosen; −1 and lengths of 9 or more give the full name,
    // and when nothing fits, as at 2, 1 and 0, the shortest, "F", comes back.
    for (const Case& c : { Case { -1, "Frequency" }, Case { 9, "Frequency" }, Case { 20, "Frequency" }, Case { 4, "Freq" },
                           Case { 5, "Freq" }, Case { 3, "Frq" }, Case { 2, "F" }, Case { 1, "F" }, Case { 0, "F" } })
        EXPECT_EQ (Text (p->ShortenedName (c.length)), c.name) << c.length;
}

TEST (AaxParameters, BadIdentifiersAndStepCountsAreReportedAndRepaired)
{
    TestHost host;
    ScopedHostServices services (host.Host());
    const std::string id40 (40, 'i');
    auto p = MakeParameter (id40.c_str());
    // A 40-character identifier is cut to 31 characters and a step count of 0 becomes 128; each
    // repair raises one assertion through the host services, in that order.
    EXPECT_EQ (std::string (p->Identifier()), std::string (31, 'i'));
    p->SetNumberOfSteps (0);
    EXPECT_EQ (p->GetNumberOfSteps(), 128u);

    const auto assertions = host.hostServices->Assertions();
    ASSERT_EQ (assertions.size(), 2u);
    EXPECT_EQ (assertions[0].note, "len < eParemeterDefaultMaxIdentifierSize");
    EXPECT_EQ (assertions[0].line, 194);
    EXPECT_EQ (assertions[1].note, "0 < numSteps");
    EXPECT_EQ (assertions[1].line, 834);
    EXPECT_EQ (assertions[1].file, "AAX_SDK/Interfaces/AAX_CParameter");
}

TEST (AaxParameters, OnlyFloatReadsAndWritesAnswer)
{
    auto p = MakeParameter ("p", 0.5f);
    bool b = true;
    int32_t i = 7;
    double d = 2.0;
    float f = 0.0f;
    // A float parameter refuses bool, int32 and double reads and writes, returning false.
    EXPECT_FALSE (p->GetValueAsBool (&b));
    EXPECT_FALSE (p->GetValueAsInt32 (&i));
    EXPECT_FALSE (p->GetValueAsDouble (&d));
    EXPECT_TRUE (p->GetValueAsFloat (&f));
    EXPECT_EQ (f, 0.5f);
    EXPECT_FALSE (p->SetValueWithBool (true));
    EXPECT_FALSE (p->SetValueWithDouble (0.9));
    EXPECT_TRUE (p->SetValueWithFloat (0.75f));
    EXPECT_DOUBLE_EQ (p->GetNormalizedValue(), 0.75);
    // CloneValue returns a new object that the caller owns, holding the current value and the
    // identifier.
    std::unique_ptr<AAX_IParameterValue> value (p->CloneValue());
    EXPECT_TRUE (value->GetValueAsFloat (&f));
    EXPECT_EQ (f, 0.75f);
    EXPECT_STREQ (value->Identifier(), "p");
}

TEST (AaxParameters, WithADelegateTheValueChangesOnlyWhenTheHostPushesIt)
{
    TestHost host;
    AAX_VAutomationDelegate automation (host.Host());
    AAX_CParameterRegistry registry;
    registry.SetAutomationDelegate (&automation);
    registry.AddParameter (MakeParameter ("Gain", 0.25f).release());
    AAX_IParameter* p = registry.GetParameterByID ("Gain");

    // With a delegate, the write succeeds but only asks the host: it registers, touches, sets and
    // releases, and the stored value stays 0.25.
    EXPECT_TRUE (p->SetValueWithFloat (0.8f));
    EXPECT_DOUBLE_EQ (p->GetNormalizedValue(), 0.25);
    const std::vector<std::string> requested { "register Gain", "touch Gain", "set Gain 0.800000", "release Gain" };
    EXPECT_EQ (host.AutomationCalls(), requested);

    // The host pushes the requested value back through UpdateNormalizedValue, which stores it and
    // reports it as current.
    host.DeliverValueRequests ([&] (const std::string& id, double value) { registry.GetParameterByID (id.c_str())->UpdateNormalizedValue (value); });
    EXPECT_NEAR (p->GetNormalizedValue(), 0.8, 1e-6);
    EXPECT_EQ (host.AutomationCalls().back(), "current Gain 0.800000");

    // Pushing the value it already has reports nothing more.
    const size_t calls = host.AutomationCalls().size();
    p->UpdateNormalizedValue (0.8);
    EXPECT_EQ (host.AutomationCalls().size(), calls);

    // Removing the parameters unregisters them; the one live host reference left belongs to the
    // delegate.
    registry.RemoveAll();
    EXPECT_EQ (host.AutomationCalls().back(), "unregister Gain");
    EXPECT_EQ (host.Live(), 1); // the delegate's own reference
}

TEST (AaxParameters, RegistryFindsByIdentifierAndIndexAndRefusesDuplicatesWithoutLeaking)
{
    TestHost host;
    ScopedHostServices services (host.Host());
    AAX_CParameterRegistry registry;
    // A null parameter is ignored, so the count below is 2.
    registry.Add (nullptr);
    const int destroyedBefore = CountedParameter::destroyed;
    auto make = [] (const char* id)
    {
        return new CountedParameter (id, AAX_CString (id), 0.0f, AAX_CLinearTaperDelegate<float, 0>(), AAX_CNumberDisplayDelegate<float, 3>());
    };
    registry.Add (make ("A"));
    registry.Add (make ("B"));
    // A second "A" is refused, deleted at once and reported by one assertion.
    registry.Add (make ("A"));
    EXPECT_EQ (CountedParameter::destroyed, destroyedBefore + 1);
    EXPECT_EQ (host.hostServices->Assertions().size(), 1u);

    EXPECT_EQ (registry.Count(), 2);
    // Indices follow insertion order; unknown or null identifiers give −1, and out-of-range
    // indices give nullptr.
    EXPECT_EQ (registry.IndexOfIdentifier ("B"), 1);
    EXPECT_EQ (registry.IndexOfIdentifier ("C"), -1);
    EXPECT_EQ (registry.IndexOfIdentifier (nullptr), -1);
    EXPECT_EQ (registry.FindByIdentifier (nullptr), nullptr);
    EXPECT_STREQ (registry.ParameterAt (0)->Identifier(), "A");
    EXPECT_EQ (registry.ParameterAt (2), nullptr);
    EXPECT_EQ (registry.ParameterAt (-1), nullptr);
    registry.RemoveAll();
    // RemoveAll deletes the two remaining parameters, making three destructions in all.
    EXPECT_EQ (CountedParameter::destroyed, destroyedBefore + 3);
}
