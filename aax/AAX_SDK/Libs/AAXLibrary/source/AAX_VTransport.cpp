/*
 * Wraps the host transport by querying versions 1 to 3 directly from the host object and forwards
 * each getter to the one version that provides it. On fallback, every output pointer is passed to
 * Zero before an error is returned. The error is AAX_ERROR_NULL_OBJECT when version 1 is missing
 * and AAX_ERROR_UNIMPLEMENTED when version 2 or 3 is.
 */
#include "AAX_VTransport.h"

#include "AAX_Errors.h"
#include "AAX_UIDs.h"
#include "AAX_VUtils.h"

using AAX_VUtils::Zero;

AAX_VTransport::AAX_VTransport (IACFUnknown* host)
{
    // Each version is queried from the host itself rather than from version 1, so a later version
    // can be present without an earlier one.
    mV1 = AAX_VUtils::Acquire<AAX_IACFTransport> (host, IID_IAAXTransportV1);
    mV2 = AAX_VUtils::Acquire<AAX_IACFTransport_V2> (host, IID_IAAXTransportV2);
    mV3 = AAX_VUtils::Acquire<AAX_IACFTransport_V3> (host, IID_IAAXTransportV3);
}

AAX_VTransport::~AAX_VTransport()
{
    AAX_VUtils::Release (mV3);
    AAX_VUtils::Release (mV2);
    AAX_VUtils::Release (mV1);
}

// Extra arguments run as one statement on fallback. For GetCurrentMeter, the comma operator runs
// Zero (numerator) and then Zero (denominator) before the error return.
#define QV_V1(call, ...) if (mV1 != nullptr) return mV1->call; __VA_ARGS__; return AAX_ERROR_NULL_OBJECT
#define QV_V2(call, ...) if (mV2 != nullptr) return mV2->call; __VA_ARGS__; return AAX_ERROR_UNIMPLEMENTED
#define QV_V3(call, ...) if (mV3 != nullptr) return mV3->call; __VA_ARGS__; return AAX_ERROR_UNIMPLEMENTED

AAX_Result AAX_VTransport::GetCurrentTempo (double* bpm) const                        { QV_V1 (GetCurrentTempo (bpm), Zero (bpm)); }
AAX_Result AAX_VTransport::GetCurrentMeter (int32_t* numerator, int32_t* denominator) const { QV_V1 (GetCurrentMeter (numerator, denominator), Zero (numerator), Zero (denominator)); }
AAX_Result AAX_VTransport::IsTransportPlaying (bool* isPlaying) const                 { QV_V1 (IsTransportPlaying (isPlaying), Zero (isPlaying)); }
AAX_Result AAX_VTransport::GetCurrentTickPosition (int64_t* ticks) const              { QV_V1 (GetCurrentTickPosition (ticks), Zero (ticks)); }
AAX_Result AAX_VTransport::GetCurrentLoopPosition (bool* looping, int64_t* startTick, int64_t* endTick) const { QV_V1 (GetCurrentLoopPosition (looping, startTick, endTick), Zero (looping), Zero (startTick), Zero (endTick)); }
AAX_Result AAX_VTransport::GetCurrentNativeSampleLocation (int64_t* sampleLocation) const { QV_V1 (GetCurrentNativeSampleLocation (sampleLocation), Zero (sampleLocation)); }
// Only ticks is an output; sampleLocation is passed to the host unchanged.
AAX_Result AAX_VTransport::GetCustomTickPosition (int64_t* ticks, int64_t sampleLocation) const { QV_V1 (GetCustomTickPosition (ticks, sampleLocation), Zero (ticks)); }
AAX_Result AAX_VTransport::GetBarBeatPosition (int32_t* bars, int32_t* beats, int64_t* displayTicks, int64_t sampleLocation) const { QV_V1 (GetBarBeatPosition (bars, beats, displayTicks, sampleLocation), Zero (bars), Zero (beats), Zero (displayTicks)); }
AAX_Result AAX_VTransport::GetTicksPerQuarter (uint32_t* ticks) const                 { QV_V1 (GetTicksPerQuarter (ticks), Zero (ticks)); }
AAX_Result AAX_VTransport::GetCurrentTicksPerBeat (uint32_t* ticks) const             { QV_V1 (GetCurrentTicksPerBeat (ticks), Zero (ticks)); }
AAX_Result AAX_VTransport::GetTimelineSelectionStartPosition (int64_t* sampleLocation) const { QV_V2 (GetTimelineSelectionStartPosition (sampleLocation), Zero (sampleLocation)); }
// Gives a 32-bit offset through version 2. GetHDTimeCodeInfo takes the same frame-rate output with
// an int64_t offset and needs version 3.
AAX_Result AAX_VTransport::GetTimeCodeInfo (AAX_EFrameRate* frameRate, int32_t* offset) const { QV_V2 (GetTimeCodeInfo (frameRate, offset), Zero (frameRate), Zero (offset)); }
AAX_Result AAX_VTransport::GetFeetFramesInfo (AAX_EFeetFramesRate* rate, int64_t* offset) const { QV_V2 (GetFeetFramesInfo (rate, offset), Zero (rate), Zero (offset)); }
AAX_Result AAX_VTransport::IsMetronomeEnabled (int32_t* isEnabled) const              { QV_V2 (IsMetronomeEnabled (isEnabled), Zero (isEnabled)); }
AAX_Result AAX_VTransport::GetHDTimeCodeInfo (AAX_EFrameRate* frameRate, int64_t* offset) const { QV_V3 (GetHDTimeCodeInfo (frameRate, offset), Zero (frameRate), Zero (offset)); }
