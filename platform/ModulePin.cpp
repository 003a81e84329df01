#include "platform/ModulePin.h"

#include <dlfcn.h>

bool pinThisModule() noexcept
{
    Dl_info info {};
    if (dladdr (reinterpret_cast<void*> (&pinThisModule), &info) == 0 || info.dli_fname == nullptr)
        return false;

    // Opening it again with RTLD_NODELETE marks it never to be unmapped; RTLD_NOLOAD loads
    // nothing new. The handle is left open on purpose.
    // The main program is not found by its path (it is never unloaded anyway).
    return dlopen (info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}
