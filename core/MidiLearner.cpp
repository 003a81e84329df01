/*
 * Implements MIDI learn: entries that recognise note and controller messages, a learner that owns
 * a vector of them shared with the audio thread, and a glow effect for drawing. The message thread
 * calls startLearning, which reserves spare vector room; the audio thread then either learns one
 * entry in handleIncomingMidi without locking or allocating, or turns matched messages into values
 * through findMapping and applyMidiValue. performPostedWork later copies entries learned on the
 * audio thread into the "midiMap" node under the learner's identifier. Message-thread edits go
 * through ScopedEdit, and lock order is always settings-tree lock, then controlLock.
 */
#include "core/MidiLearner.h"
#include "core/ShowMessage.h"
#include "core/MySharedData.h"
#include "core/Constants.h"
#include "core/ParameterAutomator.h"
#include "core/ReplyValues.h"

#include <cmath>
#include <thread>

namespace
{
    const juce::Identifier midiMapId ("midiMap");
    const juce::Identifier mapEntryId ("mapEntry");
    const juce::Identifier deviceId ("device");
    const juce::Identifier typeId ("type");
    const juce::Identifier channelId ("channel");
    const juce::Identifier numberId ("number");
    const juce::Identifier midiValueNormalizedId ("midiValueNormalized");
    const juce::Identifier valueId ("value");
    const juce::Identifier deviceModeId ("deviceMode");
    const juce::Identifier fineId ("fine");
    const juce::Identifier controllerNumberId ("controllerNumber");
    const juce::Identifier controllerValueId ("controllerValue");

    // toIdentifierText keeps only these characters; the wider set below is what loadMappings
    // accepts in an identifier, and any other character makes it load nothing.
    const char* const identifierChars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
    const char* const loadableIdentifierChars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-:#@$%";

    // Status 0x80–0x9f covers note-off and note-on on every channel, so matchesMessage treats on
    // and off of the same note and channel alike, e.g. 0x90 0x3c and 0x80 0x3c.
    bool isNote (const juce::uint8* data) noexcept
    {
        return data[0] >= 0x80 && data[0] <= 0x9f;
    }

    // 14-bit bend from LSB d[1] and MSB d[2], divided by 16129 (127 × 127); e.g. d[1] = 0, d[2] =
    // 64 gives 8192 / 16129 ≈ 0.508.
    float pitchWheelValue (const juce::MidiMessage& m) noexcept
    {
        const auto* d = m.getRawData();
        return (float) ((d[2] * 128) | d[1]) / 16129.0f;
    }

    // A controller keeps its raw 0–127 value, not a normalised one; with the flag set (the
    // one-argument constructor), values 0–3 are stored as 0. Note-on gives velocity as 0–1.
    float entryValueFor (const juce::MidiMessage& m, bool smallControllerValuesAreZero)
    {
        if (m.isController())
        {
            const int v = m.getControllerValue();
            return (smallControllerValuesAreZero && v <= 3) ? 0.0f : (float) v;
        }
        if (m.isNoteOn (false))
            return m.getFloatVelocity();
        if (m.isProgramChange())
            return (float) m.getProgramChangeNumber();
        if (m.isPitchWheel())
            return pitchWheelValue (m);
        return 0.0f;
    }

    // Two-byte sysex used as the empty message of a default entry and of an unknown type in
    // loadMappings; getTypeName gives an empty name for it.
    const juce::uint8 sysexF0F7[] = { 0xf0, 0xf7 };
} // namespace

//==============================================================================
MidiMapEntry::MidiMapEntry()
    : message (sysexF0F7, 2)
{
}

MidiMapEntry::MidiMapEntry (const juce::MidiMessage& m)
    : message (m)
    , value (entryValueFor (m, true))
{
}

MidiMapEntry::MidiMapEntry (const juce::MidiMessage& m, const juce::String& device)
    : deviceName (device)
    , message (m)
    , value (entryValueFor (m, false))
{
}

