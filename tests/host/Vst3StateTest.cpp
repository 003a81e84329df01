#include "HostTestSupport.h"

#include "core/StateChunk.h"
#include "support/StateSupport.h"

#include <functional>
#include <vector>

namespace Vst3StateTestCases
{

namespace
{
    // Distinct values for every parameter of the product (the host's "Bypass" excepted).
    void setDistinctValues (juce::AudioPluginInstance& instance)
    {
        const auto& params = instance.getParameters();
        for (int i = 0; i < 36; ++i)
        {
            const bool isSwitch = i == 0 || i == 2 || i == 4;
            const auto v = isSwitch ? (i == 4 ? 0.0f : 1.0f) : 0.05f + 0.9f * (float) ((i * 37) % 100) / 100.0f;
            hosttest::setParameter (*params[i], v);
        }
        qvtest::pump (50);
    }

    using qvtest::withoutDirtyMarks;

    // Every "dirty" mark of a chunk's tree, with the path of the tree that carries it.
    std::vector<std::pair<juce::String, juce::var>> dirtyMarks (const juce::MemoryBlock& chunk)
    {
        std::vector<std::pair<juce::String, juce::var>> marks;
        std::function<void (juce::ValueTree, juce::String)> collect = [&] (juce::ValueTree t, juce::String path) {
            if (t.hasProperty ("dirty"))
                marks.emplace_back (path, t["dirty"]);
            for (auto child : t)
                collect (child, path + "/" + child.getType().toString());
        };
        collect (juce::ValueTree::readFromData (chunk.getData(), chunk.getSize()), "root");
        return marks;
    }

    // The product's 36 parameters.
    bool valuesMatch (const juce::Array<float>& a, const juce::Array<float>& b, float tolerance = 1e-5f)
    {
        if (a.size() < 36 || b.size() < 36)
            return false;
        for (int i = 0; i < 36; ++i)
            if (std::abs (a[i] - b[i]) > tolerance)
                return false;
        return true;
    }
} // namespace

TEST (Vst3State, ChunkRoundTripRestoresEveryParameter)
{
    auto source = hosttest::load();
    ASSERT_NE (source, nullptr);
    setDistinctValues (*source);
    const auto wanted = hosttest::parameterValues (*source);
    const auto chunk = hosttest::pluginChunk (*source);
    ASSERT_GT (chunk.getSize(), 0u);

    auto target = hosttest::load();
    ASSERT_NE (target, nullptr);
    ASSERT_FALSE (valuesMatch (hosttest::parameterValues (*target), wanted));

    hosttest::restoreChunk (*target, chunk);

    // Asked for its state at once, the processor gives back what it was given: unchanged while
    // the job is pending, with only the restore's "dirty" marks added once it has run.
    EXPECT_TRUE (withoutDirtyMarks (hosttest::pluginChunk (*target)).isEquivalentTo (withoutDirtyMarks (chunk)));

    // Once applied, the restored state is clean: a missing mark would read as dirty, and every
    // mark the restore wrote (the product's and its modules') says clean.
    auto rootIsMarked = [] (const juce::MemoryBlock& c) {
        const auto marks = dirtyMarks (c);
        return ! marks.empty() && marks.front().first == "root";
    };
    EXPECT_TRUE (qvtest::pumpUntil ([&] { return valuesMatch (hosttest::parameterValues (*target), wanted)
                                                  && rootIsMarked (hosttest::pluginChunk (*target)); },
                                    5000));
    const auto restored = hosttest::pluginChunk (*target);
    EXPECT_TRUE (withoutDirtyMarks (restored).isEquivalentTo (withoutDirtyMarks (chunk)));
    for (const auto& [path, dirty] : dirtyMarks (restored))
        EXPECT_FALSE ((bool) dirty) << path << " dirty=" << dirty.toString();
}

TEST (Vst3State, AcceptsAnXmlChunk)
{
    auto source = hosttest::load();
    ASSERT_NE (source, nullptr);
    setDistinctValues (*source);
    const auto wanted = hosttest::parameterValues (*source);
    const auto chunk = hosttest::pluginChunk (*source);

    const auto tree = juce::ValueTree::readFromData (chunk.getData(), chunk.getSize());
    ASSERT_EQ (tree.getType().toString(), "Moravel");
    juce::MemoryBlock xmlChunk;
    juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), xmlChunk);
    ASSERT_EQ (memcmp (xmlChunk.getData(), "VC2!", 4), 0);

    auto target = hosttest::load();
    ASSERT_NE (target, nullptr);
    hosttest::restoreChunk (*target, xmlChunk);
    EXPECT_TRUE (qvtest::pumpUntil ([&] { return valuesMatch (hosttest::parameterValues (*target), wanted); }, 5000));
}

