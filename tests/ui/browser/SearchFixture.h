#pragma once

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/Constants.h"
#include "core/MySharedData.h"
#include "core/ShowMessage.h"
#include "presets/LibraryManager.h"
#include "presets/PresetFileWriter.h"
#include "presets/PresetFiles.h"
#include "support/LookSupport.h"
#include "support/ProductHost.h"
#include "ui/editor/PanelPointer.h"
#include "web/WebFixture.h"

// The product against a local store server, with a signed-in user and presets on disk, for the
// search panels' tests. Message thread.
namespace qvtest
{
    inline juce::File productPresetFolder() { return userPresetsFolder.getChildFile ("Moravel"); }

    // The index of the product's parameter the presets of this fixture set, and the value they
    // give it (its default is another).
    constexpr int presetParameter = 2; // "Use Limiter"

    // A state the product loads, with the preset parameter switched on; made once.
    inline const juce::String& presetState()
    {
        static const juce::String hex = [] {
            std::unique_ptr<juce::AudioProcessor> p (createPluginFilter());
            auto& plugin = static_cast<InternalPlugin&> (*p);
            pumpUntil ([&] { return ! plugin.isSuspended(); }, 3000);
            plugin.getParamAt (presetParameter)->setValueNotifyingHost (1.0f);
            juce::MemoryBlock state;
            p->getStateInformation (state);
            return PresetFiles::encodeState (state);
        }();
        return hex;
    }

    // The product's preset folder holds exactly the given files ("Pack/Name" or "Name"), and no
    // library index of an earlier test is left. Call while no shared data is alive.
    inline void writeProductPresets (std::initializer_list<const char*> paths)
    {
        const auto& state = presetState();
        productPresetFolder().deleteRecursively();
        libraryFolder.deleteRecursively();
        for (const auto* path : paths)
        {
            const juce::String p (path);
            writePreset (productPresetFolder().getChildFile (p + ".fx"), p.fromLastOccurrenceOf ("/", false, false), state,
                         { { "pack", p.upToLastOccurrenceOf ("/", false, false) } });
        }
    }

    struct SearchFixture : ServerFixture
    {
        void SetUp() override
        {
            ServerFixture::SetUp();
            setShowMessageObserver ([this] (const juce::String& text) { shown.add (text); });
            writeProductPresets ({ "Keys/Bass 1", "Keys/Lead", "User/Bass 2" });
            host = std::make_unique<ProductHost>();
            shared = getSharedData();
            signIn (7, "buyer@example.com");
            client().searchParams = SearchParams();
            client().searchParams.productName = "Moravel";
            client().searchParams.mode = SearchParams::presets;
        }

        void TearDown() override
        {
            client().stopThread (5000);
            shared->userData.removeAllProperties (nullptr);
            host.reset();
            shared.reset();
            setShowMessageObserver (nullptr);
            productPresetFolder().deleteRecursively();
            libraryFolder.deleteRecursively();
            downloadsFolder.deleteRecursively();
            ServerFixture::TearDown();
        }

        void signIn (int id, const juce::String& email)
        {
            shared->userData.setProperty ("id", id, nullptr);
            shared->userData.setProperty ("email", email, nullptr);
        }

        // The library manager's client, whose search block every search panel shares.
        API_Adaptor& client() { return shared->getLibraryManager()->apiAdaptor; }

        // Requests the server took at an API endpoint, waiting up to timeoutMs for at least n.
        int requestsTo (const juce::String& endpoint, int n = 1, int timeoutMs = 3000)
        {
            pumpUntil ([&] { return server.countRequestsTo (endpoint) >= n; }, timeoutMs);
            return server.countRequestsTo (endpoint);
        }

        // The last request at an API endpoint.
        LocalHttpServer::Request lastRequestTo (const juce::String& endpoint) const
        {
            LocalHttpServer::Request found;
            for (const auto& r : server.getRequests())
                if (r.base == "api" && r.endpoint == endpoint)
                    found = r;
            return found;
        }

        OwnedLook look { true };
        std::unique_ptr<ProductHost> host;
        std::shared_ptr<MySharedData> shared;
        juce::StringArray shown;
    };
} // namespace qvtest
