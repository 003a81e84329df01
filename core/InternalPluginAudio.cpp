// The audio path of every processor. Runs on the host's audio thread (or inside the owner's
// block for an embedded module): no lock, no allocation, no tree write, no wait.
#include "core/InternalPlugin.h"

#include "core/MySharedData.h"
#include "core/simd/VectorMath.h"
#include "presets/PresetSearcher.h"

#include <chrono>

namespace
{
    constexpr float runawayLevel = 20.0f; // about +26 dBFS
} // namespace

//==============================================================================
bool InternalPlugin::levelOfEvent (const juce::MidiMessage& m, float& level) noexcept
{
    if (m.isNoteOn())
        level = (float) m.getVelocity() * 0.007874016f;
    else if (m.isController())
        level = (float) m.getControllerValue() / 127.0f;
    else if (m.isPitchWheel())
    {
        const auto* d = m.getRawData();
        level = (float) ((d[2] * 128) | d[1]) / 16129.0f;
    }
    else if (m.isAftertouch())
        level = (float) m.getAfterTouchValue() / 127.0f;
    else
        return false;
    return true;
}

float InternalPlugin::updateActivity (float activity, bool hasEvents, float level) noexcept
{
    if (hasEvents)
    {
        if (level > activity)
            activity = level;
        else
            activity = (float) ((double) activity * 0.9 + (double) level * 0.1);
        return activity < 0.05f ? 0.0f : activity;
    }

    if (activity > 0.0f)
    {
        activity = (float) ((double) activity * 0.9);
        return activity < 0.1f ? 0.0f : activity;
    }
    return activity;
}

//==============================================================================
void InternalPlugin::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;

    if (getSampleRate() <= 0.0)
        return;

    const auto numSamples = buffer.getNumSamples();
    if (numSamples == 0)
        return;

    // Only the host-facing processor meters, mixes and mutes runaway channels: nothing reads an
    // embedded module's levels, and its owner does all three for the whole block.
    const bool hostFacing = isTopLevel.load();

    // Blocks longer than 64 samples are each timed. For the meter (host-facing processors only)
    // shorter ones are timed one per run of at least loadTimingRun samples (the block that
    // completes the run), reading the clock no more often per sample than for a 65-sample block.
    // A timed block that ends early (no play head, suspended) leaves the run open for the next one.
    bool measureLoad = numSamples > 64;
    if (! measureLoad && hostFacing)
    {
        untimedLoadSamples = juce::jmin (untimedLoadSamples + numSamples, loadTimingRun);
        measureLoad = untimedLoadSamples >= loadTimingRun;
    }
    // A nanosecond clock: JUCE's high-resolution ticks are whole microseconds on Linux, too coarse
    // for a short block's few microseconds.
    const auto startTime = measureLoad ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();

    const unsigned runawayInput = hostFacing ? audioNode.updateInputLevels (buffer, runawayLevel) : 0u;

    if (getPlayHead() == nullptr)
    {
        buffer.clear();
        return;
    }

    if (hostFacing)
    {
        if (loadsDefaultPreset && ! stateRestored.load() && ! isSuspended() && ! defaultPresetLoadPosted.load()
            && ! presetNamed.load (std::memory_order_acquire))
        {
            // Taken on the message thread only if no state has been restored by then.
            defaultPresetLoadPosted = true;
            poster->postWork();
        }

        if (wrapperType == wrapperType_Standalone)
            sharedData->playHead.advancePlayHead (numSamples, (float) getSampleRate());
        else
            sharedData->playHead.followHost (getPlayHead());
    }

    // With no event in, the working copies stay empty and nothing is copied.
    workingMidi.clear();
    if (! midi.isEmpty())
        workingMidi.addEvents (midi, 0, -1, 0);
    processMidiAndAutomation (numSamples, workingMidi);
    midi.clear();

    if (isSuspended())
    {
        // Silent while a state is applied, but notes and controllers still reach what follows,
        // so nothing downstream hangs.
        buffer.clear();
        passMidiThrough (midi, numSamples);
        return;
    }

    float wetTarget = 1.0f;
    if (hostFacing)
    {
        // The input meter has looked at the channels it has room for.
        muteRunawayChannels (buffer, runawayInput,
                             juce::jmin (32, audioNode.inputRms.size(), audioNode.inputPeak.size()));

        // The dry copy is made only when the mix will add some of it.
        wetTarget = dryWetTarget();
        if (! isFullyWet (wetTarget))
            dryBuffer.makeCopyOf (buffer, true);
    }

    process (buffer, workingMidi);

    if (hostFacing)
    {
        muteRunawayChannels (buffer, findRunawayChannels (buffer), 32);
        applyDryWet (buffer, wetTarget);
    }

    passMidiThrough (midi, numSamples);

    float level = 0.0f;
    for (const auto event : midi)
        if (event.numBytes <= 3)
            levelOfEvent (event.getMessage(), level);
    midiOutputActivity = updateActivity (midiOutputActivity.load(), ! midi.isEmpty(), level);

    if (hostFacing)
        audioNode.updateLevels (buffer);

    if (measureLoad)
    {
        const auto elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - startTime).count();
        cpuLoad.exchange ((float) (elapsed / ((double) numSamples / getSampleRate())));
        untimedLoadSamples = 0;
    }
}

