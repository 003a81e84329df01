// Ties parameters to algorithm packets: a change marks the bound packets dirty, and generating
// coefficients rebuilds and posts every dirty packet through the controller. Marking, binding
// and dispatching take the dispatcher's mutex, so they may run on different host threads.
#pragma once

#include "AAX.h"
#include "AAX_CMutex.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class AAX_IController;
class AAX_IEffectParameters;

// One packet of a field, owned by the dispatcher.
class AAX_CPacketSlot
{
public:
    explicit AAX_CPacketSlot (AAX_CFieldIndex field) : mField (field), mPayload (8, 0) {}

    AAX_CFieldIndex GetID() const noexcept { return mField; }
    bool IsDirty() const noexcept { return mDirty; }
    void SetDirty (bool dirty) noexcept { mDirty = dirty; }
    int32_t GetSize() const noexcept { return mSize; }
    void SetSize (int32_t size) noexcept { mSize = size; }
    const void* GetPayload() const noexcept { return mPayload.data(); }
    // Sets the payload to n bytes (growth is zeroed) and returns its start.
    unsigned char* ResizePayload (size_t n) { mPayload.resize (n, 0); return mPayload.data(); }

private:
    AAX_CFieldIndex mField;
    bool mDirty = true;
    int32_t mSize = 0;
    std::vector<unsigned char> mPayload;
};

// Writes a packet's payload for a parameter.
class AAX_IPacketHandler
{
public:
    virtual ~AAX_IPacketHandler() = default;
    virtual AAX_IPacketHandler* Clone() const = 0;                                   // 1
    virtual AAX_Result Call (AAX_CParamID identifier, AAX_CPacketSlot& packet) const = 0; // 2
};

// A handler calling a member of its worker (not owned): the two-argument callback when set,
// else the one-argument one, else -20004.
template <typename Worker>
class AAX_CPacketHandler : public AAX_IPacketHandler
{
public:
    using OneArgument = AAX_Result (Worker::*) (AAX_CPacketSlot&);
    using TwoArguments = AAX_Result (Worker::*) (AAX_CParamID, AAX_CPacketSlot&);

    AAX_CPacketHandler (Worker* worker, OneArgument callback) : mWorker (worker), mOne (callback) {}
    AAX_CPacketHandler (Worker* worker, TwoArguments callback) : mWorker (worker), mTwo (callback) {}

    AAX_CPacketHandler* Clone() const override { return new AAX_CPacketHandler (*this); }

    AAX_Result Call (AAX_CParamID identifier, AAX_CPacketSlot& packet) const override
    {
        if (mWorker != nullptr && mTwo != nullptr)
            return (mWorker->*mTwo) (identifier, packet);
        if (mWorker != nullptr && mOne != nullptr)
            return (mWorker->*mOne) (packet);
        return -20004; // AAX_ERROR_NULL_OBJECT
    }

private:
    Worker* mWorker;
    OneArgument mOne = nullptr;
    TwoArguments mTwo = nullptr;
};

class AAX_CPacketDispatcher
{
public:
    AAX_CPacketDispatcher() = default;
    ~AAX_CPacketDispatcher();

    // The effect's controller and the effect itself (neither owned). Set at initialisation.
    void Initialize (AAX_IController* controller, AAX_IEffectParameters* owner);

    // Binds an identifier to the packet of a field (made dirty with 8 zero bytes when new).
    AAX_Result RegisterPacket (AAX_CParamID identifier, AAX_CFieldIndex field, const AAX_IPacketHandler& handler);
    // Same, with the dispatcher's own value-writing handler.
    AAX_Result RegisterPacket (AAX_CParamID identifier, AAX_CFieldIndex field);
    AAX_Result BindPacket (AAX_CParamID identifier, AAX_CFieldIndex field, const AAX_IPacketHandler& handler)
    {
        return RegisterPacket (identifier, field, handler);
    }

    AAX_Result SetDirty (AAX_CParamID identifier, bool dirty = true); // marks every packet bound to it
    AAX_Result MarkParameterDirty (AAX_CParamID identifier) { return SetDirty (identifier, true); }

    // Rebuilds and posts every dirty packet; the last posting result, 0 when nothing was posted.
    AAX_Result Dispatch();
    AAX_Result DispatchDirtyPackets() { return Dispatch(); }

    // Writes the parameter's current value (bool, float, int32 or double, host byte order).
    AAX_Result WriteParameterValue (AAX_CParamID identifier, AAX_CPacketSlot& packet);

private:
    struct Binding
    {
        AAX_CPacketSlot* packet;
        std::unique_ptr<AAX_IPacketHandler> handler;
    };

    std::map<AAX_CFieldIndex, std::unique_ptr<AAX_CPacketSlot>> mPackets;
    std::multimap<std::string, Binding> mBindings;
    AAX_IController* mController = nullptr;
    AAX_IEffectParameters* mOwner = nullptr;
    AAX_CThreadMutex mMutex;

    AAX_CPacketDispatcher (const AAX_CPacketDispatcher&) = delete;
    AAX_CPacketDispatcher& operator= (const AAX_CPacketDispatcher&) = delete;
};
