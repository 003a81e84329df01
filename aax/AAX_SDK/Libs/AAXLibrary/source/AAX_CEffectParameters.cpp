/*
 * Implements the effect's parameter object. One wrapper, HostInterface, answers the V1 through V4
 * interface IDs, runs each call through AAX_CHostGuard::Call, and screens out null or
 * negative-size chunk records. Initialize builds the controller, automation delegate and transport
 * wrappers, lets EffectInit register parameters with mParameterManager, and excludes the bypass
 * parameter from saved state. Value updates mark mPacketDispatcher for GenerateCoefficients and
 * count changes. State is one controls chunk, built and read through mChunkParser for the
 * parameters outside mFilteredParameters, and GetChunkSize must precede GetChunk.
 */
#include "AAX_CEffectParameters.h"

#include "AAX_Assert.h"
#include "AAX_CHostGuard.h"
#include "AAX_Errors.h"
#include "AAX_UIDs.h"
#include "AAX_VAutomationDelegate.h"
#include "AAX_VController.h"
#include "AAX_VPageTable.h"
#include "AAX_VTransport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
    // File path reported by the AAX_ASSERT_AT checks below.
    const char* const kSourcePath = "AAX_SDK/Libs/AAXLibrary/source/AAX_CEffectParameters";

    // Runs fn on the registered parameter with that identifier; an unknown one is the host's error.
    template <typename Registry, typename Fn>
    AAX_Result onParameter (Registry& registry, AAX_CParamID id, Fn&& fn)
    {
        // auto* keeps the registry's constness, so one helper serves both getters and setters. fn
        // never runs for an unknown ID, which leaves outputs as the caller preset them.
        auto* parameter = registry.GetParameterByID (id);
        if (parameter == nullptr)
            return AAX_ERROR_INVALID_PARAMETER_ID;
        fn (*parameter);
        return AAX_SUCCESS;
    }
}

// ---- The guarded host interface --------------------------------------------------------------
// Every slot runs the object's virtual through AAX_CHostGuard::Call, which turns an exception
// into a result code.
class AAX_CEffectParameters::HostInterface final : public AAX_IACFEffectParameters_V4
{
public:
    explicit HostInterface (AAX_CEffectParameters& owner) noexcept : o (owner) {}
    virtual ~HostInterface() = default;

    // Lets FromHostInterface get from a wrapper the host handed back to the object behind it.
    AAX_CEffectParameters& Owner() noexcept { return o; }