// The chunk's layout: the equaliser's tree, the metadata children, an empty "session", "Enabled",
// the parameters in host order, the four output-stage parameters.
TEST (Vst3State, ChunkHoldsTheTreesInTheirOrder)
{
    auto instance = hosttest::load();
    ASSERT_NE (instance, nullptr);
    const auto chunk = hosttest::pluginChunk (*instance);
    const auto tree = juce::ValueTree::readFromData (chunk.getData(), chunk.getSize());
    ASSERT_TRUE (tree.isValid());

    juce::StringArray types;
    for (const auto& child : tree)
        types.add (child.getType().toString());

    ASSERT_GE (types.size(), 4);
    EXPECT_EQ (types[0], "GraphicEqualizer");
    const auto session = types.indexOf ("session");
    ASSERT_GE (session, 1);
    EXPECT_EQ (tree.getChild (session).getNumChildren(), 0);
    EXPECT_EQ (types[session + 1], "intPlugEnabled");
    EXPECT_EQ (types[session + 2], "Mix");
    EXPECT_EQ (types[session + 3], "UseLimiter");
    EXPECT_EQ (types[session + 4], "Q");
    EXPECT_EQ (types[session + 5], "FilterMix");
    EXPECT_EQ (types[session + 6], "test0");
    EXPECT_EQ (types[session + 36], "test30");
    EXPECT_EQ (types.joinIntoString (",", session + 37, 4), "Volume,Pan,Mute,Solo");
    EXPECT_EQ (types.size(), session + 41);
}

TEST (Vst3State, TruncatedOrRandomChunksChangeNothing)
{
    auto instance = hosttest::load();
    ASSERT_NE (instance, nullptr);
    setDistinctValues (*instance);
    const auto chunk = hosttest::pluginChunk (*instance);
    const auto before = hosttest::parameterValues (*instance);

    juce::MemoryBlock xmlChunk;
    {
        const auto tree = juce::ValueTree::readFromData (chunk.getData(), chunk.getSize());
        juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), xmlChunk);
    }

    juce::Random random (42);
    for (int i = 0; i < 10000; ++i)
    {
        juce::MemoryBlock data;
        switch (i % 5)
        {
            case 0: // every prefix of the real chunk, over and over
                data.append (chunk.getData(), (size_t) (i / 5) % chunk.getSize());
                break;
            case 1: // a prefix of the XML chunk (its length field then promises more)
                data.append (xmlChunk.getData(), (size_t) random.nextInt ((int) xmlChunk.getSize()));
                break;
            case 2: // random bytes
                data.setSize ((size_t) random.nextInt (2000));
                random.fillBitsRandomly (data.getData(), data.getSize());
                break;
            case 3: // the real chunk with a few bytes changed
            {
                data = chunk;
                auto* d = static_cast<juce::uint8*> (data.getData());
                for (int k = 0; k < 3; ++k)
                    d[random.nextInt ((int) data.getSize())] = (juce::uint8) random.nextInt (256);
                // a change that leaves a complete, well-formed tree of the product is a real state
                const auto t = StateChunk::readTree (data.getData(), data.getSize());
                if (t.getType().toString() == "Moravel")
                    data = chunk.getSize() > 10 ? juce::MemoryBlock (chunk.getData(), 10) : juce::MemoryBlock();
                break;
            }
            default: // the XML magic with a huge or negative length
            {
                juce::MemoryOutputStream out (data, false);
                out.writeInt (0x21324356);
                out.writeInt (random.nextBool() ? 0x7fffffff : -5);
                out << "<Moravel";
                break;
            }
        }

        hosttest::restoreChunk (*instance, data);
        if (i % 500 == 0)
            qvtest::pump (5);
    }
    qvtest::pump (300);

    // The host's copies of the values may move by a rounding step when a refused restore makes it
    // read them again; the state itself is unchanged to the byte.
    EXPECT_TRUE (valuesMatch (hosttest::parameterValues (*instance), before, 1e-6f));
    EXPECT_EQ (hosttest::pluginChunk (*instance), chunk);
}


