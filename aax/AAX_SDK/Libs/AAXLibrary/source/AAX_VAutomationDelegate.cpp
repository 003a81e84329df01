/*
 * Forwards automation calls to the host's version-1 automation delegate interface, which is
 * acquired once in the constructor and released in the destructor.
 */
#include "AAX_VAutomationDelegate.h"

#include "AAX_Errors.h"
#include "AAX_UIDs.h"
#include "AAX_VUtils.h"

AAX_VAutomationDelegate::AAX_VAutomationDelegate (IACFUnknown* host)
    : mV1 (AAX_VUtils::Acquire<AAX_IACFAutomationDelegate> (host, IID_IAAXAutomationDelegateV1))
{
}

AAX_VAutomationDelegate::~AAX_VAutomationDelegate() { AAX_VUtils::Release (mV1); }

// Returns the host call's result when the interface is present; otherwise runs the optional extra
// statement and returns AAX_ERROR_NULL_OBJECT.
#define QV_V1(call, ...) if (mV1 != nullptr) return mV1->call; __VA_ARGS__; return AAX_ERROR_NULL_OBJECT

AAX_Result AAX_VAutomationDelegate::RegisterParameter (AAX_CParamID id)   { QV_V1 (RegisterParameter (id)); }
AAX_Result AAX_VAutomationDelegate::UnregisterParameter (AAX_CParamID id) { QV_V1 (UnregisterParameter (id)); }
AAX_Result AAX_VAutomationDelegate::PostSetValueRequest (AAX_CParamID id, double normalized) const { QV_V1 (PostSetValueRequest (id, normalized)); }
AAX_Result AAX_VAutomationDelegate::PostCurrentValue (AAX_CParamID id, double normalized) const    { QV_V1 (PostCurrentValue (id, normalized)); }
AAX_Result AAX_VAutomationDelegate::PostTouchRequest (AAX_CParamID id)    { QV_V1 (PostTouchRequest (id)); }
AAX_Result AAX_VAutomationDelegate::PostReleaseRequest (AAX_CParamID id)  { QV_V1 (PostReleaseRequest (id)); }
// Only GetTouchState passes an extra statement: the out-flag is zeroed before the failure return,
// so a caller that ignores the result reads it as not touched.
AAX_Result AAX_VAutomationDelegate::GetTouchState (AAX_CParamID id, AAX_CBoolean* touched) { QV_V1 (GetTouchState (id, touched), AAX_VUtils::Zero (touched)); }
