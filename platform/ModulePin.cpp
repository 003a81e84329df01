#include "platform/ModulePin.h"

#include <dlfcn.h>
#include <link.h>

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

bool isInLoadableModule() noexcept
{
    struct Search
    {
        ElfW (Addr) address = 0;
        bool first = true;
        bool inProgram = false;
    } search;
    search.address = reinterpret_cast<ElfW (Addr)> (&isInLoadableModule);

    // The program itself is always listed first.
    dl_iterate_phdr ([] (dl_phdr_info* object, size_t, void* data) -> int {
        auto& s = *static_cast<Search*> (data);
        const bool program = s.first;
        s.first = false;

        for (ElfW (Half) i = 0; i < object->dlpi_phnum; ++i)
        {
            const auto& segment = object->dlpi_phdr[i];
            const auto start = object->dlpi_addr + segment.p_vaddr;
            if (segment.p_type == PT_LOAD && s.address >= start && s.address < start + segment.p_memsz)
            {
                s.inProgram = program;
                return 1;
            }
        }
        return 0;
    }, &search);

    return ! search.inProgram;
}

void reportToModuleTestHook (const char* event, const char* detail) noexcept
{
    using Hook = void (*) (const char*, const char*);
    static const auto hook = reinterpret_cast<Hook> (dlsym (RTLD_DEFAULT, "qvModuleTestHook"));

    if (hook != nullptr)
        hook (event, detail);
}