    // Identity and reference count belong to the outer unknown, so a reference taken on this
    // wrapper keeps the whole object alive.
    ACFRESULT QueryInterface (const acfIID& iid, void** out) override { return o.GetOuterUnknown()->QueryInterface (iid, out); }
    acfUInt32 AddRef() override  { return o.GetOuterUnknown()->AddRef(); }
    acfUInt32 Release() override { return o.GetOuterUnknown()->Release(); }

#define QV_GUARD(call) return AAX_CHostGuard::Call ("AAX_CEffectParameters", [&] { return o.call; })
    AAX_Result Initialize (IACFUnknown* host) override { QV_GUARD (Initialize (host)); }
    AAX_Result Uninitialize() override { QV_GUARD (Uninitialize()); }
    AAX_Result NotificationReceived (AAX_CTypeID type, const void* data, uint32_t size) override { QV_GUARD (NotificationReceived (type, data, size)); }
    AAX_Result GetNumberOfParameters (int32_t* count) const override { QV_GUARD (GetNumberOfParameters (count)); }
    AAX_Result GetMasterBypassParameter (AAX_IString* id) const override { QV_GUARD (GetMasterBypassParameter (id)); }
    AAX_Result GetParameterIsAutomatable (AAX_CParamID id, AAX_CBoolean* a) const override { QV_GUARD (GetParameterIsAutomatable (id, a)); }
    AAX_Result GetParameterNumberofSteps (AAX_CParamID id, int32_t* s) const override { QV_GUARD (GetParameterNumberofSteps (id, s)); }
    AAX_Result GetParameterName (AAX_CParamID id, AAX_IString* n) const override { QV_GUARD (GetParameterName (id, n)); }
    AAX_Result GetParameterNameOfLength (AAX_CParamID id, AAX_IString* n, int32_t l) const override { QV_GUARD (GetParameterNameOfLength (id, n, l)); }
    AAX_Result GetParameterDefaultNormalizedValue (AAX_CParamID id, double* v) const override { QV_GUARD (GetParameterDefaultNormalizedValue (id, v)); }
    AAX_Result SetParameterDefaultNormalizedValue (AAX_CParamID id, double v) override { QV_GUARD (SetParameterDefaultNormalizedValue (id, v)); }
    AAX_Result GetParameterType (AAX_CParamID id, AAX_EParameterType* t) const override { QV_GUARD (GetParameterType (id, t)); }
    AAX_Result GetParameterOrientation (AAX_CParamID id, AAX_EParameterOrientation* r) const override { QV_GUARD (GetParameterOrientation (id, r)); }
    AAX_Result GetParameter (AAX_CParamID id, AAX_IParameter** p) override { QV_GUARD (GetParameter (id, p)); }
    AAX_Result GetParameterIndex (AAX_CParamID id, int32_t* i) const override { QV_GUARD (GetParameterIndex (id, i)); }
    AAX_Result GetParameterIDFromIndex (int32_t i, AAX_IString* id) const override { QV_GUARD (GetParameterIDFromIndex (i, id)); }
    AAX_Result GetParameterValueInfo (AAX_CParamID id, int32_t s, int32_t* v) const override { QV_GUARD (GetParameterValueInfo (id, s, v)); }
    AAX_Result GetParameterValueFromString (AAX_CParamID id, double* v, const AAX_IString& t) const override { QV_GUARD (GetParameterValueFromString (id, v, t)); }
    AAX_Result GetParameterStringFromValue (AAX_CParamID id, double v, AAX_IString* t, int32_t m) const override { QV_GUARD (GetParameterStringFromValue (id, v, t, m)); }
    AAX_Result GetParameterValueString (AAX_CParamID id, AAX_IString* t, int32_t m) const override { QV_GUARD (GetParameterValueString (id, t, m)); }
    AAX_Result GetParameterNormalizedValue (AAX_CParamID id, double* v) const override { QV_GUARD (GetParameterNormalizedValue (id, v)); }
    AAX_Result SetParameterNormalizedValue (AAX_CParamID id, double v) override { QV_GUARD (SetParameterNormalizedValue (id, v)); }
    AAX_Result SetParameterNormalizedRelative (AAX_CParamID id, double d) override { QV_GUARD (SetParameterNormalizedRelative (id, d)); }
    AAX_Result TouchParameter (AAX_CParamID id) override { QV_GUARD (TouchParameter (id)); }
    AAX_Result ReleaseParameter (AAX_CParamID id) override { QV_GUARD (ReleaseParameter (id)); }
    AAX_Result UpdateParameterTouch (AAX_CParamID id, AAX_CBoolean t) override { QV_GUARD (UpdateParameterTouch (id, t)); }
    AAX_Result UpdateParameterNormalizedValue (AAX_CParamID id, double v, AAX_EUpdateSource s) override { QV_GUARD (UpdateParameterNormalizedValue (id, v, s)); }
    AAX_Result UpdateParameterNormalizedRelative (AAX_CParamID id, double d) override { QV_GUARD (UpdateParameterNormalizedRelative (id, d)); }
    AAX_Result GenerateCoefficients() override { QV_GUARD (GenerateCoefficients()); }
    AAX_Result ResetFieldData (AAX_CFieldIndex f, void* d, uint32_t s) const override { QV_GUARD (ResetFieldData (f, d, s)); }
    AAX_Result GetNumberOfChunks (int32_t* c) const override { QV_GUARD (GetNumberOfChunks (c)); }
    AAX_Result GetChunkIDFromIndex (int32_t i, AAX_CTypeID* c) const override { QV_GUARD (GetChunkIDFromIndex (i, c)); }
    AAX_Result GetChunkSize (AAX_CTypeID c, uint32_t* s) const override { QV_GUARD (GetChunkSize (c, s)); }
    AAX_Result GetChunk (AAX_CTypeID c, AAX_SPlugInChunk* k) const override
    {
        // The object's GetChunk writes through k without checking it, so a null record is refused
        // here.
        if (k == nullptr)
            return AAX_ERROR_NULL_ARGUMENT;
        QV_GUARD (GetChunk (c, k));
    }
    AAX_Result SetChunk (AAX_CTypeID c, const AAX_SPlugInChunk* k) override
    {
        // A record the host could not have filled is refused before anyone reads it.
        if (k == nullptr)
            return AAX_ERROR_NULL_ARGUMENT;
        if (k->fSize < 0)
            return AAX_ERROR_MALFORMED_CHUNK;
        QV_GUARD (SetChunk (c, k));
    }
    AAX_Result CompareActiveChunk (const AAX_SPlugInChunk* k, AAX_CBoolean* e) const override
    {
        if (k == nullptr || e == nullptr)
            return AAX_ERROR_NULL_ARGUMENT;
        // The flag is set to not-equal before the error is returned, so it holds a definite value.
        if (k->fSize < 0)
        {
            *e = 0;
            return AAX_ERROR_MALFORMED_CHUNK;
        }
        QV_GUARD (CompareActiveChunk (k, e));
    }
    AAX_Result GetNumberOfChanges (int32_t* c) const override { QV_GUARD (GetNumberOfChanges (c)); }
    AAX_Result TimerWakeup() override { QV_GUARD (TimerWakeup()); }
    AAX_Result GetCurveData (AAX_CTypeID t, const float* v, uint32_t n, float* out) const override { QV_GUARD (GetCurveData (t, v, n, out)); }
    AAX_Result GetCustomData (AAX_CTypeID id, uint32_t s, void* d, uint32_t* w) const override { QV_GUARD (GetCustomData (id, s, d, w)); }
    AAX_Result SetCustomData (AAX_CTypeID id, uint32_t s, const void* d) override { QV_GUARD (SetCustomData (id, s, d)); }
    AAX_Result DoMIDITransfers() override { QV_GUARD (DoMIDITransfers()); }
    AAX_Result RenderAudio_Hybrid (AAX_SHybridRenderInfo* i) override { QV_GUARD (RenderAudio_Hybrid (i)); }
    AAX_Result UpdateMIDINodes (AAX_CFieldIndex f, AAX_CMidiPacket& p) override { QV_GUARD (UpdateMIDINodes (f, p)); }
    AAX_Result UpdateControlMIDINodes (AAX_CTypeID n, AAX_CMidiPacket& p) override { QV_GUARD (UpdateControlMIDINodes (n, p)); }
    AAX_Result GetCurveDataMeterIds (AAX_CTypeID t, uint32_t* x, uint32_t* y) const override { QV_GUARD (GetCurveDataMeterIds (t, x, y)); }
    AAX_Result GetCurveDataDisplayRange (AAX_CTypeID t, float* a, float* b, float* c, float* d) const override { QV_GUARD (GetCurveDataDisplayRange (t, a, b, c, d)); }
    AAX_Result UpdatePageTable (uint32_t t, int32_t s, IACFUnknown* h, IACFUnknown* p) const override { QV_GUARD (UpdatePageTable (t, s, h, p)); }
#undef QV_GUARD

private:
    AAX_CEffectParameters& o;
};

