// Result codes, the checked result and the trace/assertion path to the host.
#include "AAX_Assert.h"
#include "AAX_Exception.h"
#include "TestHost.h"

#include <gtest/gtest.h>

using namespace aaxtest;

TEST (AaxResultCodes, EveryNamedCodeAndTheRangesAroundThem)
{
    // Named codes run from -20001 to -20046, with -20029 unnamed; -20600 down to -21000 inclusive
    // is the plug-in range, so -20599 and -21001 fall outside it, and positive or unlisted codes
    // are unknown.
    const std::vector<std::pair<AAX_Result, std::string>> cases {
        { 0, "AAX_SUCCESS" },
        { -20001, "AAX_ERROR_INVALID_PARAMETER_ID" }, { -20002, "AAX_ERROR_INVALID_STRING_CONVERSION" },
        { -20003, "AAX_ERROR_INVALID_METER_INDEX" }, { -20004, "AAX_ERROR_NULL_OBJECT" },
        { -20005, "AAX_ERROR_OLDER_VERSION" }, { -20006, "AAX_ERROR_INVALID_CHUNK_INDEX" },
        { -20007, "AAX_ERROR_INVALID_CHUNK_ID" }, { -20008, "AAX_ERROR_INCORRECT_CHUNK_SIZE" },
        { -20009, "AAX_ERROR_UNIMPLEMENTED" }, { -20010, "AAX_ERROR_INVALID_PARAMETER_INDEX" },
        { -20011, "AAX_ERROR_NOT_INITIALIZED" }, { -20012, "AAX_ERROR_ACF_ERROR" },
        { -20013, "AAX_ERROR_INVALID_METER_TYPE" }, { -20014, "AAX_ERROR_CONTEXT_ALREADY_HAS_METERS" },
        { -20015, "AAX_ERROR_NULL_COMPONENT" }, { -20016, "AAX_ERROR_PORT_ID_OUT_OF_RANGE" },
        { -20017, "AAX_ERROR_FIELD_TYPE_DOES_NOT_SUPPORT_DIRECT_ACCESS" }, { -20018, "AAX_ERROR_DIRECT_ACCESS_OUT_OF_BOUNDS" },
        { -20019, "AAX_ERROR_FIFO_FULL" }, { -20020, "AAX_ERROR_INITIALIZING_PACKET_STREAM_THREAD" },
        { -20021, "AAX_ERROR_POST_PACKET_FAILED" }, { -20022, "AAX_RESULT_PACKET_STREAM_NOT_EMPTY" },
        { -20023, "AAX_RESULT_ADD_FIELD_UNSUPPORTED_FIELD_TYPE" }, { -20024, "AAX_ERROR_MIXER_THREAD_FALLING_BEHIND" },
        { -20025, "AAX_ERROR_INVALID_FIELD_INDEX" }, { -20026, "AAX_ERROR_MALFORMED_CHUNK" },
        { -20027, "AAX_ERROR_TOD_BEHIND" }, { -20028, "AAX_RESULT_NEW_PACKET_POSTED" },
        { -20029, "<unknown error code>" },
        { -20030, "AAX_ERROR_PLUGIN_NULL_PARAMETER" }, { -20031, "AAX_ERROR_NOTIFICATION_FAILED" },
        { -20032, "AAX_ERROR_INVALID_VIEW_SIZE" }, { -20033, "AAX_ERROR_SIGNED_INT_OVERFLOW" },
        { -20034, "AAX_ERROR_NO_COMPONENTS" }, { -20035, "AAX_ERROR_DUPLICATE_EFFECT_ID" },
        { -20036, "AAX_ERROR_DUPLICATE_TYPE_ID" }, { -20037, "AAX_ERROR_EMPTY_EFFECT_NAME" },
        { -20038, "AAX_ERROR_UNKNOWN_PLUGIN" }, { -20039, "AAX_ERROR_PROPERTY_UNDEFINED" },
        { -20040, "AAX_ERROR_INVALID_PATH" }, { -20041, "AAX_ERROR_UNKNOWN_ID" },
        { -20042, "AAX_ERROR_UNKNOWN_EXCEPTION" }, { -20043, "AAX_ERROR_INVALID_ARGUMENT" },
        { -20044, "AAX_ERROR_NULL_ARGUMENT" }, { -20045, "AAX_ERROR_INVALID_INTERNAL_DATA" },
        { -20046, "AAX_ERROR_ARGUMENT_BUFFER_OVERFLOW" },
        { -20600, "plug-in defined error" }, { -21000, "plug-in defined error" }, { -20800, "plug-in defined error" },
        { -20599, "<unknown error code>" }, { -21001, "<unknown error code>" }, { -20047, "<unknown error code>" },
        { 1, "<unknown error code>" }, { -333, "<unknown error code>" },
    };
    // The code is streamed into the failure message so that a mismatch names the code that failed.
    for (const auto& [code, name] : cases)
        EXPECT_EQ (AAX_ResultCodeName (code), name) << code;

    // A description is the name followed by the code in parentheses, including in the plug-in
    // range.
    EXPECT_EQ (AAX_ResultCodeDescription (-20009), "AAX_ERROR_UNIMPLEMENTED (-20009)");
    EXPECT_EQ (AAX_ResultCodeDescription (-20600), "plug-in defined error (-20600)");
}

