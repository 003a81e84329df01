// Host chunks and the library's tree files: the same bytes go to the product's
// setStateInformation (binary tree stream or "VC2!" XML block) and, as the library's "Settings"
// and "Samples" files, to a sound library that reads them at start.
#include "FuzzSupport.h"

#include "core/Constants.h"
#include "core/MoravelProcessor.h"
#include "core/PostedWork.h"
#include "core/StateChunk.h"
#include "presets/LibraryManager.h"

namespace
{
    // The product's state between inputs: the baseline as the product reports it once restored,
    // taken again after every restore of it rather than before every input.
    juce::MemoryBlock& settledState()
    {
        static auto* state = new juce::MemoryBlock (qvfuzz::stateOf (qvfuzz::product())); // kept (see FuzzSupport)
        return *state;
    }

    void feedProcessor (const uint8_t* data, size_t size)
    {
        auto& p = qvfuzz::product();
        const auto& before = settledState();
        const auto tree = StateChunk::decode (data, size);
        const bool accepted = tree.isValid() && tree.getType() == p.getStateType();

        p.setStateInformation (data, (int) size);
        qvfuzz::settle (p);
        const auto after = qvfuzz::stateOf (p);

        if (! accepted)
        {
            QVFUZZ_CHECK (after == before, "a rejected chunk changed the state");
            return;
        }

        QVFUZZ_CHECK (qvfuzz::parametersSane (p), "an accepted chunk left a parameter outside its range");

        qvfuzz::restore (p, after);
        const auto again = qvfuzz::stateOf (p);
        if (again != after)
        {
            if (std::getenv ("QV_FUZZ_EXPLAIN") != nullptr)
                std::fprintf (stderr, "reported:\n%s\nrestored:\n%s\n",
                              StateChunk::readTree (after.getData(), after.getSize()).toXmlString().toRawUTF8(),
                              StateChunk::readTree (again.getData(), again.getSize()).toXmlString().toRawUTF8());
            qvfuzz::fail ("restoring the reported state changed it");
        }

        qvfuzz::restore (p, qvfuzz::baselineState());
        settledState() = qvfuzz::stateOf (p);
    }

    void feedLibrary (const uint8_t* data, size_t size)
    {
        qvfuzz::emptyFolder (libraryFolder);
        qvfuzz::writeBytes (libraryFolder.getChildFile ("Settings"), data, size);
        qvfuzz::writeBytes (libraryFolder.getChildFile ("Samples"), data, size);

        {
            LibraryManager library;
            const auto end = juce::Time::getMillisecondCounter() + 5000;
            while (! library.isLoaded())
            {
                PostedWork::flush();
                if (juce::Time::getMillisecondCounter() > end)
                    qvfuzz::fail ("the library did not load within 5 s");
                qvfuzz::pause();
            }
        }

        qvfuzz::emptyFolder (libraryFolder);
    }
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char*** argv)
{
    qvfuzz::initialise (*argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > 1024 * 1024)
        return 0;
    feedProcessor (data, size);
    feedLibrary (data, size);
    return 0;
}
