/*
 * Drives JUCE's message loop from the test thread in 5 ms slices, counts the process's threads and
 * gives each test a fresh folder.
 */
#include "TestSupport.h"
#include "core/PostedWork.h"

namespace qvtest
{
    bool pumpUntil (const std::function<bool()>& done, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! done())
        {
            // done is checked before the deadline, so a condition met at the last moment still
            // returns true.
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
        return true;
    }

    void pump (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
        while (juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    void deliverPosted()
    {
        PostedWork::flush();
        // Pumps 2 ms after the flush so the queued messages are dispatched.
        pump (2);
    }

    int threadsOfThisProcess()
    {
        // On Linux each thread of the process has a directory under /proc/self/task.
        return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
    }

    // A child of ~/tmp starting with "t" that does not exist yet, deleted with its contents in the
    // destructor.
    TempFolder::TempFolder()
        : folder (juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                      .getChildFile ("tmp")
                      .getNonexistentChildFile ("t", {}, false))
    {
        folder.createDirectory();
    }

    TempFolder::~TempFolder()
    {
        folder.deleteRecursively();
    }
} // namespace qvtest
