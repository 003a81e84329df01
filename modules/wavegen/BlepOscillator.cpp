/*
 * Generates a phase-accumulating oscillator: a per-sample loop advances a waveform phase by the
 * tone increment, with optional hard sync to a separate master phase and smoothed phase-offset and
 * frequency-multiplier ramps. Where a waveform jumps or bends within a sample, the loop queues a
 * correction holding a fractional position and heights. In mode 0, mixCorrections adds these from
 * the shared step and ramp tables, and then a high-pass follows; mode 2 neither queues nor mixes.
 * The output is panned into two channels with per-channel gain ramps, and every twentieth value
 * feeds a scope ring. setSampleRate and setMaximumBlockSize must come before renderBlock, and
 * setIncrement before each block.
 */
#include "modules/wavegen/BlepOscillator.h"
#include "modules/wavegen/BlepTables.h"
#include "core/ReplyValues.h"

#include <cmath>

namespace
{
    constexpr float pi = 3.1415927f;
    constexpr float twoPi = 6.2831855f;
    constexpr int scopeDecimation = 20;

    const juce::Identifier idWaveType ("waveType");
    const juce::Identifier idMasterPitchOffset ("masterPitchOffset");
    const juce::Identifier idVolume ("volume");
    const juce::Identifier idPan ("pan");
    const juce::Identifier idSkew ("skew");
    const juce::Identifier idOvertoneDepth ("blepOvertoneDepth");
    const juce::Identifier idPhaseAngleTarget ("phaseAngleTarget");
    const juce::Identifier idStereo ("stereo");
    const juce::Identifier idHardSync ("hardSync");
    const juce::Identifier idToneOffset ("toneOffset");

    // Linear interpolation; the last entry holds its own value because it has no right neighbour.
    // index must be within the table.
    float tableValue (const juce::Array<float>& table, int index, float fraction)
    {
        const auto a = table.getUnchecked (index);
        const auto b = index + 1 < table.size() ? table.getUnchecked (index + 1) : a;
        return a + (b - a) * fraction;
    }
} // namespace

//==================================================================================================
BlepOscillator::BlepOscillator()
{
    initCorrections();

    waveType = square;
    mode = 2;
    // Until setSampleRate runs, both smoothers use 2205; afterwards they use 50 ms and 100 ms
    // worth of samples.
    phaseOffset.reset (2205);
    frequencyMultiplier.reset (2205);
    overtoneDepth = 128.0f;
    renderBuffer.reserve (512);
}

BlepOscillator::~BlepOscillator() = default;

const juce::Array<float>& BlepOscillator::sineTable() { return BlepTableSet::get().sineTable; }
const juce::Array<float>& BlepOscillator::stepTable() { return BlepTableSet::get().stepTable; }
const juce::Array<float>& BlepOscillator::rampTable() { return BlepTableSet::get().rampTable; }

//==================================================================================================
void BlepOscillator::setWaveType (int type)
{
    waveType = type;
    clearCorrections();
}

void BlepOscillator::setSampleRate (float sr)
{
    // A quarter second of scope values, at least 512: 48000 Hz gives 12000.
    scopeRing.setSize (juce::jmax (512, (int) (sr * 0.25f)));
    setSampleRateKeepingScope (sr);
}

void BlepOscillator::setSampleRateKeepingScope (float sr)
{
    sampleRate = sr;
    phaseOffset.reset ((int) std::floor (sr * 0.05f));
    frequencyMultiplier.reset ((int) std::floor (sr * 0.1f));

    // The 5 Hz high-pass is set only for a positive rate. Mode 0 replaces it in renderPiece
    // whenever the master is at least 20 Hz.
    if (sr > 0.0f)
        dcFilter.setCoefficients (juce::IIRCoefficients::makeHighPass (sr, 5.0, 2.0));

    buildBlepTables();
}

void BlepOscillator::setMaximumBlockSize (int maximumBlockSize)
{
    if (maximumBlockSize > 0)
        renderBuffer.reserve ((size_t) maximumBlockSize);
}

