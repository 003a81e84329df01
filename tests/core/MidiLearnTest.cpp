#include "core/MidiParam.h"
#include "core/PostedWork.h"
#include "core/ShowMessage.h"
#include "LockCounter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace MidiLearnTestCases
{

namespace
{
    using Range = juce::NormalisableRange<float>;

    juce::MidiBuffer block (std::initializer_list<std::pair<juce::MidiMessage, int>> events)
    {
        juce::MidiBuffer b;
        for (const auto& e : events)
            b.addEvent (e.first, e.second);
        return b;
    }

    juce::MidiMessage cc (int number, int value, int channel = 1)
    {
        return juce::MidiMessage::controllerEvent (channel, number, value);
    }

    struct Popups
    {
        Popups() { setShowMessageObserver ([this] (const juce::String& t) { texts.add (t); }); }
        ~Popups() { setShowMessageObserver (nullptr); }
        juce::StringArray texts;
    };

    juce::ValueTree mapNodeOf (juce::ValueTree settings, const juce::String& id)
    {
        return settings.getChildWithName (id).getChildWithName (id).getChildWithName ("midiMap");
    }
} // namespace

TEST (MidiLearn, CoarseControllerIsLearnedAndSurvivesTheSettingsTree)
{
    Popups popups;
    juce::ValueTree settings ("settings");

    {
        MidiParam p ("Cutoff", Range (0.0f, 1.0f));
        p.loadParamState (settings); // mappings are stored in the processor's settings from now on
        p.startLearning();
        EXPECT_TRUE (p.isLearning());

        p.handleIncomingMidi (block ({ { cc (7, 64), 0 }, { cc (7, 100), 10 } }), {}, p.getValue());
        EXPECT_FALSE (p.isLearning());
        EXPECT_NEAR (p.getValue(), 100.0f / 127.0f, 1.0e-6f); // the learned controller already drives it

        ASSERT_TRUE (qvtest::pumpUntil ([&] { return mapNodeOf (settings, "Cutoff").getNumChildren() == 1; }, 2000));
        auto entry = mapNodeOf (settings, "Cutoff").getChild (0);
        EXPECT_EQ (entry.getProperty ("type").toString(), "Control");
        EXPECT_EQ ((int) entry.getProperty ("channel"), 1);
        EXPECT_EQ ((int) entry.getProperty ("controllerNumber"), 7);
        EXPECT_EQ ((int) entry.getProperty ("controllerValue"), 64);
        EXPECT_FALSE ((bool) entry.getProperty ("fine"));

        ASSERT_TRUE (qvtest::pumpUntil ([&] { return popups.texts.size() >= 2; }, 2000));
        EXPECT_EQ (popups.texts[0], " Waiting for Midi ");
        EXPECT_TRUE (popups.texts[1].startsWith ("Mapped ")) << popups.texts[1];
    }

    // A saved and reloaded settings tree gives a fresh parameter the same mapping.
    juce::MemoryOutputStream out;
    settings.writeToStream (out);
    auto reloaded = juce::ValueTree::readFromData (out.getData(), out.getDataSize());

    MidiParam q ("Cutoff", Range (0.0f, 1.0f));
    q.loadParamState (reloaded);
    ASSERT_EQ (q.getNumMappings(), 1);
    q.handleIncomingMidi (block ({ { cc (7, 127), 3 } }), {}, q.getValue());
    EXPECT_EQ (q.getValue(), 1.0f);
    q.handleIncomingMidi (block ({ { cc (7, 0, 2), 3 } }), {}, q.getValue()); // other channel
    EXPECT_EQ (q.getValue(), 1.0f);
}

TEST (MidiLearn, FineControllerRefinesWithinTheCoarseStep)
{
    juce::ValueTree settings ("settings");
    MidiParam p ("Gain", Range (0.0f, 1.0f));
    p.loadParamState (settings);
    p.addMapping (MidiMapEntry (cc (7, 0), {}));
    p.addMapping (MidiMapEntry (cc (39, 0), {}));
    p.setFine (cc (39, 0), true);

    p.setValueQuantised (0.5f, false, 0.0);
    p.handleIncomingMidi (block ({ { cc (39, 64), 0 } }), {}, p.getValue());
    const float step = 0.007874016f;
    EXPECT_NEAR (p.getValue(), 0.5f - std::fmod (0.5f, step) + (64.0f / 127.0f) / 127.0f, 1.0e-6f);

    // Coarse then fine in one block: the fine one works from the coarse value.
    p.handleIncomingMidi (block ({ { cc (7, 10), 0 }, { cc (39, 127), 1 } }), {}, p.getValue());
    EXPECT_NEAR (p.getValue(), 10.0f / 127.0f + 1.0f / 127.0f, 1.0e-5f);

    // The fine flag is in the tree and comes back.
    MidiParam q ("Gain", Range (0.0f, 1.0f));
    q.loadParamState (settings.createCopy());
    ASSERT_EQ (q.getNumMappings(), 2);
    int fineCount = 0;
    for (int i = 0; i < q.getNumMappings(); ++i)
        if (q.getMapping (i).fine)
        {
            ++fineCount;
            EXPECT_EQ (q.getMapping (i).message.getControllerNumber(), 39);
        }
    EXPECT_EQ (fineCount, 1);
}

// The lock counter the learn test relies on sees JUCE's and the standard library's mutexes.
TEST (MidiLearn, LockCounterSeesCriticalSectionsAndMutexes)
{
    juce::CriticalSection section;
    std::mutex mutex;
    qvtest::ScopedLockCount locks;
    {
        const juce::ScopedLock sl (section);
    }
    EXPECT_EQ (locks.count(), 1);
    {
        const std::lock_guard<std::mutex> lg (mutex);
    }
    EXPECT_EQ (locks.count(), 2);
    EXPECT_TRUE (section.tryEnter());
    section.exit();
    EXPECT_EQ (locks.count(), 3);
}

TEST (MidiLearn, LearnInTheMiddleOfABlockOnTheAudioThreadNeverWaitsForTheMessageThread)
{
    Popups popups;
    juce::ValueTree settings ("settings");
    MidiParam p ("Cutoff", Range (0.0f, 1.0f));
    p.loadParamState (settings);
    p.startLearning();
    qvtest::pump (20);

    const auto midi = block ({ { juce::MidiMessage::programChange (1, 3), 0 }, // not learnable
                               { cc (7, 64), 32 },
                               { cc (7, 100), 48 } });

    // The message thread (this one) is blocked in wait_for below and pumps nothing: a learn that
    // needed it (its lock, a tree write through it, a popup) would time out.
    // On the audio thread it also takes no lock at all.
    int locksTaken = -1;
    auto audio = std::async (std::launch::async, [&] {
        qvtest::ScopedLockCount locks;
        p.handleIncomingMidi (midi, {}, p.getValue());
        locksTaken = locks.count();
    });
    ASSERT_EQ (audio.wait_for (std::chrono::seconds (5)), std::future_status::ready);
    audio.get();
    EXPECT_EQ (locksTaken, 0);

    EXPECT_FALSE (p.isLearning());
    EXPECT_EQ (p.getNumMappings(), 1);
    EXPECT_NEAR (p.getPlainValue(), 100.0f / 127.0f, 1.0e-6f);
    EXPECT_EQ (p.getLastMidiTime(), 48.0);
    EXPECT_EQ (mapNodeOf (settings, "Cutoff").getNumChildren(), 0); // written later, by the message thread
    EXPECT_EQ (p.paramState.getProperty ("value"), juce::var()); // likewise

    ASSERT_TRUE (qvtest::pumpUntil ([&] { return mapNodeOf (settings, "Cutoff").getNumChildren() == 1; }, 2000));
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return popups.texts.contains ("Mapped " + cc (7, 64).getDescription()); }, 2000));
}