TEST (AaxResultCodes, ExceptionTextsJoinDescriptionFunctionAndLine)
{
    EXPECT_EQ (AAX::Exception::ResultError (-20004).What(), "AAX_ERROR_NULL_OBJECT (-20004)");
    // The function is appended as " func:" and the line as " line:"; an empty function is left
    // out.
    EXPECT_EQ (AAX::Exception::ResultError (-20004, "Describe").What(), "AAX_ERROR_NULL_OBJECT (-20004) func:Describe");
    EXPECT_EQ (AAX::Exception::Any ("broken", "", "12").What(), "broken line:12");
    EXPECT_EQ (AAX::Exception::Any ("broken", "f", "12").What(), "broken func:f line:12");
}

TEST (AaxResultCodes, CheckedResultThrowsTracesAndKeepsTheError)
{
    TestHost host;
    ScopedHostServices services (host.Host());

    AAX_CheckedResult checked;
    EXPECT_NO_THROW (checked = AAX_SUCCESS);
    EXPECT_TRUE (host.hostServices->Traces().empty());

    try
    {
        // Assigning an error that is not accepted throws from the assignment itself, so the next
        // statement is never reached.
        checked = AAX_ERROR_NULL_OBJECT;
        FAIL() << "no exception";
    }
    catch (const AAX::Exception::ResultError& error)
    {
        EXPECT_EQ (error.Result(), -20004);
    }
    // The thrown error is not stored as the result, which stays 0, but LastError keeps it.
    EXPECT_EQ (checked.Result(), 0);
    EXPECT_EQ (checked.LastError(), -20004);
    const auto traces = host.hostServices->Traces();
    ASSERT_EQ (traces.size(), 1u);
    // One trace, tagged 0x4000000, is sent before throwing.
    EXPECT_EQ (traces[0].first, 0x4000000);
    EXPECT_EQ (traces[0].second, "AAX_CheckedResult - throwing AAX_ERROR_NULL_OBJECT (-20004)");

    // Once -20009 is accepted, assigning it stores it without throwing.
    checked.AddAcceptedResult (-20009);
    EXPECT_NO_THROW (checked = -20009);
    EXPECT_EQ (checked.Result(), -20009);
}

TEST (AaxResultCodes, WithoutHostServicesNothingIsTracedOrAsserted)
{
    // Depends on no earlier test leaving host services installed.
    ASSERT_EQ (AAX_CHostServices::Get(), nullptr);
    AAX_CheckedResult checked;
    EXPECT_THROW (checked = -20004, AAX::Exception::ResultError);
    // Without host services, tracing and asserting report 0 and send nothing, while the checked
    // result still throws.
    EXPECT_EQ (AAX_TraceMessage (0x8000000, "%s", "dropped"), 0);
    EXPECT_EQ (AAX_AssertMessage ("file", 1, "x"), 0);
}

TEST (AaxResultCodes, TracesAreCutTo511CharactersAndAssertionsCarryTheirSite)
{
    TestHost host;
    ScopedHostServices services (host.Host());

    const std::string longText (600, 'x');
    // The 600-character message reaches the host cut to 511 characters.
    EXPECT_EQ (AAX_TraceMessage (0x8000000, "%s", longText.c_str()), 0);
    // A null format fails with AAX_ERROR_PRINTF_FAILED and sends no trace, so only one trace is
    // recorded.
    EXPECT_EQ (AAX_TraceMessage (0x8000000, nullptr), AAX_ERROR_PRINTF_FAILED);
    EXPECT_EQ (AAX_AssertMessage ("AAX_SDK/Interfaces/AAX_CParameter", 834, "0 < numSteps"), 0);

    const auto traces = host.hostServices->Traces();
    ASSERT_EQ (traces.size(), 1u);
    EXPECT_EQ (traces[0].second, std::string (511, 'x'));
    const auto assertions = host.hostServices->Assertions();
    ASSERT_EQ (assertions.size(), 1u);
    EXPECT_EQ (assertions[0].file, "AAX_SDK/Interfaces/AAX_CParameter");
    EXPECT_EQ (assertions[0].line, 834);
    EXPECT_EQ (assertions[0].note, "0 < numSteps");
    // The assertion arrives with its file, line and note as given, and with flags 1.
    EXPECT_EQ (assertions[0].flags, 1);
}

TEST (AaxResultCodes, StartingTwiceKeepsTheFirstServicesAndShutDownReleasesThem)
{
    TestHost first, second;
    AAX_CHostServices::Set (first.Host());
    AAX_VHostServices* services = AAX_CHostServices::Get();
    // A second Set while services exist is ignored and takes no reference on the second host.
    AAX_CHostServices::Set (second.Host());
    EXPECT_EQ (AAX_CHostServices::Get(), services);
    EXPECT_EQ (second.Live(), 0);
    // Setting null shuts the services down and releases every reference held on the first host.
    AAX_CHostServices::Set (nullptr);
    EXPECT_EQ (AAX_CHostServices::Get(), nullptr);
    EXPECT_EQ (first.Live(), 0);
}