bool MidiMapEntry::matchesMessage (const juce::MidiMessage& other) const noexcept
{
    // Sizes must agree, so a 3-byte note never matches a 2-byte program change, and anything under
    // 2 bytes matches nothing.
    if (message.getRawDataSize() != other.getRawDataSize() || other.getRawDataSize() < 2)
        return false;

    const auto* a = message.getRawData();
    const auto* b = other.getRawData();

    if (isNote (a) && isNote (b))
        return (a[0] & 0x0f) == (b[0] & 0x0f) && a[1] == b[1];

    // Status byte (type and channel) plus first data byte: a controller matches every value of the
    // same CC number on the same channel.
    return a[0] == b[0] && a[1] == b[1];
}

bool MidiMapEntry::matches (const MidiMapEntry& other) const noexcept
{
    // An entry with no device name accepts any device; one with a name needs the same name.
    return matchesMessage (other.message) && (deviceName.isEmpty() || deviceName == other.deviceName);
}

juce::String MidiMapEntry::getTypeName() const
{
    const auto status = message.getRawDataSize() > 0 ? message.getRawData()[0] : 0;

    // Note-offs are named "NoteOn" too, matching how isNote groups them.
    if (status >= 0x80 && status <= 0x9f)
        return "NoteOn";
    if (status >= 0xb0 && status <= 0xbf)
        return "Control";
    if (status >= 0xc0 && status <= 0xcf)
        return "Program";
    if (status >= 0xe0 && status <= 0xef)
        return "PitchWheel";
    return {};
}

//==============================================================================
MidiGlowEffect::MidiGlowEffect()
{
    setGlowProperties (radius, colour);
}

// The source is blurred into a new image, then drawn as a tinted glow using the current colour,
// then the original on top, then a tint whose alpha is capped at 0.2. The kernel size scales with
// the display, e.g. radius 3 at scale 2 gives round(12) = 12.
void MidiGlowEffect::applyEffect (juce::Image& image, juce::Graphics& g, float scaleFactor, float alpha)
{
    juce::Image blurred (image.getFormat(), image.getWidth(), image.getHeight(), true);

    juce::ImageConvolutionKernel blurKernel (juce::roundToInt (radius * scaleFactor * 2.0f));
    blurKernel.createGaussianBlur (radius);
    blurKernel.rescaleAllValues (radius);
    blurKernel.applyToImage (blurred, image, image.getBounds());

    g.setColour (colour.withMultipliedAlpha (alpha));
    g.drawImageAt (blurred, 0, 0, true);

    g.setOpacity (alpha);
    g.drawImageAt (image, 0, 0);

    const float overlay = juce::jmin (0.2f, colour.getFloatAlpha());
    if (overlay > 0.0f)
        g.fillAll (colour.withAlpha (overlay));
}

//==============================================================================
MidiLearner::ScopedEdit::ScopedEdit (const MidiLearner& l)
    : learner (l), lock (l.controlLock)
{
    ++learner.editing;
    while (learner.audioInside.load())
        std::this_thread::yield();
}

MidiLearner::ScopedEdit::~ScopedEdit()
{
    // From the next block on, the audio thread uses the mappings again.
    --learner.editing;
}

MidiLearner::MidiLearner()
    : sharedData (getSharedData())
{
    mappings.reserve (4);
}

MidiLearner::~MidiLearner()
{
    // Posted work is stopped before the weak references are cleared: a menu callback arriving
    // after destruction then finds no learner and does nothing.
    stopPostedWork();
    masterReference.clear();
}

// Does nothing here; handleIncomingMidi passes every mapped value to it together with the sample
// position.
void MidiLearner::applyMidiValue (float, double) {}

int MidiLearner::getMidiValue()
{
    return 0;
}

juce::String MidiLearner::toIdentifierText (const juce::String& text)
{
    return text.retainCharacters (identifierChars);
}

// The identifier is derived from the name only while it is still "none", e.g. "Filter Cutoff"
// gives "FilterCutoff"; a name that reduces to nothing leaves it as it is.
void MidiLearner::setName (const juce::String& text)
{
    displayName = text;

    if (identifier == juce::Identifier ("none"))
    {
        const auto reduced = toIdentifierText (text);
        if (reduced.isNotEmpty())
            identifier = reduced;
    }
}