TEST (MidiLearn, LoadingSkipsOnlyDuplicateEntries)
{
    juce::ValueTree settings ("settings");
    auto mapNode = settings.getOrCreateChildWithName ("Cutoff", nullptr)
                       .getOrCreateChildWithName ("Cutoff", nullptr)
                       .getOrCreateChildWithName ("midiMap", nullptr);

    auto addControl = [&] (int number) {
        juce::ValueTree e ("mapEntry");
        e.setProperty ("device", "", nullptr);
        e.setProperty ("type", "Control", nullptr);
        e.setProperty ("channel", 1, nullptr);
        e.setProperty ("number", number, nullptr);
        e.setProperty ("controllerNumber", number, nullptr);
        e.setProperty ("controllerValue", 5, nullptr);
        mapNode.appendChild (e, nullptr);
    };
    addControl (7);
    addControl (7);
    addControl (10);

    MidiParam p ("Cutoff", Range (0.0f, 1.0f));
    p.loadParamState (settings);
    ASSERT_EQ (p.getNumMappings(), 2);
    EXPECT_EQ (p.getMapping (1).message.getControllerNumber(), 10);

    p.loadParamState (settings); // again: nothing new
    EXPECT_EQ (p.getNumMappings(), 2);
}

TEST (MidiLearn, NotesMatchAcrossOnAndOffAndMomentaryButtonsWaitForAllReleases)
{
    MidiParam p ("Hold", Range (0.0f, 1.0f));
    p.buttonMode = MidiParam::momentaryMode;
    p.addMapping (MidiMapEntry (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), {}));
    p.addMapping (MidiMapEntry (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100), {}));

    p.handleIncomingMidi (block ({ { juce::MidiMessage::noteOn (1, 60, 1.0f), 0 },
                                   { juce::MidiMessage::noteOn (1, 62, 1.0f), 1 } }),
                          {},
                          p.getValue());
    EXPECT_EQ (p.getPlainValue(), 1.0f);

    p.handleIncomingMidi (block ({ { juce::MidiMessage::noteOff (1, 60), 0 } }), {}, p.getValue());
    EXPECT_EQ (p.getPlainValue(), 1.0f); // note 62 still holds it

    // Two different notes, both released: the last release sets 0.
    p.handleIncomingMidi (block ({ { juce::MidiMessage::noteOff (1, 62), 0 } }), {}, p.getValue());
    p.handleIncomingMidi (block ({ { juce::MidiMessage::noteOff (1, 60), 0 } }), {}, p.getValue());
    EXPECT_EQ (p.getPlainValue(), 0.0f);
}

