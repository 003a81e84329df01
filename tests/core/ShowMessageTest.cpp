#include "core/ShowMessage.h"
#include "ui/toolkit/DisplayWindow.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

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
    EXPECT_TRUE (seen.isEmpty());

    ASSERT_TRUE (qvtest::pumpUntil ([&] { return seen.size() == 2; }, 2000));
    EXPECT_TRUE (allOnMessageThread);
    setShowMessageObserver (nullptr);
}

TEST (ShowMessage, PopupSizesItselfAndDeletesItself)
{
    auto* w = new DisplayWindow ("Preset Saved");
    EXPECT_EQ (w->getWidth(), 15 * 12 + 80);
    EXPECT_EQ (w->getHeight(), 60);
    EXPECT_EQ (DisplayWindow::getNumAlive(), 1);
    EXPECT_TRUE (qvtest::pumpUntil ([] { return DisplayWindow::getNumAlive() == 0; }, 5000));
}
