/*
 * A compressor plugin with a stereo main bus and a stereo side-chain input. For each block,
 * process() does the following in order: it measures input RMS and ramps in the pre-gain; it
 * builds a two-channel detector signal, as mid/side or as left/right pulled together by the stereo
 * link; it optionally filters that signal with sidechainFilter; and it lets CompressorDetector
 * turn it into per-sample gain curves. It then applies those gains to the main signal after the
 * lookahead delay, smooths in make-up gain and mixes in saturators. Settings reach the audio
 * thread through atomics written by readLatchedSettings, updateTimes and parameterValueChanged.
 * curveDirty asks buildTransferCurve to rebuild the panel's curve. prepare() must run first so
 * that the buffers have room.
 */
#include "modules/compressor/CompressorProcessor.h"

#include "core/MySharedData.h"
#include "core/PostedWork.h"
#include "modules/compressor/Saturators.h"
#include "ui/editor/CompressorUI.h"
#include "core/ReplyValues.h"

#include <cmath>

namespace
{
    // A toggle that starts off. The order of the add calls in the constructor sets each
    // parameter's position in params, which the code reads through the ...Index constants.
    MidiParam* addSwitch (juce::OwnedArray<MidiParam>& params, const juce::String& name)
    {
        auto* p = params.add (new MidiParam (name, { 0.0f, 1.0f }));
        p->buttonMode = MidiParam::toggleMode;
        p->setDefaultValue (0.0f);
        return p;
    }

    // An empty units string leaves the parameter's units unset. initial is a plain value within lo
    // to hi.
    MidiParam* addRanged (juce::OwnedArray<MidiParam>& params,
                          const juce::String& name,
                          const juce::String& units,
                          float lo,
                          float hi,
                          float initial)
    {
        auto* p = params.add (new MidiParam (name, { 0.0f, 1.0f }));
        if (units.isNotEmpty())
            p->setUnits (units);
        p->setRange (lo, hi);
        p->setPlainValue (initial);
        return p;
    }

    juce::Path sidechainShapeA()
    {
        // The points (0,0) and (20,20) are moved to without drawing. After them comes a vertical
        // arrow from (10,0) down to (10,20).
        juce::Path p;
        p.startNewSubPath (0.0f, 0.0f);
        p.startNewSubPath (20.0f, 20.0f);
        p.addArrow ({ 10.0f, 0.0f, 10.0f, 20.0f }, 1.0f, 5.0f, 4.0f);
        return p;
    }

    juce::Path sidechainShapeB()
    {
        // The same shape plus a line down from (22,0) and an arrow from there in towards the first
        // arrow.
        auto p = sidechainShapeA();
        p.addLineSegment ({ 22.0f, 0.0f, 22.0f, 6.0f }, 1.0f);
        p.addArrow ({ 22.0f, 6.0f, 14.0f, 10.0f }, 1.0f, 5.0f, 4.0f);
        return p;
    }

    float decibelsToGain (float db) noexcept
    {
        // Anything at or below -100 dB is exact silence. Otherwise, e.g., 6 dB gives about 1.995
        // and 20 dB gives 10.
        return db <= -100.0f ? 0.0f : std::pow (10.0f, db * 0.05f);
    }

    bool isFinite (float x) noexcept { return std::isfinite (x); }
} // namespace

