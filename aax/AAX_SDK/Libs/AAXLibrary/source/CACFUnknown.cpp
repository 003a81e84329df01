/*
 * Construction points the outer unknown at the nested private unknown and counts the object live.
 * A query for IACFUnknown hands out that private unknown with a reference added. The release that
 * brings the count to zero runs FinalRelease, then ReleaseInstance.
 */
#include "CACFUnknown.h"

namespace
{
    std::atomic<int32_t> gActiveObjects { 0 };
}

CACFUnknown::CACFUnknown() : mOuterUnknown (&mPrivateUnknown)
{
    gActiveObjects.fetch_add (1);
}

CACFUnknown::~CACFUnknown()
{
    gActiveObjects.fetch_sub (1);
}

ACFRESULT CACFUnknown::FinalConstruct() { return ACF_OK; }
void CACFUnknown::FinalRelease() {}
void CACFUnknown::ReleaseInstance() { delete this; }

ACFRESULT CACFUnknown::InternalQueryInterface (const acfIID& iid, void** out)
{
    // A null out fails at once; otherwise *out is cleared first, so every failed query leaves
    // null.
    if (out == nullptr)
        return ACF_E_INVALIDARG;
    *out = nullptr;
    if (iid == IID_IACFUnknown)
    {
        *out = static_cast<IACFUnknown*> (&mPrivateUnknown);
        mPrivateUnknown.AddRef();
        return ACF_OK;
    }
    return ACF_E_NOINTERFACE;
}

acfUInt32 CACFUnknown::InternalAddRef()
{
    return static_cast<acfUInt32> (mReferenceCount.fetch_add (1) + 1);
}

acfUInt32 CACFUnknown::InternalRelease()
{
    // fetch_sub yields the old value: from 1 it returns 1, so count is 0 and only this caller
    // deletes.
    const int32_t count = mReferenceCount.fetch_sub (1) - 1;
    if (count == 0)
    {
        FinalRelease();
        ReleaseInstance();
    }
    return static_cast<acfUInt32> (count);
}

void CACFUnknown::SetOuterUnknown (IACFUnknown* outer) noexcept
{
    mOuterUnknown = outer != nullptr ? outer : &mPrivateUnknown;
}

int32_t CACFUnknown::GetActiveObjectCount() noexcept
{
    return gActiveObjects.load();
}
