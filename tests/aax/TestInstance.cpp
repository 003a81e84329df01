/*
 * Builds one effect instance and drives it the way a host would. The constructor runs the creation
 * procedure, keeps the V4 effect-parameters interface and initialises it on the test host. Prepare
 * reads the component's recorded registration calls to fill a 16-slot table of field pointers into
 * buffers this object owns, and that table is the algorithm context. Process refreshes
 * coefficients and data-in blocks, then passes the table to the native procedure, so Prepare must
 * run first.
 */
#include "TestInstance.h"

#include <cstring>
#include <sstream>

namespace aaxtest
{
TestInstance::TestInstance (TestHost& host, void* createProcedure) : mHost (host)
{
    using Create = IACFUnknown* (*)();
    IACFUnknown* object = reinterpret_cast<Create> (createProcedure)();
    void* out = nullptr;
    // If the object is null or the query fails, mEffect stays null and mInitialized keeps its -1.
    if (object != nullptr && object->QueryInterface (IID_IAAXEffectParametersV4, &out) == ACF_OK)
        mEffect = static_cast<AAX_IACFEffectParameters_V4*> (out);
    if (mEffect != nullptr)
        mInitialized = mEffect->Initialize (host.Host());
}

TestInstance::~TestInstance()
{
    if (mEffect == nullptr)
        return;
    // Uninitialize runs while the reference is still held; Release comes last.
    mEffect->Uninitialize();
    mEffect->Release();
}

void TestInstance::Prepare (const TestComponentDescriptor& component, int channels, int maxFrames)
{
    inputs.assign (static_cast<size_t> (channels), std::vector<float> (static_cast<size_t> (maxFrames), 0.0f));
    // The copy gives outputs their own zeroed buffers of the same shape, so the two pointer arrays
    // never alias.
    outputs = inputs;
    mInputPointers.clear();
    mOutputPointers.clear();
    for (auto& c : inputs)
        mInputPointers.push_back (c.data());
    for (auto& c : outputs)
        mOutputPointers.push_back (c.data());
    // The procedure comes from the first native entry only; with none, Process skips the procedure
    // call.
    mProc = component.natives.empty() ? nullptr : component.natives.front().proc;

    mFields.assign (16, nullptr);
    mDataIn.clear();
    mPrivate.clear();
    mPrivate.reserve (16);
    // Each call reads as "name field size"; for example, "AddPrivateData 3 8" makes a zeroed
    // 8-byte block, lets the effect reset it and points field 3 at it.
    for (const std::string& call : component.Calls())
    {
        std::istringstream words (call);
        std::string what;
        int field = -1, size = 0;
        words >> what >> field >> size;
        // Fields outside 0..15 are skipped, so a bad call can't index past the table.
        if (field < 0 || field >= static_cast<int> (mFields.size()))
            continue;
        if (what == "AddAudioIn")
            mFields[static_cast<size_t> (field)] = mInputPointers.data();
        else if (what == "AddAudioOut")
            mFields[static_cast<size_t> (field)] = mOutputPointers.data();
        else if (what == "AddAudioBufferLength")
            mFields[static_cast<size_t> (field)] = &mFrames;
        else if (what == "AddMIDINode")
            mFields[static_cast<size_t> (field)] = static_cast<AAX_IMIDINode*> (size == AAX_eMIDINodeType_LocalInput ? &midiIn : &midiOut);
        else if (what == "AddDataInPort")
            mDataIn.emplace_back (field, std::vector<unsigned char> (static_cast<size_t> (size), 0));
        else if (what == "AddPrivateData")
        {
            mPrivate.emplace_back (static_cast<size_t> (size), 0);
            mEffect->ResetFieldData (field, mPrivate.back().data(), static_cast<uint32_t> (size));
            mFields[static_cast<size_t> (field)] = mPrivate.back().data();
        }
    }
    // Data-in fields are pointed at only after every call is read, once mDataIn has stopped
    // growing.
    for (auto& [field, block] : mDataIn)
        mFields[static_cast<size_t> (field)] = block.data();
}

AAX_Result TestInstance::Process (int frames)
{
    const AAX_Result result = mEffect->GenerateCoefficients();
    for (auto& [field, block] : mDataIn)
    {
        // An empty payload leaves the block as it was; a longer one is cut to the block's size.
        const auto payload = mHost.LastPayload (field);
        if (! payload.empty())
            std::memcpy (block.data(), payload.data(), std::min (block.size(), payload.size()));
    }
    // Field slots registered for the buffer length point at mFrames, so it must be set before the
    // procedure runs.
    mFrames = frames;
    void* context = mFields.data();
    // The procedure gets a one-element range of context pointers, given as begin and end.
    void* instances[] = { context };
    if (mProc != nullptr)
        mProc (instances, instances + 1);
    return result;
}
} // namespace aaxtest
