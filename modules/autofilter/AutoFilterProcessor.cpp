/*
 * Runs the auto filter with two copies of one design. A control-side twin takes every parameter
 * change under controlLock and forwards each value through a FilterHandover. The audio thread
 * acquires the live gliding filter, moves its cutoff by the wave generator's output, publishes its
 * values back and filters a two-channel copy of the block, which the analyser then sees. Parameter
 * callbacks may arrive on any thread, so they only set bits in pendingWork; the thread that holds
 * or wins the lock applies them, and leftovers and change messages finish on the message thread
 * through the poster. A type change builds both filters anew from the running values.
 */
#include "modules/autofilter/AutoFilterProcessor.h"

#include "core/Constants.h"
#include "core/MySharedData.h"
#include "modules/autofilter/AutoFilterDesigns.h"
#include "ui/editor/AutoFilterUI.h"
#include "core/ReplyValues.h"

#include <cstring>

namespace
{
    bool hasShortName (const Dsp::ParamInfo& info, const char* name)
    {
        // Lookup by short name lets applyFcAndQ serve every design whatever its parameter order.
        return info.shortName != nullptr && std::strcmp (info.shortName, name) == 0;
    }
} // namespace

AutoFilterProcessor::AutoFilterProcessor()
    : InternalPlugin (BusesProperties()
                          .withInput ("In", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginId = 2;

    // Sized before prepare so that a block run early has somewhere to go; prepare and process
    // resize it to the real block.
    workBuffer.setSize (2, 512);
    workBuffer.clear();
    enabledParam.setPlainValue (1.0f);
    filterType = 0;

    // The first filter: a 0 dB band-pass with the design's defaults.
    {
        // The twin is filled first and its values are copied to the live filter, so both start
        // identical. viewFilter gets its own instance for response queries.
        auto control = AutoFilterDesigns::makePlain (4);
        control->copyParamsFrom (nullptr);
        // Uses a 512-sample glide here, where later type changes use transitionSamples.
        auto live = AutoFilterDesigns::makeGliding (4, 2, 512);
        live->setParams (control->getParams());
        viewFilter = AutoFilterDesigns::makePlain (4);
        installFilter (std::move (live), std::move (control));
    }

    // params is indexed by ParameterIndex, so these add calls must keep the order enabled, mix,
    // Freq, Res, then the four LFO parameters.
    params.add (new MidiParam (&enabledParam));

    auto* mix = params.add (new MidiParam (&mixParam));
    mix->setDefaultValue (1.0f);

    auto* freq = params.add (new MidiParam ("Freq", melSpectrumRange));
    freq->setUnits ("Hz");
    freq->setSkewForCentre (6000.0);
    freq->setDefaultValue (0.5f);
    freq->setPlainValue (8000.1f);

    auto* res = params.add (new MidiParam ("Res", { 0.0f, 1.0f }));
    // This replaces the range given at construction with 0.1 to 2.0.
    res->setRange (0.1f, 2.0f);
    res->setDefaultValue (0.5f);
    res->setPlainValue (1.0f);

    auto* lfoFreq = params.add (new MidiParam ("LFO Freq", waveGenerator.getParamAt (0)));
    lfoFreq->setName ("LFO Freq");
    auto* lfoAmp = params.add (new MidiParam ("LFO Amp", waveGenerator.getParamAt (1)));
    lfoAmp->setName ("LFO %");
    auto* lfoWarp = params.add (new MidiParam ("LFO Warp", waveGenerator.getParamAt (2)));
    lfoWarp->setName ("Warp");
    lfoWarp->setDefaultValue (0.5f);
    auto* lfoPhase = params.add (new MidiParam ("LFO Phase", waveGenerator.getParamAt (3)));
    lfoPhase->setName ("Phase");
    lfoPhase->setDefaultValue (0.5f);

    waveGenerator.oscillator.setWaveType (0);
    waveGenerator.enabledParam.setPlainValue (1.0f);

    {
        const juce::ScopedLock sl (controlLock);
        // Ids are used because indices differ between designs; a parameter the design lacks is
        // skipped. setControlParam also queues each value for the live filter.
        for (const auto& [id, value] : { std::pair<int, double> { Dsp::sampleRate, 44100.0 },
                                         { Dsp::frequency, 8000.0 },
                                         { Dsp::bandwidth, 1.0 } })
        {
            const int index = AutoFilterDesigns::indexOfId (*controlFilter, id);
            if (index >= 0)
                setControlParam (index, value);
        }
    }

    // Rebuilds both filters as a low-pass from the values just set, then applies Freq and Res.
    setFilterType (1);

    postConstruct();
}

AutoFilterProcessor::~AutoFilterProcessor()
{
    // Jobs still running may reach this class's members: they end before the members go.
    stopThreadsBeforeDestruction();
}

//==============================================================================
void AutoFilterProcessor::installFilter (std::unique_ptr<Dsp::Filter> live, std::unique_ptr<Dsp::Filter> control)
{
    const juce::ScopedLock sl (controlLock);

    // A rate of 0 means the audio setup is not yet known; the design's own rate then stays until
    // prepare sets one.
    const auto rate = sharedData->audioSetup.sampleRate.load();
    if (rate != 0.0)
    {
        control->setParamById (Dsp::sampleRate, rate);
        live->setParamById (Dsp::sampleRate, rate);
    }

    // The reset happens while this thread still holds the filter, so the audio thread takes it
    // over with clear state.
    live->reset();
    controlFilter = std::move (control);
    handover.publishFilter (std::move (live));
}

void AutoFilterProcessor::setControlParam (int index, double value)
{
    controlFilter->setParam (index, value);
    // Twin first, then the handover. The handover needs its control-side calls serialised, which
    // is why callers hold controlLock.
    handover.publishParam (index, value);
}

void AutoFilterProcessor::applyFcAndQ (bool publish)
{
    const auto freq = (double) params[freqIndex]->getPlainValue();
    // Example: Res at 1.0 gives Q 1.0; a plain value outside 0.05..15 is pinned to the nearer
    // bound.
    const auto q = (double) juce::jlimit (0.05f, 15.0f, params[resIndex]->getPlainValue());

    for (int i = 0; i < controlFilter->getNumParams(); ++i)
    {
        const auto info = controlFilter->getParamInfo (i);
        double value;
        if (hasShortName (info, "Fc"))
            value = freq;
        else if (hasShortName (info, "Q"))
            value = q;
        else
            continue;

        // setFilterType passes false while the new twin is not yet published. Publishing then
        // would queue the values under the generation of the filter being replaced.
        if (publish)
            setControlParam (i, value);
        else
            controlFilter->setParam (i, value);
    }
}

void AutoFilterProcessor::setFilterType (int type)
{
    {
        const juce::ScopedLock sl (controlLock);
        filterType = type;

        // A type outside 1..9 keeps the current design, reapplies Fc and Q through the handover
        // and resets the live filter.
        if (auto control = AutoFilterDesigns::makePlain (type))
        {
            kind = AutoFilterDesigns::kindOf (type);

            // Taken over by meaning from the running filter (its cutoff where the modulation put
            // it), then the plain "Freq" and "Res" on top: the new filter starts where the old one
            // was and glides to them.
            viewFilter->setParams (handover.currentValues (controlFilter->getParams()));
            // viewFilter still holds the old design here and carries the running values into the
            // new twin. It is replaced by a fresh instance of the new design just below.
            control->copyParamsFrom (viewFilter.get());
            const auto rate = sharedData->audioSetup.sampleRate.load();
            if (rate != 0.0)
                control->setParamById (Dsp::sampleRate, rate);

            auto live = AutoFilterDesigns::makeGliding (type, 2, transitionSamples);
            // The first setParams gives the gliding filter its starting point, the old filter's
            // values. The second, after applyFcAndQ, gives the target it glides to.
            live->setParams (control->getParams());

            controlFilter = std::move (control);
            viewFilter = AutoFilterDesigns::makePlain (type);
            applyFcAndQ (false);
            live->setParams (controlFilter->getParams());
            live->reset();

            // publishFilter starts a new generation, so values queued for the old filter are never
            // applied to this one.
            handover.publishFilter (std::move (live));
        }
        else
        {
            applyFcAndQ (true);
            handover.requestReset();
        }

        // Work queued by other threads while this lock was held now runs against the new twin.
        runPendingWork();
    }

    // Both calls run outside the lock, so no lock is held while the change message is sent.
    sendChangeMessage();
    finishControlChange();
}

//==============================================================================
void AutoFilterProcessor::reset()
{
    // Only flags the reset; the audio thread applies it at its next acquire.
    handover.requestReset();
}

void AutoFilterProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    InternalPlugin::setPlayHead (newPlayHead);
    waveGenerator.setPlayHead (newPlayHead);
    analyser.setPlayHead (newPlayHead);
}

