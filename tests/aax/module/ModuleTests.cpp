// The product inside JUCE's AAX client, driven by the AAX test host as a host drives it:
// registration, parameters, chunks, audio through the native procedure and the view. The main
// thread is JUCE's message thread; asynchronous work runs while a test pumps it.
#include "TestInstance.h"
#include "TestSupport.h"
#include "core/Constants.h"
#include "support/Headless.h"
#include "support/StateSupport.h"
#include "ui/editor/AP_Editor.h"

#include "AAX_CEffectParameters.h"
#include "AAX_Init.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

using namespace aaxtest;

extern "C" ACFRESULT ACFRegisterPlugin (IACFUnknown*, IACFPluginDefinition**);
extern "C" ACFRESULT ACFCanUnloadNow();
extern "C" ACFRESULT ACFStartup (IACFUnknown*);
extern "C" ACFRESULT ACFShutdown (IACFUnknown*);

// Every processor the client makes passes here (the link wraps the product's factory), so a test
// can reach the processor behind the instance it just made.
namespace
{
juce::AudioProcessor* gLastMade = nullptr;

// The view container's native handle is a dummy: no X display may be reached, even when the
// program is started by hand from a desktop session. Runs before main.
const bool gNoDisplay = [] { qvtest::keepOffRealDisplays(); return true; }();
}
extern "C" juce::AudioProcessor* __real__Z18createPluginFilterv();
extern "C" juce::AudioProcessor* __wrap__Z18createPluginFilterv()
{
    gLastMade = __real__Z18createPluginFilterv();
    return gLastMade;
}

namespace
{
constexpr float centrePanGain = 0.7079458f; // the output stage's -3 dB centre pan law
constexpr AAX_CTypeID elck = AAX_FourCC ("elck");
constexpr AAX_CTypeID juceChunk = AAX_FourCC ("juce");


// The description the client registers, made once on a host of its own.
struct Registration
{
    Registration()
    {
        EXPECT_EQ (ACFStartup (host.Host()), 0);
        IACFPluginDefinition* definition = nullptr;
        EXPECT_EQ (ACFRegisterPlugin (host.Host(), &definition), 0);
        if (definition != nullptr)
            definition->Release();
        if (host.collection != nullptr && host.collection->effects.size() == 1)
            effect = host.collection->effects.front();
    }
    ~Registration() { ACFShutdown (nullptr); }

    TestHost host;
    TestEffectDescriptor* effect = nullptr;
};

Registration& Registered()
{
    static Registration registration;
    return registration;
}

// One effect instance on a host of its own, with the processor the client made for it.
struct Instance
{
    Instance()
    {
        // Each instance starts as a first one does: no "Enabled" kept from an earlier one.
        midiMapsFolder.getChildFile ("Moravel").deleteFile();
        Registration& r = Registered();
        gLastMade = nullptr;
        instance = std::make_unique<TestInstance> (host, r.effect->procs.at (kAAX_ProcPtrID_Create_EffectParameters));
        processor = gLastMade;
        EXPECT_EQ (instance->InitializeResult(), 0);
    }

    AAX_IACFEffectParameters_V4& Effect() { return instance->Effect(); }

    // Hands the value requests the host queued back as host pushes, as a host's automation does.
    void DeliverRequests()
    {
        host.DeliverValueRequests ([this] (const std::string& id, double value) {
            EXPECT_EQ (Effect().UpdateParameterNormalizedValue (id.c_str(), value, AAX_eUpdateSource_Parameter), 0);
        });
    }

    // The AAX identifier the client gave the processor's parameter of this ID (the processor's
    // parameters count as legacy ones to the client, which then names them by index).
    std::string IdOf (const juce::String& parameterID)
    {
        const auto& parameters = processor->getParameters();
        for (int i = 0; i < parameters.size(); ++i)
            if (auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[i]); p != nullptr && p->paramID == parameterID)
            {
                AAX_CString id;
                EXPECT_EQ (Effect().GetParameterIDFromIndex (i, &id), 0);
                return id.StdString();
            }
        ADD_FAILURE() << "no parameter " << parameterID;
        return {};
    }

