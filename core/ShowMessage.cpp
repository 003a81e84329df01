#include "core/ShowMessage.h"
#include "ui/toolkit/DisplayArea.h"
#include "ui/toolkit/DisplayWindow.h"

namespace
{
    std::function<void (const juce::String&)>& observer()
    {
        static std::function<void (const juce::String&)> o;
        return o;
    }

    void showOnMessageThread (const juce::String& text)
    {
        if (auto& o = observer())
            o (text);

        // Only JUCE's own display list counts: with no display there is no window to show.
        if (DisplayArea::hasRealDisplay())
            new DisplayWindow (text); // deletes itself
    }
} // namespace

void setShowMessageObserver (std::function<void (const juce::String&)> o)
{
    observer() = std::move (o);
}

void showMessage (const juce::String& fullText)
{
    // A thread on its way out raises nothing.
    if (auto* thread = juce::Thread::getCurrentThread(); thread != nullptr && thread->threadShouldExit())
        return;

    const auto text = DisplayWindow::shortened (fullText);
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr)
        return;

    if (mm->isThisTheMessageThread())
    {
        showOnMessageThread (text);
        return;
    }

    // Posting never waits for the message thread; the window is made there.
    juce::MessageManager::callAsync ([text] { showOnMessageThread (text); });
}
