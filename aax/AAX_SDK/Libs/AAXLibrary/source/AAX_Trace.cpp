/*
 * Sends trace and assertion messages to the host services object, doing nothing and reporting
 * success when no host services are available.
 */
#include "AAX_Assert.h"

#include "AAX_CHostServices.h"
#include "AAX_Errors.h"
#include "AAX_VHostServices.h"

#include <cstdarg>
#include <cstdio>

AAX_Result AAX_TraceMessage (int32_t priority, const char* format, ...)
{
    AAX_VHostServices* services = AAX_CHostServices::Get();
    if (services == nullptr)
        return AAX_SUCCESS;

    char text[512];
    va_list args;
    va_start (args, format);
    // A null format counts as a formatting failure; longer text is cut to 511 characters, which
    // vsnprintf does not report as an error.
    const int written = format != nullptr ? std::vsnprintf (text, sizeof (text), format, args) : -1;
    va_end (args);
    if (written < 0)
        return AAX_ERROR_PRINTF_FAILED;

    return services->Trace (priority, text);
}

AAX_Result AAX_AssertMessage (const char* sourcePath, int32_t line, const char* condition)
{
    AAX_VHostServices* services = AAX_CHostServices::Get();
    if (services == nullptr)
        return AAX_SUCCESS;
    return services->HandleAssertFailure (sourcePath, line, condition, AAX_eAssertFlags_Log);
}
