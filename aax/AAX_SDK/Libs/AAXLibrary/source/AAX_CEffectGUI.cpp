/*
 * Implements an effect's GUI object: a reference-counted object that hands the host a wrapper,
 * HostInterface, whose AAX callbacks each run the matching virtual of this object through
 * AAX_CHostGuard::Call. Initialize wraps the host's controller and transport and finds the
 * effect's parameter object. SetViewContainer then attaches a view and reports each parameter's ID
 * through ParameterUpdated, and Uninitialize detaches the view and drops those references. Most
 * callbacks default to doing nothing and returning success.
 */
#include "AAX_CEffectGUI.h"

#include "AAX_CEffectParameters.h"
#include "AAX_CHostGuard.h"
#include "AAX_CString.h"
#include "AAX_Errors.h"
#include "AAX_UIDs.h"
#include "AAX_VController.h"
#include "AAX_VTransport.h"
#include "AAX_VViewContainer.h"

// Every slot runs the object's virtual through AAX_CHostGuard::Call.
class AAX_CEffectGUI::HostInterface final : public AAX_IACFEffectGUI
{
public:
    explicit HostInterface (AAX_CEffectGUI& owner) noexcept : o (owner) {}
    virtual ~HostInterface() = default;

    // Interface queries and reference counts go to the outer unknown, so the wrapper shares the
    // identity and lifetime of the object that owns it.
    ACFRESULT QueryInterface (const acfIID& iid, void** out) override { return o.GetOuterUnknown()->QueryInterface (iid, out); }
    acfUInt32 AddRef() override  { return o.GetOuterUnknown()->AddRef(); }
    acfUInt32 Release() override { return o.GetOuterUnknown()->Release(); }

#define QV_GUARD(call) return AAX_CHostGuard::Call ("AAX_CEffectGUI", [&] { return o.call; })
    AAX_Result Initialize (IACFUnknown* host) override { QV_GUARD (Initialize (host)); }
    AAX_Result Uninitialize() override { QV_GUARD (Uninitialize()); }
    AAX_Result NotificationReceived (AAX_CTypeID t, const void* d, uint32_t s) override { QV_GUARD (NotificationReceived (t, d, s)); }
    AAX_Result SetViewContainer (IACFUnknown* v) override { QV_GUARD (SetViewContainer (v)); }
    AAX_Result GetViewSize (AAX_Point* s) const override { QV_GUARD (GetViewSize (s)); }
    AAX_Result Draw (AAX_Rect* a) override { QV_GUARD (Draw (a)); }
    AAX_Result TimerWakeup() override { QV_GUARD (TimerWakeup()); }
    AAX_Result ParameterUpdated (AAX_CParamID id) override { QV_GUARD (ParameterUpdated (id)); }
    AAX_Result GetCustomLabel (AAX_EPlugInStrings s, AAX_IString* l) const override { QV_GUARD (GetCustomLabel (s, l)); }
    AAX_Result SetControlHighlightInfo (AAX_CParamID id, AAX_CBoolean h, AAX_EHighlightColor c) override { QV_GUARD (SetControlHighlightInfo (id, h, c)); }
#undef QV_GUARD

private:
    // The owner holds the wrapper through mHostInterface, so this reference stays valid for the
    // wrapper's whole life.
    AAX_CEffectGUI& o;
};

AAX_CEffectGUI::AAX_CEffectGUI()
    : mHostInterface (std::make_unique<HostInterface> (*this))
{
}

AAX_CEffectGUI::~AAX_CEffectGUI()
{
    ReleaseEffectParameters();
    mController.reset();
    mTransport.reset();
    mViewContainer.reset();
}

// Only the GUI interface ID returns the wrapper, AddRef'd as a successful query requires; other
// IDs go to the base class.
ACFRESULT AAX_CEffectGUI::InternalQueryInterface (const acfIID& iid, void** out)
{
    if (out == nullptr)
        return ACF_E_INVALIDARG;
    if (iid == IID_IAAXEffectGUIV1)
    {
        *out = mHostInterface.get();
        mHostInterface->AddRef();
        return ACF_OK;
    }
    return CACFUnknown::InternalQueryInterface (iid, out);
}

AAX_IACFEffectGUI* AAX_CEffectGUI::GetHostInterface() noexcept { return mHostInterface.get(); }

// The plain pointer is cleared along with the counted reference, since mEffectParameters may point
// into the object that reference keeps alive.
void AAX_CEffectGUI::ReleaseEffectParameters()
{
    mEffectParameters = nullptr;
    if (mEffectParametersReference != nullptr)
        mEffectParametersReference->Release();
    mEffectParametersReference = nullptr;
}

