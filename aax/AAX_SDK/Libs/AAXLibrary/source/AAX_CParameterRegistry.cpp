/*
 * Owns its parameters and keeps each one twice: in insertion order for index access and in an
 * identifier map for direct lookup. Identifiers are unique, and RemoveAll or destruction deletes
 * every parameter.
 */
#include "AAX_CParameterRegistry.h"

#include "AAX_Assert.h"

#include <cstring>

AAX_CParameterRegistry::~AAX_CParameterRegistry() { RemoveAll(); }

void AAX_CParameterRegistry::Add (AAX_IParameter* parameter)
{
    if (parameter == nullptr)
        return;
    const char* identifier = parameter->Identifier();
    if (FindByIdentifier (identifier) != nullptr)
    {
        // The registry owns what it is given: a refused parameter must not leak.
        AAX_AssertMessage ("AAX_SDK/Libs/AAXLibrary/source/AAX_CParameterRegistry", 17, "NULL == FindByIdentifier (identifier)");
        delete parameter;
        return;
    }
    // Each added parameter gets the registry's automation delegate before it is stored.
    parameter->SetAutomationDelegate (mAutomationDelegate);
    mParameters.push_back (parameter);
    mByIdentifier.emplace (identifier, parameter);
}

AAX_IParameter* AAX_CParameterRegistry::FindByIdentifier (AAX_CParamID identifier)
{
    return const_cast<AAX_IParameter*> (FindByIdentifierConst (identifier));
}

const AAX_IParameter* AAX_CParameterRegistry::FindByIdentifierConst (AAX_CParamID identifier) const
{
    if (identifier == nullptr)
        return nullptr;
    const auto found = mByIdentifier.find (identifier);
    return found != mByIdentifier.end() ? found->second : nullptr;
}

int32_t AAX_CParameterRegistry::IndexOfIdentifier (AAX_CParamID identifier) const
{
    if (identifier == nullptr)
        return -1;
    // A linear scan in insertion order, so the result matches ParameterAt's index. Returns -1 for
    // a null or unknown identifier.
    for (size_t i = 0; i < mParameters.size(); ++i)
        if (std::strcmp (mParameters[i]->Identifier(), identifier) == 0)
            return static_cast<int32_t> (i);
    return -1;
}

AAX_IParameter* AAX_CParameterRegistry::ParameterAt (int32_t index) const
{
    // Valid indices run from 0 to Count() - 1. Anything else, negatives included, gives null.
    if (index < 0 || index >= Count())
        return nullptr;
    return mParameters[static_cast<size_t> (index)];
}

void AAX_CParameterRegistry::RemoveAll()
{
    for (AAX_IParameter* parameter : mParameters)
        delete parameter;
    // Both containers are emptied after the deletes, so neither keeps a pointer to a deleted
    // parameter.
    mParameters.clear();
    mByIdentifier.clear();
}