float BlepOscillator::setIncrement (float baseIncrement)
{
    toneIncrement = baseIncrement * toneRatio;
    masterIncrement = baseIncrement * masterRatio;
    // Increments are in radians per sample. actualIncrement includes the multiplier's current
    // value, so getFrequency reflects it straight away.
    actualIncrement = toneIncrement * frequencyMultiplier.getCurrentValue();
    return masterIncrement;
}

void BlepOscillator::setToneOffset (float semitones)
{
    // Equivalent to masterRatio * 2^(semitones/12). For example, a masterRatio of 2 with 12
    // semitones gives 4.
    toneRatio = std::pow (2.0f, (12.0f * std::log2 (masterRatio) + semitones) / 12.0f);
}

float BlepOscillator::getToneOffset() const
{
    // Inverse of setToneOffset: the tone's pitch in semitones above the master.
    return 12.0f * std::log2 (toneRatio) - 12.0f * std::log2 (masterRatio);
}

void BlepOscillator::setOvertoneDepth (float depth)
{
    overtoneDepth = depth;
}

float BlepOscillator::getFrequency() const
{
    // Radians per sample to Hz. An increment of 0.0576 at 48000 Hz is about 440 Hz.
    return sampleRate * actualIncrement / twoPi;
}

float BlepOscillator::getCurrentMasterIncrement() const
{
    return frequencyMultiplier.getCurrentValue() * masterIncrement;
}

//==================================================================================================
float BlepOscillator::waveformValue (float x)
{
    return valueOf (waveType.load (std::memory_order_relaxed), x);
}

float BlepOscillator::valueOf (int type, float x)
{
    switch (type)
    {
        case sine:
            return sineFromTable (x);

        case fallingSaw:
            // For x in [0, 2π), the saw is 0 at x = 0, climbs to nearly +1 just before π, and
            // jumps to -1 at π. The falling saw is its negation.
            return -(std::fmod (x + pi, twoPi) / pi - 1.0f);

        case risingSaw:
            return std::fmod (x + pi, twoPi) / pi - 1.0f;

        case triangle:
            return triangleWave (x);

        case square:
            return x < pi ? 1.0f : -1.0f;

        case smoothedRandom:
        {
            // A random walk: each call moves lastOutput by at most 10 times the tone increment and
            // keeps it in [-1, 1]. renderPhases also overwrites lastOutput with every sample, so
            // the walk continues from the last rendered value.
            const auto u = juce::jmin (random.nextFloat(), 0.9999999f);
            const auto limit = 10.0f * std::abs (toneIncrement);
            const auto step = juce::jlimit (-limit, limit, (u - 0.5f) * 2.0f);
            lastOutput = juce::jlimit (-1.0f, 1.0f, lastOutput + step);
            return lastOutput;
        }

        default:
            return 0.0f;
    }
}

float BlepOscillator::skewPhase (float a) const
{
    // Skew warps the phase by skew * cos(a); the result is then wrapped into [0, 2π).
    if (skew != 0.0f)
        a = a + skew * std::cos (a);

    a = std::fmod (a, twoPi);
    return a < 0.0f ? a + twoPi : a;
}

float BlepOscillator::sineFromTable (float x)
{
    const auto& table = sineTable();
    const auto size = table.size();
    const auto p = x / twoPi * (float) size;

    // p is in table units. The index wraps modulo the size, so the last entry interpolates toward
    // entry 0.
    auto i = (int) p % size;
    if (i < 0)
        i += size;

    const auto t = std::fmod ((double) p, 1.0);
    const auto a = table.getUnchecked (i);
    const auto b = table.getUnchecked ((i + 1) % size);
    return (float) (a + t * (b - a));
}

float BlepOscillator::sineAt (float, float phase)
{
    return sineFromTable (phase);
}

float BlepOscillator::triangleWave (float x)
{
    // Shifted by a quarter cycle: x = 0 gives 0, the peak +1 is at π/2, and the trough -1 is at
    // 3π/2. renderPhases uses these corners.
    const auto y = std::fmod (x + pi * 0.5f, twoPi) / twoPi;
    const double v = y < 0.5f ? 2.0 * y : 1.0 - ((double) y - 0.5) * 2.0;
    return (float) ((v - 0.5) * 2.0);
}

