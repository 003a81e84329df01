// Replays saved inputs through a fuzz target in the normal build: every file below the folders
// (or the files) named on the command line, in name order. A failing input ends the process the
// way it ends a fuzzer (abort or a sanitizer report); finding no input at all is an error.
#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

int main (int argc, char** argv)
{
    LLVMFuzzerInitialize (&argc, &argv);

    int total = 0;
    for (int i = 1; i < argc; ++i)
    {
        const juce::File place (juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]));
        juce::Array<juce::File> inputs;
        if (place.isDirectory())
            inputs = place.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no);
        else if (place.existsAsFile())
            inputs.add (place);

        inputs.sort();
        int replayed = 0;
        for (const auto& input : inputs)
        {
            if (input.getFileName().startsWithChar ('.'))
                continue;
            juce::MemoryBlock bytes;
            if (! input.loadFileAsData (bytes))
            {
                std::fprintf (stderr, "cannot read %s\n", input.getFullPathName().toRawUTF8());
                return 1;
            }
            LLVMFuzzerTestOneInput (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize());
            ++replayed;
        }

        std::printf ("%s: %d inputs replayed\n", argv[i], replayed);
        total += replayed;
    }

    if (total == 0)
    {
        std::fprintf (stderr, "no inputs found\n");
        return 1;
    }

    std::printf ("%d inputs replayed, none failed\n", total);
    std::fflush (stdout);
    // The targets keep the product and JUCE for the process (as under a fuzzer, which may end
    // it at any point): leave without taking them apart behind their threads' backs.
    std::_Exit (0);
}