//==============================================================================
CompressorProcessor::CompressorProcessor()
    : InternalPlugin (BusesProperties()
                          .withInput ("In", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Out", juce::AudioChannelSet::stereo(), true)
                          .withInput ("Sidechain", juce::AudioChannelSet::stereo(), true))
{
    pluginId = 37;
    enabledParam.setPlainValue (1.0f);

    addRanged (params, "PreGain", "dB", 0.0f, 20.0f, 0.0f)->setName ("Pre");
    addRanged (params, "Threshold", "dB", -48.0f, 0.0f, -15.0f);
    addRanged (params, "Ratio", {}, 0.0f, 1.0f, 0.5f);

    auto* attack = addRanged (params, "Attack", "ms", 0.01f, 400.0f, 1.0f);
    attack->setSkew (0.1);
    auto* release = addRanged (params, "Release", "ms", 0.1f, 5000.0f, 10.0f);
    release->setSkew (0.1);

    addRanged (params, "Knee", {}, 0.0f, 1.0f, 0.5f);
    addRanged (params, "Lookahead", "ms", 0.0f, 10.0f, 0.0f);
    addRanged (params, "Window", "Samp", 1.0f, 1000.0f, 256.0f);
    addRanged (params, "PostGain", "dB", 0.0f, 24.0f, 0.0f)->setName ("Post");
    addSwitch (params, "AutoMakeup")->setName ("Auto");

    auto* sidechain = addSwitch (params, "Sidechain");
    sidechain->getValueObject()->setShapeA (sidechainShapeA());
    sidechain->getValueObject()->setShapeB (sidechainShapeB());
    sidechain->altColour = true;

    // Whole values from 0 to 4 only.
    auto* midSide = addRanged (params, "Mid Side Mode", {}, 0.0f, 4.0f, 0.0f);
    midSide->getValueObject()->integerOnly = true;
    midSide->setDefaultValue (0.0f);

    addRanged (params, "Stereo Link", "%", 0.0f, 100.0f, 0.0f)->setDefaultValue (0.0f);

    auto* autoRelease = addSwitch (params, "AutoRelease");
    autoRelease->setName ("Auto");
    autoRelease->getValueObject()->setColour (juce::Colour (128, 0, 128));

    auto* feedbackMode = addSwitch (params, "Feedback Mode");
    feedbackMode->setName ("Feedback");
    feedbackMode->getValueObject()->setColour (juce::Colour (0, 128, 0));

    auto* usePeak = addSwitch (params, "Use Peak");
    usePeak->setName ("Peak");
    usePeak->getValueObject()->setColour (juce::Colour (245, 245, 245));

    auto* softClipParam = addRanged (params, "Soft Clip", "%", 0.0f, 100.0f, 0.0f);
    softClipParam->getValueObject()->setColour (juce::Colour (255, 255, 0));
    // All three saturators start at 0% and disengaged. saturate() skips a parameter that is
    // disengaged or at 0.
    for (auto* p : { softClipParam,
                     addRanged (params, "Saturation", "%", 0.0f, 100.0f, 0.0f),
                     addRanged (params, "TanH Saturation", "%", 0.0f, 100.0f, 0.0f) })
    {
        p->setDefaultValue (0.0f);
        p->setEngaged (false);
    }

    // These wrap the side-chain filter's own enable, frequency and resonance parameters, so
    // changing them here changes that filter directly.
    params.add (new MidiParam (&sidechainFilter.enabledParam));
    params.add (new MidiParam (sidechainFilter.getParamAt (AutoFilterProcessor::freqIndex)));
    params.add (new MidiParam (sidechainFilter.getParamAt (AutoFilterProcessor::resIndex)));

    // As a side-chain filter its cutoff follows "Freq" alone.
    sidechainFilter.loadsDefaultPreset = false;
    sidechainFilter.getParamAt (AutoFilterProcessor::lfoAmpIndex)->setValueNotifyingHost (0.0f);

    params.add (new MidiParam (&mixParam));
    // The mix starts at full.
    mixParam.setValueQuantised (1.0f, true, 0.0);
    params[thresholdIndex]->setPlainValue (-15.0f);

    // Makes the first buildTransferCurve call build the curve.
    curveDirty = true;
    postConstruct();
}

CompressorProcessor::~CompressorProcessor()
{
    // Jobs still running may reach this class's members: they end before the members go.
    stopThreadsBeforeDestruction();
}

//==============================================================================
void CompressorProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    // sidechainFilter is run from process() by this class, so it receives the play head only
    // through this forwarding.
    InternalPlugin::setPlayHead (newPlayHead);
    sidechainFilter.setPlayHead (newPlayHead);
}

bool CompressorProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // The main input and output may each have 2 to 4 channels. The side-chain bus is not checked
    // here.
    const auto in = layouts.getMainInputChannelSet().size();
    const auto out = layouts.getMainOutputChannelSet().size();
    return in >= 2 && in <= 4 && out >= 2 && out <= 4;
}

std::unique_ptr<juce::Component> CompressorProcessor::createProcessorPanel()
{
    return std::make_unique<CompressorUI> (this);
}

void CompressorProcessor::setCompressorMode (int mode)
{
    // The gain curve's shape depends on the mode, so the panel curve must be rebuilt.
    compressorMode = mode;
    curveDirty = true;
}

