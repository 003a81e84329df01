#pragma once

#include "support/ProductHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A pointer on a panel, as the framework delivers it: the press goes to the component under the
// pointer, drags and the release to that same component (positions relative to it), and each
// event then to the panel when the panel listens to all its children.
namespace qvtest
{
    struct PanelPointer
    {
        PanelPointer (juce::Component& p, juce::Point<float> at, bool panelListens, int clicks = 1)
            : panel (p), listens (panelListens), clickCount (clicks)
        {
            jassert (panel.isVisible()); // an invisible component has nothing under the pointer
            target = panel.getComponentAt (at.toInt());
            if (target == nullptr)
                target = &panel;
            downAt = local (at);
            send (&juce::Component::mouseDown, downAt);
        }

        // Moves to `at` in the panel's coordinates.
        void dragTo (juce::Point<float> at) { send (&juce::Component::mouseDrag, local (at)); }

        void release()
        {
            send (&juce::Component::mouseUp, last);
            if (clickCount > 1)
                send (&juce::Component::mouseDoubleClick, last);
        }

        juce::Component& panel;
        bool listens;
        int clickCount;
        juce::Component* target = nullptr;
        juce::Point<float> downAt, last;

    private:
        juce::Point<float> local (juce::Point<float> at) const { return target->getLocalPoint (&panel, at); }

        void send (void (juce::Component::*method) (const juce::MouseEvent&), juce::Point<float> position)
        {
            last = position;
            const auto e = mouseAt (*target, position, downAt, juce::ModifierKeys::leftButtonModifier, clickCount);
            (target->*method) (e);
            if (listens && target != &panel)
                (panel.*method) (e);
        }
    };

    // A press and release at `at`.
    inline void pressAndRelease (juce::Component& panel, juce::Point<float> at, bool panelListens)
    {
        PanelPointer pointer (panel, at, panelListens);
        pointer.release();
    }

    // A double click at `at`: two presses and releases, the second followed by the double click.
    inline void doubleClick (juce::Component& panel, juce::Point<float> at, bool panelListens)
    {
        pressAndRelease (panel, at, panelListens);
        PanelPointer second (panel, at, panelListens, 2);
        second.release();
    }

    // A host play head without a position (processors render nothing without a play head).
    struct NoPosition : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return {}; }
    };
    inline NoPosition noPosition;

    // Lets the product take its first block and finish the jobs that keep it silent (its start-up
    // settings, its first preset load), so that blocks reach its modules.
    inline void waitUntilRunning (juce::AudioProcessor& processor)
    {
        processor.setPlayHead (&noPosition);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        buffer.clear();
        for (int i = 0; i < 3; ++i)
        {
            pumpUntil ([&] { return ! static_cast<InternalPlugin&> (processor).isSuspended(); }, 3000);
            processor.processBlock (buffer, midi);
            pump (30);
        }
        pumpUntil ([&] { return ! static_cast<InternalPlugin&> (processor).isSuspended(); }, 3000);
    }

    // Whether the component itself takes mouse clicks.
    inline bool takesClicks (const juce::Component& c)
    {
        bool self = false, children = false;
        c.getInterceptsMouseClicks (self, children);
        return self;
    }

    // Premultiplied ARGB of a colour as an image stores it.
    inline juce::uint32 premultiplied (juce::Colour c)
    {
        return juce::PixelARGB (c.getPixelARGB()).getNativeARGB();
    }

    // `top` drawn over the opaque `below`, premultiplied.
    inline juce::uint32 over (juce::Colour top, juce::Colour below)
    {
        const float a = top.getFloatAlpha();
        const auto mix = [a] (juce::uint8 t, juce::uint8 b) { return (juce::uint8) juce::roundToInt ((float) t * a + (float) b * (1.0f - a)); };
        return premultiplied (juce::Colour (mix (top.getRed(), below.getRed()), mix (top.getGreen(), below.getGreen()),
                                            mix (top.getBlue(), below.getBlue()), below.getAlpha()));
    }
} // namespace qvtest
