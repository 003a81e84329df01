// Runs a host-facing operation so that no exception reaches the host: a rejected result code
// answers with its code, anything else with -20042; both are traced. Any thread.
#pragma once

#include "AAX_Assert.h"
#include "AAX_Errors.h"
#include "AAX_Exception.h"

#include <exception>

namespace AAX_CHostGuard
{
    // Traces "<where> exception caught: <text>" at high priority.
    void TraceCaught (const char* where, const char* text) noexcept;

    template <typename Operation>
    AAX_Result Call (const char* where, Operation&& operation) noexcept
    {
        try
        {
            return operation();
        }
        catch (const AAX::Exception::ResultError& error)
        {
            TraceCaught (where, error.What().c_str());
            return error.Result();
        }
        catch (const AAX::Exception::Any& error)
        {
            TraceCaught (where, error.What().c_str());
        }
        catch (const std::exception& error)
        {
            TraceCaught (where, error.what());
        }
        catch (...)
        {
            TraceCaught (where, "unknown");
        }
        return AAX_ERROR_UNKNOWN_EXCEPTION;
    }
} // namespace AAX_CHostGuard
