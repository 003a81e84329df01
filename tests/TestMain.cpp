// Test entry point: the main thread is JUCE's message thread, and the process never runs with
// the real user's HOME (process-wide folders are fixed when the program's statics are built).
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "support/Headless.h"
#include "support/PrivateHome.h"

int main (int argc, char** argv)
{
    qvtest::ensurePrivateHome (argv);
    testing::InitGoogleTest (&argc, argv);
    // Headless whatever the caller's session: the display stand-ins decide sizes and scales, and
    // no OpenGL context is made. Tests that need a window start an X server of their own and hand
    // it to a child (PrivateXServer::environment), which keeps it.
    qvtest::keepOffRealDisplays();
    juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