    juce::AudioProcessorParameter* ParameterOf (const std::string& id)
    {
        int32_t index = -1;
        EXPECT_EQ (Effect().GetParameterIndex (id.c_str(), &index), 0) << id;
        return index >= 0 && index < processor->getParameters().size() ? processor->getParameters()[index] : nullptr;
    }

    std::vector<float> ProcessorValues()
    {
        std::vector<float> values;
        for (auto* p : processor->getParameters())
            values.push_back (p->getValue());
        return values;
    }

    juce::MemoryBlock ProcessorState()
    {
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        return state;
    }

    // A chunk as the host reads it: the size first, then the data, on this thread.
    std::vector<char> Chunk (AAX_CTypeID id)
    {
        uint32_t size = 0;
        EXPECT_EQ (Effect().GetChunkSize (id, &size), 0);
        std::vector<char> record (offsetof (AAX_SPlugInChunk, fData) + size, 0);
        auto* chunk = reinterpret_cast<AAX_SPlugInChunk*> (record.data());
        chunk->fSize = static_cast<int32_t> (size);
        chunk->fChunkID = id;
        EXPECT_EQ (Effect().GetChunk (id, chunk), 0);
        return record;
    }

    static const AAX_SPlugInChunk* Record (const std::vector<char>& bytes) { return reinterpret_cast<const AAX_SPlugInChunk*> (bytes.data()); }

    TestHost host;
    std::unique_ptr<TestInstance> instance;
    juce::AudioProcessor* processor = nullptr;
};

// A record of a chunk with these data bytes.
std::vector<char> MakeRecord (AAX_CTypeID id, const char* data, size_t size)
{
    std::vector<char> record (offsetof (AAX_SPlugInChunk, fData) + size, 0);
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*> (record.data());
    chunk->fSize = static_cast<int32_t> (size);
    chunk->fChunkID = id;
    if (size > 0)
        std::memcpy (chunk->fData, data, size);
    return record;
}

void FillSine (TestInstance& instance, double frequency, int position, int frames)
{
    for (size_t ch = 0; ch < instance.inputs.size(); ++ch)
        for (int i = 0; i < frames; ++i)
            instance.inputs[ch][static_cast<size_t> (i)] = static_cast<float> ((ch == 0 ? 0.5 : 0.25)
                * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (position + i) / 48000.0));
}

// Runs blocks of a sine and returns the output's RMS over the last `measured` blocks.
double RunSine (TestInstance& instance, double frequency, int& position, int blocks, int measured, int frames = 512)
{
    double sum = 0;
    long count = 0;
    for (int block = 0; block < blocks; ++block, position += frames)
    {
        FillSine (instance, frequency, position, frames);
        EXPECT_EQ (instance.Process (frames), 0);
        if (block >= blocks - measured)
            for (const auto& channel : instance.outputs)
                for (int i = 0; i < frames; ++i, ++count)
                    sum += static_cast<double> (channel[static_cast<size_t> (i)]) * channel[static_cast<size_t> (i)];
    }
    return std::sqrt (sum / static_cast<double> (std::max (count, 1L)));
}
} // namespace

