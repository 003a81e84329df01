/*
 * Wraps a host component descriptor. The constructor creates the version-1 object through the host
 * definition's factory and queries that same object for versions 2 and 3, either of which may be
 * null. Most methods forward to a single version through the QV macros, unwrapping property maps
 * to host objects on the way. AddProcessProc uses the version-3 call when it exists; otherwise it
 * reads plug-in IDs and proc pointers from the map and registers native and TI procs one by one.
 */
#include "AAX_VComponentDescriptor.h"

#include "AAX_Assert.h"
#include "AAX_Errors.h"
#include "AAX_UIDs.h"
#include "AAX_VPropertyMap.h"
#include "AAX_VUtils.h"

#include <vector>

namespace
{
    // Source path reported by the two asserts in ManuallyAddProcessProcs.
    constexpr const char* kSource = "AAX_SDK/Libs/AAXLibrary/source/AAX_VComponentDescriptor";

    // Hands the host the object behind a property map; a null map becomes a null host pointer
    // rather than a dereference.
    IACFUnknown* HostMap (AAX_IPropertyMap* map) { return map != nullptr ? map->GetIUnknown() : nullptr; }
}

AAX_VComponentDescriptor::AAX_VComponentDescriptor (IACFUnknown* hostDefinition)
{
    IACFComponentFactory* factory = AAX_VUtils::AcquireFactory (hostDefinition);
    mV1 = AAX_VUtils::Create<AAX_IACFComponentDescriptor> (factory, AAXCompID_ComponentDescriptor, IID_IAAXComponentDescriptorV1);
    AAX_VUtils::Release (factory);
    mV2 = AAX_VUtils::Acquire<AAX_IACFComponentDescriptor_V2> (mV1, IID_IAAXComponentDescriptorV2);
    mV3 = AAX_VUtils::Acquire<AAX_IACFComponentDescriptor_V3> (mV1, IID_IAAXComponentDescriptorV3);
    mHostDefinition = hostDefinition;
    if (mHostDefinition != nullptr)
        mHostDefinition->AddRef();
}

// Property map wrappers are destroyed first, then the interfaces in reverse order of acquisition,
// and the host definition last.
AAX_VComponentDescriptor::~AAX_VComponentDescriptor()
{
    mPropertyMaps.clear();
    AAX_VUtils::Release (mV3);
    AAX_VUtils::Release (mV2);
    AAX_VUtils::Release (mV1);
    AAX_VUtils::Release (mHostDefinition);
}

// A missing version-1 object answers AAX_ERROR_NULL_OBJECT, while a missing version-2 interface
// answers AAX_ERROR_UNIMPLEMENTED, so callers can tell an absent descriptor from an unsupported
// call.
#define QV_V1(call) return mV1 != nullptr ? mV1->call : AAX_ERROR_NULL_OBJECT
#define QV_V2(call) return mV2 != nullptr ? mV2->call : AAX_ERROR_UNIMPLEMENTED

AAX_Result AAX_VComponentDescriptor::Clear()                                  { QV_V1 (Clear()); }
AAX_Result AAX_VComponentDescriptor::AddAudioIn (AAX_CFieldIndex field)       { QV_V1 (AddAudioIn (field)); }
AAX_Result AAX_VComponentDescriptor::AddAudioOut (AAX_CFieldIndex field)      { QV_V1 (AddAudioOut (field)); }
AAX_Result AAX_VComponentDescriptor::AddAudioBufferLength (AAX_CFieldIndex field) { QV_V1 (AddAudioBufferLength (field)); }
AAX_Result AAX_VComponentDescriptor::AddSampleRate (AAX_CFieldIndex field)    { QV_V1 (AddSampleRate (field)); }
AAX_Result AAX_VComponentDescriptor::AddClock (AAX_CFieldIndex field)         { QV_V1 (AddClock (field)); }
AAX_Result AAX_VComponentDescriptor::AddSideChainIn (AAX_CFieldIndex field)   { QV_V1 (AddSideChainIn (field)); }
AAX_Result AAX_VComponentDescriptor::AddDataInPort (AAX_CFieldIndex field, uint32_t packetSize, AAX_EDataInPortType type) { QV_V1 (AddDataInPort (field, packetSize, type)); }
AAX_Result AAX_VComponentDescriptor::AddAuxOutputStem (AAX_CFieldIndex field, int32_t stemFormat, const char* name) { QV_V1 (AddAuxOutputStem (field, stemFormat, name)); }
AAX_Result AAX_VComponentDescriptor::AddPrivateData (AAX_CFieldIndex field, int32_t dataSize, uint32_t options) { QV_V1 (AddPrivateData (field, dataSize, options)); }
// The only method here that needs version 2.
AAX_Result AAX_VComponentDescriptor::AddTemporaryData (AAX_CFieldIndex field, uint32_t dataElementSize) { QV_V2 (AddTemporaryData (field, dataElementSize)); }
AAX_Result AAX_VComponentDescriptor::AddDmaInstance (AAX_CFieldIndex field, int32_t dmaMode) { QV_V1 (AddDmaInstance (field, dmaMode)); }
AAX_Result AAX_VComponentDescriptor::AddMIDINode (AAX_CFieldIndex field, AAX_EMIDINodeType type, const char* name, uint32_t channelMask) { QV_V1 (AddMIDINode (field, type, name, channelMask)); }
AAX_Result AAX_VComponentDescriptor::AddMeters (AAX_CFieldIndex field, const AAX_CTypeID* meterIDs, uint32_t num) { QV_V1 (AddMeters (field, meterIDs, num)); }
AAX_Result AAX_VComponentDescriptor::AddReservedField (AAX_CFieldIndex field, uint32_t fieldType) { QV_V1 (AddReservedField (field, fieldType)); }

