#pragma once

#include "ui/browser/ImageBoxes.h"
#include "ui/toolkit/ColorShiftingComponent.h"
#include "web/API_Adaptor.h"

#include <memory>

class MySharedData;

// One user's public profile: the picture and three single-line editors (name, headline, web
// site). The editors are enabled only on the signed-in user's own record; leaving an edited one
// stores the field in the shared user data, writes the "user" file and sends the field to the
// web service. The box asks its own client for records and shows the newest reply. Message
// thread only.
class UserInfoBox : public ColorShiftingComponent,
                    public juce::TextEditor::Listener,
                    public juce::ChangeListener
{
public:
    UserInfoBox();
    ~UserInfoBox() override;

    // Shows a user record ("label_name" before "name", "headline", "url"; "-" for a missing
    // value), its "id"'s picture, and enables the editors when its "userId" is the signed-in
    // user's.
    void updateFields (juce::ValueTree record);
    void updateEditability();
    juce::ValueTree getShownRecord() const { return shown; }

    void textEditorFocusLost (juce::TextEditor&) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void resized() override;
    void paint (juce::Graphics&) override;

    API_Adaptor client;
    std::shared_ptr<MySharedData> sharedData;
    juce::ValueTree shown;
    UserImageBox imageBox;
    juce::TextEditor nameEditor { "userName" };
    juce::TextEditor headlineEditor { "userHeadline" };
    juce::TextEditor websiteEditor { "userURL" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserInfoBox)
};
