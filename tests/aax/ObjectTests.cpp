// ACF objects: reference counts, the nested unknown, interface queries, the live object count.
#include "CACFUnknown.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
constexpr acfIID IID_ITestThing = ACF_MakeUID (0x11112222, 0x3333, 0x4444, 1, 2, 3, 4, 5, 6, 7, 8);

class ITestThing : public IACFUnknown
{
public:
    virtual int32_t Value() = 0;
protected:
    // The protected destructor stops callers holding an ITestThing* from deleting through it, so
    // they release instead.
    ~ITestThing() = default;
};

class Thing : public ITestThing, public CACFUnknown
{
public:
    ACF_DECLARE_STANDARD_UNKNOWN()
    int32_t Value() override { return 42; }

    // Hands out ITestThing with one added reference; a null output or any other IID falls to the
    // base class, which answers IID_IACFUnknown with the nested unknown.
    ACFRESULT InternalQueryInterface (const acfIID& iid, void** out) override
    {
        if (out != nullptr && iid == IID_ITestThing)
        {
            *out = static_cast<ITestThing*> (this);
            AddRef();
            return ACF_OK;
        }
        return CACFUnknown::InternalQueryInterface (iid, out);
    }

    // Atomic because the two-thread test below creates objects and finally releases them
    // concurrently.
    static inline std::atomic<int> finalReleases { 0 };
    void FinalRelease() override { ++finalReleases; }
};

// Counts references on behalf of an aggregated object.
class Outer : public IACFUnknown
{
public:
    ACFRESULT QueryInterface (const acfIID&, void** out) override { *out = nullptr; ++queries; return ACF_E_NOINTERFACE; }
    acfUInt32 AddRef() override  { return static_cast<acfUInt32> (++refs); }
    acfUInt32 Release() override { return static_cast<acfUInt32> (--refs); }
    int refs = 0, queries = 0;
};
} // namespace

TEST (AaxObjects, QueriesAnswerTheNestedUnknownTheirOwnInterfaceOrNothing)
{
    const int32_t before = CACFUnknown::GetActiveObjectCount();
    auto* thing = new Thing();
    EXPECT_EQ (CACFUnknown::GetActiveObjectCount(), before + 1);

    void* unknown = nullptr;
    ASSERT_EQ (thing->QueryInterface (IID_IACFUnknown, &unknown), ACF_OK);
    EXPECT_EQ (unknown, thing->GetPrivateUnknown());
    EXPECT_NE (unknown, static_cast<void*> (static_cast<ITestThing*> (thing)));

    void* typed = nullptr;
    ASSERT_EQ (thing->QueryInterface (IID_ITestThing, &typed), ACF_OK);
    EXPECT_EQ (static_cast<ITestThing*> (typed)->Value(), 42);

    // Seeded with a non-null value to show that a refused query writes nullptr.
    void* none = reinterpret_cast<void*> (0x1);
    EXPECT_EQ (thing->QueryInterface (ACF_MakeUID (9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9), &none), static_cast<ACFRESULT> (0x80000004));
    EXPECT_EQ (none, nullptr);

    // Two references so far; the count goes up by one per query and the last release deletes.
    EXPECT_EQ (thing->AddRef(), 3u);
    EXPECT_EQ (thing->Release(), 2u);
    const int finalBefore = Thing::finalReleases.load();
    // Releasing through the nested unknown drops the count from 2 to 1; the typed release then
    // reaches 0, runs FinalRelease once and deletes the object.
    static_cast<IACFUnknown*> (unknown)->Release();
    EXPECT_EQ (static_cast<ITestThing*> (typed)->Release(), 0u);
    EXPECT_EQ (Thing::finalReleases.load(), finalBefore + 1);
    EXPECT_EQ (CACFUnknown::GetActiveObjectCount(), before);
}

TEST (AaxObjects, AnAggregatedObjectAnswersThroughItsOuterObject)
{
    Outer outer;
    auto* thing = new Thing();
    // From here the public AddRef, Release and QueryInterface go to Outer, so Outer's refusal
    // leaves out null and the Thing's own count stays at zero.
    thing->SetOuterUnknown (&outer);
    void* out = nullptr;
    thing->QueryInterface (IID_ITestThing, &out);
    EXPECT_EQ (outer.queries, 1);
    thing->AddRef();
    EXPECT_EQ (outer.refs, 1);
    thing->Release();
    // The nested unknown still owns the object itself.
    thing->GetPrivateUnknown()->AddRef();
    // Starting from zero own references, this pair goes to 1 and back to 0, which deletes the
    // object, so the test does not leak it.
    thing->GetPrivateUnknown()->Release();
}

TEST (AaxObjects, CreatingAndReleasingOnTwoThreadsLeavesTheLiveCountUnchanged)
{
    const int32_t before = CACFUnknown::GetActiveObjectCount();
    auto work = []
    {
        // Each new object starts with no references, so one AddRef and Release delete it; 200000
        // objects across two threads must leave the live count where it began.
        for (int i = 0; i < 100000; ++i)
        {
            auto* thing = new Thing();
            thing->AddRef();
            thing->Release();
        }
    };
    std::thread a (work), b (work);
    a.join();
    b.join();
    EXPECT_EQ (CACFUnknown::GetActiveObjectCount(), before);
}