// ---- The object ------------------------------------------------------------------------------
AAX_CEffectParameters::AAX_CEffectParameters()
    : mHostInterface (std::make_unique<HostInterface> (*this))
{
}

// The parameters go before the host wrappers, so none is left holding the automation delegate that
// ReleaseHostWrappers destroys.
AAX_CEffectParameters::~AAX_CEffectParameters()
{
    mFilteredParameters.clear();
    mParameterManager.RemoveAll();
    ReleaseHostWrappers();
}

ACFRESULT AAX_CEffectParameters::InternalQueryInterface (const acfIID& iid, void** out)
{
    if (out == nullptr)
        return ACF_E_INVALIDARG;
    // All four versions map to the one wrapper, AddRef'd as a successful query requires; any other
    // ID goes to the base class.
    if (iid == IID_IAAXEffectParametersV1 || iid == IID_IAAXEffectParametersV2
        || iid == IID_IAAXEffectParametersV3 || iid == IID_IAAXEffectParametersV4)
    {
        *out = mHostInterface.get();
        mHostInterface->AddRef();
        return ACF_OK;
    }
    return CACFUnknown::InternalQueryInterface (iid, out);
}

AAX_IACFEffectParameters_V4* AAX_CEffectParameters::GetHostInterface() noexcept
{
    return mHostInterface.get();
}

// Handles two cases. The library's own wrapper yields its owner, and an object derived from this
// class that was handed over directly yields itself. Anything else, including null, gives null.
AAX_CEffectParameters* AAX_CEffectParameters::FromHostInterface (IACFUnknown* hostInterface) noexcept
{
    if (auto* guarded = dynamic_cast<HostInterface*> (hostInterface))
        return &guarded->Owner();
    return dynamic_cast<AAX_CEffectParameters*> (hostInterface);
}

void AAX_CEffectParameters::ReleaseHostWrappers()
{
    // The manager is unhooked before the delegate is destroyed, so it keeps no pointer to a freed
    // object. The same release serves destruction, Uninitialize and a repeated Initialize.
    mParameterManager.SetAutomationDelegate (nullptr);
    mAutomationDelegate.reset();
    mController.reset();
    mTransport.reset();
}

AAX_IController* AAX_CEffectParameters::Controller() noexcept { return mController.get(); }
const AAX_IController* AAX_CEffectParameters::Controller() const noexcept { return mController.get(); }
AAX_ITransport* AAX_CEffectParameters::Transport() noexcept { return mTransport.get(); }
const AAX_ITransport* AAX_CEffectParameters::Transport() const noexcept { return mTransport.get(); }