TEST (MidiLearn, ClearShortcutsEmptiesTheMapButKeepsDeviceNames)
{
    juce::ValueTree settings ("settings");
    MidiParam p ("Cutoff", Range (0.0f, 1.0f));
    p.loadParamState (settings);
    p.addMapping (MidiMapEntry (cc (7, 0), "Keys"));
    EXPECT_EQ (p.getMidiMapNode().getNumChildren(), 1);

    MidiLearner::learnMenuResult (MidiLearner::clearShortcutsId, &p);
    EXPECT_EQ (p.getNumMappings(), 0);
    EXPECT_EQ (p.getMidiMapNode().getNumChildren(), 0);
    EXPECT_TRUE (p.getDeviceNames().contains ("Keys"));

    auto menu = p.buildLearnMenu();
    int n = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        ++n;
    EXPECT_EQ (n, 2);
}

// The load thread reads stored mappings (settings job) while the message thread learns, lists and
// clears them and the audio thread plays the mapped controllers.
TEST (MidiLearn, MappingsStayWholeWhileTheLoadAndMessageThreadsBothEditThem)
{
    juce::ValueTree stored ("settings");
    {
        MidiParam source ("Cutoff", Range (0.0f, 1.0f));
        source.loadParamState (stored);
        for (int i = 0; i < 40; ++i)
            source.addMapping (MidiMapEntry (cc (i, 0), "Device " + juce::String (i % 3)));
    }

    constexpr int rounds = 300;
    std::vector<juce::ValueTree> copies;
    for (int i = 0; i < rounds; ++i)
        copies.push_back (stored.createCopy().getChildWithName ("Cutoff"));

    MidiParam p ("Cutoff", Range (0.0f, 1.0f));
    std::atomic<bool> loading { true };
    std::atomic<int> iterations { 0 };

    // Goes on loading until the message thread has had its turns too, however the threads are
    // scheduled.
    std::thread loader ([&]
    {
        for (int pass = 0; pass < 1 || iterations.load() < 64; ++pass)
            for (auto& copy : copies)
                p.loadMappings (copy);
        loading = false;
    });

    std::thread audio ([&]
    {
        const auto midi = block ({ { cc (3, 90), 0 }, { cc (110, 20), 5 } });
        while (loading)
            p.handleIncomingMidi (midi, {}, p.getValue());
    });

    while (loading)
    {
        p.addMapping (MidiMapEntry (cc (100 + iterations % 20, 0), "Keys"));
        const int n = p.getNumMappings();
        for (int i = 0; i < n; ++i)
            EXPECT_EQ (p.getMapping (i).getTypeName(), "Control");
        p.buildLearnMenu();
        EXPECT_TRUE (p.getDeviceNames().contains ("Keys"));
        if (++iterations % 8 == 0)
            p.clearMappings();
    }

    loader.join();
    audio.join();

    // Whatever the interleaving, the map node holds well-formed entries only.
    for (const auto& entry : p.getMidiMapNode())
        EXPECT_EQ (entry.getProperty ("type").toString(), "Control");
    EXPECT_GE (iterations.load(), 64);
}

