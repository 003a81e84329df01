#pragma once

#include "core/PostedWork.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <vector>

class MySharedData;

// One learned MIDI mapping.
class MidiMapEntry
{
public:
    MidiMapEntry(); // the two-byte system-exclusive message F0 F7, matched by no note or controller
    explicit MidiMapEntry (const juce::MidiMessage& message);
    MidiMapEntry (const juce::MidiMessage& message, const juce::String& deviceName);

    // Same length, and either both notes of the same channel and number (a note-off matches a
    // note-on), or the same status and first data byte.
    bool matchesMessage (const juce::MidiMessage& other) const noexcept;
    bool matches (const MidiMapEntry& other) const noexcept;

    // "NoteOn", "Control", "Program", "PitchWheel" or empty.
    juce::String getTypeName() const;

    juce::String deviceName;
    juce::MidiMessage message;
    int deviceMode = 0;
    float value = 0.0f;
    float lastValue = -1.0f;
    bool fine = false;
    bool inTree = true; // false while a mapping learned on the audio thread waits for its tree entry
};

// A glow that the controls draw around a parameter while it learns.
class MidiGlowEffect : public juce::GlowEffect
{
public:
    MidiGlowEffect();
    void applyEffect (juce::Image& image, juce::Graphics& g, float scaleFactor, float alpha) override;

    float radius = 2.0f;
    juce::Colour colour { juce::Colours::transparentBlack };
};

// Learns MIDI notes and controllers for a parameter, keeps its mappings and turns mapped MIDI into
// values. handleIncomingMidi runs on the audio thread and never locks, allocates or waits: a
// mapping learned there goes into room reserved by startLearning, and its tree entry, popup and
// change message are posted to the message thread. Everything else runs off the audio thread.
class MidiLearner : public juce::ChangeBroadcaster,
                    public PostedWorkTarget
{
public:
    MidiLearner();
    ~MidiLearner() override;

    virtual void applyMidiValue (float value, double time);
    virtual int getMidiValue();

    void setName (const juce::String& text);
    juce::String getDisplayName() const;
    void setIdentifier (const juce::String& text);
    const juce::Identifier& getIdentifier() const noexcept { return identifier; }
    static juce::String toIdentifierText (const juce::String& text);

    void setInverted (bool shouldBeInverted) noexcept { inverted = shouldBeInverted; }
    bool isInverted() const noexcept { return inverted; }

    bool isLearning() const noexcept { return learning.load(); }
    bool hasMappings() const;
    bool isAnyMappingHeld() const;
    int getNumMappings() const;
    MidiMapEntry getMapping (int index) const;
    juce::StringArray getDeviceNames() const;

    void startLearning();
    void clearMappings();
    void addMapping (const MidiMapEntry& entry);
    void loadMappings (juce::ValueTree tree);
    void setFine (const juce::MidiMessage& message, bool shouldBeFine);

    // Audio thread. Returns false. `outgoing` is left untouched.
    bool handleIncomingMidi (const juce::MidiBuffer& incoming,
                             juce::MidiBuffer& outgoing,
                             const juce::String& deviceName,
                             float currentValue);
    bool handleIncomingMidi (const juce::MidiBuffer& incoming, const juce::String& deviceName, float currentValue);

    static float midiMessageToValue (const juce::MidiMessage& message) noexcept;
    bool findMapping (const juce::MidiMessage& message, const juce::String& deviceName, bool includeFine);

    juce::PopupMenu buildLearnMenu() const;
    static bool buildButtonLearnMenu (MidiLearner* learner, juce::Component* target);
    static void learnMenuResult (int result, MidiLearner* learner);
    static void learnMenuResult (MidiLearner* learner, int result);

    // The node that holds this learner's "midiMap" child (created when missing).
    juce::ValueTree getMapTree() const;
    juce::ValueTree getMidiMapNode();

    // The trees the learners keep their mappings in are nodes of a processor's "settings" tree,
    // which its settings job reads and rewrites on the load thread while the learners write
    // their entries on the message thread: every writer of such a tree holds this lock (one for
    // the process; settings are read and written rarely). A learner takes it before its own
    // lock; the audio thread never takes it, and nothing that holds it waits for the message
    // thread.
    static juce::CriticalSection& getSettingsTreeLock();

    double getLastMidiTime() const noexcept { return lastMidiTime; }
    float getLastValue() const noexcept { return lastValue.load(); }

    MidiGlowEffect glowEffect;

    enum MenuIds
    {
        addTriggerId = 221,
        clearShortcutsId = 222
    };

protected:
    void performPostedWork() override;

    // For overrides of applyMidiValue, which run inside handleIncomingMidi: no edit guard.
    bool isAnyMappingHeldWhileHandlingMidi() const noexcept;

    // Edits of the mappings off the audio thread (the message thread, the load thread reading the
    // settings) take controlLock against each other, then wait for the audio thread to leave
    // them; the audio thread never waits: it skips MIDI learn for a block while an edit is in
    // progress.
    struct ScopedEdit
    {
        explicit ScopedEdit (const MidiLearner& l);
        ~ScopedEdit();
        const MidiLearner& learner;
        const juce::ScopedLock lock;
    };

    juce::String displayName { "none" };
    juce::Identifier identifier { "none" };
    bool inverted = false;

private:
    void writeEntryToTree (const MidiMapEntry& entry);
    bool addMappingOnAudioThread (const MidiMapEntry& entry) noexcept;

    std::atomic<bool> learning { false };
    double lastMidiTime = 0.0;
    std::shared_ptr<MySharedData> sharedData;
    std::vector<MidiMapEntry> mappings;
    juce::StringArray deviceNames;
    std::atomic<float> lastValue { -1.0f };
    juce::ValueTree mapTree { "settings" };

    // Guards mappings, mapTree and deviceNames between the threads other than the audio thread.
    // Writes into mapTree also hold the settings-tree lock, taken first.
    juce::CriticalSection controlLock;
    mutable std::atomic<int> editing { 0 };
    mutable std::atomic<bool> audioInside { false };
    std::atomic<bool> learnedOnAudioThread { false };

    JUCE_DECLARE_WEAK_REFERENCEABLE (MidiLearner)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiLearner)
};
