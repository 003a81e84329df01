#pragma once

#include "core/MidiMonitorRing.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class MySharedData;

// The last MIDI messages the host-facing instances received, newest first, one row each 20 px
// apart; a press picks the message of its row, and the rows of the picked controller, or of the
// picked note (on or off), show in the accent colour. It only reads the shared MIDI monitor
// ring, which the audio threads keep filling, and repaints every 100 ms. Message thread.
class MidiMonitor : public juce::Component,
                    private juce::Timer
{
public:
    static constexpr int rowHeight = 20;
    static constexpr int numRows = 10;

    MidiMonitor();
    ~MidiMonitor() override;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

    // The message picked last; JUCE's empty message until the first pick.
    const juce::MidiMessage& getSelectedMessage() const noexcept { return selected; }

    // Whether a message is shown as the picked one: the same controller, or the same note (on
    // or off), on the same channel.
    static bool matchesPick (const juce::MidiMessage& message, const juce::MidiMessage& picked) noexcept;

    // The rows as the last paint showed them, top (newest) first.
    const std::array<juce::MidiMessage, numRows>& getPaintedRows() const noexcept { return painted; }

private:
    struct RingCopy
    {
        std::array<juce::MidiMessage, MidiMonitorRing::size> messages;
        int newest = 0;
    };

    void timerCallback() override;
    RingCopy copyRing() const;

    std::shared_ptr<MySharedData> sharedData;
    juce::MidiMessage selected;
    std::array<juce::MidiMessage, numRows> painted;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMonitor)
};
