// Base of an effect's editor as the host sees it: connects to the host's controller and
// transport, finds the effect-parameters object of the same instance and attaches the subclass's
// view to the host's window. The host reaches it through a guarded interface (see
// AAX_CEffectParameters). Host user-interface thread; no locks.
#pragma once

#include "AAX_IEffectGUI.h"
#include "AAX_IController.h"
#include "AAX_ITransport.h"
#include "AAX_IViewContainer.h"
#include "CACFUnknown.h"

#include <memory>

class AAX_IEffectParameters;
class AAX_VController;
class AAX_VTransport;
class AAX_VViewContainer;

class AAX_CEffectGUI : public AAX_IEffectGUI, public CACFUnknown
{
public:
    AAX_CEffectGUI();
    ~AAX_CEffectGUI() override;

    ACF_DECLARE_STANDARD_UNKNOWN()
    // The effect-GUI interface answers with the guarded host interface.
    ACFRESULT InternalQueryInterface (const acfIID& iid, void** out) override;

    // Host operations, slots 3 to 12.
    AAX_Result Initialize (IACFUnknown* host) override;
    AAX_Result Uninitialize() override;
    AAX_Result NotificationReceived (AAX_CTypeID type, const void* data, uint32_t size) override;
    AAX_Result SetViewContainer (IACFUnknown* viewContainer) override;
    AAX_Result GetViewSize (AAX_Point* size) const override;
    AAX_Result Draw (AAX_Rect* area) override;
    AAX_Result TimerWakeup() override;
    AAX_Result ParameterUpdated (AAX_CParamID id) override;
    AAX_Result GetCustomLabel (AAX_EPlugInStrings selector, AAX_IString* label) const override;
    AAX_Result SetControlHighlightInfo (AAX_CParamID id, AAX_CBoolean highlighted, AAX_EHighlightColor colour) override;

    // Hooks of the subclass: build the view, attach it to the container, detach it.
    virtual void CreateViewContents() = 0;
    virtual void CreateViewContainer() = 0;
    virtual void DeleteViewContainer() = 0;
    // Tells the view every parameter's identifier (slot 10 for each), in registry order.
    virtual void UpdateAllParameters();

    // The host's interface onto this object (what the query answers).
    AAX_IACFEffectGUI* GetHostInterface() noexcept;

protected:
    AAX_IEffectParameters* GetEffectParameters() noexcept;             // null when the host has none
    const AAX_IEffectParameters* GetEffectParameters() const noexcept;
    AAX_IViewContainer* GetViewContainer() const noexcept;             // null while detached
    void* GetViewContainerPtr() const;                                 // the native window, or null
    int32_t GetViewContainerType() const;                              // AAX_EViewContainer_Type
    AAX_IController* GetController() noexcept;
    const AAX_ITransport* Transport() const noexcept;

private:
    class HostInterface;
    std::unique_ptr<HostInterface> mHostInterface;
    std::unique_ptr<AAX_VController> mController;
    IACFUnknown* mEffectParametersReference = nullptr;                 // counted
    AAX_IEffectParameters* mEffectParameters = nullptr;                // the same object
    std::unique_ptr<AAX_VViewContainer> mViewContainer;
    std::unique_ptr<AAX_VTransport> mTransport;

    void ReleaseEffectParameters();
};
