// The effect's parameters, in order and by identifier. Owns them. Host threads; no locks.
#pragma once

#include "AAX_IParameter.h"

#include <map>
#include <string>
#include <vector>

class AAX_IAutomationDelegate;

class AAX_CParameterRegistry
{
public:
    AAX_CParameterRegistry() = default;
    ~AAX_CParameterRegistry();

    void SetAutomationDelegate (AAX_IAutomationDelegate* delegate) noexcept { mAutomationDelegate = delegate; } // not owned
    AAX_IAutomationDelegate* GetAutomationDelegate() const noexcept { return mAutomationDelegate; }

    // Takes ownership. Null is ignored; a duplicate identifier is reported and the parameter deleted.
    void Add (AAX_IParameter* parameter);
    void AddParameter (AAX_IParameter* parameter) { Add (parameter); }

    AAX_IParameter* FindByIdentifier (AAX_CParamID identifier);                  // null when absent
    const AAX_IParameter* FindByIdentifierConst (AAX_CParamID identifier) const; // null when absent
    AAX_IParameter* GetParameterByID (AAX_CParamID identifier) { return FindByIdentifier (identifier); }
    const AAX_IParameter* GetParameterByID (AAX_CParamID identifier) const { return FindByIdentifierConst (identifier); }

    int32_t IndexOfIdentifier (AAX_CParamID identifier) const;                   // -1 when absent
    AAX_IParameter* ParameterAt (int32_t index) const;                           // null outside 0..count-1
    int32_t Count() const noexcept { return static_cast<int32_t> (mParameters.size()); }
    void RemoveAll();                                                            // deletes every parameter

private:
    AAX_IAutomationDelegate* mAutomationDelegate = nullptr;
    std::vector<AAX_IParameter*> mParameters;
    std::map<std::string, AAX_IParameter*> mByIdentifier;

    AAX_CParameterRegistry (const AAX_CParameterRegistry&) = delete;
    AAX_CParameterRegistry& operator= (const AAX_CParameterRegistry&) = delete;
};
