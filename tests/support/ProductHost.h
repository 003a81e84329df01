#pragma once

#include "TestSupport.h"
#include "core/MidiParam.h"
#include "core/MoravelProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace qvtest
{
    // A listener standing in for the host of any processor: it records every value and gesture
    // the host is told of. Message thread.
    struct HostRecorder : juce::AudioProcessorListener
    {
        struct Event
        {
            enum Kind { begin, change, end } kind;
            int index;
            float value;
        };

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            events.push_back ({ Event::change, index, value });
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
        {
            events.push_back ({ Event::begin, index, 0.0f });
        }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
        {
            events.push_back ({ Event::end, index, 0.0f });
        }

        int count (Event::Kind kind) const
        {
            int n = 0;
            for (const auto& e : events)
                n += e.kind == kind ? 1 : 0;
            return n;
        }

        // Events of one parameter index.
        int count (Event::Kind kind, int index) const
        {
            int n = 0;
            for (const auto& e : events)
                n += e.kind == kind && e.index == index ? 1 : 0;
            return n;
        }

        // The last value the host was told, or -1.
        float lastValue() const
        {
            for (auto it = events.rbegin(); it != events.rend(); ++it)
                if (it->kind == Event::change)
                    return it->value;
            return -1.0f;
        }

        // The last value the host was told for one parameter index, or -1.
        float lastValue (int index) const
        {
            for (auto it = events.rbegin(); it != events.rend(); ++it)
                if (it->kind == Event::change && it->index == index)
                    return it->value;
            return -1.0f;
        }

        std::vector<Event> events;
    };

    // The product processor, prepared (so its host gate is open), with a HostRecorder standing
    // in for the host. Message thread.
    struct ProductHost : HostRecorder
    {
        ProductHost()
            : processor (static_cast<MoravelProcessor*> (createPluginFilter()))
        {
            processor->setPlayConfigDetails (2, 2, 44100.0, 256);
            processor->prepareToPlay (44100.0, 256);
            processor->addListener (this);
            settle();
        }

        ~ProductHost() override
        {
            processor->removeListener (this);
            processor->releaseResources();
        }

        // The parameter at `index` of the product's own list.
        MidiParam& param (int index) { return *processor->getParamAt (index); }

        // Delivers posted notifications and clears what the host heard so far.
        void settle()
        {
            pump (50);
            deliverPosted();
            events.clear();
        }

        std::unique_ptr<MoravelProcessor> processor;
    };

    // A mouse event on `c` at (x, y), pressed at `down`, as the framework would send it.
    inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> position, juce::Point<float> down,
                                     juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c, &c, now, down, now, clicks, position != down);
    }

    inline juce::MouseEvent mouseAt (juce::Component& c, float x, float y,
                                     juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        return mouseAt (c, { x, y }, { x, y }, mods);
    }

    // A press and release at (x, y).
    inline void click (juce::Component& c, float x, float y)
    {
        c.mouseDown (mouseAt (c, x, y));
        c.mouseUp (mouseAt (c, x, y));
    }
} // namespace qvtest
