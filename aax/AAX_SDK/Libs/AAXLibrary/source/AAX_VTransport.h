// Wrapper of the host transport (versions 1 to 3). Called on the host's threads.
#pragma once

#include "AAX_IACFHost.h"
#include "AAX_ITransport.h"

// Gives read-only access to the host transport. Every getter is const, returns its values through
// output pointers, and returns the host's result code when the needed version is present.
class AAX_VTransport : public AAX_ITransport
{
public:
    explicit AAX_VTransport (IACFUnknown* host); // acquires every version the host answers
    ~AAX_VTransport() override;

    AAX_Result GetCurrentTempo (double* bpm) const override;
    AAX_Result GetCurrentMeter (int32_t* numerator, int32_t* denominator) const override;
    AAX_Result IsTransportPlaying (bool* isPlaying) const override;
    AAX_Result GetCurrentTickPosition (int64_t* ticks) const override;
    AAX_Result GetCurrentLoopPosition (bool* looping, int64_t* startTick, int64_t* endTick) const override;
    AAX_Result GetCurrentNativeSampleLocation (int64_t* sampleLocation) const override;
    AAX_Result GetCustomTickPosition (int64_t* ticks, int64_t sampleLocation) const override;
    AAX_Result GetBarBeatPosition (int32_t* bars, int32_t* beats, int64_t* displayTicks, int64_t sampleLocation) const override;
    AAX_Result GetTicksPerQuarter (uint32_t* ticks) const override;
    AAX_Result GetCurrentTicksPerBeat (uint32_t* ticks) const override;
    AAX_Result GetTimelineSelectionStartPosition (int64_t* sampleLocation) const override;
    AAX_Result GetTimeCodeInfo (AAX_EFrameRate* frameRate, int32_t* offset) const override;
    AAX_Result GetFeetFramesInfo (AAX_EFeetFramesRate* rate, int64_t* offset) const override;
    AAX_Result IsMetronomeEnabled (int32_t* isEnabled) const override;
    AAX_Result GetHDTimeCodeInfo (AAX_EFrameRate* frameRate, int64_t* offset) const override;

private:
    // Serves the ten basic getters, from GetCurrentTempo to GetCurrentTicksPerBeat.
    AAX_IACFTransport* mV1 = nullptr;
    // Serves the selection-start, time code, feet-frames and metronome getters.
    AAX_IACFTransport_V2* mV2 = nullptr;
    // Serves only GetHDTimeCodeInfo.
    AAX_IACFTransport_V3* mV3 = nullptr;

    // Copying is deleted because a copy would share these pointers and both destructors would pass
    // them to Release.
    AAX_VTransport (const AAX_VTransport&) = delete;
    AAX_VTransport& operator= (const AAX_VTransport&) = delete;
};
