/*
 * Tests showMessage: a call from any thread returns at once, and its text reaches the observer
 * later on the message thread. Texts longer than 200 characters are cut to 200 characters followed
 * by an ellipsis. A DisplayWindow popup sizes itself from its text and deletes itself. A thread
 * that has been asked to exit shows nothing. Each test sets the observer and clears it at the end,
 * so no later test sees a stale callback.
 */
#include "core/ShowMessage.h"
#include "ui/toolkit/DisplayWindow.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace ShowMessageTestCases
{

TEST (ShowMessage, CallsFromOtherThreadsReturnAtOnceAndArriveOnTheMessageThread)
{
    juce::StringArray seen;
    bool allOnMessageThread = true;
    setShowMessageObserver ([&] (const juce::String& t) {
        seen.add (t);
        allOnMessageThread = allOnMessageThread && juce::MessageManager::existsAndIsCurrentThread();
    });

    // The message thread is busy joining: a call that waited for it would never return.
    std::thread worker ([] {
        showMessage ("Preset Saved");
        showMessage ("Preset Saved");
    });
    worker.join();
    // Nothing has arrived yet: delivery waits for the message loop, which runs only inside
    // pumpUntil.
    EXPECT_TRUE (seen.isEmpty());

    ASSERT_TRUE (qvtest::pumpUntil ([&] { return seen.size() == 2; }, 2000));
    EXPECT_TRUE (allOnMessageThread);
    setShowMessageObserver (nullptr);
}

TEST (ShowMessage, PopupSizesItselfAndDeletesItself)
{
    auto* w = new DisplayWindow ("Preset Saved");
    // The width is 15 per character plus 80: "Preset Saved" has 12 characters, giving 260. The
    // height is fixed at 60.
    EXPECT_EQ (w->getWidth(), 15 * 12 + 80);
    EXPECT_EQ (w->getHeight(), 60);
    EXPECT_EQ (DisplayWindow::getNumAlive(), 1);
    EXPECT_TRUE (qvtest::pumpUntil ([] { return DisplayWindow::getNumAlive() == 0; }, 5000));
}

TEST (ShowMessage, LongTextsFromAnyThreadAreCutTo200Characters)
{
    juce::StringArray seen;
    setShowMessageObserver ([&] (const juce::String& t) { seen.add (t); });

    std::thread worker ([] { showMessage (juce::String::repeatedString ("a", 1000)); });
    worker.join();
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return seen.size() == 1; }, 2000));
    EXPECT_EQ (seen[0], juce::String::repeatedString ("a", 200) + juce::String::charToString ((juce::juce_wchar) 0x2026));

    auto popup = std::make_unique<DisplayWindow> (seen[0]);
    // The cut text has 201 characters, so the width is 201 × 15 + 80 = 3095.
    EXPECT_EQ (popup->getWidth(), 3095);
    EXPECT_EQ (popup->getHeight(), 60);
    setShowMessageObserver (nullptr);
}

TEST (ShowMessage, AThreadAskedToExitRaisesNothing)
{
    juce::StringArray seen;
    setShowMessageObserver ([&] (const juce::String& t) { seen.add (t); });

    struct Leaving : juce::Thread
    {
        Leaving() : Thread ("Leaving") {}
        void run() override
        {
            while (! threadShouldExit())
                wait (5);
            showMessage ("Not Logged In!");
        }
    } leaving;

    struct Staying : juce::Thread
    {
        Staying() : Thread ("Staying") {}
        void run() override { showMessage ("New Presets Installed"); }
    } staying;

    leaving.startThread();
    // stopThread asks the thread to exit and waits for it, so the showMessage call runs after
    // threadShouldExit is true and must be dropped.
    leaving.stopThread (5000);
    staying.startThread();
    while (staying.isThreadRunning())
        juce::Thread::sleep (1);

    ASSERT_TRUE (qvtest::pumpUntil ([&] { return seen.size() >= 1; }, 2000));
    // Pumps a little longer after the first message, so a late message from the leaving thread
    // would also arrive and fail the check.
    qvtest::pump (50);
    EXPECT_EQ (seen, juce::StringArray ("New Presets Installed"));
    setShowMessageObserver (nullptr);
}

} // namespace ShowMessageTestCases
