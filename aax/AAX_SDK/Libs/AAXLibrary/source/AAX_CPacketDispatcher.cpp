/*
 * Binds parameter identifiers to packet slots, one slot per field, and posts dirty slots to the
 * controller. SetDirty marks every slot bound to an identifier. Dispatch runs each dirty binding's
 * cloned handler and then posts the filled payload. The default handler copies the owner's current
 * parameter value into the slot. Initialize supplies the controller and owner, and every change to
 * the bindings and each dispatch run happens under one mutex.
 */
#include "AAX_CPacketDispatcher.h"

#include "AAX_Errors.h"
#include "AAX_IController.h"
#include "AAX_IEffectParameters.h"
#include "AAX_IParameter.h"

#include <cstring>

AAX_CPacketDispatcher::~AAX_CPacketDispatcher()
{
    AAX_CThreadMutex::ScopedLock lock (mMutex);
    mBindings.clear();
    mPackets.clear();
}

void AAX_CPacketDispatcher::Initialize (AAX_IController* controller, AAX_IEffectParameters* owner)
{
    mController = controller;
    mOwner = owner;
}

AAX_Result AAX_CPacketDispatcher::RegisterPacket (AAX_CParamID identifier, AAX_CFieldIndex field, const AAX_IPacketHandler& handler)
{
    AAX_CThreadMutex::ScopedLock lock (mMutex);
    auto& packet = mPackets[field];
    if (packet == nullptr)
        packet = std::make_unique<AAX_CPacketSlot> (field);
    // A null identifier is filed under the empty string, which matches SetDirty's lookup. The
    // handler is cloned, so the caller's object may be a temporary.
    mBindings.emplace (identifier != nullptr ? identifier : "",
                       Binding { packet.get(), std::unique_ptr<AAX_IPacketHandler> (handler.Clone()) });
    return AAX_SUCCESS;
}

AAX_Result AAX_CPacketDispatcher::RegisterPacket (AAX_CParamID identifier, AAX_CFieldIndex field)
{
    return RegisterPacket (identifier, field,
                           AAX_CPacketHandler<AAX_CPacketDispatcher> (this, &AAX_CPacketDispatcher::WriteParameterValue));
}

AAX_Result AAX_CPacketDispatcher::SetDirty (AAX_CParamID identifier, bool dirty)
{
    AAX_CThreadMutex::ScopedLock lock (mMutex);
    const auto range = mBindings.equal_range (identifier != nullptr ? identifier : "");
    for (auto it = range.first; it != range.second; ++it)
        it->second.packet->SetDirty (dirty);
    return AAX_SUCCESS;
}

AAX_Result AAX_CPacketDispatcher::Dispatch()
{
    AAX_CThreadMutex::ScopedLock lock (mMutex);
    AAX_Result result = AAX_SUCCESS;
    for (auto& [identifier, binding] : mBindings)
    {
        AAX_CPacketSlot& packet = *binding.packet;
        if (! packet.IsDirty())
            continue;
        // Bindings on the same field share one slot, so once one binding clears it, the others
        // skip it in this pass. A failing handler or a null controller still clears the slot, and
        // that update is not posted.
        if (binding.handler->Call (identifier.c_str(), packet) == AAX_SUCCESS && mController != nullptr)
            result = mController->PostPacket (packet.GetID(), packet.GetPayload(), static_cast<uint32_t> (packet.GetSize()));
        packet.SetDirty (false);
    }
    return result;
}

AAX_Result AAX_CPacketDispatcher::WriteParameterValue (AAX_CParamID identifier, AAX_CPacketSlot& packet)
{
    AAX_IParameter* parameter = nullptr;
    if (mOwner == nullptr || mOwner->GetParameter (identifier, &parameter) != AAX_SUCCESS || parameter == nullptr)
        return AAX_ERROR_NULL_OBJECT;

    auto write = [&packet] (const void* value, size_t size)
    {
        packet.SetSize (static_cast<int32_t> (size));
        std::memcpy (packet.ResizePayload (size), value, size);
    };

    bool boolValue = false;
    float floatValue = 0.0f;
    int32_t intValue = 0;
    double doubleValue = 0.0;
    // The getters are tried in the order bool, float, int32, double, and the first that succeeds
    // sets the size. True is written as int32 1 in 4 bytes, and a double takes 8 bytes.
    if (parameter->GetValueAsBool (&boolValue))
    {
        const int32_t asInt = boolValue ? 1 : 0;
        write (&asInt, 4);
    }
    else if (parameter->GetValueAsFloat (&floatValue))
        write (&floatValue, 4);
    else if (parameter->GetValueAsInt32 (&intValue))
        write (&intValue, 4);
    else if (parameter->GetValueAsDouble (&doubleValue))
        write (&doubleValue, 8);
    else
        return AAX_ERROR_NULL_OBJECT;
    return AAX_SUCCESS;
}