//==================================================================================================
void BlepOscillator::advancePhase (int n)
{
    // A zero increment means a stopped oscillator; it neither moves nor feeds the scope.
    if (n <= 0 || toneIncrement == 0.0f)
        return;

    // Decimated copy for displays, taken from the phase before the advance.
    const auto c = scopeCounter;

    // Feeds (n - c) / 20 values, at samples c, c + 20, and so on. For example, n = 100 with c = 5
    // gives 4 values.
    for (int k = 0; k < (n - c) / scopeDecimation; ++k)
    {
        const auto phase = std::fmod ((float) (c % scopeDecimation) * toneIncrement + wavePhase
                                          + (float) (k * scopeDecimation) * toneIncrement,
                                      twoPi);
        const auto value = waveformValue (skewPhase (phase));
        scopeRing.push (&value, 1);
    }

    // The counter carries the remainder into the next block, so the decimation spacing stays even
    // across block boundaries.
    scopeCounter = (scopeCounter + n) % scopeDecimation;

    frequencyMultiplier.skip (n);

    const auto before = phaseOffset.getCurrentValue();
    const auto after = phaseOffset.skip (n);
    // The phase includes the whole change in phaseOffset over the skipped samples, as renderPhases
    // does sample by sample.
    wavePhase = std::fmod ((float) n * toneIncrement + wavePhase + (after - before), twoPi);
}

void BlepOscillator::renderPhaseBlock (int n)
{
    if (toneIncrement == 0.0f || n <= 0)
        return;

    // Outside the rendering path only: renderBlock keeps to the room it was given.
    if ((int) renderBuffer.size() != n)
        renderBuffer.resize ((size_t) n);

    renderPhases (renderBuffer.data(), n);
}

void BlepOscillator::renderPhases (float* out, int n)
{
    // Applies a clear requested from another thread before the loop appends to the list.
    applyPendingClear();

    for (int i = 0; i < n; ++i)
    {
        // One read per sample: a waveform chosen meanwhile on another thread starts whole here.
        const int type = waveType.load (std::memory_order_relaxed);
        const auto previousOffset = phaseOffset.getCurrentValue();
        // The offset ramp's movement over this sample is added straight to the phase.
        const auto delta = phaseOffset.getNextValue() - previousOffset;

        const auto m = frequencyMultiplier.getNextValue();
        const auto inc = toneIncrement * m;
        actualIncrement = inc;

        bool synced = false;

        if (hardSync && masterIncrement != toneIncrement)
        {
            const auto mi = masterIncrement * m;
            // Adding 2π keeps fmod's argument positive when delta is a small negative value.
            masterPhase = std::fmod (mi + masterPhase + delta + twoPi, twoPi);

            // After a wrap, the master phase is smaller than its own step. For example, mi = 0.2
            // with masterPhase = 0.05 gives f = 0.25 of a sample since the wrap.
            if (mi > masterPhase)
            {
                // The master wrapped f of a sample ago: restart the waveform phase there.
                const auto f = masterPhase / mi;
                const auto s = std::fmod (inc * (1.0f - f) + wavePhase, twoPi);
                const auto before = valueOf (type, skewPhase (s));
                const auto after = valueOf (type, skewPhase (0.0f));

                // A plain oscillator never mixes corrections; queueing them would only fill the list.
                if (mode != 2)
                    queueCorrection (f - (float) i, before - after, 0.0f);

                // After the advance below, the phase becomes 2π + inc * f, which wraps to inc * f:
                // the restarted waveform has already run f of a sample.
                wavePhase = twoPi - actualIncrement * (1.0f - f);
                synced = true;
            }
        }

        wavePhase = std::fmod (actualIncrement + wavePhase + delta, twoPi);

        const auto w = skewPhase (wavePhase);
        currentPhase = w;

        if (mode != 2 && ! synced && type != sine)
        {
            // d is this sample's phase advance, unwrapped to stay positive.
            auto d = w - previousPhase;
            if (d < 0.0f)
                d += twoPi;

            if (type == square)
            {
                // r is the distance past the last multiple of π. The edge was crossed within this
                // sample if d exceeds r. Crossing 0 takes the square from -1 to +1, so the height
                // is -2.
                const auto r = std::fmod (w, pi);

                if (d > r)
                    queueCorrection (r / d - (float) i, d > std::fmod (w, twoPi) ? -2.0f : 2.0f, 0.0f);
            }
            else if (type == fallingSaw || type == risingSaw)
            {
                const auto r = std::fmod (w, pi);

                // The saws jump only at π, so a crossing through 0 (d above w) is excluded. The
                // rising saw goes from +1 to -1, giving height 2.
                if (d < std::fmod (w, twoPi) && d > r)
                    queueCorrection (r / d - (float) i, type == fallingSaw ? -2.0f : 2.0f, 0.0f);
            }
            else if (type == triangle && delta == 0.0f)
            {
                // a and b are the distances past the peak at π/2 and past the trough at 3π/2. d
                // exceeding one of them means that corner fell within this sample.
                const auto a = std::fmod (w + pi * 1.5f, twoPi); // past pi/2
                const auto b = std::fmod (w + pi * 0.5f, twoPi); // past 3 pi/2
                float corner = 0.0f, e = 0.0f;
                bool found = true;

                if (d > a)
                {
                    corner = pi * 0.5f;
                    e = a;
                }
                else if (d > b)
                {
                    corner = pi * 1.5f;
                    e = b;
                }
                else
                {
                    found = false;
                }

                if (found)
                {
                    const auto F = valueOf (type, skewPhase (corner - 0.0001f));
                    const auto G = valueOf (type, skewPhase (corner));
                    const auto H = valueOf (type, skewPhase (corner + 0.0001f));
                    // The second difference across the corner measures the change of slope. The
                    // ramp height grows with it and with the increment, and shrinks as bandwidth
                    // grows.
                    const auto height = (1.0 / bandwidth) * (((H - G) - (G - F)) * 5000.0f) * 64.7 * (double) actualIncrement;

                    // Placed at the corner itself, like the jumps; a sample later the
                    // correction adds more aliasing than it removes.
                    queueCorrection (e / d - (float) i, 0.0f, (float) height);
                }
            }
        }

        // currentPhase is already skewed, so it is not skewed again here.
        const auto sample = valueOf (type, currentPhase);
        out[i] = sample;

        previousPhase = currentPhase;
        lastDifference = sample - lastOutput;
        lastOutput = sample;
    }
}