juce::String MidiLearner::getDisplayName() const
{
    return displayName.isEmpty() ? juce::String ("none") : displayName;
}

void MidiLearner::setIdentifier (const juce::String& text)
{
    // A text with no identifier characters is ignored. When there is no display name yet, the raw
    // text becomes the display name.
    const auto reduced = toIdentifierText (text);
    if (reduced.isEmpty())
        return;

    identifier = reduced;

    if (displayName.isEmpty() || displayName == "none")
        setName (text);
}

bool MidiLearner::hasMappings() const
{
    const ScopedEdit edit (*this);
    return ! mappings.empty();
}

bool MidiLearner::isAnyMappingHeld() const
{
    // lastValue 1.0 means the last matched message was at full scale, e.g. CC value 127 or
    // velocity 127.
    const ScopedEdit edit (*this);
    for (const auto& m : mappings)
        if (m.lastValue == 1.0f)
            return true;
    return false;
}

// Takes no ScopedEdit: on the audio thread, while audioInside is set, its wait would never end.
bool MidiLearner::isAnyMappingHeldWhileHandlingMidi() const noexcept
{
    for (const auto& m : mappings)
        if (m.lastValue == 1.0f)
            return true;
    return false;
}

int MidiLearner::getNumMappings() const
{
    const ScopedEdit edit (*this);
    return (int) mappings.size();
}

MidiMapEntry MidiLearner::getMapping (int index) const
{
    const ScopedEdit edit (*this);
    // An index out of range gives a default entry holding the empty sysex message.
    return juce::isPositiveAndBelow (index, (int) mappings.size()) ? mappings[(size_t) index] : MidiMapEntry();
}

juce::StringArray MidiLearner::getDeviceNames() const
{
    const juce::ScopedLock sl (controlLock);
    return deviceNames;
}

juce::CriticalSection& MidiLearner::getSettingsTreeLock()
{
    // Never destroyed: a learner or a settings job may still run while statics go at exit.
    static auto* lock = new juce::CriticalSection();
    return *lock;
}

juce::ValueTree MidiLearner::getMapTree() const
{
    const juce::ScopedLock sl (controlLock);
    return mapTree;
}

juce::ValueTree MidiLearner::getMidiMapNode()
{
    const juce::ScopedLock treeLock (getSettingsTreeLock());
    const juce::ScopedLock sl (controlLock);
    // Creates the identifier node and its "midiMap" child in mapTree when they are missing, so
    // callers always get a valid node.
    auto node = mapTree.getOrCreateChildWithName (identifier, nullptr);
    return node.getOrCreateChildWithName (midiMapId, nullptr);
}

void MidiLearner::startLearning()
{
    {
        // Room for what the audio thread may learn, so it never allocates.
        const ScopedEdit edit (*this);
        mappings.reserve (mappings.size() + 4);
    }

    // learning is set only after the reservation, so the audio thread sees spare capacity once it
    // starts learning.
    learning = true;
    showMessage (" Waiting for Midi ");
    sendChangeMessage();
}

// The vector and the stored tree entries are cleared under the same locks, so the two never
// disagree; any learning in progress ends.
void MidiLearner::clearMappings()
{
    {
        const juce::ScopedLock treeLock (getSettingsTreeLock());
        const juce::ScopedLock sl (controlLock);
        {
            const ScopedEdit edit (*this);
            mappings.clear();
        }
        getMidiMapNode().removeAllChildren (nullptr);
    }

    learning = false;
}

void MidiLearner::writeEntryToTree (const MidiMapEntry& entry)
{
    // The callers hold the settings-tree lock, then controlLock.
    const juce::ScopedLock sl (controlLock);
    const auto& m = entry.message;
    juce::ValueTree child (mapEntryId);

    child.setProperty (deviceId, entry.deviceName, nullptr);
    child.setProperty (typeId, entry.getTypeName(), nullptr);
    child.setProperty (channelId, m.getChannel(), nullptr);
    child.setProperty (numberId, m.getRawDataSize() > 1 ? (int) m.getRawData()[1] : 0, nullptr);
    child.setProperty (midiValueNormalizedId, (double) entry.value, nullptr);
    child.setProperty (deviceModeId, entry.deviceMode, nullptr);
    child.setProperty (fineId, entry.fine, nullptr);

    if (m.isController())
    {
        child.setProperty (controllerNumberId, m.getControllerNumber(), nullptr);
        child.setProperty (controllerValueId, m.getControllerValue(), nullptr);
    }

    // Inserted at index 0, so the tree lists the newest entry first. "number" holds the first data
    // byte: the note number, CC number or program number.
    getMidiMapNode().addChild (child, 0, nullptr);
}

