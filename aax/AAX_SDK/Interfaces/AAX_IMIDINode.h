// A MIDI node of the algorithm: the messages of the current block, and a way to send messages.
#pragma once

#include "AAX.h"

class AAX_ITransport;

class AAX_IMIDINode
{
public:
    virtual ~AAX_IMIDINode() = default;
    virtual AAX_CMidiStream* GetNodeBuffer() = 0;                 // messages of the current block
    virtual AAX_Result PostMIDIPacket (AAX_CMidiPacket* packet) = 0; // sends one message
    virtual AAX_ITransport* GetTransport() = 0;                   // the host transport, or null
};
