// Plug-in side of the host transport: tempo, meter, positions and time code.
#pragma once

#include "AAX.h"
#include "AAX_Enums.h"

// All fifteen methods are const, write their answers through pointers and return only a result
// code. The trailing numbers count them in declaration order.
class AAX_ITransport
{
public:
    virtual ~AAX_ITransport() = default;
    virtual AAX_Result GetCurrentTempo (double* bpm) const = 0;                                         // 1
    virtual AAX_Result GetCurrentMeter (int32_t* numerator, int32_t* denominator) const = 0;            // 2
    virtual AAX_Result IsTransportPlaying (bool* isPlaying) const = 0;                                  // 3
    virtual AAX_Result GetCurrentTickPosition (int64_t* ticks) const = 0;                               // 4
    // One call writes three outputs: whether looping is on and the loop's start and end ticks.
    virtual AAX_Result GetCurrentLoopPosition (bool* looping, int64_t* startTick, int64_t* endTick) const = 0; // 5
    virtual AAX_Result GetCurrentNativeSampleLocation (int64_t* sampleLocation) const = 0;              // 6
    // Unlike GetCurrentTickPosition, this takes a sample location as input and converts it to
    // ticks.
    virtual AAX_Result GetCustomTickPosition (int64_t* ticks, int64_t sampleLocation) const = 0;        // 7
    // Converts the given sample location into bars, beats and display ticks in one call.
    virtual AAX_Result GetBarBeatPosition (int32_t* bars, int32_t* beats, int64_t* displayTicks, int64_t sampleLocation) const = 0; // 8
    // Ticks per quarter note and the current ticks per beat come from separate calls.
    virtual AAX_Result GetTicksPerQuarter (uint32_t* ticks) const = 0;                                  // 9
    virtual AAX_Result GetCurrentTicksPerBeat (uint32_t* ticks) const = 0;                              // 10
    virtual AAX_Result GetTimelineSelectionStartPosition (int64_t* sampleLocation) const = 0;           // 11
    // The offset here is int32_t; GetHDTimeCodeInfo gives the same frame rate with an int64_t
    // offset.
    virtual AAX_Result GetTimeCodeInfo (AAX_EFrameRate* frameRate, int32_t* offset) const = 0;          // 12
    virtual AAX_Result GetFeetFramesInfo (AAX_EFeetFramesRate* rate, int64_t* offset) const = 0;        // 13
    // Reports through an int32_t, while IsTransportPlaying uses a bool.
    virtual AAX_Result IsMetronomeEnabled (int32_t* isEnabled) const = 0;                               // 14
    virtual AAX_Result GetHDTimeCodeInfo (AAX_EFrameRate* frameRate, int64_t* offset) const = 0;        // 15
};