AAX_Result AAX_VComponentDescriptor::AddProcessProc_Native (AAX_CProcessProc proc, AAX_IPropertyMap* properties,
                                                            AAX_CInstanceInitProc init, AAX_CBackgroundProc background,
                                                            AAX_CSelector* procID)
{
    QV_V1 (AddProcessProc_Native (proc, HostMap (properties), init, background, procID));
}

AAX_Result AAX_VComponentDescriptor::AddProcessProc_TI (const char* dllFileName, const char* procName, AAX_IPropertyMap* properties,
                                                        const char* initName, const char* backgroundName, AAX_CSelector* procID)
{
    QV_V1 (AddProcessProc_TI (dllFileName, procName, HostMap (properties), initName, backgroundName, procID));
}

#undef QV_V1
#undef QV_V2

// Each call appends a new map; unique_ptr keeps earlier returned pointers valid when the vector
// grows, and all of them die with this descriptor.
AAX_IPropertyMap* AAX_VComponentDescriptor::NewPropertyMap() const
{
    mPropertyMaps.emplace_back (AAX_VPropertyMap::Create (mHostDefinition));
    return mPropertyMaps.back().get();
}

// Builds a new owned map and copies every property id from AAX_eProperty_MinProp to
// AAX_eProperty_MaxProp that the source holds; a null source yields an empty new map.
AAX_IPropertyMap* AAX_VComponentDescriptor::DuplicatePropertyMap (AAX_IPropertyMap* source) const
{
    AAX_IPropertyMap* copy = NewPropertyMap();
    if (source == nullptr)
        return copy;
    for (int32_t id = AAX_eProperty_MinProp; id <= AAX_eProperty_MaxProp; ++id)
    {
        const auto property = static_cast<AAX_EProperty> (id);
        AAX_CPropertyValue value = 0;
        const void* pointer = nullptr;
        // A property found as a numeric value is copied as one and is not looked up as a pointer;
        // only properties missing as values are tried as pointers.
        if (source->GetProperty (property, &value) != 0)
            copy->AddProperty (property, value);
        else if (source->GetPointerProperty (property, &pointer) != 0)
            copy->AddPointerProperty (property, pointer);
    }
    return copy;
}

// With version 3 the host registers all procs in one call; the version-1 fallback needs a map to
// read from, so a null map without version 3 gives AAX_ERROR_NULL_OBJECT.
AAX_Result AAX_VComponentDescriptor::AddProcessProc (AAX_IPropertyMap* properties, AAX_CSelector* procIDs, int32_t capacity)
{
    if (mV3 != nullptr)
        return mV3->AddProcessProc (HostMap (properties), procIDs, capacity);
    if (mV1 != nullptr && properties != nullptr)
        return ManuallyAddProcessProcs (*properties, procIDs, capacity);
    return AAX_ERROR_NULL_OBJECT;
}

