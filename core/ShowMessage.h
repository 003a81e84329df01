#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Raises the transient message popup with a short text (cut to 200 characters and "…").
// Callable from any thread and never waits: off the message thread the popup is handed to the
// message thread; without a message thread or a display it is dropped, and a JUCE thread that
// has been asked to exit raises nothing. The audio thread must not call this (it allocates): post
// the message to the message thread instead (see PostedWork).
void showMessage (const juce::String& text);

// Tests: called on the message thread with each (shortened) message about to be shown (or
// dropped for want of a display). Pass nullptr to remove.
void setShowMessageObserver (std::function<void (const juce::String&)> observer);
