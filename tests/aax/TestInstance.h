// An effect instance as an AAX host runs it: the effect-parameters object made by the
// description's creation procedure, initialised on the test host, and the algorithm context of
// one component, laid out from the fields the component registered. No JUCE. Every call on the
// test's thread, which plays the host's threads in turn.
#pragma once

#include "TestHost.h"

#include <vector>

namespace aaxtest
{
class TestInstance
{
public:
    // Runs the creation procedure (kAAX_ProcPtrID_Create_EffectParameters), queries the fourth
    // effect-parameters version and initialises it with the host.
    TestInstance (TestHost& host, void* createProcedure);
    // Uninitialises and releases the effect.
    ~TestInstance();

    AAX_IACFEffectParameters_V4& Effect() { return *mEffect; }   // the host's interface
    AAX_Result InitializeResult() const { return mInitialized; }

    // Lays out the context of a component (private data reset through the effect) for at most
    // maxFrames frames of `channels` channels.
    void Prepare (const TestComponentDescriptor& component, int channels, int maxFrames);
    // Generates coefficients, copies the posted packets into the data-in blocks and runs the
    // component's native procedure over `frames` frames of `inputs` into `outputs`.
    AAX_Result Process (int frames);

    std::vector<std::vector<float>> inputs, outputs;   // per channel, maxFrames long
    TestMIDINode midiIn, midiOut;                      // the local input and output nodes

private:
    TestHost& mHost;
    AAX_IACFEffectParameters_V4* mEffect = nullptr;
    AAX_Result mInitialized = -1;
    AAX_CProcessProc mProc = nullptr;
    std::vector<void*> mFields;
    std::vector<float*> mInputPointers, mOutputPointers;
    std::vector<std::pair<AAX_CFieldIndex, std::vector<unsigned char>>> mDataIn;
    std::vector<std::vector<unsigned char>> mPrivate;
    int32_t mFrames = 0;

    TestInstance (const TestInstance&) = delete;
    TestInstance& operator= (const TestInstance&) = delete;
};
} // namespace aaxtest
