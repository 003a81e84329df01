/*
 * Paints the newest rows of the shared MIDI monitor ring on a timer and lets a press pick a
 * message. copyRing() takes a snapshot of the ring that both paint() and mouseDown() index from
 * the same newest slot, so a row maps to the same message in both. The last painted rows are kept
 * for reading back, and the picked message decides which rows get the accent colour.
 */
#include "ui/editor/MidiMonitor.h"

#include "core/MySharedData.h"
#include "ui/toolkit/StyleSheet.h"

MidiMonitor::MidiMonitor()
    : sharedData (getSharedData())
{
    startTimer (100);
}

MidiMonitor::~MidiMonitor()
{
    stopTimer();
}

void MidiMonitor::timerCallback()
{
    repaint();
}

MidiMonitor::RingCopy MidiMonitor::copyRing() const
{
    // The audio threads keep writing: a copy taken while the write index moved is taken again
    // (a few times at most), so the rows normally keep the order the messages came in.
    const auto& ring = sharedData->midiMonitor;
    constexpr int size = MidiMonitorRing::size;
    RingCopy copy;

    for (int attempt = 0; attempt < 4; ++attempt)
    {
        const int before = ring.getWriteIndex();
        for (int i = 0; i < size; ++i)
            copy.messages[(size_t) i] = ring.getMessage (i);
        // The newest message sits in the slot just before the write index; with a write index of
        // 0, newest is size - 1.
        copy.newest = (before + size - 1) % size;
        // If the index moved during the copy, the loop tries again; after the fourth try the last
        // copy is kept whatever happened.
        if (ring.getWriteIndex() == before)
            break;
    }
    return copy;
}

bool MidiMonitor::matchesPick (const juce::MidiMessage& message, const juce::MidiMessage& picked) noexcept
{
    // Messages with fewer than two bytes, such as the empty message present before any pick, never
    // match.
    if (message.getRawDataSize() < 2 || picked.getRawDataSize() < 2)
        return false;

    const auto* a = message.getRawData();
    const auto* b = picked.getRawData();
    const bool sameChannel = (a[0] & 0x0f) == (b[0] & 0x0f);
    const auto isController = [] (juce::uint8 status) { return status >= 0xb0 && status <= 0xbf; };
    // Status bytes 0x80 to 0x9f cover both note-off and note-on, so a picked note-on 0x90 60 also
    // matches a note-off 0x80 60 on that channel.
    const auto isNote = [] (juce::uint8 status) { return status >= 0x80 && status <= 0x9f; };

    if (isController (a[0]) && isController (b[0]))
        return sameChannel && a[1] == b[1];
    if (isNote (a[0]) && isNote (b[0]))
        return sameChannel && a[1] == b[1];
    return false;
}

void MidiMonitor::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.setColour (findColour (StyleSheet::shadeColourId));
    g.fillRect (0, 0, w, h);

    const auto copy = copyRing();
    constexpr int size = MidiMonitorRing::size;
    const auto text = findColour (StyleSheet::textColourId);
    const auto accent = findColour (StyleSheet::accentColourId);

    for (int m = 0; m < numRows; ++m)
    {
        // Rows count backwards from newest and wrap: with newest at 2, rows 0 to 3 show slots 2,
        // 1, 0 and size - 1.
        const auto& message = copy.messages[(size_t) ((copy.newest - m + size) % size)];
        painted[(size_t) m] = message;
        g.setColour (matchesPick (message, selected) ? accent : text);
        g.drawFittedText (message.getDescription(), 4, rowHeight * m, w - 8, 22, juce::Justification::centredLeft, 1, 0.0f);
    }

    g.setColour (findColour (StyleSheet::midtoneColourId));
    g.drawRect (0, 0, w, h, 2);
}

void MidiMonitor::mouseDown (const juce::MouseEvent& e)
{
    constexpr int size = MidiMonitorRing::size;
    const auto copy = copyRing();
    // The same row-to-slot arithmetic as paint(), taken from a fresh snapshot. A press below the
    // last painted row still picks an older slot of the ring.
    const int row = juce::roundToInt (e.position.y) / rowHeight;
    const int index = (copy.newest - row + size) % size;
    if (juce::isPositiveAndBelow (index, size))
        selected = copy.messages[(size_t) index];
}
