// Traces and assertions sent to the host through the process-wide host services. Both are
// dropped while no host services exist. Any thread, while the module is started.
#pragma once

#include "AAX.h"
#include "AAX_Enums.h"

// Formats printf-style into 512 bytes (longer text is cut to 511 characters) and passes it to the
// host's trace. 0 without host services; -20051 when the text cannot be formatted.
AAX_Result AAX_TraceMessage (int32_t priority, const char* format, ...)
#if defined (__GNUC__)
    __attribute__ ((format (printf, 2, 3)))
#endif
    ;

// Passes the source path, line, condition text and flag 1 to the host's assertion operation.
// 0 without host services. Never stops the caller.
AAX_Result AAX_AssertMessage (const char* sourcePath, int32_t line, const char* condition);

// Checks a condition and reports it when false; the code after it goes on either way.
#define AAX_ASSERT_AT(condition, sourcePath, line) \
    do { if (! (condition)) AAX_AssertMessage ((sourcePath), (line), #condition); } while (false)

#define AAX_TRACE(priority, ...) AAX_TraceMessage ((priority), __VA_ARGS__)
