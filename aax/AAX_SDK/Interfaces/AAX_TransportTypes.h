// What the host reports when its transport state changes.
#pragma once

#include "AAX.h"

enum AAX_ETransportState : int32_t
{
    AAX_eTransportState_Unknown  = 0,
    AAX_eTransportState_Stopping = 1,
    AAX_eTransportState_Stop     = 2,
    AAX_eTransportState_Paused   = 3,
    AAX_eTransportState_Play     = 4
};

struct AAX_TransportStateInfo_V1
{
    AAX_ETransportState mTransportState;
    AAX_CBoolean mIsRecording;
    AAX_CBoolean mIsRecordEnabled;
};