void MidiLearner::addMapping (const MidiMapEntry& entry)
{
    {
        const juce::ScopedLock treeLock (getSettingsTreeLock());
        const juce::ScopedLock sl (controlLock);
        {
            const ScopedEdit edit (*this);
            mappings.push_back (entry);
            // Written to the tree at once, so performPostedWork will not write it again.
            mappings.back().inTree = true;
        }
        deviceNames.addIfNotAlreadyThere (entry.deviceName);
        writeEntryToTree (entry);
    }

    learning = false;
    sendChangeMessage();
}

bool MidiLearner::addMappingOnAudioThread (const MidiMapEntry& entry) noexcept
{
    // Uses no locks; when the reserved room is used up the message is dropped and learning stays
    // on.
    if (mappings.size() >= mappings.capacity())
        return false; // no room reserved: growing would allocate

    mappings.push_back (entry);
    mappings.back().inTree = false;
    // Learning ends after the first message, so one learn adds one mapping; inTree false marks it
    // for performPostedWork.
    learning = false;
    learnedOnAudioThread = true;
    postWork();
    return true;
}

void MidiLearner::performPostedWork()
{
    // Clearing the flag first means a second posting made while this runs triggers another pass
    // instead of being lost.
    if (! learnedOnAudioThread.exchange (false))
        return;

    juce::Array<MidiMapEntry> learned;
    {
        const juce::ScopedLock treeLock (getSettingsTreeLock());
        const juce::ScopedLock sl (controlLock);
        {
            const ScopedEdit edit (*this);
            // Only entries the audio thread added are still false, and each is marked so it is
            // written just once.
            for (auto& m : mappings)
            {
                if (! m.inTree)
                {
                    m.inTree = true;
                    learned.add (m);
                }
            }
        }

        for (const auto& entry : learned)
        {
            deviceNames.addIfNotAlreadyThere (entry.deviceName);
            writeEntryToTree (entry);
        }
    }

    for (const auto& entry : learned)
    {
        auto text = juce::String ("Mapped ");
        if (entry.deviceName.isNotEmpty())
            text << entry.deviceName << " ";
        // Produces e.g. "Mapped <device> <message description>"; the device part is left out when
        // the name is empty.
        text << entry.message.getDescription();
        showMessage (text);
    }

    if (! learned.isEmpty())
        sendChangeMessage();
}

