#pragma once

#include "modules/autofilter/AutoFilterProcessor.h"
#include "modules/compressor/CompressorProcessor.h"

#include "PanelPointer.h"
#include "support/LookSupport.h"
#include "support/PlayingHead.h"

#include <cmath>

// Stand-alone module processors for panel tests: prepared (their host gate open), fed by a play
// head that plays, with a recorder standing in for their host. Message thread.
namespace qvtest
{
    // A block of a 1 kHz sine of `amplitude` on both channels.
    inline void fillSine (juce::AudioBuffer<float>& buffer, float amplitude, double sampleRate, int& phase)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto v = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (double) (phase + i) / sampleRate);
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.setSample (ch, i, v);
        }
        phase += buffer.getNumSamples();
    }

    template <typename Processor>
    struct ModuleRig
    {
        // A host-facing module meters its levels and lets the shared play head follow its host
        // (so the compressor records its histories); it loads no default preset here.
        explicit ModuleRig (bool hostFacing = false)
        {
            module.loadsDefaultPreset = false;
            module.setPlayHead (&head);
            module.setPlayConfigDetails (2, 2, sampleRate, blockSize);
            module.prepareToPlay (sampleRate, blockSize);
            if (hostFacing)
            {
                module.markTopLevel();
                pumpUntil ([this] { return ! module.isSuspended(); }, 3000);
            }
            module.addListener (&host);
            deliverPosted();
            host.events.clear();
        }

        ~ModuleRig()
        {
            module.removeListener (&host);
            module.releaseResources();
            if (module.isHostFacing())
                module.getSettingsFile().deleteFile();
        }

        // Renders `blocks` blocks of the sine; returns the last block as it came out.
        juce::AudioBuffer<float> render (int blocks, float amplitude)
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            for (int b = 0; b < blocks; ++b)
            {
                fillSine (buffer, amplitude, sampleRate, phase);
                module.processBlock (buffer, midi);
            }
            return buffer;
        }

        MidiParam& param (int index) { return *module.params[index]; }

        static constexpr double sampleRate = 44100.0;
        static constexpr int blockSize = 256;
        OwnedLook look { true };
        RunningTransport head;
        Processor module;
        HostRecorder host;
        int phase = 0;
    };

    // The changes the host heard of one parameter all lie inside its one gesture.
    inline ::testing::AssertionResult allChangesInOneGesture (const HostRecorder& host, int index)
    {
        using Kind = HostRecorder::Event::Kind;
        if (host.count (Kind::begin, index) != 1 || host.count (Kind::end, index) != 1 || host.count (Kind::change, index) < 1)
            return ::testing::AssertionFailure() << "parameter " << index << ": " << host.count (Kind::begin, index) << " begins, "
                                                 << host.count (Kind::end, index) << " ends, " << host.count (Kind::change, index) << " changes";
        bool open = false;
        for (const auto& e : host.events)
        {
            if (e.index != index)
                continue;
            if (e.kind == Kind::begin)
                open = true;
            else if (e.kind == Kind::end)
                open = false;
            else if (! open)
                return ::testing::AssertionFailure() << "parameter " << index << ": a change outside the gesture";
        }
        return ::testing::AssertionSuccess();
    }

    // The bounding box of the pixels that differ between two images of one size.
    inline juce::Rectangle<int> differingArea (const juce::Image& a, const juce::Image& b, int tolerance = 8)
    {
        juce::Rectangle<int> area;
        bool any = false;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                const int d = juce::jmax (std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                          std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()));
                if (d <= tolerance)
                    continue;
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                area = any ? area.getUnion (pixel) : pixel;
                any = true;
            }
        return area;
    }
} // namespace qvtest
