#pragma once

// Loading the built VST3 bundle the way a host does, on the message thread, and driving it.

#include "TestSupport.h"
#include "core/ChildTestProcess.h"
#include "core/Constants.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

namespace hosttest
{
    inline std::unique_ptr<juce::PluginDescription> findDescription()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, QV_VST3_BUNDLE);
        if (types.size() != 1)
            return {};
        return std::make_unique<juce::PluginDescription> (*types[0]);
    }

    // The processor's settings file, which also keeps "Enabled" from one instance to the next.
    inline juce::File settingsFile()
    {
        return midiMapsFolder.getChildFile ("Moravel");
    }

    // A fresh HOME for child processes of this program, each running the one disabled test
    // childTest with a job: the process settings file names apiBaseAddress (a local test server)
    // as the web service, so the module sends nothing anywhere else.
    struct ChildHome
    {
        ChildHome (const juce::String& apiBaseAddress, std::string childTestName) : childTest (std::move (childTestName))
        {
            const auto settings = home.folder.getChildFile (".config/Quenford Software/Settings/Moravel.settings");
            settings.getParentDirectory().createDirectory();
            settings.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"apiBaseAddress\" val=\""
                                      + apiBaseAddress + "\"/>\n</PROPERTIES>\n");
        }

        // The child's wait status; extraEnvironment ("NAME=value") goes to the child too.
        int run (const std::string& job, const std::vector<std::string>& extraEnvironment = {}, int timeoutMs = 60000) const
        {
            const auto path = home.folder.getFullPathName().toStdString();
            std::vector<std::string> env { "HOME=" + path, "XDG_CONFIG_HOME=" + path + "/.config", "XDG_DATA_HOME=" + path + "/.local/share",
                                           "XDG_CACHE_HOME=" + path + "/.cache" };
            env.insert (env.end(), extraEnvironment.begin(), extraEnvironment.end());
            return qvtest::runChildTest (childTest, job, env, timeoutMs);
        }

        // The child's userDataFolder.
        juce::File dataFolder() const { return home.folder.getChildFile (".config/Application Support/Quenford Software"); }

        qvtest::TempFolder home;
        std::string childTest;
    };

    // A loaded instance, prepared, with its settings job given time to finish. Unless told to keep
    // it, the settings file left by an earlier instance is removed first, so that the instance
    // starts as a first one does.
    inline std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate = 44100.0, int blockSize = 512,
                                                           bool prepare = true, bool keepSettings = false)
    {
        if (! keepSettings)
            settingsFile().deleteFile();

        auto description = findDescription();
        if (description == nullptr)
            return {};

        juce::VST3PluginFormat format;
        juce::String error;
        auto instance = format.createInstanceFromDescription (*description, sampleRate, blockSize, error);
        if (instance == nullptr)
            return {};

        if (prepare)
            instance->prepareToPlay (sampleRate, blockSize);
        qvtest::pump (100);
        return instance;
    }

    // An instance made as a host makes one, with no time given to its start-up jobs.
    inline std::unique_ptr<juce::AudioPluginInstance> create (double sampleRate = 44100.0, int blockSize = 512)
    {
        settingsFile().deleteFile();
        auto description = findDescription();
        if (description == nullptr)
            return {};
        juce::VST3PluginFormat format;
        juce::String error;
        return format.createInstanceFromDescription (*description, sampleRate, blockSize, error);
    }

    // The host's editor for the instance as a top-level window at the screen's origin, shown,
    // with its view attached (on an X server handed to the process); null when the host made none.
    inline std::unique_ptr<juce::AudioProcessorEditor> openEditorWindow (juce::AudioPluginInstance& instance)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
        if (editor == nullptr)
            return {};
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        return editor;
    }

    // The program list as a VST3 host scans it: every name of every list of the component's
    // unit information. Empty when the component offers none.
    inline juce::StringArray programNames (juce::AudioPluginInstance& instance)
    {
        struct Visitor : juce::ExtensionsVisitor
        {
            Steinberg::Vst::IComponent* component = nullptr;
            void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        } visitor;
        instance.getExtensions (visitor);

        juce::StringArray names;
        Steinberg::Vst::IUnitInfo* units = nullptr;
        if (visitor.component == nullptr
            || visitor.component->queryInterface (Steinberg::Vst::IUnitInfo::iid, (void**) &units) != Steinberg::kResultOk
            || units == nullptr)
            return names;

        for (Steinberg::int32 list = 0; list < units->getProgramListCount(); ++list)
        {
            Steinberg::Vst::ProgramListInfo info {};
            if (units->getProgramListInfo (list, info) != Steinberg::kResultOk)
                continue;
            for (Steinberg::int32 k = 0; k < info.programCount; ++k)
            {
                Steinberg::Vst::String128 name {};
                const auto ok = units->getProgramName (info.id, k, name) == Steinberg::kResultOk;
                names.add (ok ? juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))) : juce::String());
            }
        }
        units->release();
        return names;
    }

    // The plug-in's own chunk inside the host's state ("VST3PluginState", base64 "IComponent"),
    // without the private data JUCE's client appends.
    inline juce::MemoryBlock pluginChunk (juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock hostState;
        instance.getStateInformation (hostState);
        auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        if (xml == nullptr)
            return {};

        juce::MemoryBlock data;
        if (auto* component = xml->getChildByName ("IComponent"))
            data.fromBase64Encoding (component->getAllSubText());

        // Trailer: int64 0, private tree, int64 size, "JUCEPrivateData".
        const juce::String magic ("JUCEPrivateData");
        const auto magicSize = (size_t) magic.length();
        if (data.getSize() >= magicSize + 16
            && memcmp (static_cast<const char*> (data.getData()) + data.getSize() - magicSize, magic.toRawUTF8(), magicSize) == 0)
        {
            juce::uint64 privateSize = 0;
            memcpy (&privateSize, static_cast<const char*> (data.getData()) + data.getSize() - magicSize - 8, 8);
            data.setSize (data.getSize() - magicSize - 8 - (size_t) privateSize - 8);
        }
        return data;
    }

    // Hands the plug-in exactly these bytes as its chunk, through the host's state format.
    inline void restoreChunk (juce::AudioPluginInstance& instance, const void* data, size_t size)
    {
        juce::XmlElement state ("VST3PluginState");
        state.createNewChildElement ("IComponent")->addTextElement (juce::MemoryBlock (data, size).toBase64Encoding());
        juce::MemoryBlock hostState;
        juce::AudioProcessor::copyXmlToBinary (state, hostState);
        instance.setStateInformation (hostState.getData(), (int) hostState.getSize());
    }

    inline void restoreChunk (juce::AudioPluginInstance& instance, const juce::MemoryBlock& chunk)
    {
        restoreChunk (instance, chunk.getData(), chunk.getSize());
    }

    // Values of the product's 36 parameters (the host's list goes on with "Bypass" and the
    // client's MIDI controller stand-ins).
    inline juce::Array<float> parameterValues (juce::AudioPluginInstance& instance)
    {
        juce::Array<float> values;
        for (int i = 0; i < juce::jmin (36, instance.getParameters().size()); ++i)
            values.add (instance.getParameters()[i]->getValue());
        return values;
    }

    inline juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& instance, const juce::String& name)
    {
        for (auto* p : instance.getParameters())
            if (p->getName (100) == name)
                return p;
        return nullptr;
    }

    // Sets a parameter the way a host's automation does.
    inline void setParameter (juce::AudioProcessorParameter& p, float normalised)
    {
        p.beginChangeGesture();
        p.setValueNotifyingHost (normalised);
        p.endChangeGesture();
    }

    // Runs one block; the buffer holds the input on entry and the output on return.
    inline void process (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        instance.processBlock (buffer, midi);
    }

    inline void process (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        instance.processBlock (buffer, midi);
    }

    inline bool isFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    return false;
        return true;
    }

    inline bool isSilent (const juce::AudioBuffer<float>& buffer)
    {
        return buffer.getMagnitude (0, buffer.getNumSamples()) == 0.0f;
    }

    // A deterministic test signal: a different sine on each channel.
    inline void fillSignal (juce::AudioBuffer<float>& buffer, int startSample, double sampleRate = 44100.0)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, (float) ((ch == 0 ? 0.5 : 0.25) * std::sin (2.0 * juce::MathConstants<double>::pi * (ch == 0 ? 440.0 : 1234.5) * (startSample + i) / sampleRate)));
    }
} // namespace hosttest