void AutoFilterProcessor::prepare (double sampleRate, int blockSize)
{
    {
        const juce::ScopedLock sl (controlLock);
        // The reset and the new rate reach the live filter at its next block, not here.
        // collectGarbage destroys filters the audio thread has handed back.
        handover.requestReset();
        if (sampleRate != 0.0)
        {
            const int index = AutoFilterDesigns::indexOfId (*controlFilter, Dsp::sampleRate);
            if (index >= 0)
                setControlParam (index, sampleRate);
        }
        handover.collectGarbage();
    }

    // A block size of 0 or less is treated as 1.
    blockSize = juce::jmax (1, blockSize);
    if (workBuffer.getNumChannels() != 2 || workBuffer.getNumSamples() != blockSize)
        workBuffer.setSize (2, blockSize);
    workBuffer.clear();

    analyser.prepareToPlay (sampleRate, blockSize);
    waveGenerator.prepareToPlay (sampleRate, blockSize);
}

float AutoFilterProcessor::cutoffForNormalised (double u) const
{
    const auto& range = params[freqIndex]->getNormalisableRange();
    const auto clamped = juce::jlimit (0.0f, 1.0f, (float) u);
    // Example: u = 1.2 is clamped to 1.0 and gives the top of Freq's range; snapToLegalValue then
    // keeps the result inside that range.
    return range.snapToLegalValue (range.convertFrom0to1 (clamped));
}

void AutoFilterProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // acquire must come first: it takes over any newly published filter and pending values. Until
    // a filter arrives, and while the sample rate is unknown, the block passes untouched.
    auto* filter = handover.acquire();
    if (filter == nullptr || sharedData->audioSetup.sampleRate == 0.0)
        return;

    const int n = buffer.getNumSamples();
    if (workBuffer.getNumSamples() != n)
        workBuffer.setSize (2, n, false, true, true);

    if (waveGenerator.enabledParam.getPlainValue() != 0.0f)
    {
        const auto position = sharedData->playHead.getPosition();
        // 120 BPM is assumed when the host gives no position; updateFrequency runs only when the
        // tempo changes.
        const double tempo = position.hasValue() ? getHostBpm (*position) : 120.0;
        if (tempo != waveGenerator.lastTempo)
        {
            waveGenerator.updateFrequency();
            waveGenerator.lastTempo = tempo;
        }

        auto& osc = waveGenerator.oscillator;
        osc.advancePhase (n);
        const auto m = osc.waveformValue (osc.skewPhase (osc.wavePhase)) * params[lfoAmpIndex]->getNormalisedValue();
        // Example: Freq at normalised 0.5, LFO Amp at 0.5 and a waveform value of 1 give m = 0.5
        // and u = 0.5 + 0.15 = 0.65, which cutoffForNormalised maps to Hz.
        const auto u = (float) ((double) params[freqIndex]->getNormalisedValue() + 0.3 * (double) m);
        const auto cutoff = cutoffForNormalised (u);

        // A filter taken over since the modulation last ran starts on the modulated cutoff,
        // however little the modulation moved.
        const bool newFilter = handover.getLiveGeneration() != modulatedGeneration;
        modulatedGeneration = handover.getLiveGeneration();

        // A move of 0.01 Hz or less leaves the filter alone. Index 1 is written as the cutoff, as
        // runPendingWork also does.
        if (newFilter || std::abs (lastCutoff.load() - cutoff) > 0.01f)
        {
            lastCutoff = cutoff;
            auto values = filter->getParams();
            values[1] = cutoff;
            filter->setParams (values);
        }
    }

    // Comes after the modulation, so readers of currentValues see the modulated cutoff.
    handover.publishLiveValues();

    // Mono input is filtered as stereo with a silent second channel. Only existing channels are
    // copied back, and channels beyond two pass unfiltered.
    const int channels = juce::jmin (2, buffer.getNumChannels());
    for (int ch = 0; ch < channels; ++ch)
        workBuffer.copyFrom (ch, 0, buffer, ch, 0, n);
    for (int ch = channels; ch < 2; ++ch)
        workBuffer.clear (ch, 0, n);

    filter->process (workBuffer.getNumSamples(), workBuffer.getArrayOfWritePointers());

    analyser.processBlock (workBuffer, midi);

    for (int ch = 0; ch < channels; ++ch)
        buffer.copyFrom (ch, 0, workBuffer, ch, 0, n);
}

std::unique_ptr<juce::Component> AutoFilterProcessor::createProcessorPanel()
{
    auto panel = std::make_unique<AutoFilterUI> (this);
    panel->setSize (500, 312);
    return panel;
}

//==============================================================================
void AutoFilterProcessor::parameterValueChanged (int index, float value)
{
    // Index -1 skips the base handling and only queues a change message.
    if (index != -1)
    {
        InternalPlugin::parameterValueChanged (index, value);

        if (index == freqIndex)
        {
            // A Freq change to exactly 0 queues nothing, so the twin keeps its previous cutoff.
            if (value == 0.0f)
                return;
            queueControlWork (freqWork | changeMessageWork);
            return;
        }

        if (index == resIndex)
        {
            // Res is kept in pendingRes because the work may run later on another thread. Freq
            // needs no copy, since runPendingWork reads the parameter itself.
            pendingRes = value;
            queueControlWork (resWork | changeMessageWork);
            return;
        }
    }

    queueControlWork (changeMessageWork);
}

