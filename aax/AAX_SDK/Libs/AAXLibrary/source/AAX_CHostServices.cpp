/*
 * Keeps one host-services wrapper in an atomic pointer: Set creates it only when none exists and
 * the host is non-null, Reset swaps in null and deletes the old one, Get reads it.
 */
#include "AAX_CHostServices.h"

#include "AAX_VHostServices.h"

#include <atomic>

namespace
{
    std::atomic<AAX_VHostServices*> gHostServices { nullptr };
}

void AAX_CHostServices::Set (IACFUnknown* host)
{
    if (host != nullptr)
    {
        if (gHostServices.load() == nullptr)
            gHostServices.store (new AAX_VHostServices (host));
    }
    else
    {
        Reset();
    }
}

void AAX_CHostServices::Reset()
{
    delete gHostServices.exchange (nullptr);
}

AAX_VHostServices* AAX_CHostServices::Get() noexcept
{
    return gHostServices.load();
}
