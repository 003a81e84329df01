/*
 * Wraps a host page table by querying versions 1 and 2 directly from the given object and forwards
 * each call to one version: page and slot mapping go to version 1, parameter name variations to
 * version 2. When the needed version is missing, every call returns AAX_ERROR_UNIMPLEMENTED.
 * Getters with numeric or boolean outputs first pass those outputs to Zero.
 */
#include "AAX_VPageTable.h"

#include "AAX_Errors.h"
#include "AAX_UIDs.h"
#include "AAX_VUtils.h"

using AAX_VUtils::Zero;

AAX_VPageTable::AAX_VPageTable (IACFUnknown* pageTable)
{
    // Version 2 is queried from the page table object itself, not from version 1, so each version
    // is looked up on its own.
    mV1 = AAX_VUtils::Acquire<AAX_IACFPageTable> (pageTable, IID_IAAXPageTableV1);
    mV2 = AAX_VUtils::Acquire<AAX_IACFPageTable_V2> (pageTable, IID_IAAXPageTableV2);
}

AAX_VPageTable::~AAX_VPageTable()
{
    AAX_VUtils::Release (mV2);
    AAX_VUtils::Release (mV1);
}

// The extra arguments become statements that run only on the fallback path. For example, QV_V1
// (GetNumPages (numPages), Zero (numPages)) becomes the forwarded return, then Zero (numPages),
// then return AAX_ERROR_UNIMPLEMENTED. With no extra arguments, an empty statement is left.
#define QV_V1(call, ...) if (mV1 != nullptr) return mV1->call; __VA_ARGS__; return AAX_ERROR_UNIMPLEMENTED
#define QV_V2(call, ...) if (mV2 != nullptr) return mV2->call; __VA_ARGS__; return AAX_ERROR_UNIMPLEMENTED

AAX_Result AAX_VPageTable::Clear()                                        { QV_V1 (Clear()); }
AAX_Result AAX_VPageTable::Empty (AAX_CBoolean* isEmpty) const            { QV_V1 (Empty (isEmpty), Zero (isEmpty)); }
AAX_Result AAX_VPageTable::GetNumPages (int32_t* numPages) const          { QV_V1 (GetNumPages (numPages), Zero (numPages)); }
AAX_Result AAX_VPageTable::InsertPage (int32_t page)                      { QV_V1 (InsertPage (page)); }
AAX_Result AAX_VPageTable::RemovePage (int32_t page)                      { QV_V1 (RemovePage (page)); }
AAX_Result AAX_VPageTable::GetNumMappedParameterIDs (int32_t page, int32_t* num) const { QV_V1 (GetNumMappedParameterIDs (page, num), Zero (num)); }
AAX_Result AAX_VPageTable::ClearMappedParameter (int32_t page, int32_t slot) { QV_V1 (ClearMappedParameter (page, slot)); }
// AAX_IString outputs are never passed to Zero, so on fallback they keep whatever the caller put
// there.
AAX_Result AAX_VPageTable::GetMappedParameterID (int32_t page, int32_t slot, AAX_IString* id) const { QV_V1 (GetMappedParameterID (page, slot, id)); }
AAX_Result AAX_VPageTable::MapParameterID (AAX_CParamID id, int32_t page, int32_t slot) { QV_V1 (MapParameterID (id, page, slot)); }
AAX_Result AAX_VPageTable::GetNumParametersWithNameVariations (int32_t* num) const { QV_V2 (GetNumParametersWithNameVariations (num), Zero (num)); }
AAX_Result AAX_VPageTable::GetNameVariationParameterIDAtIndex (int32_t index, AAX_IString* id) const { QV_V2 (GetNameVariationParameterIDAtIndex (index, id)); }
AAX_Result AAX_VPageTable::GetNumNameVariationsForParameter (AAX_CParamID id, int32_t* num) const { QV_V2 (GetNumNameVariationsForParameter (id, num), Zero (num)); }
AAX_Result AAX_VPageTable::GetParameterNameVariationAtIndex (AAX_CParamID id, int32_t index, AAX_IString* name, int32_t* length) const { QV_V2 (GetParameterNameVariationAtIndex (id, index, name, length), Zero (length)); }
AAX_Result AAX_VPageTable::GetParameterNameVariationOfLength (AAX_CParamID id, int32_t length, AAX_IString* name) const { QV_V2 (GetParameterNameVariationOfLength (id, length, name)); }
AAX_Result AAX_VPageTable::ClearParameterNameVariations()                 { QV_V2 (ClearParameterNameVariations()); }
AAX_Result AAX_VPageTable::ClearNameVariationsForParameter (AAX_CParamID id) { QV_V2 (ClearNameVariationsForParameter (id)); }
AAX_Result AAX_VPageTable::SetParameterNameVariation (AAX_CParamID id, const AAX_IString& name, int32_t length) { QV_V2 (SetParameterNameVariation (id, name, length)); }
