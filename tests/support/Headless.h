#pragma once

// Test programs run headless whatever the caller's session. With no DISPLAY, JUCE tries ":0.0",
// so any X server there (a desktop, another program's Xvfb) would get the program's windows and
// take it down when it goes. DISPLAY therefore names a display no server can have: without a
// display number, Xlib refuses it before it opens any socket. A child that a test hands a private
// X server (PrivateXServer::environment) keeps that one. No JUCE.

#include <cstdlib>
#include <cstring>

namespace qvtest
{
    // What DISPLAY holds in a headless test program.
    constexpr const char* headlessDisplay = "qv-headless-no-x-server";

    // Set beside DISPLAY for a child given a private X server; names the same display.
    constexpr const char* privateDisplayVariable = "QV_PRIVATE_DISPLAY";

    // Call first thing in main, before JUCE looks at the display.
    inline void keepOffRealDisplays()
    {
        const char* display = std::getenv ("DISPLAY");
        const char* handed = std::getenv (privateDisplayVariable);
        const bool childWithItsOwnServer = std::getenv ("QV_CHILD_JOB") != nullptr && display != nullptr && handed != nullptr
                                           && *handed != '\0' && std::strcmp (display, handed) == 0;
        if (! childWithItsOwnServer)
            setenv ("DISPLAY", headlessDisplay, 1);
        unsetenv ("WAYLAND_DISPLAY");
    }
} // namespace qvtest
