#pragma once

#include <vector>

#include <gtest/gtest.h>

#include "LocalHttpServer.h"
#include "web/API_Adaptor.h"

namespace qvtest
{
    // Counts the change messages of a broadcaster (message thread).
    struct ChangeCounter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    };

    // A local port nobody listens on (0 if none could be had).
    inline int closedLocalPort()
    {
        juce::StreamingSocket s;
        return s.createListener (0, "127.0.0.1") ? s.getBoundPort() : 0;
    }

    // A local test server with the client's base address pointed at it for the test's length.
    struct ServerFixture : ::testing::Test
    {
        void SetUp() override
        {
            previousBase = API_Adaptor::getBaseUrl();
            API_Adaptor::setBaseUrl (server.getBaseUrl());
        }

        void TearDown() override { API_Adaptor::setBaseUrl (previousBase); }

        // The requests to an API endpoint ("x/"), in the order they came.
        std::vector<LocalHttpServer::Request> requestsAt (const juce::String& endpoint) const
        {
            std::vector<LocalHttpServer::Request> found;
            for (const auto& r : server.getRequests())
                if (r.base == "api" && r.endpoint == endpoint)
                    found.push_back (r);
            return found;
        }

        // Requests for a path below the web site ("media/x.png").
        int webRequestsTo (const juce::String& path) const
        {
            int n = 0;
            for (const auto& r : server.getRequests())
                n += (r.base == "web" && r.endpoint == path) ? 1 : 0;
            return n;
        }

        LocalHttpServer server;
        juce::String previousBase;
    };
} // namespace qvtest
