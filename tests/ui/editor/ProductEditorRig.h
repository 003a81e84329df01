#pragma once

#include "core/MySharedData.h"
#include "ui/editor/AP_Editor.h"
#include "web/API_Adaptor.h"

#include "PanelPointer.h"
#include "support/LookSupport.h"
#include "support/PlayingHead.h"
#include "web/LocalHttpServer.h"

#include <memory>

// The product (prepared, a recorder standing in for its host) with its editor open as a host
// shows it, the web service on a local server (the editor reports a usage session there). The
// product settings record is removed before and after, and the debug flag put back. Message
// thread.
namespace qvtest
{
    struct ProductEditorRig
    {
        ProductEditorRig()
        {
            removeSettings();
        }

        ~ProductEditorRig()
        {
            editor.reset();
            host.processor->setPlayHead (nullptr);
            removeSettings();
            shared().debugView = false;
            API_Adaptor::setBaseUrl (oldUrl);
        }

        AP_Editor& open()
        {
            editor.reset();
            editor.reset (dynamic_cast<AP_Editor*> (host.processor->createEditor()));
            editor->setVisible (true); // as the host shows it: pointers find its children
            return *editor;
        }

        AP_Layout& layout() { return editor->getLayout(); }

        // Lets the product finish its start-up jobs and plays it at 120 bpm from then on.
        void startPlaying()
        {
            waitUntilRunning (*host.processor);
            host.processor->setPlayHead (&playHead);
        }

        // Renders `blocks` blocks of silence.
        void render (int blocks)
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            for (int b = 0; b < blocks; ++b)
            {
                buffer.clear();
                host.processor->processBlock (buffer, midi);
            }
        }
        MySharedData& shared() { return *host.processor->sharedData; }

        void removeSettings()
        {
            auto child = shared().getProductSettings();
            if (child.isValid())
                shared().userData.removeChild (child, nullptr);
        }

        LocalHttpServer server;
        juce::String oldUrl = [this] {
            const auto old = API_Adaptor::getBaseUrl();
            API_Adaptor::setBaseUrl (server.getBaseUrl());
            return old;
        }();
        OwnedLook ownedLook { true };
        ProductHost host;
        RunningTransport playHead; // 120 bpm, 4/4
        std::unique_ptr<AP_Editor> editor;
    };
} // namespace qvtest