void BlepOscillator::renderBlock (juce::AudioBuffer<float>& buffer, int n)
{
    // An increment above π means a frequency above half the sample rate, so the oscillator renders
    // nothing at all.
    if (actualIncrement > pi || toneIncrement == 0.0f)
        return;

    // Silence is skipped only once both channels have ramped down to zero gain.
    if (volume == 0.0f && previousGains[0] == 0.0f && previousGains[1] == 0.0f)
        return;

    // Longer blocks than prepared for are rendered in pieces rather than by allocating.
    const auto room = juce::jmax (1, (int) renderBuffer.capacity());

    for (int start = 0; start < n; start += room)
        renderPiece (buffer, start, juce::jmin (room, n - start));
}

void BlepOscillator::renderPiece (juce::AudioBuffer<float>& buffer, int start, int n)
{
    if (mode == 0)
        bandwidth = juce::jlimit (0.001f, 1.0f, sampleRate * actualIncrement / twoPi * 2.0f / sampleRate * overtoneDepth);

    renderBuffer.resize ((size_t) n); // within capacity: no allocation
    auto* samples = renderBuffer.data();
    renderPhases (samples, n);

    if (mode == 0)
    {
        mixCorrections (samples, n);

        const double masterFrequency = (double) frequencyMultiplier.getCurrentValue() * masterIncrement / twoPi * sampleRate;

        // The cutoff is half the master frequency, so a 220 Hz master gives 110 Hz. The
        // coefficients are recomputed for every piece.
        if (masterFrequency >= 20.0)
        {
            // Keep the cutoff below Nyquist: a master pitched above the tone could otherwise ask for more.
            const auto cutoff = juce::jmin (masterFrequency * 0.5, (double) sampleRate * 0.49);
            dcFilter.setCoefficients (juce::IIRCoefficients::makeHighPass (sampleRate, cutoff, 1.0 / std::sqrt (2.0)));
            dcFilter.processSamples (samples, n);
        }
    }

    // Scope feed: one sample in twenty, for displays.
    const auto c = scopeCounter;

    for (int k = 0; k < (n - c) / scopeDecimation; ++k)
    {
        const auto index = c % scopeDecimation + scopeDecimation * k;
        const auto value = index < n ? samples[index] : 0.0f;

        // Values of 10 or more are dropped from the scope, but the counter still advances past
        // them.
        if (std::abs (value) < 10.0f)
            scopeRing.push (&value, 1);
    }

    scopeCounter = (c + n) % scopeDecimation;

    for (int channel = 1; channel >= 0; --channel)
    {
        pan = juce::jlimit (0.01f, 0.99f, pan);
        const auto p = channel == 1 ? pan : 1.0f - pan;
        // Equal-power-like law in dB. For example, p = 0.5 gives -3 dB (gain 0.708), and p = 0.01
        // gives -297 dB, which falls below -100 and becomes gain 0.
        const auto level = 3.0f - 3.0f / p;
        const auto gain = level > -100.0f ? std::pow (10.0f, level * 0.05f) : 0.0f;
        const auto target = gain * volume;
        // In stereo mode the right channel is inverted. Its stored previous gain stays positive,
        // so the ramp keeps its sign.
        const auto sign = (channel == 1 && stereo) ? -1.0f : 1.0f;

        buffer.addFromWithRamp (channel, start, samples, n, sign * previousGains[(size_t) channel], sign * target);
        previousGains[(size_t) channel] = target;
    }
}

