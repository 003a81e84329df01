#pragma once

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

        LocalHttpServer server;
        juce::String previousBase;
    };
} // namespace qvtest