TEST (AaxModule, ParametersMatchTheProcessorsAndHostRequestsReachIt)
{
    ASSERT_NE (Registered().effect, nullptr);
    Instance a;
    ASSERT_NE (a.processor, nullptr);
    int32_t count = 0;
    EXPECT_EQ (a.Effect().GetNumberOfParameters (&count), 0);
    ASSERT_EQ (count, 37);
    const auto& parameters = a.processor->getParameters();
    ASSERT_EQ (parameters.size(), 36);
    for (int i = 0; i < 37; ++i)
    {
        AAX_CString id, name;
        int32_t steps = 0;
        AAX_EParameterType type {};
        ASSERT_EQ (a.Effect().GetParameterIDFromIndex (i, &id), 0);
        EXPECT_EQ (a.Effect().GetParameterName (id.Get(), &name), 0);
        EXPECT_EQ (a.Effect().GetParameterNumberofSteps (id.Get(), &steps), 0);
        EXPECT_EQ (a.Effect().GetParameterType (id.Get(), &type), 0);
        if (i == 36)
        {
            EXPECT_EQ (id, cDefaultMasterBypassID);
            continue;
        }
        const auto* p = parameters[i];
        SCOPED_TRACE (p->getName (100).toStdString());
        EXPECT_EQ (name.StdString(), p->getName (31).toStdString());
        EXPECT_EQ (steps, std::min (p->getNumSteps(), 2048)); // the client's cap
        EXPECT_EQ (type, p->isDiscrete() ? AAX_eParameterType_Discrete : AAX_eParameterType_Continuous);
    }

    // A change the client makes goes to the host as one request; delivered back, it holds.
    const std::string filterMix = a.IdOf ("Filter Mix");
    auto* filter = a.ParameterOf (filterMix);
    ASSERT_NE (filter, nullptr);
    EXPECT_EQ (filter->getName (100), "Filter");
    const size_t before = a.host.AutomationCalls().size();
    EXPECT_EQ (a.Effect().SetParameterNormalizedValue (filterMix.c_str(), 0.0), 0);
    std::vector<std::pair<std::string, double>> requests;
    a.host.DeliverValueRequests ([&] (const std::string& id, double value) { requests.emplace_back (id, value); });
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].first, filterMix);
    EXPECT_EQ (requests[0].second, 0.0);
    EXPECT_GT (a.host.AutomationCalls().size(), before);
    EXPECT_EQ (a.Effect().UpdateParameterNormalizedValue (filterMix.c_str(), requests[0].second, AAX_eUpdateSource_Parameter), 0);
    qvtest::deliverPosted();
    EXPECT_EQ (filter->getValue(), 0.0f);
    double value = 1;
    EXPECT_EQ (a.Effect().GetParameterNormalizedValue (filterMix.c_str(), &value), 0);
    EXPECT_EQ (value, 0.0);
    AAX_IParameter* own = nullptr;
    ASSERT_EQ (a.Effect().GetParameter (filterMix.c_str(), &own), 0);
    EXPECT_EQ (own->GetNormalizedValue(), 0.0);
}