//==================================================================================================
void BlepOscillator::writeOscillatorState (juce::ValueTree tree) const
{
    tree.setProperty (idWaveType, waveType.load(), nullptr);
    tree.setProperty (idMasterPitchOffset, (double) masterRatio, nullptr);
    tree.setProperty (idVolume, (double) volume, nullptr);
    tree.setProperty (idPan, (double) pan, nullptr);
    tree.setProperty (idSkew, (double) skew, nullptr);
    tree.setProperty (idOvertoneDepth, (double) overtoneDepth, nullptr);
    tree.setProperty (idPhaseAngleTarget, (double) phaseOffset.getTargetValue(), nullptr);
    tree.setProperty (idStereo, stereo, nullptr);
    tree.setProperty (idHardSync, hardSync, nullptr);
    tree.setProperty (idToneOffset, (double) getToneOffset(), nullptr);
}

void BlepOscillator::readOscillatorState (juce::ValueTree tree)
{
    // setWaveType also requests a clear of the corrections.
    setWaveType (replyInt (tree, idWaveType, 0));

    const auto ratio = replyNumber (tree, idMasterPitchOffset, 1.0);
    // A missing or non-positive ratio falls back to 1.
    masterRatio = ratio > 0.0 ? (float) ratio : 1.0f;

    volume = (float) replyNumber (tree, idVolume, volume);
    pan = (float) replyNumber (tree, idPan, pan);
    skew = (float) replyNumber (tree, idSkew, skew);
    // A missing depth loads as 64, whereas the constructor starts at 128.
    overtoneDepth = (float) replyNumber (tree, idOvertoneDepth, 64.0);
    phaseOffset.setTargetValue ((float) replyNumber (tree, idPhaseAngleTarget, phaseOffset.getTargetValue()));
    stereo = (bool) tree.getProperty (idStereo, false);
    // Hard sync is on after every load. The stored value is written but not read back.
    hardSync = true;
    // This must follow masterRatio, because setToneOffset scales from the master's ratio.
    setToneOffset ((float) replyNumber (tree, idToneOffset, 0.0));
}

//==================================================================================================
void BlepOscillator::buildBlepTables()
{
    // Only fetches the shared table set; the result is not kept.
    BlepTableSet::get();
}

void BlepOscillator::initCorrections()
{
    numCorrections = 0;
    // Marks every earlier clear request as already done, so none is applied later.
    clearsDone = clearsRequested.load();
    oversampling = 8.0f;
    zeroCrossings = 10;
    bandwidth = 0.5f;
    buildBlepTables();
}

void BlepOscillator::setBandwidth (float x)
{
    bandwidth = x < 0.001f ? 0.001f : juce::jmin (1.0f, x);
}

