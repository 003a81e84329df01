// The plug-in's description: effects, manufacturer and package.
#pragma once

#include "AAX.h"

// Forward declarations are enough here because this interface only passes these three types by
// pointer; code that calls their methods needs their own headers.
class AAX_IDescriptionHost;
class AAX_IEffectDescriptor;
class AAX_IPropertyMap;

// An abstract interface with no data members: every method is pure virtual, so a concrete
// collection must supply all ten, and the trailing numbers count the methods in declaration order.
class AAX_ICollection
{
public:
    virtual ~AAX_ICollection() = default;
    // The returned pointer has the same type that AddEffect takes, together with the effect's ID
    // string.
    virtual AAX_IEffectDescriptor* NewDescriptor() = 0;                                             // 1: owned by the collection
    virtual AAX_Result AddEffect (const char* effectID, AAX_IEffectDescriptor* descriptor) = 0;     // 2
    virtual AAX_Result SetManufacturerName (const char* name) = 0;                                  // 3
    virtual AAX_Result AddPackageName (const char* name) = 0;                                       // 4
    virtual AAX_Result SetPackageVersion (uint32_t version) = 0;                                    // 5
    virtual AAX_IPropertyMap* NewPropertyMap() = 0;                                                 // 6: owned by the collection
    virtual AAX_Result SetProperties (AAX_IPropertyMap* properties) = 0;                            // 7
    // The const and non-const overloads let a const collection still hand out a read-only
    // description host.
    virtual AAX_IDescriptionHost* DescriptionHost() = 0;                                            // 8
    virtual const AAX_IDescriptionHost* DescriptionHost() const = 0;                                // 9
    virtual IACFUnknown* HostDefinition() const = 0;                                                // 10
};