TEST (AaxModule, ChunksSaveAndRestoreTheInstance)
{
    Instance a;
    int32_t chunks = 0;
    AAX_CTypeID first = 0, second = 0;
    EXPECT_EQ (a.Effect().GetNumberOfChunks (&chunks), 0);
    EXPECT_EQ (chunks, 2);
    EXPECT_EQ (a.Effect().GetChunkIDFromIndex (0, &first), 0);
    EXPECT_EQ (a.Effect().GetChunkIDFromIndex (1, &second), 0);
    EXPECT_EQ (first, elck);
    EXPECT_EQ (second, juceChunk);

    // Some values away from their defaults.
    EXPECT_EQ (a.Effect().UpdateParameterNormalizedValue (a.IdOf ("Filter Mix").c_str(), 0.0, AAX_eUpdateSource_Parameter), 0);
    EXPECT_EQ (a.Effect().UpdateParameterNormalizedValue (a.IdOf ("Mix").c_str(), 0.3, AAX_eUpdateSource_Parameter), 0);
    EXPECT_EQ (a.Effect().UpdateParameterNormalizedValue (a.IdOf ("intPlugEnabled").c_str(), 1.0, AAX_eUpdateSource_Parameter), 0);
    qvtest::deliverPosted();
    qvtest::pump (200);

    const auto saved = a.Chunk (juceChunk);
    const juce::MemoryBlock state = a.ProcessorState();
    ASSERT_EQ (static_cast<size_t> (Instance::Record (saved)->fSize), state.getSize());
    EXPECT_EQ (std::memcmp (Instance::Record (saved)->fData, state.getData(), state.getSize()), 0);
    // Data asked for without a size request first is refused, as the client does.
    std::vector<char> unasked (saved);
    EXPECT_EQ (a.Effect().GetChunk (juceChunk, reinterpret_cast<AAX_SPlugInChunk*> (unasked.data())), 20700);

    Instance b;
    EXPECT_EQ (b.Effect().SetChunk (juceChunk, Instance::Record (saved)), 0);
    ASSERT_TRUE (qvtest::pumpUntil ([&] { b.DeliverRequests(); return b.ProcessorValues() == a.ProcessorValues(); }));
    qvtest::pump (200);
    b.DeliverRequests();
    EXPECT_EQ (b.ProcessorValues(), a.ProcessorValues());
    EXPECT_TRUE (qvtest::withoutDirtyMarks (b.ProcessorState()).isEquivalentTo (qvtest::withoutDirtyMarks (state)));

    // The controls chunk sets the same values through host automation, and compares equal
    // until one of them changes.
    const auto controls = a.Chunk (elck);
    Instance c;
    EXPECT_EQ (c.Effect().SetChunk (elck, Instance::Record (controls)), 0);
    c.DeliverRequests();
    qvtest::deliverPosted();
    EXPECT_EQ (c.ProcessorValues(), a.ProcessorValues());
    AAX_CBoolean equal = 0;
    EXPECT_EQ (c.Effect().CompareActiveChunk (Instance::Record (controls), &equal), 0);
    EXPECT_EQ (equal, 1);
    EXPECT_EQ (c.Effect().UpdateParameterNormalizedValue (c.IdOf ("Mix").c_str(), 0.9, AAX_eUpdateSource_Parameter), 0);
    EXPECT_EQ (c.Effect().CompareActiveChunk (Instance::Record (controls), &equal), 0);
    EXPECT_EQ (equal, 0);
}

TEST (AaxModule, BrokenRecordsAnswerAndRejectedOnesChangeNothing)
{
    Instance a;
    a.Effect().UpdateParameterNormalizedValue (a.IdOf ("Filter Mix").c_str(), 0.0, AAX_eUpdateSource_Parameter);
    a.Effect().UpdateParameterNormalizedValue (a.IdOf ("intPlugEnabled").c_str(), 1.0, AAX_eUpdateSource_Parameter);
    qvtest::deliverPosted();
    const auto controls = a.Chunk (elck);
    const auto saved = a.Chunk (juceChunk);

    Instance b;
    qvtest::pump (200);
    const auto values = b.ProcessorValues();
    const auto state = b.ProcessorState();

    std::mt19937 random (23);
    std::vector<std::vector<char>> rejected;
    for (int n : { 0, 1, 3, 7, 64, 1000 })
    {
        std::vector<char> bytes (static_cast<size_t> (n));
        for (auto& byte : bytes)
            byte = static_cast<char> (random());
        if (! bytes.empty())
            bytes[0] = 0x7f; // not the controls chunk's header
        rejected.push_back (MakeRecord (elck, bytes.data(), bytes.size()));
        rejected.push_back (MakeRecord (juceChunk, bytes.data(), bytes.size()));
    }
    const auto* juceRecord = Instance::Record (saved);
    for (size_t cut : { size_t { 0 }, size_t { 4 }, static_cast<size_t> (juceRecord->fSize) / 2, static_cast<size_t> (juceRecord->fSize) - 1 })
        rejected.push_back (MakeRecord (juceChunk, juceRecord->fData, cut));

    for (const auto& record : rejected)
    {
        SCOPED_TRACE (std::to_string (Instance::Record (record)->fSize) + " bytes");
        EXPECT_EQ (b.Effect().SetChunk (Instance::Record (record)->fChunkID, Instance::Record (record)), 0);
        AAX_CBoolean equal = 0;
        EXPECT_EQ (b.Effect().CompareActiveChunk (Instance::Record (record), &equal), 0);
        qvtest::pump (50);
        b.DeliverRequests();
        EXPECT_EQ (b.ProcessorValues(), values);
        EXPECT_EQ (b.ProcessorState(), state);
    }

    // A controls chunk cut short keeps the entries before the cut: the rest stays as it was.
    const auto* full = Instance::Record (controls);
    for (size_t cut : { size_t { 0 }, size_t { 3 }, size_t { 5 }, static_cast<size_t> (full->fSize) / 2, static_cast<size_t> (full->fSize) - 1 })
    {
        const auto record = MakeRecord (elck, full->fData, cut);
        EXPECT_EQ (b.Effect().SetChunk (elck, Instance::Record (record)), 0);
        b.DeliverRequests();
    }
    EXPECT_EQ (b.Effect().SetChunk (elck, nullptr), AAX_ERROR_NULL_ARGUMENT);
    auto negative = MakeRecord (juceChunk, nullptr, 0);
    reinterpret_cast<AAX_SPlugInChunk*> (negative.data())->fSize = -8;
    EXPECT_EQ (b.Effect().SetChunk (juceChunk, Instance::Record (negative)), AAX_ERROR_MALFORMED_CHUNK);
    EXPECT_TRUE (Registered().host.hostServices->Assertions().empty());
}

