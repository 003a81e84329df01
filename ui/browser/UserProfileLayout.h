#pragma once

#include "ui/browser/ImageBoxes.h"
#include "ui/toolkit/ColorShiftingComponent.h"
#include "web/API_Adaptor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MySharedData;

// The "MY ACCOUNT" page of the account window: the signed-in user's picture, name editor and a
// "Logout" button. It follows the shared user data (any property change brings it in line).
// Edits are stored in the user data, written to the "user" file and sent to the web service;
// "Logout" clears the account (never the editor's settings records), writes the "user" file and
// sends one change message. At construction it asks its own client for the user's record; the
// reply is merged only while that user is still the one signed in.
//
// Owned by the account window's page array, so it is no DeletedAtShutdown of its own: JUCE's
// shutdown list deletes later objects first and would delete it before the window that owns it.
// Message thread only.
class UserProfileLayout : public ColorShiftingComponent,
                          public juce::TextEditor::Listener,
                          public juce::Button::Listener,
                          public juce::ChangeListener,
                          public juce::ValueTree::Listener,
                          public juce::ChangeBroadcaster
{
public:
    UserProfileLayout();
    ~UserProfileLayout() override;

    // Brings the editor, the button and the picture in line with who is signed in.
    void updateLoginState();

    void textEditorFocusLost (juce::TextEditor&) override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void resized() override;
    void paint (juce::Graphics&) override;

    // Where the picture lies (the name row is drawn beside it).
    juce::Rectangle<int> pictureBounds() const;

    API_Adaptor client;
    std::shared_ptr<MySharedData> sharedData;
    UserImageBox imageBox;
    juce::TextButton loginButton;
    juce::ValueTree userTree;
    int minimumHeight = 200;
    juce::TextEditor nameEditor { "userName" };
    juce::TextEditor headlineEditor { "userHeadline" };
    juce::TextEditor websiteEditor { "userURL" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserProfileLayout)
};
