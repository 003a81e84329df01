#include "AAX_CHostGuard.h"

void AAX_CHostGuard::TraceCaught (const char* where, const char* text) noexcept
{
    try
    {
        AAX_TraceMessage (AAX_eTracePriorityHost_High, "%s exception caught: %s", where, text);
    }
    catch (...)
    {
        // The host's trace itself failed: nothing more can be reported.
    }
}
