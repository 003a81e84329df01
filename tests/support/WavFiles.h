#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace qvtest
{
    // Writes a silent mono 8-bit WAV file of exactly `frames` frames at `sampleRate` (a low rate
    // keeps minute-long files small), making its folder. True when written.
    inline bool writeSilentWav (const juce::File& file, juce::int64 frames, double sampleRate = 1000.0)
    {
        if (! file.getParentDirectory().createDirectory() || ! file.deleteFile())
            return false;

        auto stream = std::make_unique<juce::FileOutputStream> (file);
        if (stream->failedToOpen())
            return false;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 1, 8, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release(); // the writer owns it now

        juce::AudioBuffer<float> silence (1, 4096);
        silence.clear();
        for (juce::int64 done = 0; done < frames;)
        {
            const auto n = (int) juce::jmin ((juce::int64) silence.getNumSamples(), frames - done);
            if (! writer->writeFromAudioSampleBuffer (silence, 0, n))
                return false;
            done += n;
        }
        return true;
    }

    // The bytes writeSilentWav writes, for tests that write many equal files quickly.
    inline juce::MemoryBlock silentWavData (juce::int64 frames, double sampleRate = 1000.0)
    {
        juce::MemoryBlock data;
        {
            juce::WavAudioFormat wav;
            auto stream = std::make_unique<juce::MemoryOutputStream> (data, false);
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 1, 8, {}, 0));
            if (writer == nullptr)
                return {};
            stream.release(); // the writer owns it now
            juce::AudioBuffer<float> silence (1, (int) frames);
            silence.clear();
            writer->writeFromAudioSampleBuffer (silence, 0, (int) frames);
        } // the writer fills in the header as it goes
        return data;
    }
} // namespace qvtest
