#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The shell services the updater and the panels need: starting a downloaded installer, opening
// a web page, the temporary folder and moving the running module out of an installer's way.
namespace platform
{
    // Starts file as a process the system adopts (no child of the caller, nothing of the module
    // left waiting for it), in a session of its own, with no arguments and no shell; returns
    // once it runs or has failed to start. Only a regular file with execute permission is
    // started; anything else (a folder, a missing or plain file, one the system cannot run) is
    // not, and nothing is handed to a browser or a desktop opener. True when started.
    bool startInstaller (const juce::File& file);

    // Opens a web page in the user's default browser: only an http or https address with a host
    // and no blank or control character in it is opened, started directly (no shell) as a
    // process the system adopts; anything else opens nothing. Returns at once; true when an
    // opener was started (or the test opener took the address).
    bool openInBrowser (const juce::URL& url);

    // Whether openInBrowser opens this address (http or https, a host, nothing unsafe).
    bool isWebPageAddress (const juce::URL& url);

    // Tests: an opener that takes the place of the browser (it gets every address
    // openInBrowser accepts); an empty function restores the browser. Any thread.
    void setBrowserOpener (std::function<void (const juce::URL&)> opener);

    // The file of the module that holds this code (the bundle's ".so" when a host loaded it).
    juce::File runningModuleFile();

    // Renames file into tempFolder() under its own name, replacing a file of that name there.
    // True when moved.
    bool moveModuleAside (const juce::File& file);

    // The system's temporary folder.
    juce::File tempFolder();

    // Tests: replace the temporary folder or the running module file; an empty File restores
    // the system's. Any thread.
    void setTempFolder (const juce::File& folder);
    void setRunningModuleFile (const juce::File& file);
} // namespace platform