void BlepOscillator::clearCorrections()
{
    // The rendering side drops the list before it next reads or appends to it.
    clearsRequested.fetch_add (1, std::memory_order_release);
}

void BlepOscillator::releaseCorrections()
{
    clearCorrections();
}

void BlepOscillator::applyPendingClear()
{
    const auto requested = clearsRequested.load (std::memory_order_acquire);

    if (requested != clearsDone)
    {
        numCorrections = 0;
        clearsDone = requested;
    }
}

void BlepOscillator::addCorrection (Correction correction)
{
    applyPendingClear();
    queueCorrection (correction.offset, correction.stepHeight, correction.rampHeight);
}

void BlepOscillator::queueCorrection (float offset, float stepHeight, float rampHeight)
{
    // When the list is full, the oldest correction at the front is dropped to make room.
    if (numCorrections == correctionCapacity)
    {
        std::move (corrections.begin() + 1, corrections.end(), corrections.begin());
        --numCorrections;
    }

    // The step rate is fixed at queue time from the bandwidth then in force.
    corrections[(size_t) numCorrections++] = { offset, bandwidth * oversampling, stepHeight, rampHeight };
}

int BlepOscillator::getNumPendingCorrections() const
{
    // While a clear is pending, the list counts as empty.
    return clearsRequested.load (std::memory_order_acquire) != clearsDone ? 0 : numCorrections;
}

BlepOscillator::Correction BlepOscillator::getPendingCorrection (int index) const
{
    // An out-of-range index yields a default Correction.
    return juce::isPositiveAndBelow (index, getNumPendingCorrections()) ? corrections[(size_t) index] : Correction {};
}

void BlepOscillator::finishBlock (float* buffer, int n)
{
    mixCorrections (buffer, n);
}

void BlepOscillator::mixCorrections (float* buffer, int n)
{
    applyPendingClear();

    const auto& steps = stepTable();
    const auto& ramps = rampTable();
    const auto stepSize = steps.size();
    const auto rampSize = ramps.size();
    // Ramps use the bandwidth in force now, whereas steps keep the rate stored when they were
    // queued.
    const auto currentRate = bandwidth * oversampling;

    int kept = numCorrections;

    for (int index = numCorrections - 1; index >= 0; --index)
    {
        auto& c = corrections[(size_t) index];
        const bool hasStep = std::abs (c.stepHeight) > 0.0f;
        const bool hasRamp = std::abs (c.rampHeight) > 0.0f;

        for (int s = 0; s < n; ++s)
        {
            // For example, rate 4 (bandwidth 0.5 * 8) with offset -2.25: s = 2 gives p1 = -1,
            // which is skipped, and s = 3 gives p1 = 3.
            const auto t = (float) s + c.offset;
            const auto p1 = t * c.rate;
            float k1 = 0.0f;
            const auto f1 = std::modf (p1, &k1);

            float p2 = 0.0f, k2 = 0.0f, f2 = 0.0f;

            if (hasRamp)
            {
                p2 = currentRate * t;
                f2 = std::modf (p2, &k2);
            }

            // Positions only grow from here on.
            if ((int) p1 > stepSize && (! hasRamp || (int) p2 > stepSize))
                break;

            if (p1 < 0.0f)
                continue;

            if (hasStep && (int) k1 < stepSize)
                buffer[s] += tableValue (steps, (int) k1, f1) * c.stepHeight;

            if (hasRamp && p2 < (float) rampSize)
                buffer[s] += tableValue (ramps, (int) p2, f2) * c.rampHeight;
        }

        // Shifting by n makes the next block continue where this one ended.
        c.offset += (float) n;

        // A correction whose position has run past the step table is marked with rate -1 and
        // removed below.
        if (c.offset * c.rate > (float) stepSize)
        {
            c.rate = -1.0f; // finished: removed below
            --kept;
        }
    }

    if (kept != numCorrections)
    {
        // Compaction keeps the surviving corrections in their order.
        int out = 0;

        for (int i = 0; i < numCorrections; ++i)
            if (corrections[(size_t) i].rate >= 0.0f)
                corrections[(size_t) out++] = corrections[(size_t) i];

        numCorrections = out;
    }
}