namespace
{
    // Random values for the product's 36 parameters, as a validator sets them, with the values
    // the instance reads back once it has taken them.
    // The block is never longer than the instance was prepared for: JUCE 7.0.5's VST3 client
    // copies a longer one past the end of its own scratch buffer.
    juce::Array<float> setRandomValues (juce::AudioPluginInstance& instance, juce::Random& random, int blockSize = 16)
    {
        for (int i = 0; i < 36; ++i)
            instance.getParameters()[i]->setValueNotifyingHost (random.nextFloat());
        juce::AudioBuffer<float> buffer (2, blockSize);
        buffer.clear();
        hosttest::process (instance, buffer);
        qvtest::pump (20);
        return hosttest::parameterValues (instance);
    }

    std::string differences (const juce::Array<float>& wanted, const juce::Array<float>& actual)
    {
        std::string text;
        for (int i = 0; i < juce::jmin (wanted.size(), actual.size()); ++i)
            if (std::abs (wanted[i] - actual[i]) > 1e-4f)
                text += " #" + std::to_string (i) + " " + std::to_string (wanted[i]) + "->" + std::to_string (actual[i]);
        return text;
    }
} // namespace

// As a host reads a restore: every parameter at once after setStateInformation returns, without
// pumping, on fresh instances whose start-up settings job has not finished. A second restore
// right after the first wins, and nothing queued around them (the settings job, the first
// block's default preset, posted parameter work) overwrites it while the instance runs.
static void checkRestores (bool keepPlaying)
{
    std::vector<std::pair<juce::MemoryBlock, juce::Array<float>>> states;
    {
        auto source = hosttest::load();
        ASSERT_NE (source, nullptr);
        juce::Random random (2024);
        for (int i = 0; i < 12; ++i)
        {
            const auto values = setRandomValues (*source, random);
            states.emplace_back (hosttest::pluginChunk (*source), values);
        }
    }

    for (int run = 0; run < 6; ++run)
    {
        SCOPED_TRACE ("run " + std::to_string (run));
        const auto& [first, firstValues] = states[(size_t) (2 * run)];
        const auto& [second, secondValues] = states[(size_t) (2 * run + 1)];

        auto instance = hosttest::create();
        ASSERT_NE (instance, nullptr);
        if (run % 2 == 1) // the host's usual order: prepared and playing, then restored
        {
            instance->prepareToPlay (44100.0, 512);
            juce::AudioBuffer<float> buffer (2, 512);
            buffer.clear();
            hosttest::process (*instance, buffer);
        }

        hosttest::restoreChunk (*instance, first);
        EXPECT_EQ (differences (firstValues, hosttest::parameterValues (*instance)), "") << "first, at once";
        if (! keepPlaying)
            continue;

        hosttest::restoreChunk (*instance, second);
        EXPECT_EQ (differences (secondValues, hosttest::parameterValues (*instance)), "") << "second, at once";

        instance->prepareToPlay (44100.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        for (int block = 0; block < 100; ++block)
        {
            hosttest::fillSignal (buffer, block * 512);
            hosttest::process (*instance, buffer);
            if (block % 10 == 0)
                qvtest::pump (20);
        }
        EXPECT_EQ (differences (secondValues, hosttest::parameterValues (*instance)), "") << "after playing";
    }
}

TEST (Vst3State, RestoredValuesAreThereWhenTheRestoreReturns)
{
    checkRestores (false);
}

TEST (Vst3State, RestoredValuesStayWhileTheInstancePlays)
{
    checkRestores (true);
}

// A validator's restoration round: random values, state taken, other random values, the state
// restored, every parameter read at once; over seeds, sample rates and block sizes.
TEST (Vst3State, ValidatorRestorationRound)
{
    auto instance = hosttest::load (44100.0, 512, false);
    ASSERT_NE (instance, nullptr);

    const double rates[] = { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };
    const int blockSizes[] = { 1, 64, 512, 8192 };
    int seed = 1;
    for (auto rate : rates)
    {
        for (auto blockSize : blockSizes)
        {
            SCOPED_TRACE ("rate " + std::to_string (rate) + " block " + std::to_string (blockSize));
            instance->prepareToPlay (rate, blockSize);
            juce::AudioBuffer<float> buffer (2, blockSize);
            hosttest::fillSignal (buffer, 0, rate);
            hosttest::process (*instance, buffer);

            juce::Random random (seed++);
            const auto wanted = setRandomValues (*instance, random, juce::jmin (16, blockSize));
            juce::MemoryBlock state;
            instance->getStateInformation (state);
            setRandomValues (*instance, random, juce::jmin (16, blockSize));

            instance->setStateInformation (state.getData(), (int) state.getSize());
            EXPECT_EQ (differences (wanted, hosttest::parameterValues (*instance)), "") << "at once";

            hosttest::process (*instance, buffer);
            qvtest::pump (20);
            EXPECT_EQ (differences (wanted, hosttest::parameterValues (*instance)), "") << "after a block";
            instance->releaseResources();
        }
    }
}

// The same round on a new instance each time, as a validator that builds one per round does. A
// value the processor set while it was being built is one the host read when it built its side:
// telling it once the instance is prepared would reach the host as an edit, and one that crosses
// the host's own set writes the old value back (on Linux the processor's message thread runs
// beside the host's), so the state it then takes holds the constructor's value.
TEST (Vst3State, NewInstanceRestorationRoundTellsTheHostNothingOfItsConstruction)
{
    struct Heard : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int index, float) override { indices.add (index); }
        void parameterGestureChanged (int, bool) override {}
        juce::Array<int> indices;
    };

    const double rates[] = { 44100.0, 192000.0 };
    const int blockSizes[] = { 64, 333 };
    int seed = 400;
    for (auto rate : rates)
    {
        for (auto blockSize : blockSizes)
        {
            SCOPED_TRACE ("rate " + std::to_string (rate) + " block " + std::to_string (blockSize));
            auto instance = hosttest::create (rate, blockSize);
            ASSERT_NE (instance, nullptr);
            instance->prepareToPlay (rate, blockSize);
            juce::AudioBuffer<float> buffer (2, blockSize);
            hosttest::fillSignal (buffer, 0, rate);
            hosttest::process (*instance, buffer);

            Heard heard;
            for (auto* p : instance->getParameters())
                p->addListener (&heard);
            qvtest::pump (40);
            for (auto* p : instance->getParameters())
                p->removeListener (&heard);
            EXPECT_FALSE (heard.indices.contains (4)) << "told of \"Filter\", set in the constructor";

            juce::Random random (seed++);
            const auto wanted = setRandomValues (*instance, random, juce::jmin (16, blockSize));
            juce::MemoryBlock state;
            instance->getStateInformation (state);
            setRandomValues (*instance, random, juce::jmin (16, blockSize));
            instance->setStateInformation (state.getData(), (int) state.getSize());
            EXPECT_EQ (differences (wanted, hosttest::parameterValues (*instance)), "") << "at once";
            instance->releaseResources();
        }
    }
}

