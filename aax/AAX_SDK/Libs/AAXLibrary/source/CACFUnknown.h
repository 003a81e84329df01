// Base of every ACF object the library hands to the host: reference count, non-delegating
// unknown, aggregation, and the process-wide count of live objects. Counts change atomically;
// any host thread may add and release references.
#pragma once

#include "AAX_ACF.h"

#include <atomic>

class CACFUnknown
{
public:
    CACFUnknown();            // count 0, outer unknown = own nested unknown, live count + 1
    virtual ~CACFUnknown();   // live count - 1

    virtual ACFRESULT FinalConstruct();                                          // 0
    virtual void FinalRelease();                                                 // called once at count 0, before deletion
    virtual void ReleaseInstance();                                              // deletes the object
    virtual ACFRESULT InternalQueryInterface (const acfIID& iid, void** out);    // IUnknown only; else 0x80000004
    virtual acfUInt32 InternalAddRef();                                          // new count
    virtual acfUInt32 InternalRelease();                                         // new count; deletes at 0

    IACFUnknown* GetOuterUnknown() const noexcept { return mOuterUnknown; }     // where public interfaces delegate
    void SetOuterUnknown (IACFUnknown* outer) noexcept;                          // aggregates into outer (null: own)
    IACFUnknown* GetPrivateUnknown() noexcept { return &mPrivateUnknown; }       // the nested non-delegating unknown

    static int32_t GetActiveObjectCount() noexcept;                             // live objects in the process

    // The non-delegating unknown: forwards to the owning object's internal operations.
    class PrivateUnknown : public IACFUnknown
    {
    public:
        explicit PrivateUnknown (CACFUnknown& owner) noexcept : mOwner (owner) {}
        virtual ~PrivateUnknown() = default;
        ACFRESULT QueryInterface (const acfIID& iid, void** out) override { return mOwner.InternalQueryInterface (iid, out); }
        acfUInt32 AddRef() override  { return mOwner.InternalAddRef(); }
        acfUInt32 Release() override { return mOwner.InternalRelease(); }

    private:
        CACFUnknown& mOwner;
    };

private:
    std::atomic<int32_t> mReferenceCount { 0 };
    IACFUnknown* mOuterUnknown;
    PrivateUnknown mPrivateUnknown { *this };

    CACFUnknown (const CACFUnknown&) = delete;
    CACFUnknown& operator= (const CACFUnknown&) = delete;
};

// Slots 0-2 of a concrete object's interface: forwards to the outer unknown so an aggregated
// object answers for its outer object.
#define ACF_DECLARE_STANDARD_UNKNOWN()                                                                        \
    ACFRESULT QueryInterface (const acfIID& iid, void** out) override { return GetOuterUnknown()->QueryInterface (iid, out); } \
    acfUInt32 AddRef() override  { return GetOuterUnknown()->AddRef(); }                                       \
    acfUInt32 Release() override { return GetOuterUnknown()->Release(); }
