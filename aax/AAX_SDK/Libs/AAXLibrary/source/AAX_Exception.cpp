/*
 * Names result codes and builds the messages of the exception types. Any joins a description with
 * an optional function and line to form its what text. ResultError describes a result code through
 * AAX_ResultCodeName, and ACFError formats an ACF status in hex. AAX_CheckedResult keeps a result
 * that is in its accepted set; any other result is recorded as the last error, traced, and thrown
 * as a ResultError.
 */
#include "AAX_Exception.h"

#include "AAX_Assert.h"

#include <cstdio>

namespace
{
    const char* const kNames[] = {
        "AAX_ERROR_INVALID_PARAMETER_ID", "AAX_ERROR_INVALID_STRING_CONVERSION", "AAX_ERROR_INVALID_METER_INDEX",
        "AAX_ERROR_NULL_OBJECT", "AAX_ERROR_OLDER_VERSION", "AAX_ERROR_INVALID_CHUNK_INDEX",
        "AAX_ERROR_INVALID_CHUNK_ID", "AAX_ERROR_INCORRECT_CHUNK_SIZE", "AAX_ERROR_UNIMPLEMENTED",
        "AAX_ERROR_INVALID_PARAMETER_INDEX", "AAX_ERROR_NOT_INITIALIZED", "AAX_ERROR_ACF_ERROR",
        "AAX_ERROR_INVALID_METER_TYPE", "AAX_ERROR_CONTEXT_ALREADY_HAS_METERS", "AAX_ERROR_NULL_COMPONENT",
        "AAX_ERROR_PORT_ID_OUT_OF_RANGE", "AAX_ERROR_FIELD_TYPE_DOES_NOT_SUPPORT_DIRECT_ACCESS",
        "AAX_ERROR_DIRECT_ACCESS_OUT_OF_BOUNDS", "AAX_ERROR_FIFO_FULL", "AAX_ERROR_INITIALIZING_PACKET_STREAM_THREAD",
        "AAX_ERROR_POST_PACKET_FAILED", "AAX_RESULT_PACKET_STREAM_NOT_EMPTY", "AAX_RESULT_ADD_FIELD_UNSUPPORTED_FIELD_TYPE",
        "AAX_ERROR_MIXER_THREAD_FALLING_BEHIND", "AAX_ERROR_INVALID_FIELD_INDEX", "AAX_ERROR_MALFORMED_CHUNK",
        "AAX_ERROR_TOD_BEHIND", "AAX_RESULT_NEW_PACKET_POSTED",
        // -20029 has no name; the list goes on at -20030.
        "AAX_ERROR_PLUGIN_NULL_PARAMETER", "AAX_ERROR_NOTIFICATION_FAILED", "AAX_ERROR_INVALID_VIEW_SIZE",
        "AAX_ERROR_SIGNED_INT_OVERFLOW", "AAX_ERROR_NO_COMPONENTS", "AAX_ERROR_DUPLICATE_EFFECT_ID",
        "AAX_ERROR_DUPLICATE_TYPE_ID", "AAX_ERROR_EMPTY_EFFECT_NAME", "AAX_ERROR_UNKNOWN_PLUGIN",
        "AAX_ERROR_PROPERTY_UNDEFINED", "AAX_ERROR_INVALID_PATH", "AAX_ERROR_UNKNOWN_ID",
        "AAX_ERROR_UNKNOWN_EXCEPTION", "AAX_ERROR_INVALID_ARGUMENT", "AAX_ERROR_NULL_ARGUMENT",
        "AAX_ERROR_INVALID_INTERNAL_DATA", "AAX_ERROR_ARGUMENT_BUFFER_OVERFLOW"
    };
    // The static_assert ties the table's size to the two code ranges used below: 28 names plus 17
    // names.
    constexpr int kNumNames = static_cast<int> (sizeof (kNames) / sizeof (kNames[0]));
    static_assert (kNumNames == 45, "named result codes");

    std::string JoinWhat (const std::string& description, const std::string& function, const std::string& line)
    {
        // Example: ("bad value", "Init", "42") gives "bad value func:Init line:42". Empty parts
        // are left out.
        std::string what = description;
        if (! function.empty())
            what += " func:" + function;
        if (! line.empty())
            what += " line:" + line;
        return what;
    }
} // namespace

const char* AAX_ResultCodeName (AAX_Result code)
{
    if (code == AAX_SUCCESS)
        return "AAX_SUCCESS";
    // Two contiguous ranges sit around the unnamed -20029. -20001 maps to index 0 and -20028 to
    // index 27. From -20030 on, the offset shifts by one, so -20030 maps to 28 and -20046 to 44.
    if (code <= -20001 && code >= -20028)
        return kNames[-20001 - code];
    if (code <= -20030 && code >= -20046)
        return kNames[-20002 - code];
    if (code >= AAX_ERROR_PLUGIN_BEGIN && code <= AAX_ERROR_PLUGIN_END)
        return "plug-in defined error";
    return "<unknown error code>";
}

std::string AAX_ResultCodeDescription (AAX_Result code)
{
    // Example: -20004 gives "AAX_ERROR_NULL_OBJECT (-20004)".
    return std::string (AAX_ResultCodeName (code)) + " (" + std::to_string (code) + ")";
}

AAX::Exception::Any::Any (std::string description, std::string function, std::string line)
    : mDescription (std::move (description)), mFunction (std::move (function)), mLine (std::move (line)),
      mWhat (JoinWhat (mDescription, mFunction, mLine))
{
}

AAX::Exception::ResultError::ResultError (AAX_Result result, std::string function, std::string line)
    : Any (AAX_ResultCodeDescription (result), std::move (function), std::move (line)), mResult (result)
{
}

namespace
{
    std::string DescribeStatus (ACFRESULT status)
    {
        // 32 bytes hold the 20 characters of "ACF error 0x" plus eight hex digits, with room for
        // the terminator.
        char text[32];
        std::snprintf (text, sizeof (text), "ACF error 0x%08X", static_cast<unsigned> (status));
        return text;
    }
}

AAX::Exception::ACFError::ACFError (ACFRESULT status) : Any (DescribeStatus (status)), mStatus (status) {}

// Construction goes through assignment, so constructing with a rejected code throws.
AAX_CheckedResult::AAX_CheckedResult (AAX_Result result) { *this = result; }

AAX_CheckedResult& AAX_CheckedResult::operator= (AAX_Result result)
{
    if (mAccepted.count (result) != 0)
    {
        mResult = result;
        return *this;
    }
    // Before throwing, the held result is reset to success and the rejected code is kept as the
    // last error.
    mResult = AAX_SUCCESS;
    mLastError = result;
    const AAX::Exception::ResultError error (result);
    AAX_TraceMessage (AAX_eTracePriorityHost_Normal, "AAX_CheckedResult - throwing %s", error.What().c_str());
    throw error;
}

void AAX_CheckedResult::AddAcceptedResult (AAX_Result result) { mAccepted.insert (result); }
// Leaves success as the only accepted result.
void AAX_CheckedResult::ResetAcceptedResults()                 { mAccepted = { AAX_SUCCESS }; }
// Resets both stored codes and leaves the accepted set unchanged.
void AAX_CheckedResult::Clear()                                { mResult = mLastError = AAX_SUCCESS; }
