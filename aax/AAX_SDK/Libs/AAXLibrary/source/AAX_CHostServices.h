// The one process-wide host-services wrapper that every trace and assertion goes through.
// Set and cleared only at module start-up and shut-down, which overlap no other call.
#pragma once

#include "AAX_ACF.h"

class AAX_VHostServices;

namespace AAX_CHostServices
{
    // Host non-null and no wrapper yet: creates it. Host null: deletes the wrapper. Otherwise
    // nothing. May throw while the wrapper acquires the host's interfaces.
    void Set (IACFUnknown* host);

    // Deletes the wrapper when there is one.
    void Reset();

    // The wrapper, or null before start-up and after shut-down. Any thread.
    AAX_VHostServices* Get() noexcept;
} // namespace AAX_CHostServices
