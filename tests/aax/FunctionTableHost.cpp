/*
 * Builds a host out of static tables of free functions laid out as the platform's C++ ABI lays out
 * a virtual table, so a library holding an IACFUnknown* reaches them only by slot index. Each
 * function takes its Object as the first argument, logs the object's name and the slot, and works
 * on state shared by all four objects: one reference count and the recorded traces and fields. The
 * library asks the host object for the factory or the controller, and asks the factory for host
 * services.
 */
#include "FunctionTableHost.h"

#include "AAX_IACFHost.h"
#include "AAX_UIDs.h"

#include <cstdlib>
#include <cstring>
#include <typeinfo>

namespace aaxtest
{
namespace
{
    using Object = FunctionTableHost::Object;

    // Each function passes its slot number by hand, and that number matches the function's index
    // in its table; Trace and GetSampleRate both log 4 because each is entry 4 of a different
    // table.
    void Record (Object* self, int slot) { self->host->calls.push_back ({ self->name, slot }); }

    // Clears the output first so a refusal leaves nullptr; the factory and the controller answer
    // no query at all, not even IID_IACFUnknown.
    ACFRESULT QueryInterface (Object* self, const acfIID& iid, void** out)
    {
        Record (self, 0);
        *out = nullptr;
        FunctionTableHost& host = *self->host;
        Object* answer = nullptr;
        // The host object hands out its factory and controller; the factory's products answer themselves.
        if (std::strcmp (self->name, "host") == 0)
        {
            if (iid == IID_IACFComponentFactory)  answer = &host.factory;
            else if (iid == IID_IAAXControllerV1) answer = &host.controller;
        }
        else if (std::strcmp (self->name, "hostServices") == 0 && iid == IID_IAAXHostServicesV1)
            answer = self;
        if (answer == nullptr)
            return ACF_E_NOINTERFACE;
        ++host.references;
        *out = answer;
        return ACF_OK;
    }

    // One count covers all four objects, so the value returned is host-wide rather than per
    // object.
    acfUInt32 AddRef (Object* self)  { Record (self, 1); return static_cast<acfUInt32> (++self->host->references); }
    acfUInt32 Release (Object* self) { Record (self, 2); return static_cast<acfUInt32> (--self->host->references); }

    // The outer unknown is ignored, and any class or interface other than the host-services pair
    // is refused.
    ACFRESULT CreateComponent (Object* self, const acfCLSID& clsid, IACFUnknown*, const acfIID& iid, void** out)
    {
        Record (self, 3);
        *out = nullptr;
        if (clsid != AAXCompID_HostServices || iid != IID_IAAXHostServicesV1)
            return ACF_E_NOINTERFACE;
        ++self->host->references;
        *out = &self->host->hostServices;
        return ACF_OK;
    }

    int32_t GetSampleRate (Object* self, float* rate)  { Record (self, 4); *rate = 44100.0f; return 0; }

    int32_t PostPacket (Object* self, int32_t field, const void*, uint32_t)
    {
        Record (self, 12);
        self->host->postedFields.push_back (field);
        return 0;
    }

    int32_t Trace (Object* self, int32_t, const char* text)
    {
        Record (self, 4);
        self->host->traces.push_back (text);
        return 0;
    }

    // A slot the tests never reach.
    void Unused() { std::abort(); }

    // offset-to-top and type information precede the slots, as the ABI expects of any table.
    template <size_t N>
    struct Table
    {
        std::ptrdiff_t offsetToTop;
        const std::type_info* type;
        // Objects point at slots, not at the start of the struct, so the offset and type sit just
        // before the address that entries are read from.
        const void* slots[N];
    };

    const void* Fn (void (*f)()) { return reinterpret_cast<const void*> (f); }
    template <typename F> const void* Fn (F* f) { return reinterpret_cast<const void*> (f); }

    const Table<3> kHostTable { 0, &typeid (IACFUnknown), { Fn (QueryInterface), Fn (AddRef), Fn (Release) } };
    const Table<4> kFactoryTable { 0, &typeid (IACFComponentFactory), { Fn (QueryInterface), Fn (AddRef), Fn (Release), Fn (CreateComponent) } };
    // Only the three IACFUnknown entries and entries 4 and 12 are live; reaching any other entry
    // aborts.
    const Table<20> kControllerTable { 0, &typeid (AAX_IACFController), {
        Fn (QueryInterface), Fn (AddRef), Fn (Release),
        Fn (Unused), Fn (GetSampleRate), Fn (Unused), Fn (Unused), Fn (Unused), Fn (Unused), Fn (Unused),
        Fn (Unused), Fn (Unused), Fn (PostPacket), Fn (Unused), Fn (Unused), Fn (Unused), Fn (Unused),
        Fn (Unused), Fn (Unused), Fn (Unused) } };
    const Table<5> kHostServicesTable { 0, &typeid (AAX_IACFHostServices), {
        Fn (QueryInterface), Fn (AddRef), Fn (Release), Fn (Unused), Fn (Trace) } };
} // namespace

FunctionTableHost::FunctionTableHost()
    : hostObject { kHostTable.slots, this, "host" },
      factory { kFactoryTable.slots, this, "factory" },
      controller { kControllerTable.slots, this, "controller" },
      hostServices { kHostServicesTable.slots, this, "hostServices" }
{
}

IACFUnknown* FunctionTableHost::Host()
{
    return reinterpret_cast<IACFUnknown*> (&hostObject);
}
} // namespace aaxtest
