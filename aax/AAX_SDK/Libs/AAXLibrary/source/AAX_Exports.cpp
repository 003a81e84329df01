// The module's seven exports. Never compiled alone: the plug-in's client includes this file,
// next to its description entry GetEffectDescriptions and its step before an unload,
// prepareModuleUnload (both C++ linkage). No exception leaves an export.
#include "AAX_CHostServices.h"
#include "AAX_Init.h"
#include "AAX_Version.h"
#include "CACFUnknown.h"

#if defined (__GNUC__)
 #define AAX_EXPORT __attribute__ ((visibility ("default")))
#else
 #define AAX_EXPORT
#endif

AAX_Result GetEffectDescriptions (AAX_ICollection* collection);

// Hosts shut the module down before they unload it: the plug-in ends its own threads there (or
// keeps its code mapped for one that does not end), since inside the unload it is too late.
void prepareModuleUnload();

extern "C"
{
AAX_EXPORT ACFRESULT ACFRegisterPlugin (IACFUnknown* hostDefinition, IACFPluginDefinition** definition)
{
    try
    {
        return AAXRegisterPlugin (hostDefinition, definition);
    }
    catch (...)
    {
        return ACF_E_UNEXPECTED;
    }
}

AAX_EXPORT ACFRESULT ACFRegisterComponent (IACFUnknown*, acfUInt32, IACFUnknown** component)
{
    if (component != nullptr)
        *component = nullptr;
    return ACF_OK;
}

AAX_EXPORT ACFRESULT ACFGetClassFactory (IACFUnknown*, const acfCLSID&, const acfIID&, void** factory)
{
    if (factory != nullptr)
        *factory = nullptr;
    return -20009; // AAX_ERROR_UNIMPLEMENTED: the host creates effects through their procedures
}

AAX_EXPORT ACFRESULT ACFCanUnloadNow()
{
    return CACFUnknown::GetActiveObjectCount();
}

AAX_EXPORT ACFRESULT ACFStartup (IACFUnknown* host)
{
    try
    {
        AAX_CHostServices::Set (host);
        return ACF_OK;
    }
    catch (...)
    {
        return ACF_E_UNEXPECTED;
    }
}

AAX_EXPORT ACFRESULT ACFShutdown (IACFUnknown*)
{
    // The host services are let go whatever the plug-in's step did: the host unloads next.
    ACFRESULT result = ACF_OK;
    try
    {
        prepareModuleUnload();
    }
    catch (...)
    {
        result = ACF_E_UNEXPECTED;
    }

    try
    {
        AAX_CHostServices::Reset();
    }
    catch (...)
    {
        result = ACF_E_UNEXPECTED;
    }
    return result;
}

AAX_EXPORT ACFRESULT ACFGetSDKVersion (uint64_t* version)
{
    if (version == nullptr)
        return ACF_E_POINTER;
    *version = AAX_SDK_VERSION;
    return ACF_OK;
}
} // extern "C"

#undef AAX_EXPORT
