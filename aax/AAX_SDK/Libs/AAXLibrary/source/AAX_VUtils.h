// Helpers the host-service wrappers share: acquiring, creating and releasing host interfaces.
#pragma once

#include "AAX_ACF.h"
#include "AAX_Exception.h"

namespace AAX_VUtils
{
    // The interface iid of an object, or null when the object is null or does not answer it.
    template <typename Interface>
    Interface* Acquire (IACFUnknown* object, const acfIID& iid)
    {
        if (object == nullptr)
            return nullptr;
        void* out = nullptr;
        if (object->QueryInterface (iid, &out) != ACF_OK)
            return nullptr;
        return static_cast<Interface*> (out);
    }

    // Releases a counted reference and clears the pointer.
    template <typename Interface>
    void Release (Interface*& reference)
    {
        if (reference != nullptr)
            reference->Release();
        reference = nullptr;
    }

    // The host's component factory of an object; null when it answers a failure. A success with a
    // null object throws AAX::Exception::ACFError (0x80000005).
    IACFComponentFactory* AcquireFactory (IACFUnknown* object);

    // A new host object made by the factory, or null when it refuses.
    template <typename Interface>
    Interface* Create (IACFComponentFactory* factory, const acfCLSID& clsid, const acfIID& iid)
    {
        if (factory == nullptr)
            return nullptr;
        void* out = nullptr;
        if (factory->CreateComponent (clsid, nullptr, iid, &out) != ACF_OK)
            return nullptr;
        return static_cast<Interface*> (out);
    }

    // Clears a pointer out argument before a default answer; ignores null.
    template <typename T>
    void Zero (T* out)
    {
        if (out != nullptr)
            *out = T {};
    }
} // namespace AAX_VUtils