TEST (AaxModule, AudioRunsThroughTheNativeProcedure)
{
    Instance a;
    ASSERT_EQ (Registered().effect->components.size(), 1u);
    a.instance->Prepare (*Registered().effect->components.front(), 2, 512);
    qvtest::pump (200); // the start-up settings job

    // "Enabled" starts off: the dry signal passes the output stage's pan law.
    int position = 0;
    for (int block = 0; block < 6; ++block, position += 512)
    {
        FillSine (*a.instance, 440.0, position, 512);
        ASSERT_EQ (a.instance->Process (512), 0);
        if (position < 480) // the output stage fades in over 10 ms
            continue;
        for (size_t ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < 512; ++i)
                ASSERT_NEAR (a.instance->outputs[ch][i], a.instance->inputs[ch][i] * centrePanGain, 1e-6f) << "block " << block << " channel " << ch << " sample " << i;
    }

    // The bypass field passes the input untouched.
    EXPECT_EQ (a.Effect().UpdateParameterNormalizedValue (cDefaultMasterBypassID, 1.0, AAX_eUpdateSource_Parameter), 0);
    FillSine (*a.instance, 440.0, position, 512);
    ASSERT_EQ (a.instance->Process (512), 0);
    position += 512;
    EXPECT_EQ (a.instance->outputs, a.instance->inputs);
    EXPECT_EQ (a.Effect().UpdateParameterNormalizedValue (cDefaultMasterBypassID, 0.0, AAX_eUpdateSource_Parameter), 0);

    // With the product on, "Filter Mix" takes a 16 kHz sine down by at least 6 dB.
    EXPECT_EQ (a.Effect().UpdateParameterNormalizedValue (a.IdOf ("intPlugEnabled").c_str(), 1.0, AAX_eUpdateSource_Parameter), 0);
    EXPECT_EQ (a.Effect().UpdateParameterNormalizedValue (a.IdOf ("Filter Mix").c_str(), 0.0, AAX_eUpdateSource_Parameter), 0);
    qvtest::deliverPosted();
    const double open = RunSine (*a.instance, 16000.0, position, 20, 8);
    EXPECT_EQ (a.Effect().UpdateParameterNormalizedValue (a.IdOf ("Filter Mix").c_str(), 1.0, AAX_eUpdateSource_Parameter), 0);
    qvtest::deliverPosted();
    const double filtered = RunSine (*a.instance, 16000.0, position, 20, 8);
    EXPECT_GT (open, 0.05);
    EXPECT_LT (20.0 * std::log10 (filtered / open), -6.0) << open << " " << filtered;

    // MIDI notes come out of the output node where they went in.
    a.instance->midiIn.incoming = { { 10, 3, { 0x90, 60, 100, 0 }, 0 }, { 200, 3, { 0x80, 60, 0, 0 }, 0 } };
    ASSERT_EQ (a.instance->Process (512), 0);
    a.instance->midiIn.incoming.clear();
    ASSERT_EQ (a.instance->midiOut.posted.size(), 2u);
    EXPECT_EQ (a.instance->midiOut.posted[0].mTimestamp, 10u);
    EXPECT_EQ (a.instance->midiOut.posted[0].mData[0], 0x90);
    EXPECT_EQ (a.instance->midiOut.posted[1].mTimestamp, 200u);
    EXPECT_EQ (a.instance->midiOut.posted[1].mData[1], 60);
}

