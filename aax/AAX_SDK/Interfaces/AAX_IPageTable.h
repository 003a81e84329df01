// Plug-in side of a host page table (versions 1 and 2).
#pragma once

#include "AAX.h"

// Parameters are placed by page index and slot index, both int32_t. Name variations are a separate
// store keyed by parameter ID, with their own clear calls. The trailing numbers count the methods
// in declaration order.
class AAX_IPageTable
{
public:
    virtual ~AAX_IPageTable() = default;
    virtual AAX_Result Clear() = 0;                                                                  // 1
    // The answer is written through the pointer, while the return value carries the result code.
    virtual AAX_Result Empty (AAX_CBoolean* isEmpty) const = 0;                                      // 2
    virtual AAX_Result GetNumPages (int32_t* numPages) const = 0;                                    // 3
    // Pages are inserted and removed by index, so removing one can change the indices of the pages
    // after it.
    virtual AAX_Result InsertPage (int32_t page) = 0;                                                // 4
    virtual AAX_Result RemovePage (int32_t page) = 0;                                                // 5
    virtual AAX_Result GetNumMappedParameterIDs (int32_t page, int32_t* num) const = 0;              // 6
    virtual AAX_Result ClearMappedParameter (int32_t page, int32_t slot) = 0;                        // 7
    // The ID is copied into a caller-supplied AAX_IString.
    virtual AAX_Result GetMappedParameterID (int32_t page, int32_t slot, AAX_IString* id) const = 0; // 8
    virtual AAX_Result MapParameterID (AAX_CParamID id, int32_t page, int32_t slot) = 0;             // 9
    virtual AAX_Result GetNumParametersWithNameVariations (int32_t* num) const = 0;                  // 10
    // With GetNumParametersWithNameVariations this walks the parameters that have variations, from
    // index 0 up to one below that count.
    virtual AAX_Result GetNameVariationParameterIDAtIndex (int32_t index, AAX_IString* id) const = 0; // 11
    virtual AAX_Result GetNumNameVariationsForParameter (AAX_CParamID id, int32_t* num) const = 0;   // 12
    // Writes both the variation's name and its length, so a caller can index through the
    // variations and learn each one's length.
    virtual AAX_Result GetParameterNameVariationAtIndex (AAX_CParamID id, int32_t index, AAX_IString* name, int32_t* length) const = 0; // 13
    // Looks up a variation by its length instead of by index.
    virtual AAX_Result GetParameterNameVariationOfLength (AAX_CParamID id, int32_t length, AAX_IString* name) const = 0; // 14
    // Clears the variations of every parameter; the next call clears only those of one ID.
    virtual AAX_Result ClearParameterNameVariations() = 0;                                          // 15
    virtual AAX_Result ClearNameVariationsForParameter (AAX_CParamID id) = 0;                       // 16
    // Each variation is stored as a name together with an explicit length.
    virtual AAX_Result SetParameterNameVariation (AAX_CParamID id, const AAX_IString& name, int32_t length) = 0; // 17
};
