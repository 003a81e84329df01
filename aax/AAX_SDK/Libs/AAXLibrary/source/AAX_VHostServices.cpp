/*
 * Creates the host services object through the host's component factory, queries versions 2 and 3
 * from it, and forwards each call to the one version that provides it.
 */
#include "AAX_VHostServices.h"

#include "AAX_Errors.h"
#include "AAX_UIDs.h"
#include "AAX_VUtils.h"

AAX_VHostServices::AAX_VHostServices (IACFUnknown* host)
{
    IACFComponentFactory* factory = AAX_VUtils::AcquireFactory (host);
    mV1 = AAX_VUtils::Create<AAX_IACFHostServices> (factory, AAXCompID_HostServices, IID_IAAXHostServicesV1);
    // The factory is needed only to create the object, so it is released at once.
    AAX_VUtils::Release (factory);
    mV2 = AAX_VUtils::Acquire<AAX_IACFHostServices_V2> (mV1, IID_IAAXHostServicesV2);
    mV3 = AAX_VUtils::Acquire<AAX_IACFHostServices_V3> (mV1, IID_IAAXHostServicesV3);
}

AAX_VHostServices::~AAX_VHostServices()
{
    AAX_VUtils::Release (mV3);
    AAX_VUtils::Release (mV2);
    AAX_VUtils::Release (mV1);
}

AAX_Result AAX_VHostServices::HandleAssertFailure (const char* file, int32_t line, const char* note, int32_t flags) const
{
    return mV3 != nullptr ? mV3->HandleAssertFailure (file, line, note, flags) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_VHostServices::Trace (int32_t priority, const char* message) const
{
    return mV1 != nullptr ? mV1->Trace (priority, message) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_VHostServices::StackTrace (int32_t traceLevel, int32_t stackTraceLevel, const char* message) const
{
    // Unlike the other two calls, a missing version here gives AAX_ERROR_UNIMPLEMENTED rather than
    // AAX_ERROR_NULL_OBJECT.
    return mV2 != nullptr ? mV2->StackTrace (traceLevel, stackTraceLevel, message) : AAX_ERROR_UNIMPLEMENTED;
}
