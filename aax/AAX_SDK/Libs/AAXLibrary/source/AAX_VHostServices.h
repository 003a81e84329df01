// Wrapper of the host services (versions 1 to 3), made through the host's component factory.
#pragma once

#include "AAX_IHostServices.h"
#include "AAX_IACFHost.h"

class AAX_VHostServices : public AAX_IHostServices
{
public:
    // Acquires every version the host offers; throws AAX::Exception::ACFError when the factory
    // query succeeds with a null object. Any thread.
    explicit AAX_VHostServices (IACFUnknown* host);
    ~AAX_VHostServices() override;

    AAX_Result HandleAssertFailure (const char* file, int32_t line, const char* note, int32_t flags) const override; // V3, else -20004
    AAX_Result Trace (int32_t priority, const char* message) const override;                                      // V1, else -20004
    AAX_Result StackTrace (int32_t traceLevel, int32_t stackTraceLevel, const char* message) const override;      // V2, else -20009

private:
    AAX_IACFHostServices* mV1 = nullptr;
    AAX_IACFHostServices_V2* mV2 = nullptr;
    AAX_IACFHostServices_V3* mV3 = nullptr;

    AAX_VHostServices (const AAX_VHostServices&) = delete;
    AAX_VHostServices& operator= (const AAX_VHostServices&) = delete;
};