namespace
{
    // The component's whole chunk as the host keeps it: the product's state, then the client's
    // trailer (int64 0, private tree, int64 size, "JUCEPrivateData").
    juce::MemoryBlock componentChunk (juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock hostState;
        instance.getStateInformation (hostState);
        juce::MemoryBlock data;
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
            if (auto* component = xml->getChildByName ("IComponent"))
                data.fromBase64Encoding (component->getAllSubText());
        return data;
    }

    // The bypass the client keeps in its trailer; -1 without a readable one.
    int trailerBypass (const juce::MemoryBlock& chunk)
    {
        constexpr size_t nameSize = 15;
        if (chunk.getSize() < nameSize + 16)
            return -1;
        const auto* bytes = static_cast<const char*> (chunk.getData());
        juce::uint64 privateSize = 0;
        memcpy (&privateSize, bytes + chunk.getSize() - nameSize - 8, 8);
        if (privateSize > chunk.getSize() - nameSize - 16)
            return -1;
        const auto tree = StateChunk::readTree (bytes + chunk.getSize() - nameSize - 8 - privateSize, (size_t) privateSize);
        return tree.hasProperty ("Bypass") ? (int) (bool) tree["Bypass"] : -1;
    }

    juce::MemoryBlock chunkOf (const juce::MemoryBlock& state, const juce::MemoryBlock& privateTree, juce::uint64 claimedSize)
    {
        juce::MemoryOutputStream out;
        out.write (state.getData(), state.getSize());
        out.writeInt64 (0);
        out.write (privateTree.getData(), privateTree.getSize());
        out.writeInt64 ((juce::int64) claimedSize);
        out << "JUCEPrivateData";
        return out.getMemoryBlock();
    }
} // namespace

