/*
 * Registers the plug-in with the host. It builds a collection wrapper over the host definition,
 * lets GetEffectDescriptions fill it, then queries the host collection for a plug-in definition
 * interface to hand back. Register does the work inside AAXRegisterPlugin's try block, where every
 * exception type is traced and turned into a result code, so none leaves the entry point.
 */
#include "AAX_Init.h"

#include "AAX_Assert.h"
#include "AAX_Errors.h"
#include "AAX_Exception.h"
#include "AAX_VCollection.h"

#include <exception>
#include <memory>

namespace
{
    void TraceCaught (const char* text)
    {
        AAX_TraceMessage (AAX_eTracePriorityHost_High, "AAXRegisterPlugin exception caught: %s", text);
    }

    AAX_Result Register (IACFUnknown* hostDefinition, IACFPluginDefinition** definition,
                         std::unique_ptr<AAX_VCollection>& collection)
    {
        // Assigned through the caller's unique_ptr so the wrapper is destroyed by
        // AAXRegisterPlugin on every path, including after a throw.
        collection = std::make_unique<AAX_VCollection> (hostDefinition);
        AAX_CheckedResult result;
        result = GetEffectDescriptions (collection.get());

        if (definition == nullptr)
            result = AAX_ERROR_NULL_ARGUMENT;
        *definition = nullptr;
        IACFUnknown* hostCollection = collection->GetIUnknown();
        void* out = nullptr;
        if (hostCollection == nullptr || hostCollection->QueryInterface (IID_IACFPluginDefinition, &out) != ACF_OK)
            result = AAX_ERROR_NULL_OBJECT;
        *definition = static_cast<IACFPluginDefinition*> (out);
        // Register always reports AAX_SUCCESS; any other code the host sees comes from the catch
        // blocks in AAXRegisterPlugin.
        return AAX_SUCCESS;
    }
}

AAX_Result AAXRegisterPlugin (IACFUnknown* hostDefinition, IACFPluginDefinition** definition)
{
    std::unique_ptr<AAX_VCollection> collection;
    AAX_Result result = AAX_SUCCESS;
    // A failed registration hands back nothing rather than what the pointer held before.
    if (definition != nullptr)
        *definition = nullptr;
    try
    {
        result = Register (hostDefinition, definition, collection);
    }
    catch (const AAX::Exception::ResultError& error)
    {
        // Caught first so that a result-carrying error keeps its own code instead of
        // AAX_ERROR_UNKNOWN_EXCEPTION.
        TraceCaught (error.What().c_str());
        result = error.Result();
    }
    catch (const AAX::Exception::Any& error)
    {
        TraceCaught (error.What().c_str());
        result = AAX_ERROR_UNKNOWN_EXCEPTION;
    }
    catch (const std::exception& error)
    {
        TraceCaught (error.what());
        result = AAX_ERROR_UNKNOWN_EXCEPTION;
    }
    catch (...)
    {
        TraceCaught ("unknown");
        result = AAX_ERROR_UNKNOWN_EXCEPTION;
    }
    collection.reset();
    return result;
}