void InternalPlugin::passMidiThrough (juce::MidiBuffer& midi, int numSamples) noexcept
{
    midi.clear();
    if (! workingMidi.isEmpty())
        midi.addEvents (workingMidi, 0, numSamples, 0);
}

unsigned InternalPlugin::findRunawayChannels (const juce::AudioBuffer<float>& buffer) noexcept
{
    unsigned runaway = 0;
    if (buffer.hasBeenCleared())
        return runaway;

    for (int ch = 0; ch < juce::jmin (32, buffer.getNumChannels()); ++ch)
    {
        // A NaN or an infinity anywhere leaves the sum of squares not finite.
        const auto m = qv::vecmath::sumOfSquaresAndPeak (buffer.getReadPointer (ch), buffer.getNumSamples());
        if (! std::isfinite (m.sumOfSquares) || m.peak > runawayLevel)
            runaway |= 1u << ch;
    }
    return runaway;
}

void InternalPlugin::muteRunawayChannels (juce::AudioBuffer<float>& buffer, unsigned runaway, int covered) noexcept
{
    if (buffer.hasBeenCleared())
        return;

    // Channels the bits do not cover are looked at here.
    for (int ch = juce::jmax (0, covered); ch < buffer.getNumChannels(); ++ch)
    {
        const auto* samples = buffer.getReadPointer (ch);
        bool found = false;
        for (int i = 0; i < buffer.getNumSamples() && ! found; ++i)
            found = std::isnan (samples[i]) || std::abs (samples[i]) > runawayLevel; // infinities too
        if (found && ch < 32)
            runaway |= 1u << ch;
        else if (found)
            buffer.clear (ch, 0, buffer.getNumSamples());
    }

    for (int ch = 0; ch < juce::jmin (32, buffer.getNumChannels()); ++ch)
        if ((runaway & (1u << ch)) != 0)
            buffer.clear (ch, 0, buffer.getNumSamples());
}

float InternalPlugin::dryWetTarget() const
{
    const bool on = enabledParam.getPlainValue() != 0.0f;
    return on && ! isSuspended() ? mixParam.getNormalisedValue() : 0.0f;
}

bool InternalPlugin::isFullyWet (float target) const noexcept
{
    return target == 1.0f && wetSmoother.getCurrentValue() == 1.0f && ! wetSmoother.isSmoothing();
}

void InternalPlugin::applyDryWet (juce::AudioBuffer<float>& buffer, float target)
{
    if (isLoading() || isSaving() || dryBuffer.getNumChannels() == 0)
        return;

    const auto n = buffer.getNumSamples();
    const bool fullyWet = isFullyWet (target);

    const auto start = wetSmoother.getCurrentValue();
    wetSmoother.setTargetValue (target);
    wetSmoother.skip (n);
    const auto end = wetSmoother.getCurrentValue();

    const bool constantWet = juce::approximatelyEqual (start, end);
    const bool constantDry = juce::approximatelyEqual (1.0f - start, 1.0f - end);

    // Fully wet, the mix is the wet signal as it is (and no dry copy was made).
    for (int ch = 0; ch < buffer.getNumChannels() && ! fullyWet; ++ch)
    {
        if (! buffer.hasBeenCleared())
        {
            if (constantWet)
                buffer.applyGain (ch, 0, n, start);
            else
                buffer.applyGainRamp (ch, 0, n, start, end);
        }

        if (ch < dryBuffer.getNumChannels() && n <= dryBuffer.getNumSamples())
        {
            if (constantDry)
                buffer.addFrom (ch, 0, dryBuffer, ch, 0, n, 1.0f - start);
            else
                buffer.addFromWithRamp (ch, 0, dryBuffer.getReadPointer (ch), n, 1.0f - start, 1.0f - end);
        }
    }

    audioNode.updateGains();
    audioNode.applyGains (buffer);
}

