// Wrapper of a host component descriptor (versions 1 to 3). Owns the property maps it makes.
// Used during description only.
#pragma once

#include "AAX_IACFDescription.h"
#include "AAX_IComponentDescriptor.h"

#include <memory>
#include <vector>

// A forward declaration suffices because the destructor that deletes the maps is defined in the
// .cpp, which includes the full type.
class AAX_VPropertyMap;

// Implements AAX_IComponentDescriptor over the host's descriptor interfaces mV1 to mV3, owning the
// property maps it creates.
class AAX_VComponentDescriptor : public AAX_IComponentDescriptor
{
public:
    // Makes the host's descriptor through the definition object's factory; may throw ACF errors.
    explicit AAX_VComponentDescriptor (IACFUnknown* hostDefinition);
    ~AAX_VComponentDescriptor() override;

    using AAX_IComponentDescriptor::AddProcessProc_Native;

    AAX_Result Clear() override;
    AAX_Result AddAudioIn (AAX_CFieldIndex field) override;
    AAX_Result AddAudioOut (AAX_CFieldIndex field) override;
    AAX_Result AddAudioBufferLength (AAX_CFieldIndex field) override;
    AAX_Result AddSampleRate (AAX_CFieldIndex field) override;
    AAX_Result AddClock (AAX_CFieldIndex field) override;
    AAX_Result AddSideChainIn (AAX_CFieldIndex field) override;
    AAX_Result AddDataInPort (AAX_CFieldIndex field, uint32_t packetSize, AAX_EDataInPortType type) override;
    AAX_Result AddAuxOutputStem (AAX_CFieldIndex field, int32_t stemFormat, const char* name) override;
    AAX_Result AddPrivateData (AAX_CFieldIndex field, int32_t dataSize, uint32_t options) override;
    // Needs mV2 and answers AAX_ERROR_UNIMPLEMENTED without it.
    AAX_Result AddTemporaryData (AAX_CFieldIndex field, uint32_t dataElementSize) override;
    AAX_Result AddDmaInstance (AAX_CFieldIndex field, int32_t dmaMode) override;
    AAX_Result AddMIDINode (AAX_CFieldIndex field, AAX_EMIDINodeType type, const char* name, uint32_t channelMask) override;
    AAX_Result AddMeters (AAX_CFieldIndex field, const AAX_CTypeID* meterIDs, uint32_t num) override;
    AAX_Result AddReservedField (AAX_CFieldIndex field, uint32_t fieldType) override;
    // Although const, this appends to the mutable mPropertyMaps.
    AAX_IPropertyMap* NewPropertyMap() const override;
    AAX_IPropertyMap* DuplicatePropertyMap (AAX_IPropertyMap* source) const override;
    AAX_Result AddProcessProc_Native (AAX_CProcessProc proc, AAX_IPropertyMap* properties, AAX_CInstanceInitProc init,
                                      AAX_CBackgroundProc background, AAX_CSelector* procID) override;
    AAX_Result AddProcessProc_TI (const char* dllFileName, const char* procName, AAX_IPropertyMap* properties,
                                  const char* initName, const char* backgroundName, AAX_CSelector* procID) override;
    // Uses mV3 when present, else ManuallyAddProcessProcs.
    AAX_Result AddProcessProc (AAX_IPropertyMap* properties, AAX_CSelector* procIDs, int32_t capacity) override;

    // Returned without adding a reference, so it is valid only while this wrapper holds mV1.
    IACFUnknown* GetIUnknown() const noexcept { return mV1; } // the host's descriptor

private:
    // Version-1 fallback for AddProcessProc, reached only with a non-null map.
    AAX_Result ManuallyAddProcessProcs (AAX_IPropertyMap& properties, AAX_CSelector* procIDs, int32_t capacity);

    // Referenced from construction to destruction and passed to each property map this descriptor
    // creates.
    IACFUnknown* mHostDefinition = nullptr;
    AAX_IACFComponentDescriptor* mV1 = nullptr;
    // mV2 and mV3 are further interfaces on the mV1 object and may be null; every use checks them
    // first.
    AAX_IACFComponentDescriptor_V2* mV2 = nullptr;
    AAX_IACFComponentDescriptor_V3* mV3 = nullptr;
    // mutable so that the const NewPropertyMap and DuplicatePropertyMap can add maps.
    mutable std::vector<std::unique_ptr<AAX_VPropertyMap>> mPropertyMaps;

    // Copying is deleted so that no reference is released twice.
    AAX_VComponentDescriptor (const AAX_VComponentDescriptor&) = delete;
    AAX_VComponentDescriptor& operator= (const AAX_VComponentDescriptor&) = delete;
};