// A processor's settings job reads and rewrites its "settings" tree on the load thread while
// holding the settings-tree lock. However the message thread changes a learner's mappings, the
// tree stays as it is until the lock is free, and the change lands afterwards.
TEST (MidiLearn, TreeWritesWaitWhileTheSettingsTreeIsHeld)
{
    struct Case
    {
        const char* name;
        std::function<void (MidiParam&)> change;
        std::function<bool (const juce::ValueTree& mapNode)> landed;
    };

    const Case cases[] = {
        { "add",
          [] (MidiParam& p) { p.addMapping (MidiMapEntry (cc (9, 0), {})); },
          [] (const juce::ValueTree& m) { return m.getNumChildren() == 2 && (int) m.getChild (0)["controllerNumber"] == 9; } },
        { "fine",
          [] (MidiParam& p) { p.setFine (cc (7, 0), true); },
          [] (const juce::ValueTree& m) { return (bool) m.getChild (0)["fine"]; } },
        { "clear",
          [] (MidiParam& p) { p.clearMappings(); },
          [] (const juce::ValueTree& m) { return m.getNumChildren() == 0; } },
        { "learned on the audio thread",
          [] (MidiParam& p) {
              p.startLearning();
              p.handleIncomingMidi (block ({ { cc (9, 64), 0 } }), {}, p.getValue());
              PostedWork::flush(); // the entry is written here
          },
          [] (const juce::ValueTree& m) { return m.getNumChildren() == 2 && (int) m.getChild (0)["controllerNumber"] == 9; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::ValueTree settings ("settings");
        MidiParam p ("Cutoff", Range (0.0f, 1.0f));
        p.loadParamState (settings);
        p.addMapping (MidiMapEntry (cc (7, 0), {}));
        const auto mapNode = mapNodeOf (settings, "Cutoff");
        ASSERT_EQ (mapNode.getNumChildren(), 1);

        std::promise<void> held;
        bool unchangedWhileHeld = false;
        std::thread settingsJob ([&]
        {
            const juce::ScopedLock sl (MidiLearner::getSettingsTreeLock());
            const auto before = settings.toXmlString();
            held.set_value();
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
            unchangedWhileHeld = settings.toXmlString() == before;
        });

        held.get_future().wait();
        c.change (p);
        settingsJob.join();

        EXPECT_TRUE (unchangedWhileHeld);
        EXPECT_TRUE (c.landed (mapNode)) << mapNode.toXmlString();
    }
}

// The settings job as the processor runs it, over and over: under the settings-tree lock the
// load thread reads a fresh settings tree into the parameter (its mappings, and its state node
// that holds them) and writes the tree out, while the message thread maps, switches to fine and
// clears, and the audio thread looks its MIDI up. Every tree written out is whole.
TEST (MidiLearn, SettingsJobsAndLearningKeepTheTreeWhole)
{
    juce::ValueTree stored ("settings");
    {
        MidiParam source ("Cutoff", Range (0.0f, 1.0f));
        source.loadParamState (stored);
        for (int i = 0; i < 20; ++i)
            source.addMapping (MidiMapEntry (cc (i, 0), "Device " + juce::String (i % 3)));
    }

    MidiParam p ("Cutoff", Range (0.0f, 1.0f));
    p.saveMode = 1; // its state is kept in the settings too, next to its mappings
    p.loadParamState (stored.createCopy());

    std::atomic<bool> loading { true };
    std::atomic<int> iterations { 0 };
    std::atomic<int> brokenTrees { 0 };
    int jobs = 0;

    std::thread loader ([&]
    {
        for (; jobs < 200 || iterations.load() < 64; ++jobs)
        {
            const juce::ScopedLock sl (MidiLearner::getSettingsTreeLock());
            auto settings = stored.createCopy();
            p.loadParamState (settings);

            juce::MemoryOutputStream out;
            settings.writeToStream (out);
            const auto written = juce::ValueTree::readFromData (out.getData(), out.getDataSize());
            for (const auto& entry : written.getChildWithName ("Cutoff").getChildWithName ("Cutoff").getChildWithName ("midiMap"))
                if (! entry.hasType ("mapEntry") || entry["type"].toString() != "Control")
                    ++brokenTrees;
        }
        loading = false;
    });

    // Controllers that nothing maps: the audio thread goes through the mappings without setting
    // the value, which the load thread sets too.
    std::thread audio ([&]
    {
        const auto midi = block ({ { cc (120, 90), 0 }, { cc (121, 20), 5 } });
        while (loading)
            p.handleIncomingMidi (midi, {}, p.getValue());
    });

    while (loading)
    {
        const int n = iterations++;
        p.addMapping (MidiMapEntry (cc (100 + n % 20, 0), "Keys"));
        p.setFine (cc (100 + n % 20, 0), n % 2 == 0);
        if (n % 8 == 7)
            p.clearMappings();
    }

    loader.join();
    audio.join();

    EXPECT_EQ (brokenTrees.load(), 0);
    EXPECT_GE (jobs, 200);
    for (const auto& entry : p.getMidiMapNode())
        EXPECT_EQ (entry.getProperty ("type").toString(), "Control");
}

} // namespace MidiLearnTestCases