TEST (AaxModule, TheViewShowsTheProductsEditor)
{
    Instance a;
    TestHost guiHost;
    guiHost.effectParameters = &a.Effect();
    using Create = IACFUnknown* (*)();
    IACFUnknown* object = reinterpret_cast<Create> (Registered().effect->procs.at (kAAX_ProcPtrID_Create_EffectGUI))();
    void* out = nullptr;
    ASSERT_EQ (object->QueryInterface (IID_IAAXEffectGUIV1, &out), ACF_OK);
    auto* gui = static_cast<AAX_IACFEffectGUI*> (out);
    ASSERT_EQ (gui->Initialize (guiHost.Host()), 0);

    auto* editor = a.processor->getActiveEditor();
    ASSERT_NE (editor, nullptr);
    AAX_Point size {};
    EXPECT_EQ (gui->GetViewSize (&size), 0);
    EXPECT_EQ (size.horz, static_cast<float> (editor->getWidth()));
    EXPECT_EQ (size.vert, static_cast<float> (editor->getHeight()));

    TestViewContainer container;
    void* view = nullptr;
    ASSERT_EQ (container.Query (IID_IAAXViewContainerV1, &view), ACF_OK);
    EXPECT_EQ (gui->SetViewContainer (static_cast<IACFUnknown*> (view)), 0);
    juce::Component* wrapper = nullptr;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = juce::Desktop::getInstance().getComponent (i); c != nullptr && c->isParentOf (editor))
            wrapper = c;
    ASSERT_NE (wrapper, nullptr);
    EXPECT_EQ (wrapper->getWidth(), editor->getWidth());
    qvtest::pump (300);

    // The product's editor, at its frame's size; the favourites star grows it, and the container
    // is asked for the new size.
    auto* productEditor = dynamic_cast<AP_Editor*> (editor);
    ASSERT_NE (productEditor, nullptr);
    EXPECT_EQ (size.horz, 678.0f);
    EXPECT_EQ (size.vert, 314.0f);
    productEditor->getLayout().favoritesButton.triggerClick();
    qvtest::pump (100);
    EXPECT_EQ (editor->getHeight(), 352);
    ASSERT_FALSE (container.viewSizes.empty());
    EXPECT_EQ (container.viewSizes.back().horz, 678.0f);
    EXPECT_EQ (container.viewSizes.back().vert, 352.0f);
    EXPECT_EQ (gui->GetViewSize (&size), 0);
    EXPECT_EQ (size.vert, 352.0f);

    const auto snapshot = wrapper->createComponentSnapshot (wrapper->getLocalBounds());
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("aax-editor.png");
    file.deleteFile();
    {
        juce::FileOutputStream stream (file);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (snapshot, stream));
    }
    EXPECT_GT (snapshot.getWidth(), 100);

    EXPECT_EQ (gui->SetViewContainer (nullptr), 0);
    EXPECT_EQ (a.processor->getActiveEditor(), nullptr);
    EXPECT_EQ (gui->Uninitialize(), 0);
    gui->Release();
    EXPECT_EQ (guiHost.References(), 0);
}

TEST (AaxModule, EveryObjectIsReleased)
{
    {
        Instance a;
        EXPECT_NE (ACFCanUnloadNow(), 0);
    }
    qvtest::pump (100);
    EXPECT_EQ (ACFCanUnloadNow(), 0);
    EXPECT_TRUE (Registered().host.hostServices->Assertions().empty());
}
