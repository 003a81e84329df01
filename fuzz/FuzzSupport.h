#pragma once

// What the fuzz targets share: a private HOME, JUCE's message thread, one product processor,
// running an input's asynchronous work to its end, and the checks every target makes.
//
// Every call is made on the thread that runs the inputs, which is JUCE's message thread.
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <map>

class MoravelProcessor;

namespace qvfuzz
{
    // Once per process, before anything else: makes sure HOME is a private one (started without
    // QV_FUZZ_HOME, the program runs itself again under a fresh HOME in /tmp), makes this thread
    // JUCE's message thread and points the web client at a closed local port.
    void initialise (char** argv);

    // The product processor the targets feed, made on first use and kept for the process.
    MoravelProcessor& product();

    // Runs everything an input started until it has finished: change messages, state jobs on
    // the load-save thread, posted work and the message loop.
    void settle (juce::AudioProcessor& processor);

    // One turn of a loop that waits for the product's threads: a short sleep, not a spin, so that
    // they get the core (a run puts a fuzzing process on every core).
    void pause();

    // The processor's state chunk.
    juce::MemoryBlock stateOf (juce::AudioProcessor& processor);

    // Restores a chunk and settles.
    void restore (juce::AudioProcessor& processor, const juce::MemoryBlock& chunk);

    // The state the product had when it was made, restored after each accepted input.
    const juce::MemoryBlock& baselineState();

    // Every parameter of the processor is finite and inside its range.
    bool parametersSane (juce::AudioProcessor& processor);

    // Removes everything inside the folder, leaving the folder.
    void emptyFolder (const juce::File& folder);

    // Path (relative to the folder, "/" between names) -> what lies there, for everything below
    // the folder, hidden entries included: "folder", "link -> <target>" (not followed), or a hash
    // of a file's bytes followed by ":<size>".
    std::map<juce::String, juce::String> hashTree (const juce::File& folder);

    // The size a file's entry in hashTree names (0 for a folder or a link).
    juce::int64 sizeInHash (const juce::String& hash);

    // Writes the bytes to the file, making its folder.
    void writeBytes (const juce::File& file, const uint8_t* data, size_t size);

    // The address of the product's or the library's reply handlers that the JSON target sends a
    // reply's text to: one of those they dispatch on, chosen by a hash of the text so that
    // mutations spread a seed over all of them.
    const char* replyAddressFor (const juce::String& text);

    // Ends the process with a message a fuzzer counts as a crash.
    [[noreturn]] void fail (const juce::String& what);
} // namespace qvfuzz

#define QVFUZZ_CHECK(condition, what) \
    do { if (! (condition)) ::qvfuzz::fail (juce::String (what) + " [" #condition "]"); } while (false)