GainComputerSettings CompressorProcessor::getCurveSettings() const noexcept
{
    // Each atomic is loaded on its own, so a change made meanwhile on another thread can mix old
    // and new values in one snapshot.
    GainComputerSettings s;
    s.threshold = threshold.load();
    s.ratio = ratio.load();
    s.knee = kneeAmount.load();
    s.mode = compressorMode.load();
    return s;
}

void CompressorProcessor::buildTransferCurve()
{
    // exchange clears the flag as it reads it, so several changes between two calls cause one
    // rebuild.
    if (! curveDirty.exchange (false))
        return;

    kneeAmount = params[kneeIndex]->getNormalisedValue();
    transferCurve = buildTransferPath (getCurveSettings());
}

//==============================================================================
void CompressorProcessor::readLatchedSettings()
{
    // Copies plain parameter values into atomics that the audio thread reads. This is called on
    // every parameter change.
    threshold = params[thresholdIndex]->getPlainValue();
    ratio = params[ratioIndex]->getPlainValue();
    lookaheadMs = params[lookaheadIndex]->getPlainValue();
    window = params[windowIndex]->getPlainValue();
}

void CompressorProcessor::updateTimes()
{
    const auto position = sharedData->playHead.getPosition();
    // Without a host position, measure-based times are taken at 120 bpm and 4 beats per bar.
    const double bpm = position.hasValue() ? getHostBpm (*position) : 120.0;
    const double beatsPerBar = position.hasValue() ? (double) getBeatsPerBar (*position) : 4.0;

    // The units' kind, not their text: this runs on the audio thread too.
    auto timeOf = [&] (int index) {
        auto* p = params[index];
        const auto v = p->getPlainValue();
        const auto* vo = p->getValueObject();
        const bool inMeasures = vo != nullptr && vo->getUnitKind() == ParameterValueObject::UnitKind::measures;
        return inMeasures ? (float) tempoSyncedMs (v, bpm, beatsPerBar) : v;
    };

    attackMs = timeOf (attackIndex);
    releaseMs = timeOf (releaseIndex);
}

void CompressorProcessor::updateLatency (double sampleRate)
{
    // Lookahead in samples, e.g. 5 ms at 48000 Hz gives 240. The host is told only when this count
    // changes.
    const auto latency = (int) (float) (lookaheadMs.load() * sampleRate / 1000.0);
    if (latency != getLatencySamples())
        setLatencySamples (latency);
}

void CompressorProcessor::prepare (double sampleRate, int blockSize)
{
    // Blocks of at least one sample are assumed, so the buffers below are never sized to zero.
    blockSize = juce::jmax (1, blockSize);

    // Half a second of delay, e.g. 24000 samples at 48000 Hz, well above the 10 ms lookahead
    // maximum. It is reallocated only when the length changes.
    const auto delayLength = (int) (sampleRate * 0.5);
    if (delayLine.getLength() != delayLength)
        delayLine.setLength (delayLength);

    sidechainFilter.prepareToPlay (sampleRate, blockSize);

    // Room for the side-chain bus, so that its blocks need no new memory.
    const int channels = juce::jmax (4, getTotalNumInputChannels(), getTotalNumOutputChannels());
    for (auto* b : { &detectorBuffer, &midSideBuffer, &saturationBuffer })
    {
        // Sizing to at least 4 channels and then back to 2 with avoidReallocating keeps the larger
        // allocation. A later reshape to 3 or 4 channels in process() then reuses that memory.
        b->setSize (channels, blockSize, false, true, true);
        b->setSize (2, blockSize, false, true, true);
    }
    detector.reserve (blockSize);

    readLatchedSettings();
    updateTimes();

    // Make-up changes ramp over half a second.
    for (auto& s : makeupSmoothers)
        s.reset ((int) std::floor (sampleRate * 0.5));

    detector.resetLevels();

    updateLatency (sharedData->audioSetup.sampleRate);
}