// Registers a native proc when the map carries a native or AudioSuite plug-in ID, then a TI proc
// when it carries a TI ID, and writes the collected selectors to procIDs followed by a zero
// terminator.
AAX_Result AAX_VComponentDescriptor::ManuallyAddProcessProcs (AAX_IPropertyMap& properties, AAX_CSelector* procIDs, int32_t capacity)
{
    std::vector<AAX_CSelector> collected;
    AAX_CPropertyValue unused = 0;

    const bool hasNative = properties.GetProperty (AAX_eProperty_PlugInID_Native, &unused) != 0
                        || properties.GetProperty (AAX_eProperty_PlugInID_AudioSuite, &unused) != 0;
    if (hasNative)
    {
        const void* processProc = nullptr;
        const void* initProc = nullptr;
        const void* backgroundProc = nullptr;
        // A missing process proc is traced but not fatal, and registration goes on with a null
        // proc; init and background procs are optional and stay null when absent.
        if (properties.GetPointerProperty (AAX_eProperty_NativeProcessProc, &processProc) == 0)
            AAX_TraceMessage (AAX_eTracePriorityHost_High, "AAX_VComponentDescriptor: ManuallyAddProcessProcs() - no value found for AAX_eProperty_NativeProcessProc");
        properties.GetPointerProperty (AAX_eProperty_NativeInstanceInitProc, &initProc);
        properties.GetPointerProperty (AAX_eProperty_NativeBackgroundProc, &backgroundProc);

        AAX_IPropertyMap* nativeProperties = &properties;
        // When the map sets AudioBufferLength, the native proc is registered with a copy lacking
        // it, so the caller's map, which is later used for the TI proc, keeps the property.
        if (properties.GetProperty (AAX_eProperty_AudioBufferLength, &unused) != 0)
        {
            AAX_IPropertyMap* copy = DuplicatePropertyMap (&properties);
            // If the copy has no host object, the original map stays in use.
            if (copy->GetIUnknown() != nullptr)
            {
                // Re-reading from the copy confirms the duplication carried the property; if it
                // did not, an assert is logged and the original map is kept.
                const AAX_CBoolean gotPropertySuccess = copy->GetProperty (AAX_eProperty_AudioBufferLength, &unused);
                if (gotPropertySuccess == 0)
                {
                    AAX_AssertMessage (kSource, 89, "0 != gotPropertySuccess");
                }
                else
                {
                    // A failed removal is only asserted; the copy is used either way.
                    const AAX_Result removeNativeAudioBufferLengthResult = copy->RemoveProperty (AAX_eProperty_AudioBufferLength);
                    if (removeNativeAudioBufferLengthResult != AAX_SUCCESS)
                        AAX_AssertMessage (kSource, 93, "AAX_SUCCESS == removeNativeAudioBufferLengthResult");
                    nativeProperties = copy;
                }
            }
        }

        AAX_CSelector procID = 0;
        const AAX_Result result = AddProcessProc_Native (reinterpret_cast<AAX_CProcessProc> (const_cast<void*> (processProc)),
                                                         nativeProperties,
                                                         reinterpret_cast<AAX_CInstanceInitProc> (const_cast<void*> (initProc)),
                                                         reinterpret_cast<AAX_CBackgroundProc> (const_cast<void*> (backgroundProc)),
                                                         &procID);
        // A native failure returns at once, so no TI proc is registered and procIDs is not
        // written.
        if (result != AAX_SUCCESS)
            return result;
        collected.push_back (procID);
    }

    // Checked independently of the native branch, so a map with both kinds of ID yields two
    // selectors, native first.
    if (properties.GetProperty (AAX_eProperty_PlugInID_TI, &unused) != 0)
    {
        const void* dllName = nullptr;
        const void* processName = nullptr;
        const void* initName = nullptr;
        const void* backgroundName = nullptr;
        // Missing DLL or process names are traced and passed on as null; init and background names
        // are optional.
        if (properties.GetPointerProperty (AAX_eProperty_TIDLLFileName, &dllName) == 0)
            AAX_TraceMessage (AAX_eTracePriorityHost_High, "AAX_VComponentDescriptor: ManuallyAddProcessProcs() - no value found for AAX_eProperty_TIDLLFileName");
        if (properties.GetPointerProperty (AAX_eProperty_TIProcessProc, &processName) == 0)
            AAX_TraceMessage (AAX_eTracePriorityHost_High, "AAX_VComponentDescriptor: ManuallyAddProcessProcs() - no value found for AAX_eProperty_TIProcessProc");
        properties.GetPointerProperty (AAX_eProperty_TIInstanceInitProc, &initName);
        properties.GetPointerProperty (AAX_eProperty_TIBackgroundProc, &backgroundName);

        AAX_CSelector procID = 0;
        const AAX_Result result = AddProcessProc_TI (static_cast<const char*> (dllName), static_cast<const char*> (processName),
                                                     &properties, static_cast<const char*> (initName),
                                                     static_cast<const char*> (backgroundName), &procID);
        if (result != AAX_SUCCESS)
            return result;
        collected.push_back (procID);
    }

    // A null procIDs discards the selectors and still reports success.
    if (procIDs != nullptr)
    {
        // capacity must leave room for the terminator. With native and TI procs, two selectors
        // need capacity 3, filling procIDs[0], procIDs[1] and a zero in procIDs[2]; capacity 2
        // gives AAX_ERROR_ARGUMENT_BUFFER_OVERFLOW. The check follows both registrations, so on
        // overflow the host already holds the procs.
        if (static_cast<int32_t> (collected.size()) >= capacity)
            return AAX_ERROR_ARGUMENT_BUFFER_OVERFLOW;
        for (size_t i = 0; i < collected.size(); ++i)
            procIDs[i] = collected[i];
        procIDs[collected.size()] = 0;
    }
    return AAX_SUCCESS;
}
