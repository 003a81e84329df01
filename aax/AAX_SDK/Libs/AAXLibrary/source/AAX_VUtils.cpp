/*
 * Returns an object's component factory, or null when the object is null or refuses the query; an
 * accepted query that yields null throws.
 */
#include "AAX_VUtils.h"

IACFComponentFactory* AAX_VUtils::AcquireFactory (IACFUnknown* object)
{
    if (object == nullptr)
        return nullptr;
    void* out = nullptr;
    if (object->QueryInterface (IID_IACFComponentFactory, &out) != ACF_OK)
        return nullptr;
    if (out == nullptr)
        throw AAX::Exception::ACFError (ACF_E_POINTER);
    return static_cast<IACFComponentFactory*> (out);
}
