// Plug-in side of a property map: numbered properties of a description.
#pragma once

#include "AAX.h"
#include "AAX_Enums.h"

// A forward declaration is enough because GetIUnknown only returns a pointer.
class AAX_IACFPropertyMap;

// Getters answer with AAX_CBoolean and write through pointers, while adders and the remover return
// AAX_Result.
class AAX_IPropertyMap
{
public:
    virtual ~AAX_IPropertyMap() = default;
    virtual AAX_CBoolean GetProperty (AAX_EProperty id, AAX_CPropertyValue* value) const = 0;          // 1
    // The value comes back as an untyped const void pointer, whichever AddPointerProperty overload
    // stored it.
    virtual AAX_CBoolean GetPointerProperty (AAX_EProperty id, const void** value) const = 0;          // 2
    virtual AAX_Result AddProperty (AAX_EProperty id, AAX_CPropertyValue value) = 0;                   // 3
    // The const char* overload is an exact match for string arguments, so they pick this form
    // rather than converting to const void*.
    virtual AAX_Result AddPointerProperty (AAX_EProperty id, const char* value) = 0;                   // 4
    virtual AAX_Result AddPointerProperty (AAX_EProperty id, const void* value) = 0;                   // 5
    virtual AAX_Result RemoveProperty (AAX_EProperty id) = 0;                                          // 6
    // ids points to num consecutive triads.
    virtual AAX_Result AddPropertyWithIDArray (AAX_EProperty id, const AAX_SPlugInIdentifierTriad* ids, uint32_t num) = 0; // 7
    // Writes back both a pointer to the stored triads and their count.
    virtual AAX_CBoolean GetPropertyWithIDArray (AAX_EProperty id, const AAX_SPlugInIdentifierTriad** ids, uint32_t* num) const = 0; // 8
    virtual AAX_IACFPropertyMap* GetIUnknown() = 0;                                                   // 9: V3, else V2, else V1
};
