#pragma once

#include <juce_core/juce_core.h>

#include "core/PostedWork.h"
#include "core/WorkerThread.h"

#include <memory>

class InternalPlugin;

// The content scanner: one admin batch job over a processor's presets on the thread "QV
// Content RESCANNER" (mode 0 refresh the current preset's records, 1 upgrade presets older than
// version 8, 2 fetch every store pack's presets, 3 export the current preset, 4 export every
// local pack and zip each). Exports and the log go to the Desktop.
//
// The processor owns its scanners and destroys them first thing at its destruction. The job
// never touches the processor from its thread: loads, saves, lookups, tree reads and merges are
// handed to the message thread (the scanner's posted call) and waited for at most
// getProcessorWaitMs (60 s), checking the stop flag; network requests run on the job's thread through the
// scanner's own client, and a stop aborts them.
class Preset_Scanner
{
public:
    // Message thread: empties "broken clip list.txt" on the Desktop (making its folder).
    explicit Preset_Scanner (InternalPlugin* processor);
    // Message thread: asks the job to stop, aborting its request, and waits at most stopWaitMs;
    // a job still running then ends on its own without reaching the processor.
    ~Preset_Scanner();

    static constexpr int stopWaitMs = 1500;
    static constexpr int processorWaitMs = 60000;

    // The longest a job waits for a load, a save or another message-thread step; past it the
    // preset is skipped and logged. Tests shorten it (0 restores processorWaitMs). Any thread.
    static int getProcessorWaitMs();
    static void setProcessorWaitMs (int ms);
    static constexpr int pollMs = 100;

    // Starts the job of `mode` unless one runs. Message thread.
    bool startThread();
    bool isThreadRunning() const { return worker.isRunning(); }
    // Asks the job to stop; does not wait. Any thread.
    void signalStop() { worker.signalStop(); }
    // Waits up to timeoutMs for the job to end; true when none runs. Any thread.
    bool waitForExit (int timeoutMs) const { return worker.waitForExit (timeoutMs); }

    // The Desktop's "pack_installers" + U+2069 folder, and its "broken clip list.txt".
    static juce::File getExportFolder();
    static juce::File getLogFile();

    int mode = 0; // set before startThread
    const juce::File logFile;
    const juce::File exportFolder;

    struct Job;

private:
    void performMessageThreadCalls();

    InternalPlugin* processor;
    std::shared_ptr<Job> job;
    std::unique_ptr<PostedCall> messageCall;
    WorkerThread worker { "QV Content RESCANNER" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Preset_Scanner)
};