AAX_Result AAX_CEffectParameters::Initialize (IACFUnknown* host)
{
    // Initialised again without Uninitialize: the parameters hold the delegate about to be
    // replaced, so they go first and the effect registers them anew.
    if (mController != nullptr)
        mParameterManager.RemoveAll();
    ReleaseHostWrappers();
    // Each wrapper takes the same host. The delegate reaches the manager before EffectInit, so
    // parameters registered there find it already set.
    mController = std::make_unique<AAX_VController> (host);
    mAutomationDelegate = std::make_unique<AAX_VAutomationDelegate> (host);
    mTransport = std::make_unique<AAX_VTransport> (host);
    mParameterManager.SetAutomationDelegate (mAutomationDelegate.get());
    mPacketDispatcher.Initialize (mController.get(), this);

    // A failing EffectInit returns at once, so neither the bypass exclusion nor the chunked count
    // is updated.
    if (const AAX_Result result = EffectInit(); result != AAX_SUCCESS)
        return result;

    AAX_CString bypassID;
    // The bypass parameter's ID is left out of saved and compared chunks, so loading a setting
    // does not change bypass.
    GetMasterBypassParameter (&bypassID);
    ExcludeFromChunk (bypassID.Get());

    int32_t count = 0;
    GetNumberOfParameters (&count);
    if (count > 0)
    {
        // Example: 12 registered parameters with only the bypass filtered give 11. With no
        // parameters, the previous count stays.
        mNumChunkedParameters = count - static_cast<int32_t> (mFilteredParameters.size());
        AAX_ASSERT_AT (mNumChunkedParameters >= 0, kSourcePath, 128);
    }
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::Uninitialize()
{
    mParameterManager.RemoveAll();
    ReleaseHostWrappers();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::NotificationReceived (AAX_CTypeID type, const void* data, uint32_t size)
{
    // The preview state is a 32-bit flag; anything shorter is not read.
    if (type == AAX_eNotificationEvent_ASPreviewState && data != nullptr && size >= sizeof (int32_t))
    {
        // Only a registered parameter with cPreviewID is updated; memcpy reads the flag without
        // assuming the buffer is aligned.
        if (AAX_IParameter* preview = mParameterManager.GetParameterByID (cPreviewID))
        {
            int32_t state = 0;
            std::memcpy (&state, data, sizeof (state));
            preview->SetValueWithBool (state != 0);
        }
    }
    return AAX_SUCCESS;
}

// The host wrapper passes count through unchecked, so it must be non-null.
AAX_Result AAX_CEffectParameters::GetNumberOfParameters (int32_t* count) const
{
    *count = mParameterManager.Count();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetMasterBypassParameter (AAX_IString* id) const
{
    // Reports cDefaultMasterBypassID only if a parameter with that ID is registered, and an empty
    // string otherwise.
    id->Set (mParameterManager.GetParameterByID (cDefaultMasterBypassID) != nullptr ? cDefaultMasterBypassID : "");
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterIsAutomatable (AAX_CParamID id, AAX_CBoolean* automatable) const
{
    *automatable = 0;
    return onParameter (mParameterManager, id, [&] (auto& parameter) { *automatable = parameter.Automatable() ? 1 : 0; });
}

AAX_Result AAX_CEffectParameters::GetParameterNumberofSteps (AAX_CParamID id, int32_t* steps) const
{
    const AAX_IParameter* parameter = mParameterManager.GetParameterByID (id);
    if (parameter == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    const uint32_t count = parameter->GetNumberOfSteps();
    // The parameter's step count is unsigned but the host's is signed: 3000000000 exceeds
    // 2147483647 and is refused rather than turned negative.
    if (count > static_cast<uint32_t> (std::numeric_limits<int32_t>::max()))
        return AAX_ERROR_SIGNED_INT_OVERFLOW;
    *steps = static_cast<int32_t> (count);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterName (AAX_CParamID id, AAX_IString* name) const
{
    const AAX_IParameter* parameter = mParameterManager.GetParameterByID (id);
    // Unlike the other lookups, an unknown ID gives an empty name and still succeeds.
    name->Set (parameter != nullptr ? parameter->Name().Get() : "");
    return AAX_SUCCESS;
}

// Picks, among the newline-separated variants of the shortened name, the longest one that fits in
// length characters; the first of equal size wins. Example: Frequency, Freq and F joined by
// newlines give Freq for length 5 and F for length 3. If none fits, the shortened text is cut to
// length characters, or emptied when length is below 1. An empty shortened name returns success
// without touching name.
AAX_Result AAX_CEffectParameters::GetParameterNameOfLength (AAX_CParamID id, AAX_IString* name, int32_t length) const
{
    if (name == nullptr)
        return AAX_ERROR_INVALID_STRING_CONVERSION;
    const AAX_IParameter* parameter = mParameterManager.GetParameterByID (id);
    if (parameter == nullptr)
    {
        name->Set ("");
        return AAX_SUCCESS;
    }

    const std::string shortened = parameter->ShortenedName (length).StdString();
    if (shortened.empty())
        return AAX_SUCCESS;

    // Only the first 255 characters are split into variants; the cut fallback below still uses the
    // full text.
    const std::string copy = shortened.substr (0, 255);
    std::vector<std::string> parts;
    for (size_t start = 0;;)
    {
        const size_t end = copy.find ('\n', start);
        parts.push_back (copy.substr (start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }

    const std::string* best = nullptr;
    for (const auto& part : parts)
        if (static_cast<int64_t> (part.size()) <= length && (best == nullptr || part.size() > best->size()))
            best = &part;

    if (best != nullptr)
        name->Set (best->c_str());
    else if (length < 1)
        name->Set ("");
    else
        name->Set (shortened.substr (0, static_cast<size_t> (length)).c_str());
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterDefaultNormalizedValue (AAX_CParamID id, double* value) const
{
    return onParameter (mParameterManager, id, [&] (auto& parameter) { *value = parameter.GetNormalizedDefaultValue(); });
}

AAX_Result AAX_CEffectParameters::SetParameterDefaultNormalizedValue (AAX_CParamID id, double value)
{
    return onParameter (mParameterManager, id, [&] (auto& parameter) { parameter.SetNormalizedDefaultValue (value); });
}

AAX_Result AAX_CEffectParameters::GetParameterType (AAX_CParamID id, AAX_EParameterType* type) const
{
    return onParameter (mParameterManager, id, [&] (auto& parameter) { *type = parameter.GetType(); });
}

AAX_Result AAX_CEffectParameters::GetParameterOrientation (AAX_CParamID id, AAX_EParameterOrientation* orientation) const
{
    return onParameter (mParameterManager, id, [&] (auto& parameter) { *orientation = parameter.GetOrientation(); });
}

// Returns the manager's own parameter pointer, or null for an unknown ID.
AAX_Result AAX_CEffectParameters::GetParameter (AAX_CParamID id, AAX_IParameter** parameter)
{
    *parameter = mParameterManager.GetParameterByID (id);
    return *parameter != nullptr ? AAX_SUCCESS : AAX_ERROR_INVALID_PARAMETER_ID;
}

AAX_Result AAX_CEffectParameters::GetParameterIndex (AAX_CParamID id, int32_t* index) const
{
    *index = mParameterManager.IndexOfIdentifier (id);
    return *index >= 0 ? AAX_SUCCESS : AAX_ERROR_INVALID_PARAMETER_ID;
}

AAX_Result AAX_CEffectParameters::GetParameterIDFromIndex (int32_t index, AAX_IString* id) const
{
    // An index out of range gives an empty ID and an error.
    const AAX_IParameter* parameter = mParameterManager.ParameterAt (index);
    if (parameter == nullptr)
    {
        id->Set ("");
        return AAX_ERROR_INVALID_PARAMETER_ID;
    }
    id->Set (parameter->Identifier());
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterValueInfo (AAX_CParamID, int32_t, int32_t* value) const
{
    *value = 0;
    return AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result AAX_CEffectParameters::GetParameterValueFromString (AAX_CParamID id, double* value, const AAX_IString& text) const
{
    const AAX_IParameter* parameter = mParameterManager.GetParameterByID (id);
    if (parameter == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    // The host string is copied into an AAX_CString before the parameter converts it.
    return parameter->GetNormalizedValueFromString (AAX_CString (text), value) ? AAX_SUCCESS : AAX_ERROR_INVALID_STRING_CONVERSION;
}

AAX_Result AAX_CEffectParameters::GetParameterStringFromValue (AAX_CParamID id, double value, AAX_IString* text, int32_t maxLength) const
{
    const AAX_IParameter* parameter = mParameterManager.GetParameterByID (id);
    if (parameter == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    AAX_CString result;
    // text is written only when the conversion succeeds.
    if (! parameter->GetStringFromNormalizedValue (value, maxLength, result))
        return AAX_ERROR_INVALID_STRING_CONVERSION;
    text->Set (result.Get());
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterValueString (AAX_CParamID id, AAX_IString* text, int32_t maxLength) const
{
    const AAX_IParameter* parameter = mParameterManager.GetParameterByID (id);
    if (parameter == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    AAX_CString result;
    // Succeeds for any known ID; the text is whatever GetValueString left in result.
    parameter->GetValueString (maxLength, &result);
    text->Set (result.Get());
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterNormalizedValue (AAX_CParamID id, double* value) const
{
    return onParameter (mParameterManager, id, [&] (auto& parameter) { *value = parameter.GetNormalizedValue(); });
}

AAX_Result AAX_CEffectParameters::SetParameterNormalizedValue (AAX_CParamID id, double value)
{
    return onParameter (mParameterManager, id, [&] (auto& parameter) { parameter.SetNormalizedValue (value); });
}

namespace
{
    // Limits a normalised value to the range 0 to 1: 0.9 plus a delta of 0.3 becomes 1.0, and 0.1
    // minus 0.3 becomes 0.0.
    double ClampNormalised (double value) { return std::max (std::min (value, 1.0), 0.0); }
}

// Reads and writes through the virtual getter and setter, so overrides of either apply. An unknown
// ID returns the getter's error without setting anything.
AAX_Result AAX_CEffectParameters::SetParameterNormalizedRelative (AAX_CParamID id, double delta)
{
    double value = 0.0;
    if (const AAX_Result result = GetParameterNormalizedValue (id, &value); result != AAX_SUCCESS)
        return result;
    return SetParameterNormalizedValue (id, ClampNormalised (value + delta));
}

AAX_Result AAX_CEffectParameters::TouchParameter (AAX_CParamID id)
{
    return onParameter (mParameterManager, id, [&] (auto& parameter) { parameter.Touch(); });
}

AAX_Result AAX_CEffectParameters::ReleaseParameter (AAX_CParamID id)
{
    return onParameter (mParameterManager, id, [&] (auto& parameter) { parameter.Release(); });
}

AAX_Result AAX_CEffectParameters::UpdateParameterTouch (AAX_CParamID, AAX_CBoolean)
{
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::UpdateParameterNormalizedValue (AAX_CParamID id, double value, AAX_EUpdateSource)
{
    AAX_IParameter* parameter = mParameterManager.GetParameterByID (id);
    if (parameter == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    // The value is read before and after the update so the change counter moves only when the
    // value actually changed; a NaN on either side counts as a change.
    const double before = parameter->GetNormalizedValue();
    parameter->UpdateNormalizedValue (value);
    // Marks the ID for the next GenerateCoefficients. This result is what gets returned, while the
    // counter is updated either way.
    const AAX_Result result = mPacketDispatcher.SetDirty (id);
    const double after = parameter->GetNormalizedValue();
    if (before != after || std::isnan (before) || std::isnan (after))
        ++mNumPlugInChanges;
    return result;
}

AAX_Result AAX_CEffectParameters::UpdateParameterNormalizedRelative (AAX_CParamID id, double delta)
{
    double value = 0.0;
    if (const AAX_Result result = GetParameterNormalizedValue (id, &value); result != AAX_SUCCESS)
        return result;
    // The relative update is reported with AAX_eUpdateSource_Unspecified, since no source is
    // passed in.
    return UpdateParameterNormalizedValue (id, ClampNormalised (value + delta), AAX_eUpdateSource_Unspecified);
}

AAX_Result AAX_CEffectParameters::GenerateCoefficients()
{
    // Hands the work to mPacketDispatcher, the object UpdateParameterNormalizedValue marks with
    // SetDirty.
    return mPacketDispatcher.Dispatch();
}

AAX_Result AAX_CEffectParameters::ResetFieldData (AAX_CFieldIndex, void* data, uint32_t size) const
{
    // A null buffer or a zero size does nothing and still succeeds.
    if (data != nullptr && size > 0)
        std::memset (data, 0, size);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfChunks (int32_t* count) const
{
    *count = 1;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunkIDFromIndex (int32_t index, AAX_CTypeID* chunkID) const
{
    if (index != 0)
    {
        *chunkID = 0;
        return AAX_ERROR_INVALID_CHUNK_INDEX;
    }
    *chunkID = AAX_ControlsChunkID;
    return AAX_SUCCESS;
}

void AAX_CEffectParameters::ExcludeFromChunk (AAX_CParamID id)
{
    // A null ID is ignored. The set is consulted by FillControlsChunk, SetChunk and
    // CompareActiveChunk.
    if (id != nullptr)
        mFilteredParameters.insert (AAX_CString (id));
}

// Rebuilds the parser's entries from current values in parameter index order, skipping filtered
// IDs. The stored type follows the first GetValueAs call that succeeds: floats are widened to
// doubles and bools become int32 0 or 1. SetChunk and CompareActiveChunk therefore try the same
// kinds in the same order. A parameter that answers none of them is left out.
void AAX_CEffectParameters::FillControlsChunk() const
{
    mChunkParser.ResetEntries();
    int32_t count = 0;
    GetNumberOfParameters (&count);
    for (int32_t i = 0; i < count; ++i)
    {
        const AAX_IParameter* parameter = mParameterManager.ParameterAt (i);
        AAX_ASSERT_AT (NULL != parameter, kSourcePath, 815);
        if (parameter == nullptr)
            continue;
        const char* id = parameter->Identifier();
        if (mFilteredParameters.count (AAX_CString (id)) != 0)
            continue;

        float f = 0;
        int32_t n = 0;
        bool b = false;
        double d = 0;
        AAX_CString text;
        if (parameter->GetValueAsFloat (&f))
            mChunkParser.AppendDouble (id, static_cast<double> (f));
        else if (parameter->GetValueAsInt32 (&n))
            mChunkParser.AppendInt32 (id, n);
        else if (parameter->GetValueAsBool (&b))
            mChunkParser.AppendInt32 (id, b ? 1 : 0);
        else if (parameter->GetValueAsDouble (&d))
            mChunkParser.AppendDouble (id, d);
        else if (parameter->GetValueAsString (&text))
            mChunkParser.AppendString (id, text.Get());
    }
}

// Builds the entries now and caches their size in mChunkSize for GetChunk to check.
AAX_Result AAX_CEffectParameters::GetChunkSize (AAX_CTypeID chunkID, uint32_t* size) const
{
    if (chunkID != AAX_ControlsChunkID)
    {
        *size = 0;
        return AAX_ERROR_INVALID_CHUNK_ID;
    }
    FillControlsChunk();
    mChunkSize = mChunkParser.ComputeChunkSize();
    // A negative size is refused before it is cast to the unsigned output.
    if (mChunkSize < 0)
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    *size = static_cast<uint32_t> (mChunkSize);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunk (AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk) const
{
    if (chunkID != AAX_ControlsChunkID)
        return AAX_ERROR_INVALID_CHUNK_ID;
    FillControlsChunk();
    const int32_t size = mChunkParser.ComputeChunkSize();
    // The entries are rebuilt and sized again. If a value changed size since GetChunkSize, the
    // host's buffer no longer matches, so the call fails. Example: a string going from abc (a
    // 4-byte slot) to abcd (an 8-byte slot). ComputeChunkSize never returns less than 4, so a
    // cached zero means GetChunkSize stored no size.
    if (size != mChunkSize || mChunkSize == 0)
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    chunk->fVersion = mChunkParser.GetChunkVersion();
    // The name is zeroed first and copied with one byte to spare, so it always ends in a nul.
    std::memset (chunk->fName, 0, sizeof (chunk->fName));
    std::strncpy (chunk->fName, AAX_ControlsChunkName, sizeof (chunk->fName) - 1);
    // Writes into the host's fData, which must hold the size GetChunkSize reported.
    return mChunkParser.GetChunkData (chunk);
}

AAX_Result AAX_CEffectParameters::SetChunk (AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk)
{
    if (chunkID != AAX_ControlsChunkID)
        return AAX_ERROR_INVALID_CHUNK_ID;
    // The host wrapper has already refused null and negative-size records; a truncated record, or
    // one with another header, just leaves fewer entries.
    mChunkParser.ParseChunk (chunk);

    int32_t count = 0;
    GetNumberOfParameters (&count);
    // Lookups run in parameter index order, the order FillControlsChunk stored the entries, so
    // IndexOfName's rotating start usually finds each one on its first comparison.
    for (int32_t i = 0; i < count; ++i)
    {
        AAX_IParameter* parameter = mParameterManager.ParameterAt (i);
        if (parameter == nullptr)
            continue;
        const char* id = parameter->Identifier();
        if (mFilteredParameters.count (AAX_CString (id)) != 0)
            continue;

        float f = 0;
        int32_t n = 0;
        bool b = false;
        double d = 0;
        AAX_CString text;
        // The current value only selects the expected type. A missing entry, or one stored with
        // another type, leaves the parameter unchanged.
        if (parameter->GetValueAsFloat (&f))
        {
            // A float parameter is read from a double entry, matching the widening in
            // FillControlsChunk.
            if (mChunkParser.LookupDouble (id, &d))
                parameter->SetValueWithFloat (static_cast<float> (d));
        }
        else if (parameter->GetValueAsInt32 (&n))
        {
            if (mChunkParser.LookupInt32 (id, &n))
                parameter->SetValueWithInt32 (n);
        }
        else if (parameter->GetValueAsBool (&b))
        {
            if (mChunkParser.LookupInt32 (id, &n))
                parameter->SetValueWithBool (n != 0);
        }
        else if (parameter->GetValueAsDouble (&d))
        {
            if (mChunkParser.LookupDouble (id, &d))
                parameter->SetValueWithDouble (d);
        }
        else if (parameter->GetValueAsString (&text))
        {
            if (mChunkParser.LookupString (id, &text))
                parameter->SetValueWithString (text);
        }
    }
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::CompareActiveChunk (const AAX_SPlugInChunk* chunk, AAX_CBoolean* isEqual) const
{
    // A chunk with another ID has nothing to compare and is reported equal.
    if (chunk->fChunkID != AAX_ControlsChunkID)
    {
        *isEqual = 1;
        return AAX_SUCCESS;
    }
    *isEqual = 0;
    // Parsing replaces the parser's entries, which GetChunk rebuilds anyway before writing.
    mChunkParser.ParseChunk (chunk);

    int32_t count = 0;
    GetNumberOfParameters (&count);
    for (int32_t i = 0; i < count; ++i)
    {
        const AAX_IParameter* parameter = mParameterManager.ParameterAt (i);
        AAX_ASSERT_AT (NULL != parameter, kSourcePath, 667);
        if (parameter == nullptr)
            continue;
        const char* id = parameter->Identifier();
        if (mFilteredParameters.count (AAX_CString (id)) != 0)
            continue;

        float f = 0;
        int32_t n = 0, stored = 0;
        bool b = false;
        double d = 0, storedDouble = 0;
        AAX_CString text, storedText;
        bool same = false;
        if (parameter->GetValueAsFloat (&f))
            same = mChunkParser.LookupDouble (id, &storedDouble) && static_cast<float> (storedDouble) == f;
        else if (parameter->GetValueAsInt32 (&n))
            same = mChunkParser.LookupInt32 (id, &stored) && stored == n;
        else if (parameter->GetValueAsBool (&b))
            same = mChunkParser.LookupInt32 (id, &stored) && (stored != 0) == b;
        else if (parameter->GetValueAsDouble (&d))
            same = mChunkParser.LookupDouble (id, &storedDouble) && storedDouble == d;
        else if (parameter->GetValueAsString (&text))
            same = mChunkParser.LookupString (id, &storedText) && storedText == text;
        // The first missing or differing value ends the scan with *isEqual still 0.
        if (! same)
            return AAX_SUCCESS;
    }
    *isEqual = 1;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfChanges (int32_t* count) const
{
    // The output is left untouched while the counter is negative.
    if (mNumPlugInChanges >= 0)
        *count = mNumPlugInChanges;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::TimerWakeup() { return AAX_SUCCESS; }

AAX_Result AAX_CEffectParameters::GetCurveData (AAX_CTypeID, const float*, uint32_t, float*) const
{
    return AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result AAX_CEffectParameters::GetCustomData (AAX_CTypeID, uint32_t, void*, uint32_t* written) const
{
    *written = 0;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::SetCustomData (AAX_CTypeID, uint32_t, const void*) { return AAX_SUCCESS; }
AAX_Result AAX_CEffectParameters::DoMIDITransfers() { return AAX_SUCCESS; }
AAX_Result AAX_CEffectParameters::RenderAudio_Hybrid (AAX_SHybridRenderInfo*) { return AAX_ERROR_UNIMPLEMENTED; }
AAX_Result AAX_CEffectParameters::UpdateMIDINodes (AAX_CFieldIndex, AAX_CMidiPacket&) { return AAX_SUCCESS; }
AAX_Result AAX_CEffectParameters::UpdateControlMIDINodes (AAX_CTypeID, AAX_CMidiPacket&) { return AAX_SUCCESS; }

AAX_Result AAX_CEffectParameters::GetCurveDataMeterIds (AAX_CTypeID, uint32_t*, uint32_t*) const
{
    return AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result AAX_CEffectParameters::GetCurveDataDisplayRange (AAX_CTypeID, float*, float*, float*, float*) const
{
    return AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result AAX_CEffectParameters::UpdatePageTable (uint32_t tableType, int32_t tablePageSize, IACFUnknown*,
                                                   IACFUnknown* pageTable) const
{
    // A page table without the V1 interface is accepted with nothing done. Otherwise the typed
    // overload below runs, which returns AAX_ERROR_UNIMPLEMENTED in this class.
    AAX_VPageTable table (pageTable);
    if (! table.HasV1())
        return AAX_SUCCESS;
    return UpdatePageTable (tableType, tablePageSize, table);
}

AAX_Result AAX_CEffectParameters::UpdatePageTable (uint32_t, int32_t, AAX_IPageTable&) const
{
    return AAX_ERROR_UNIMPLEMENTED;
}

// Called by Initialize once the host wrappers and automation delegate are in place; an error
// returned here becomes Initialize's result.
AAX_Result AAX_CEffectParameters::EffectInit()
{
    return AAX_SUCCESS;
}