void CompressorProcessor::parameterValueChanged (int index, float)
{
    // Before an audio setup has a rate, changes are ignored.
    if (sharedData->audioSetup.sampleRate == 0.0)
        return;

    if (index == thresholdIndex || index == ratioIndex || index == kneeIndex)
        curveDirty = true;
    else if (index == feedbackIndex)
        feedback = params[feedbackIndex]->getPlainValue() != 0.0f ? 1 : 0;
    else if (index == attackIndex || index == releaseIndex)
        updateTimes();

    // Runs whatever index changed, so lookahead and window changes take effect, and so does the
    // latency they imply.
    readLatchedSettings();
    updateLatency (getSampleRate());

    // The panel hears of it on the message thread; other threads never post a message directly.
    if (PostedWorkTarget::isMessageThread())
        sendChangeMessage();
    else
        poster.postWork();
}

//==============================================================================
void CompressorProcessor::computeGainCurves (const juce::AudioBuffer<float>& detectorSignal)
{
    CompressorDetector::Settings s;
    s.curve = getCurveSettings();
    s.attackMs = attackMs.load();
    s.releaseMs = releaseMs.load();
    s.window = window.load();
    s.usePeak = params[usePeakIndex]->getPlainValue() != 0.0f;
    s.autoRelease = params[autoReleaseIndex]->getPlainValue() != 0.0f;
    s.feedback = feedback.load() != 0;
    // Falls back to the shared audio setup's rate while this processor has none.
    s.sampleRate = getSampleRate() > 0.0 ? getSampleRate() : sharedData->audioSetup.sampleRate.load();
    s.historyRate = historyRate.load();

    const auto position = sharedData->playHead.getPosition();
    s.recordHistory = position.hasValue() && position->getIsPlaying();

    // With no detector channels, the gain curves and inputLevel keep their values from the
    // previous block.
    if (detectorSignal.getNumChannels() == 0)
        return;

    inputLevel = 0.5f * inputLevels[1].load() + 0.5f * inputLevels[0].load();
    detector.process (detectorSignal, detectorSignal.getNumSamples(), s);
}

void CompressorProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // When disabled, the block passes through with no delay, gain or level updates.
    if (enabledParam.getPlainValue() == 0.0f)
        return;

    const int numChannels = buffer.getNumChannels();
    const int n = buffer.getNumSamples();
    if (numChannels == 0 || n == 0)
        return;

    // Reshaped within the room prepare made: their contents are written before they are read, so
    // nothing needs keeping, and a shape that fits takes no new memory whatever came before.
    if (detectorBuffer.getNumChannels() != numChannels || detectorBuffer.getNumSamples() != n)
        for (auto* b : { &detectorBuffer, &midSideBuffer, &saturationBuffer })
            b->setSize (numChannels, n, false, false, true);

    // Detector source: the main pair, or the side-chain pair when it is there and wanted. A lone
    // third channel serves as both sides.
    int source0 = 0;
    // A mono buffer uses channel 0 for both sides. With 3 channels and side-chain on, channel 2
    // serves both.
    int source1 = juce::jmin (1, numChannels - 1);
    if (numChannels >= 3 && params[sidechainIndex]->getPlainValue() != 0.0f)
    {
        source0 = 2;
        source1 = juce::jmin (3, numChannels - 1);
    }

    // RMS over the whole block for one channel.
    auto rms = [&] (const juce::AudioBuffer<float>& b, int ch) { return b.getRMSLevel (ch, 0, n); };
    auto meanOfFirstTwo = [&] { return 0.5f * rms (buffer, juce::jmin (1, numChannels - 1)) + 0.5f * rms (buffer, 0); };

    // Input levels are measured before pre-gain. Auto make-up aims back at them.
    const float in0 = rms (buffer, source0);
    const float in1 = rms (buffer, source1);
    inputLevels[0] = in0;
    inputLevels[1] = in1;

    const float preGain = decibelsToGain (params[preGainIndex]->getPlainValue());
    // Ramps from last block's pre-gain to this one over the block to avoid a step. This covers
    // every channel, so the detector hears the boosted signal.
    buffer.applyGainRamp (0, n, previousPreGain, preGain);
    previousPreGain = preGain;

    // Detector signal: mid and side, or left and right pulled towards the mid by the link.
    const bool midSideMode = useMidSideMode.load();
    {
        const float* l = buffer.getReadPointer (source0);
        const float* r = buffer.getReadPointer (source1);
        float* d0 = detectorBuffer.getWritePointer (0);
        float* d1 = detectorBuffer.getWritePointer (juce::jmin (1, numChannels - 1));
        // spread is 1 at 0% link and 0 at 100%. With l=1 and r=0 (mid 0.5, side -0.5), 0% gives
        // d0=1 and d1=0, the original pair. 50% gives 0.75 and 0.25. 100% gives 0.5 on both.
        const float spread = 1.0f - params[stereoLinkIndex]->getNormalisedValue();

        for (int i = 0; i < n; ++i)
        {
            const float mid = (l[i] + r[i]) * 0.5f;
            const float side = (r[i] - l[i]) * 0.5f;
            if (midSideMode)
            {
                d0[i] = mid;
                d1[i] = side;
            }
            else
            {
                d0[i] = mid - side * spread;
                d1[i] = mid + side * spread;
            }
        }

        // Mid and side are saved before the side-chain filter may change the detector buffer. The
        // gain stage therefore works on the unfiltered pair.
        if (midSideMode)
            for (int ch = 0; ch < juce::jmin (2, numChannels); ++ch)
                midSideBuffer.copyFrom (ch, 0, detectorBuffer, ch, 0, n);
    }

    // The filter sees the detector pair only: the rest of the buffer carries nothing, and a wider
    // block would need more room in the filter's own buffers.
    if (sidechainFilter.enabledParam.getPlainValue() != 0.0f)
    {
        // Wraps the existing channel pointers with no copy, so the filter writes straight into
        // detectorBuffer.
        juce::AudioBuffer<float> detectorPair (detectorBuffer.getArrayOfWritePointers(), juce::jmin (2, numChannels), n);
        sidechainFilter.processBlock (detectorPair, midi);
    }

    // Times in measures follow the tempo and the units as they are now, whatever changed them.
    updateTimes();
    computeGainCurves (detectorBuffer);

    // The delay in samples is the lookahead, computed like the reported latency, e.g. 240 for 5 ms
    // at 48000 Hz.
    delayLine.process (buffer, (int) (lookaheadMs.load() * (float) getSampleRate() * 0.001f));

    // Gain stage.
    if (midSideMode && numChannels >= 2)
    {
        // midCompBy and sideCompBy pick which detector curve, 0 or 1, gains the mid and the side.
        // Any other value leaves that part ungained.
        const int mid = midCompBy.load();
        const int side = sideCompBy.load();
        if (mid == 0 || mid == 1)
            juce::FloatVectorOperations::multiply (midSideBuffer.getWritePointer (0), detector.getGainCurve (mid), n);
        if (side == 0 || side == 1)
            juce::FloatVectorOperations::multiply (midSideBuffer.getWritePointer (1), detector.getGainCurve (side), n);

        const float* m = midSideBuffer.getReadPointer (0);
        const float* s = midSideBuffer.getReadPointer (1);
        float* out0 = buffer.getWritePointer (0);
        float* out1 = buffer.getWritePointer (1);
        for (int i = 0; i < n; ++i)
        {
            // Rebuilds left and right: mid - side = l and mid + side = r.
            out0[i] = m[i] - s[i];
            out1[i] = m[i] + s[i];
        }
    }
    else
    {
        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch), detector.getGainCurve (ch % 2), n);
    }

    // Measured before make-up and saturation.
    outputLevelAfterGain = meanOfFirstTwo();

    // Make-up gain.
    if (params[autoMakeupIndex]->getPlainValue() > 0.0f)
    {
        const int sources[] = { source0, source1 };
        const float inputs[] = { in0, in1 };
        for (int i = 0; i < 2; ++i)
        {
            const float o = rms (buffer, sources[i]);
            // Restores each input's level: e.g. an input RMS of 0.5 that came out at 0.25 gives a
            // target of 2. A silent output or a non-finite ratio leaves the target unchanged.
            const float target = inputs[i] / o;
            if (o != 0.0f && isFinite (target))
                makeupSmoothers[i].setTargetValue (target);
        }
    }
    else
    {
        // Manual post gain in dB, the same for both sides.
        const float target = decibelsToGain (params[postGainIndex]->getPlainValue());
        for (auto& s : makeupSmoothers)
            s.setTargetValue (target);
    }

    for (int i = 0; i < 2; ++i)
    {
        // skip(n) advances the smoother by the whole block. The ramp then runs from its old value
        // to its new one, on channels 0 and 1 only.
        const float before = makeupSmoothers[i].getCurrentValue();
        const float after = makeupSmoothers[i].skip (n);
        if (i < numChannels)
            buffer.applyGainRamp (i, 0, n, before, after);
    }

    // Saturators, each mixed in parallel.
    const float levelBeforeSaturation = meanOfFirstTwo();

    // Parallel mix on the buffer as it stands, so each saturator works on the output of the one
    // before. The buffer is scaled by 1 - q and q times the shaped copy is added to the first two
    // channels. At 25%, this gives 75% dry plus 25% shaped.
    auto saturate = [&] (int index, auto&& shape) {
        auto* p = params[index];
        if (! p->isEngaged() || p->getPlainValue() <= 0.0f)
            return;

        const float q = p->getNormalisedValue();
        for (int ch = 0; ch < numChannels; ++ch)
            saturationBuffer.copyFrom (ch, 0, buffer, ch, 0, n);
        shape (saturationBuffer);
        buffer.applyGain (1.0f - q);
        for (int ch = 0; ch < juce::jmin (2, numChannels); ++ch)
            buffer.addFrom (ch, 0, saturationBuffer, ch, 0, n, q);
    };

    saturate (softClipIndex, [] (juce::AudioBuffer<float>& b) { softClipStereo (b); });
    saturate (saturationIndex, [] (juce::AudioBuffer<float>& b) { tanhSaturate (b, 0.0f); });
    saturate (tanhSaturationIndex, [] (juce::AudioBuffer<float>& b) { tanhDrive (b, 2.0f); });

    // Positive when saturation lowered the mean level of the first two channels.
    saturationLevelChange = levelBeforeSaturation - meanOfFirstTwo();

    for (int j = 0; j < 2; ++j)
        latchedEnvelopes[j] = detector.displayEnvelope[j];

    // Listen mode replaces the first two output channels with the detector signal, after any
    // side-chain filtering.
    if (listen.load())
        for (int ch = 0; ch < juce::jmin (2, numChannels); ++ch)
            buffer.copyFrom (ch, 0, detectorBuffer, ch, 0, n);

    outputLevels[0] = rms (buffer, source0);
    outputLevels[1] = rms (buffer, source1);

    // A non-finite sample anywhere would otherwise live on in the delay line, the detector and the
    // side-chain filter.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        // A single NaN or infinity makes that channel's RMS non-finite, so checking each channel's
        // RMS covers every sample.
        if (! isFinite (rms (buffer, ch)))
        {
            recoverFromNonFinite (buffer);
            break;
        }
    }
}

