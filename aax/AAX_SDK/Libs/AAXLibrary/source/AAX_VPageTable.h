// Wrapper of a host page table (versions 1 and 2). Owned by whoever asked for it.
#pragma once

#include "AAX_IACFHost.h"
#include "AAX_IPageTable.h"

// Each method forwards to one version of the host page table and gets its result from there. The
// wrapper keeps no page or mapping state of its own.
class AAX_VPageTable : public AAX_IPageTable
{
public:
    explicit AAX_VPageTable (IACFUnknown* pageTable); // acquires both versions when answered
    ~AAX_VPageTable() override;

    bool HasV1() const noexcept { return mV1 != nullptr; } // whether the first version is present

    AAX_Result Clear() override;
    AAX_Result Empty (AAX_CBoolean* isEmpty) const override;
    AAX_Result GetNumPages (int32_t* numPages) const override;
    AAX_Result InsertPage (int32_t page) override;
    AAX_Result RemovePage (int32_t page) override;
    AAX_Result GetNumMappedParameterIDs (int32_t page, int32_t* num) const override;
    AAX_Result ClearMappedParameter (int32_t page, int32_t slot) override;
    AAX_Result GetMappedParameterID (int32_t page, int32_t slot, AAX_IString* id) const override;
    AAX_Result MapParameterID (AAX_CParamID id, int32_t page, int32_t slot) override;
    AAX_Result GetNumParametersWithNameVariations (int32_t* num) const override;
    AAX_Result GetNameVariationParameterIDAtIndex (int32_t index, AAX_IString* id) const override;
    AAX_Result GetNumNameVariationsForParameter (AAX_CParamID id, int32_t* num) const override;
    AAX_Result GetParameterNameVariationAtIndex (AAX_CParamID id, int32_t index, AAX_IString* name, int32_t* length) const override;
    AAX_Result GetParameterNameVariationOfLength (AAX_CParamID id, int32_t length, AAX_IString* name) const override;
    AAX_Result ClearParameterNameVariations() override;
    AAX_Result ClearNameVariationsForParameter (AAX_CParamID id) override;
    AAX_Result SetParameterNameVariation (AAX_CParamID id, const AAX_IString& name, int32_t length) override;

private:
    // Used by the page, slot and mapped-parameter methods, from Clear through MapParameterID.
    AAX_IACFPageTable* mV1 = nullptr;
    // Used by the parameter name variation methods. It is queried separately, so it can be present
    // or absent apart from version 1.
    AAX_IACFPageTable_V2* mV2 = nullptr;

    // Copying is deleted because a copy would hold the same interface pointers and both
    // destructors would pass them to Release.
    AAX_VPageTable (const AAX_VPageTable&) = delete;
    AAX_VPageTable& operator= (const AAX_VPageTable&) = delete;
};
