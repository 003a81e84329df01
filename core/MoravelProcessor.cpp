#include "core/MoravelProcessor.h"

#include "core/simd/VectorMath.h"
#include "modules/compressor/Saturators.h"

#include "ui/editor/AP_Editor.h"
#include "ui/editor/MoravelProcessorUI.h"
#include "ui/toolkit/StyleSheet.h"

MoravelProcessor::MoravelProcessor()
    : InternalPlugin (BusesProperties()
                          .withInput ("In", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginId = 38;
    enabledParam.setPlainValue (0.0f); // off until a preset or a host state switches it on

    params.add (new MidiParam (&enabledParam));

    auto* mix = params.add (new MidiParam (&mixParam));
    mix->setDefaultValue (1.0f);

    auto* limiter = params.add (new MidiParam ("Use Limiter", { 0.0f, 1.0f }));
    limiter->setName ("Limit");
    limiter->getValueObject()->setColour (juce::Colours::teal.withBrightness (0.5f));
    limiter->buttonMode = MidiParam::toggleMode;
    limiter->setPlainValue (0.0f);

    params.add (new MidiParam (equaliser.getParamAt (1)));

    auto* filter = params.add (new MidiParam ("Filter Mix", { 0.0f, 1.0f }));
    filter->setDefaultValue (1.0f);
    // Not told: the host reads the starting values when it builds its side, and a notification
    // still posted then would reach it later as an edit, over a value it has set since.
    filter->setValueQuantised (1.0f, false, 0.0);
    filter->buttonMode = MidiParam::toggleMode;
    filter->setName ("Filter");
    filter->getValueObject()->setColour (juce::Colours::purple.withBrightness (0.3f));

    for (int i = 2; i < equaliser.getNumParams(); ++i)
        params.add (new MidiParam (equaliser.getParamAt (i)));

    equaliser.loadsDefaultPreset = false;
    compressor.loadsDefaultPreset = false;

    compressor.getParamAt (CompressorProcessor::autoReleaseIndex)->setPlainValue (1.0f);
    compressor.getParamAt (CompressorProcessor::attackIndex)->setPlainValue (0.25f);
    compressor.getParamAt (CompressorProcessor::windowIndex)->setPlainValue (128.0f);
    compressor.getParamAt (CompressorProcessor::softClipIndex)->setPlainValue (1.0f);
    compressor.getParamAt (CompressorProcessor::autoMakeupIndex)->setPlainValue (1.0f);

    postConstruct();
}

MoravelProcessor::~MoravelProcessor()
{
    // A state job still running calls restoreSubStates on the modules below.
    stopThreadsBeforeDestruction();
}

bool MoravelProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // The product processes two channels; mono would leave one of them unprocessed.
    return layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
        && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void MoravelProcessor::prepare (double sampleRate, int blockSize)
{
    // The layout stays as the host negotiated it.
    isTopLevel = true;
    setLoaded();

    workBuffer.setSize (2, juce::jmax (1, blockSize), true, true, true);
    pieceMidi.ensureSize (4096);

    compressor.prepareToPlay (sampleRate, blockSize);
    equaliser.prepareToPlay (sampleRate, blockSize);

    // Below about 16.3 kHz there is nothing above 8 kHz to remove, and the low-pass passes.
    lowPass.prepare (sampleRate);
}

void MoravelProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    InternalPlugin::setPlayHead (newPlayHead);
    compressor.setPlayHead (newPlayHead);
    equaliser.setPlayHead (newPlayHead);
}

void MoravelProcessor::saturate (float* samples, int numSamples) noexcept
{
    qv::vecmath::scaledTanh (samples, samples, numSamples, 1.0f, 1.0f / qv::vecmath::tanhOfOne);
}

void MoravelProcessor::softClip (float* samples, int numSamples) noexcept
{
    ::softClip (samples, numSamples);
}

void MoravelProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto n = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();

    // The work buffer keeps the size it was prepared with and is never resized here (that would
    // allocate). A block up to that size runs in one piece; a longer one, from a host that
    // breaks its promise, in pieces of it. Unprepared, there is nothing to run.
    const auto capacity = workBuffer.getNumSamples();
    if (numChannels == 0 || n <= 0 || capacity <= 0)
        return;

    const bool limiterOn = params[limiterIndex]->getNormalisedValue() != 0.0f;
    const bool filterOn = params[filterIndex]->getNormalisedValue() != 0.0f;
    const bool onePiece = n <= capacity;

    for (int offset = 0; offset < n; offset += capacity)
    {
        const auto length = juce::jmin (capacity, n - offset);

        // A stereo block in one piece is worked on where it is; otherwise through the work
        // buffer, never reading or writing a channel that is not there.
        const bool inPlace = onePiece && numChannels == 2;
        juce::AudioBuffer<float> work (inPlace ? buffer.getArrayOfWritePointers() : workBuffer.getArrayOfWritePointers(),
                                       2, 0, length);
        if (! inPlace)
            for (int ch = 0; ch < 2; ++ch)
                work.copyFrom (ch, 0, buffer, juce::jmin (ch, numChannels - 1), offset, length);

        // One piece takes the block's MIDI as it is (the equaliser passes it through in place);
        // each piece of a longer block takes its own events, moved to the piece's start.
        if (onePiece)
        {
            equaliser.processBlock (work, midi);
        }
        else
        {
            pieceMidi.clear();
            pieceMidi.addEvents (midi, offset, length, -offset);
            equaliser.processBlock (work, pieceMidi);
        }

        if (limiterOn)
            limiter.process (work.getArrayOfWritePointers(), 2, length);

        if (filterOn)
            lowPass.process (work.getWritePointer (0), work.getWritePointer (1), length);

        if (! inPlace)
            for (int ch = 0; ch < juce::jmin (2, numChannels); ++ch)
                buffer.copyFrom (ch, offset, work, ch, 0, length);
    }
}

std::unique_ptr<juce::Component> MoravelProcessor::createProcessorPanel()
{
    return std::make_unique<MoravelProcessorUI> (*this);
}

void MoravelProcessor::addSubStates (juce::ValueTree tree)
{
    // Each module inserts itself as the first child: the equaliser ends up before the compressor.
    compressor.addStateToTree (tree);
    equaliser.addStateToTree (tree);
}

void MoravelProcessor::restoreSubStates (juce::ValueTree tree)
{
    compressor.restoreStateFromTree (tree);
    equaliser.restoreStateFromTree (tree);
}

bool MoravelProcessor::isRestoringState() const
{
    return InternalPlugin::isRestoringState() || equaliser.isRestoringState() || compressor.isRestoringState();
}

void MoravelProcessor::createUsageSessionClient()
{
    (new API_Adaptor_Deleting())->startSession();
}

juce::AudioProcessorEditor* MoravelProcessor::createEditor()
{
    if (auto* sheet = dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
    {
        const auto red = juce::Colours::red;
        const auto orangeRed = juce::Colours::orangered;
        sheet->setColourScheme (juce::Colour::fromHSV (red.getHue(), red.getSaturation(), 0.1f, red.getFloatAlpha()), 1.0f, 0.0f);

        const auto base = red.withRotatedHue (-0.12f).withSaturation (0.6f);
        sheet->setColour (StyleSheet::baseColourId, base.withBrightness (0.0f));
        sheet->setColour (StyleSheet::panelColourId, base.withBrightness (0.2f));
        sheet->setColour (StyleSheet::midtoneColourId, base.withBrightness (0.4f));
        sheet->setColour (StyleSheet::panelContrastColourId,
                          orangeRed.withRotatedHue (-0.12f).withSaturation (0.8f).withBrightness (0.4f));
        sheet->setColour (StyleSheet::accentColourId, juce::Colours::aliceblue);
        sheet->applyStandardColours();
    }

    auto panel = createProcessorPanel();
    createUsageSessionClient();
    return new AP_Editor (std::move (panel), this);
}