void MidiLearner::loadMappings (juce::ValueTree tree)
{
    const auto idText = identifier.toString();
    if (idText.isEmpty() || ! idText.containsOnly (loadableIdentifierChars))
        return;

    // The load thread reads the settings while the message thread may learn or clear.
    const juce::ScopedLock treeLock (getSettingsTreeLock());
    const juce::ScopedLock sl (controlLock);
    // The given tree replaces mapTree, and its entries are added to the existing vector, not
    // swapped in for it.
    mapTree = tree;
    auto mapNode = getMidiMapNode();

    for (const auto& child : mapNode)
    {
        if (! child.hasType (mapEntryId))
            continue;

        const auto device = child.getProperty (deviceId).toString();
        const auto type = child.getProperty (typeId).toString();
        // Channel is clamped to 1–16 and the numbers are masked to 7 bits, so out-of-range stored
        // values still build valid messages.
        const int channel = juce::jlimit (1, 16, replyInt (child, channelId, 1));
        const int number = replyInt (child, numberId, 0) & 0x7f;
        const int controllerValue = replyInt (child, controllerValueId, 0) & 0x7f;
        const float value = replyFloat (child.getProperty (valueId), 0.0f);
        const int deviceMode = replyInt (child, deviceModeId, 0);

        // A type not listed below keeps the empty sysex message.
        juce::MidiMessage message (sysexF0F7, 2);
        if (type == "NoteOn")
            message = juce::MidiMessage::noteOn (channel, number, (juce::uint8) juce::jlimit (0, 127, juce::roundToInt (value * 127.0f)));
        else if (type == "Control")
            message = juce::MidiMessage::controllerEvent (channel, number, controllerValue);
        else if (type == "Program")
            message = juce::MidiMessage::programChange (channel, number);
        else if (type == "PitchWheel")
            message = juce::MidiMessage::pitchWheel (channel, number); // keeps the stored first data byte

        // The constructor's computed value is replaced by the stored one on the next line.
        MidiMapEntry entry (message, device);
        entry.value = value;
        entry.deviceMode = deviceMode;
        entry.fine = (bool) child.getProperty (fineId, false);

        const ScopedEdit edit (*this);

        bool duplicate = false;
        for (const auto& existing : mappings)
            if (existing.matchesMessage (message) && (existing.deviceName.isEmpty() || existing.deviceName == device))
                duplicate = true;

        // A duplicate is skipped on its own; the entries after it still load.
        if (duplicate)
            continue;

        mappings.push_back (entry);
        deviceNames.addIfNotAlreadyThere (device);
    }
}

void MidiLearner::setFine (const juce::MidiMessage& message, bool shouldBeFine)
{
    const juce::ScopedLock treeLock (getSettingsTreeLock());
    const ScopedEdit edit (*this);
    auto mapNode = getMidiMapNode();

    // Controllers are matched by CC number and notes by note number, on any channel; the tree
    // child updated is the first one holding that number.
    for (auto& m : mappings)
    {
        if (m.message.isController() && message.isController()
            && m.message.getControllerNumber() == message.getControllerNumber())
        {
            m.fine = shouldBeFine;
            auto child = mapNode.getChildWithProperty (controllerNumberId, message.getControllerNumber());
            if (child.isValid())
                child.setProperty (fineId, shouldBeFine, nullptr);
        }
        else if (m.message.isNoteOnOrOff() && message.isNoteOn (true)
                 && m.message.getNoteNumber() == message.getNoteNumber())
        {
            m.fine = shouldBeFine;
            auto child = mapNode.getChildWithProperty (numberId, message.getNoteNumber());
            if (child.isValid())
                child.setProperty (fineId, shouldBeFine, nullptr);
        }
    }
}

float MidiLearner::midiMessageToValue (const juce::MidiMessage& m) noexcept
{
    // Controller and velocity become 0–1, e.g. CC value 64 gives 64 / 127 ≈ 0.504; a program
    // number stays raw.
    if (m.isController())
        return (float) m.getControllerValue() / 127.0f;
    if (m.isNoteOn (false))
        return (float) m.getVelocity() / 127.0f;
    if (m.isProgramChange())
        return (float) m.getProgramChangeNumber();
    if (m.isPitchWheel())
        return pitchWheelValue (m);
    return 0.0f;
}

bool MidiLearner::findMapping (const juce::MidiMessage& message, const juce::String& deviceName, bool includeFine)
{
    // The first entry that matches wins and records its value. With includeFine false, fine
    // entries are skipped; an empty device name accepts entries from any device.
    for (auto& m : mappings)
    {
        if (! includeFine && m.fine)
            continue;
        if (deviceName.isNotEmpty() && deviceName != m.deviceName)
            continue;
        if (m.matchesMessage (message))
        {
            m.lastValue = midiMessageToValue (message);
            return true;
        }
    }
    return false;
}

bool MidiLearner::handleIncomingMidi (const juce::MidiBuffer& incoming, const juce::String& deviceName, float currentValue)
{
    juce::MidiBuffer unused;
    return handleIncomingMidi (incoming, unused, deviceName, currentValue);
}