//==============================================================================
void InternalPlugin::processMidiAndAutomation (int numSamples, juce::MidiBuffer& midi)
{
    learnMidi.clear();
    if (! midi.isEmpty())
        learnMidi.addEvents (midi, 0, -1, 0);

    const bool hostFacing = isTopLevel.load();
    float level = 0.0f;

    for (const auto event : midi)
    {
        // Long messages (sysex) carry no level, are no program change and are not monitored;
        // making a MidiMessage of one would allocate.
        if (event.numBytes > 3)
            continue;

        const auto message = event.getMessage();
        levelOfEvent (message, level);

        if (! hostFacing)
            continue;

        if (message.isProgramChange())
        {
            const auto p = message.getProgramChangeNumber();
            const auto q = lastProgramNumber;
            if (q != -1)
            {
                if (p > q && p <= q + 10)
                    postPresetStep (1);
                else if (p < q && p >= q - 10)
                    postPresetStep (-1);
            }
            lastProgramNumber = p;
        }

        sharedData->recordMidiMessage (message);
    }

    midiInputActivity = updateActivity (midiInputActivity.load(), ! midi.isEmpty(), level);

    const auto& registered = getParameters();
    const auto numRegistered = juce::jmin (registered.size(), params.size());

    if (! midi.isEmpty())
        for (int i = 0; i < numRegistered; ++i)
            params.getUnchecked (i)->handleIncomingMidi (learnMidi, juce::String(), registered.getUnchecked (i)->getValue());

    // Only automators step per block: without one, the parameters (each an object of its own,
    // far apart in memory) are not visited at all.
    if (paramsWithAutomators.load (std::memory_order_relaxed) == 0)
        return;

    for (int i = 0; i < numRegistered; ++i)
    {
        auto* p = params.getUnchecked (i);
        if (! p->mayNeedBlockStep())
            continue;
        runAutomator (*p, numSamples);
        p->stepPendingValue (numSamples);
    }
}

void InternalPlugin::postPresetStep (int step) noexcept
{
    const auto scope = presetStepFifo.write (1);
    if (scope.blockSize1 > 0)
        presetSteps[scope.startIndex1] = step;
    else if (scope.blockSize2 > 0)
        presetSteps[scope.startIndex2] = step;
    else
        return; // more steps queued than anyone could press

    poster->postWork();
}

void InternalPlugin::presetIndexAnswered() noexcept
{
    presetIndexAnswerDue = true;
    poster->postWork();
}

bool InternalPlugin::isPresetIndexSettled() const
{
    return ! presetIndexRebuildDue.load() && ! presetSearcher->isThreadRunning() && ! presetIndexAnswerDue.load();
}

void InternalPlugin::requestPresetIndexRebuild() noexcept
{
    presetIndexRebuildDue = true;
    if (poster != nullptr)
        poster->postWork();
}

void InternalPlugin::performPostedProcessorWork()
{
    if (heldNotificationsDue.exchange (false))
        deliverHeldHostNotifications();

    if (presetIndexRebuildDue.load())
        beginDuePresetIndexRebuild();

    if (presetIndexAnswerDue.exchange (false))
        takePresetSearchAnswer();

    // Before the restores are counted out: their "meta" writes are part of them.
    takeRestoreWork (true);

    if (const int ended = restoresEnded.exchange (0); ended > 0)
    {
        // The restores' parameter notifications first: those the restore left queued with the
        // value objects (a host restore tells their holders later, through the message queue),
        // then what the parameters posted.
        for (auto* p : params)
            if (auto* vo = p->getValueObject())
                vo->handleUpdateNowIfNeeded();
        PostedWork::flush();
        restoresInFlight -= ended;

        if (restoredDisplayDue.exchange (false))
            tellHost (ChangeDetails().withLatencyChanged (true).withParameterInfoChanged (true).withProgramChanged (true));
    }

    performPostedPresetWork();
}

void InternalPlugin::performPostedPresetWork()
{
    // A restore that came after the first block asked for the default preset wins over it.
    if (defaultPresetLoadPosted.exchange (false) && ! stateRestored.exchange (true))
        loadPresetByName (currentPresetName);

    int request = 0;
    for (;;)
    {
        int step = 0;
        {
            const auto scope = presetStepFifo.read (1);
            if (scope.blockSize1 > 0)
                step = presetSteps[scope.startIndex1];
            else if (scope.blockSize2 > 0)
                step = presetSteps[scope.startIndex2];
            else
                break;
        }

        // Each batch of steps waits for a fresh re-index of the preset files, so that a preset
        // saved or added since the list was built is stepped to as well.
        if (request == 0)
        {
            request = ++presetIndexRequests;
            presetSearcher->requestReindex (getProductPresetsFolder(), request);
        }
        stepsAwaitingIndex.add ({ step, request });
    }
}
