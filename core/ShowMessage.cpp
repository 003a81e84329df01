#include "core/ShowMessage.h"
#include "ui/toolkit/DisplayWindow.h"

namespace
{
    std::function<void (const juce::String&)>& observer()
    {
        static std::function<void (const juce::String&)> o;
        return o;
    }

    bool hasDisplay()
    {
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    }

    void showOnMessageThread (const juce::String& text)
    {
        if (auto& o = observer())
            o (text);

        if (hasDisplay())
            new DisplayWindow (text); // deletes itself
    }
} // namespace

void setShowMessageObserver (std::function<void (const juce::String&)> o)
{
    observer() = std::move (o);
}

void showMessage (const juce::String& text)
{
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