bool MidiLearner::handleIncomingMidi (const juce::MidiBuffer& incoming,
                                      juce::MidiBuffer&,
                                      const juce::String& deviceName,
                                      float currentValue)
{
    // Seeds the value the fine branch builds on; a coarse match later in the same block replaces
    // it.
    lastValue = currentValue;

    audioInside = true;
    if (editing.load() > 0)
    {
        // The message thread is changing the mappings: skip learning for this block.
        audioInside = false;
        return false;
    }

    // Nothing to learn and nothing mapped: the block is skipped without reading messages.
    if (! learning.load() && mappings.empty())
    {
        audioInside = false;
        return false;
    }

    for (const auto metadata : incoming)
    {
        const auto* data = metadata.data;
        if (metadata.numBytes < 2)
            continue;

        // Only note-off, note-on and controller messages are looked at here; program change and
        // pitch wheel are skipped.
        const auto status = data[0] & 0xf0;
        if (status != 0x80 && status != 0x90 && status != 0xb0)
            continue;

        const juce::MidiMessage message (data, metadata.numBytes, metadata.samplePosition);
        const double time = metadata.samplePosition;

        if (learning.load())
        {
            if (addMappingOnAudioThread (MidiMapEntry (message, deviceName)))
                lastMidiTime = time;
            // While learning, every message goes to learning and none is applied as a value.
            continue;
        }

        if (findMapping (message, deviceName, false))
        {
            const float v = midiMessageToValue (message);
            lastValue = v;
            applyMidiValue (v, time);
            lastMidiTime = time;
        }
        else if (findMapping (message, deviceName, true))
        {
            const float v = midiMessageToValue (message);
            const float c = lastValue.load();
            // The fine step is 1/127: the current value is rounded down to a multiple of it, then
            // v / 127 is added. E.g. c = 0.5 gives base ≈ 0.496063, and CC 64 (v ≈ 0.50394) adds ≈
            // 0.003968, giving ≈ 0.500031.
            applyMidiValue ((c - std::fmod (c, 0.007874016f)) + v / 127.0f, time);
            lastMidiTime = time;
        }
    }

    audioInside = false;
    return false;
}

//==============================================================================
juce::PopupMenu MidiLearner::buildLearnMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (addTriggerId, "Add Midi Trigger");
    menu.addItem (clearShortcutsId, "Clear Shortcuts");

    juce::StringArray descriptions;
    {
        const ScopedEdit edit (*this);
        for (const auto& m : mappings)
            descriptions.add (m.message.getDescription());
    }

    if (! descriptions.isEmpty())
    {
        menu.addSectionHeader ("Mapped:");
        // Mapped entries get id index + 3 and are listed from the last vector entry to the first.
        for (int i = descriptions.size(); --i >= 0;)
            menu.addItem (i + 3, descriptions[i]);
    }

    return menu;
}

bool MidiLearner::buildButtonLearnMenu (MidiLearner* learner, juce::Component* target)
{
    // Only a right-click opens the menu; false tells the caller nothing was shown.
    if (learner == nullptr || ! juce::ModifierKeys::getCurrentModifiers().isRightButtonDown())
        return false;

    juce::PopupMenu menu;
    menu.addItem (addTriggerId, "Add Midi Trigger");
    menu.addItem (clearShortcutsId, "Clear Shortcuts");

    const int n = learner->getNumMappings();
    if (n > 0)
    {
        menu.addSectionHeader ("Mapped:");
        for (int i = n; --i >= 0;)
            menu.addColouredItem (i + 3, learner->getMapping (i).message.getDescription(), juce::Colour (0xff008000));
    }

    juce::WeakReference<MidiLearner> weak (learner);
    // The callback holds a weak reference, so a result arriving after the learner is gone is
    // dropped.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (target),
                        [weak] (int result) {
                            if (auto* l = weak.get())
                                learnMenuResult (result, l);
                        });
    return true;
}

void MidiLearner::learnMenuResult (int result, MidiLearner* learner)
{
    if (learner == nullptr)
        return;

    // Only the add and clear ids act; choosing a mapped entry does nothing.
    if (result == addTriggerId)
        learner->startLearning();
    else if (result == clearShortcutsId)
        learner->clearMappings();
}

void MidiLearner::learnMenuResult (MidiLearner* learner, int result)
{
    // The same handler with the argument order reversed.
    learnMenuResult (result, learner);
}