void CompressorProcessor::recoverFromNonFinite (juce::AudioBuffer<float>& buffer) noexcept
{
    // Clears every stage that feeds back into later blocks.
    buffer.clear();
    delayLine.clear();
    detector.clearWindows();

    for (int j = 0; j < 2; ++j)
    {
        detector.envelope[j] = 0.0f;
        detector.displayEnvelope[j] = 0.0f;
        detector.peak[j] = 0.0f;
        latchedEnvelopes[j] = 0.0f;
        outputLevels[j] = 0.0f;

        auto& s = makeupSmoothers[j];
        // Finite make-up values are kept. Only broken ones drop to 0, and process() sets new
        // targets on the next block.
        if (! isFinite (s.getCurrentValue()) || ! isFinite (s.getTargetValue()))
            s.setCurrentAndTargetValue (0.0f);
    }

    sidechainFilter.reset();
}

//==============================================================================
void CompressorProcessor::addSubStates (juce::ValueTree tree)
{
    // These settings are not parameters, so they are saved in the state tree here.
    tree.setProperty ("compressorMode", compressorMode.load(), nullptr);
    tree.setProperty ("midCompBy", midCompBy.load(), nullptr);
    tree.setProperty ("sideCompBy", sideCompBy.load(), nullptr);
    tree.setProperty ("useMidSideMode", useMidSideMode.load(), nullptr);
}

void CompressorProcessor::restoreSubStates (juce::ValueTree tree)
{
    compressorMode = replyInt (tree, "compressorMode", 0);
    midCompBy = replyInt (tree, "midCompBy", 0);
    sideCompBy = replyInt (tree, "sideCompBy", 0);
    // A tree without this property turns mid/side mode off. The curve is then marked for
    // rebuilding under the restored mode.
    useMidSideMode = (bool) tree.getProperty ("useMidSideMode", false);
    curveDirty = true;
}