// Chunks whose client trailer lies about its size, is cut short or holds a private tree with
// absurd counts: the chunk is refused whole (or, with a readable size, the private tree alone),
// nothing reads outside it, and state and bypass stay as they were. A true trailer still works.
TEST (Vst3State, ChunksWithALyingOrTruncatedTrailerChangeNothing)
{
    auto instance = hosttest::load();
    ASSERT_NE (instance, nullptr);
    setDistinctValues (*instance);
    auto* bypass = hosttest::parameterNamed (*instance, "Bypass");
    ASSERT_NE (bypass, nullptr);
    hosttest::setParameter (*bypass, 1.0f);
    qvtest::pump (50);

    const auto state = hosttest::pluginChunk (*instance);
    const auto values = hosttest::parameterValues (*instance);
    ASSERT_EQ (trailerBypass (componentChunk (*instance)), 1);

    juce::MemoryBlock offTree;
    {
        juce::ValueTree tree ("JUCEPrivateData");
        tree.setProperty ("Bypass", false, nullptr);
        juce::MemoryOutputStream out (offTree, false);
        tree.writeToStream (out);
    }
    const auto counted = [] (bool children) {
        juce::MemoryOutputStream out;
        out.writeString ("JUCEPrivateData");
        if (children)
            out.writeCompressedInt (0);
        out.writeCompressedInt (0x7fffffff);
        return out.getMemoryBlock();
    };
    const auto raw = [] (std::initializer_list<juce::String> parts, size_t zeros = 0) {
        juce::MemoryOutputStream out;
        for (size_t i = 0; i < zeros; ++i)
            out.writeByte (0);
        for (const auto& p : parts)
            out << p;
        return out.getMemoryBlock();
    };
    const auto fits = (juce::uint64) (state.getSize() + offTree.getSize());

    struct Case
    {
        const char* what;
        juce::MemoryBlock chunk;
    };
    const Case cases[] = {
        { "a size of 0x7fffffff", chunkOf (state, offTree, 0x7fffffff) },
        { "a size of 2^64 - 1", chunkOf (state, offTree, ~(juce::uint64) 0) },
        { "a size of 2^63", chunkOf (state, offTree, (juce::uint64) 1 << 63) },
        { "one byte more than the chunk holds", chunkOf (state, offTree, fits + 1) },
        { "a size field and the name alone", raw ({ "JUCEPrivateData" }, 8) },
        { "a size field cut to four bytes", raw ({ "JUCEPrivateData" }, 4) },
        { "the name alone", raw ({ "JUCEPrivateData" }) },
        { "a lying size with nothing before it", chunkOf ({}, {}, 0x7fffffff) },
        { "a private tree counting 2^31 - 1 properties", chunkOf (state, counted (false), counted (false).getSize()) },
        { "a private tree counting 2^31 - 1 children", chunkOf (state, counted (true), counted (true).getSize()) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto start = juce::Time::getMillisecondCounter();
        hosttest::restoreChunk (*instance, c.chunk);
        EXPECT_LT (juce::Time::getMillisecondCounter() - start, 2000u);
        qvtest::pump (100);

        EXPECT_EQ (trailerBypass (componentChunk (*instance)), 1);
        EXPECT_EQ (qvtest::withoutDirtyMarks (hosttest::pluginChunk (*instance)).toXmlString(), qvtest::withoutDirtyMarks (state).toXmlString());
        EXPECT_TRUE (valuesMatch (hosttest::parameterValues (*instance), values, 1e-6f));
    }

    // The same state with a true trailer is taken, bypass and all.
    hosttest::restoreChunk (*instance, chunkOf (state, offTree, offTree.getSize()));
    EXPECT_TRUE (qvtest::pumpUntil ([&] { return trailerBypass (componentChunk (*instance)) == 0; }));
    EXPECT_EQ (qvtest::withoutDirtyMarks (hosttest::pluginChunk (*instance)).toXmlString(), qvtest::withoutDirtyMarks (state).toXmlString());
}

} // namespace Vst3StateTestCases