void AutoFilterProcessor::queueControlWork (int work)
{
    // Bits accumulate, so several changes before the work runs are applied once, with the latest
    // values.
    pendingWork.fetch_or (work);

    if (PostedWorkTarget::isMessageThread())
    {
        {
            const juce::ScopedLock sl (controlLock);
            runPendingWork();
        }
        finishControlChange();
        return;
    }

    // Any other thread, the audio thread among them, never waits here: when a type change holds
    // the twin, the message thread finishes the work.
    {
        const juce::ScopedTryLock stl (controlLock);
        if (stl.isLocked())
            runPendingWork();
    }

    // Work still set here, because the lock was busy or a change message is waiting, is finished
    // on the message thread.
    if (pendingWork.load() != 0)
        poster.postWork();
}

void AutoFilterProcessor::runPendingWork()
{
    // Change messages stay for the message thread.
    const int work = pendingWork.fetch_and (changeMessageWork) & ~changeMessageWork;

    if ((work & freqWork) != 0)
    {
        const auto freq = (double) params[freqIndex]->getPlainValue();
        // Designs with a single parameter are skipped, and so is a cutoff already in place.
        if (controlFilter->getNumParams() > 1 && freq != controlFilter->getParam (1))
            setControlParam (1, freq);
    }

    if ((work & resWork) != 0 && controlFilter->getNumParams() > 2)
    {
        const auto info = controlFilter->getParamInfo (2);
        // The normalised Res is converted through the design's own info for index 2 and passed
        // through float before it is sent.
        setControlParam (2, (double) (float) info.toNativeValue (info, (double) pendingRes.load()));
    }
}

void AutoFilterProcessor::finishControlChange()
{
    if (pendingWork.load() == 0)
        return;

    if (! PostedWorkTarget::isMessageThread())
    {
        poster.postWork();
        return;
    }

    {
        const juce::ScopedLock sl (controlLock);
        runPendingWork();
    }

    // The bit is cleared and a single message is sent only if it was set, so queued changes
    // produce one message between them.
    if ((pendingWork.fetch_and (~changeMessageWork) & changeMessageWork) != 0)
        sendChangeMessage();
}

void AutoFilterProcessor::Poster::performPostedWork()
{
    owner.finishControlChange();
}

//==============================================================================
Dsp::ParamValues AutoFilterProcessor::getFilterParams() const
{
    // The lock keeps setFilterType from replacing the twin during the read.
    const juce::ScopedLock sl (controlLock);
    return handover.currentValues (controlFilter->getParams());
}

double AutoFilterProcessor::getFilterParam (int index) const
{
    // Indices outside 0..7 return 0, matching the handover's eight value slots.
    return index >= 0 && index < 8 ? getFilterParams()[(size_t) index] : 0.0;
}

int AutoFilterProcessor::getFilterNumParams() const
{
    const juce::ScopedLock sl (controlLock);
    return controlFilter->getNumParams();
}

Dsp::ParamInfo AutoFilterProcessor::getFilterParamInfo (int index) const
{
    const juce::ScopedLock sl (controlLock);
    return controlFilter->getParamInfo (index);
}

std::string AutoFilterProcessor::getFilterName() const
{
    const juce::ScopedLock sl (controlLock);
    return controlFilter->getName();
}

Dsp::Complex AutoFilterProcessor::getFilterResponse (double normalisedFrequency) const
{
    const juce::ScopedLock sl (controlLock);
    // viewFilter is shared, so the lock also keeps two readers from setting it at once. The
    // response follows the running values, the modulated cutoff included.
    viewFilter->setParams (handover.currentValues (controlFilter->getParams()));
    return viewFilter->getResponse (normalisedFrequency);
}

//==============================================================================
void AutoFilterProcessor::addSubStates (juce::ValueTree tree)
{
    tree.setProperty ("filterType", filterType.load(), nullptr);
    waveGenerator.addStateToTree (tree);
}

void AutoFilterProcessor::restoreSubStates (juce::ValueTree tree)
{
    // A missing property gives type 1.
    const int type = replyInt (tree, "filterType", 1);
    filterType = type;
    setFilterType (type);
    waveGenerator.restoreStateFromTree (tree);
    // Queued so that views redraw after a restore, even when restoring changed nothing.
    queueControlWork (changeMessageWork);
}