AAX_Result AAX_CEffectGUI::Initialize (IACFUnknown* host)
{
    mController = std::make_unique<AAX_VController> (host);
    if (host == nullptr)
        return AAX_ERROR_NOT_INITIALIZED;

    // A repeated Initialize releases the reference from the previous call before querying again.
    ReleaseEffectParameters();
    void* queried = nullptr;
    // A successful QueryInterface returns an added reference, which ReleaseEffectParameters later
    // gives back.
    if (host->QueryInterface (IID_IAAXEffectParametersV1, &queried) == ACF_OK && queried != nullptr)
    {
        mEffectParametersReference = static_cast<IACFUnknown*> (queried);
        // The host hands back the interface the effect object answered: the library's guarded
        // one, or an effect object of another kind that implements the interface itself.
        if (AAX_CEffectParameters* own = AAX_CEffectParameters::FromHostInterface (mEffectParametersReference))
            mEffectParameters = own;
        else
            mEffectParameters = dynamic_cast<AAX_IEffectParameters*> (mEffectParametersReference);
    }

    mTransport = std::make_unique<AAX_VTransport> (host);
    // Runs last so the view contents can already reach the parameter object and the transport.
    CreateViewContents();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::Uninitialize()
{
    // Goes through SetViewContainer so DeleteViewContainer still runs before the wrapper is
    // dropped.
    if (mViewContainer != nullptr)
        SetViewContainer (nullptr);
    ReleaseEffectParameters();
    mController.reset();
    mTransport.reset();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::NotificationReceived (AAX_CTypeID, const void*, uint32_t) { return AAX_SUCCESS; }

AAX_Result AAX_CEffectGUI::SetViewContainer (IACFUnknown* viewContainer)
{
    if (viewContainer == nullptr)
    {
        // DeleteViewContainer runs while mViewContainer still holds the old container.
        DeleteViewContainer();
        mViewContainer.reset();
        return AAX_SUCCESS;
    }
    mViewContainer = std::make_unique<AAX_VViewContainer> (viewContainer);
    CreateViewContainer();
    // Once the view exists, every parameter ID is reported so the controls start from current
    // values.
    UpdateAllParameters();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::GetViewSize (AAX_Point*) const { return AAX_SUCCESS; }
AAX_Result AAX_CEffectGUI::Draw (AAX_Rect*) { return AAX_SUCCESS; }
AAX_Result AAX_CEffectGUI::TimerWakeup() { return AAX_SUCCESS; }
AAX_Result AAX_CEffectGUI::ParameterUpdated (AAX_CParamID) { return AAX_SUCCESS; }
AAX_Result AAX_CEffectGUI::GetCustomLabel (AAX_EPlugInStrings, AAX_IString*) const { return AAX_ERROR_NULL_OBJECT; }
AAX_Result AAX_CEffectGUI::SetControlHighlightInfo (AAX_CParamID, AAX_CBoolean, AAX_EHighlightColor) { return AAX_SUCCESS; }

// Does nothing when there is no parameter object or the count cannot be read. An index whose ID
// lookup fails is skipped rather than ending the loop.
void AAX_CEffectGUI::UpdateAllParameters()
{
    if (mEffectParameters == nullptr)
        return;
    int32_t count = 0;
    if (mEffectParameters->GetNumberOfParameters (&count) != AAX_SUCCESS)
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        AAX_CString id;
        if (mEffectParameters->GetParameterIDFromIndex (i, &id) == AAX_SUCCESS)
            ParameterUpdated (id.Get());
    }
}

AAX_IEffectParameters* AAX_CEffectGUI::GetEffectParameters() noexcept { return mEffectParameters; }
const AAX_IEffectParameters* AAX_CEffectGUI::GetEffectParameters() const noexcept { return mEffectParameters; }
AAX_IViewContainer* AAX_CEffectGUI::GetViewContainer() const noexcept { return mViewContainer.get(); }
// Both accessors return neutral values, a null pointer or AAX_eViewContainer_Type_NULL, when no
// container is attached.
void* AAX_CEffectGUI::GetViewContainerPtr() const { return mViewContainer != nullptr ? mViewContainer->GetPtr() : nullptr; }
int32_t AAX_CEffectGUI::GetViewContainerType() const { return mViewContainer != nullptr ? mViewContainer->GetType() : AAX_eViewContainer_Type_NULL; }
AAX_IController* AAX_CEffectGUI::GetController() noexcept { return mController.get(); }
const AAX_ITransport* AAX_CEffectGUI::Transport() const noexcept { return mTransport.get(); }
