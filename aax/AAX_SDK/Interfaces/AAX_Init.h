// Registration of the plug-in with the host, run by the module's ACFRegisterPlugin export.
#pragma once

#include "AAX.h"

class AAX_ICollection;

// The plug-in definition interface the host receives.
class IACFPluginDefinition : public IACFUnknown
{
protected:
    ~IACFPluginDefinition() = default;
};

// The plug-in's description entry, supplied by the plug-in (the framework's client): describes
// the effects into the collection. Called on the host's thread during registration.
AAX_Result GetEffectDescriptions (AAX_ICollection* collection);

// Wraps the host's definition object in a collection, lets the plug-in describe itself and hands
// the host its plug-in definition. Never throws: every exception becomes a traced result code.
AAX_Result AAXRegisterPlugin (IACFUnknown* hostDefinition, IACFPluginDefinition** definition);
