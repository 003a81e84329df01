/*
 * Shows one user's public record as a picture and three single-line editors, and passes edits of
 * those fields on to the shared user data and the web service. The constructor asks the box's own
 * client for a record. When the client broadcasts, changeListenerCallback takes the newest
 * get_user_info reply and hands it to updateFields, which fills the editors and the picture and
 * then calls updateEditability. updateEditability compares the shown record's "userId" with the
 * signed-in id to enable the editors and to hide empty optional rows. Losing focus on an editor
 * writes its text under a user-data key, saves, and posts it under the matching web key.
 */
#include "ui/browser/UserInfoBox.h"

#include "core/MySharedData.h"
#include "ui/toolkit/StyleSheet.h"

namespace user_info_box
{
juce::String fieldText (const juce::ValueTree& record, const char* key)
{
    // A missing key gives "-". A key that exists with an empty value gives an empty string, which
    // updateEditability treats as absent for the headline and website rows.
    return record.hasProperty (key) ? record[key].toString() : juce::String ("-");
}
} // namespace user_info_box

UserInfoBox::UserInfoBox()
    : sharedData (getSharedData())
{
    // -1 is the value used here both for nobody signed in and for a record without an "id".
    imageBox.setUserId (-1);
    addAndMakeVisible (imageBox);

    for (auto* editor : { &nameEditor, &headlineEditor, &websiteEditor })
    {
        addAndMakeVisible (*editor);
        editor->setTextToShowWhenEmpty ({}, findColour (StyleSheet::textColourId).withAlpha ((juce::uint8) 0x80));
        editor->clear();
        editor->addListener (this);
    }

    setAlwaysOnTop (true);
    setFocusContainerType (FocusContainerType::focusContainer);
    toFront (true);

    client.addChangeListener (this);
    // The answer arrives later through changeListenerCallback, not here.
    client.getUserInfoById (-1);

    setVisible (true);
    // shown is still an invalid tree, so every editor starts disabled, and the just-cleared
    // headline and website editors start hidden.
    updateEditability();
}

UserInfoBox::~UserInfoBox()
{
    // Unhooked in the body, before the members are destroyed, so no callback reaches a box that is
    // being torn down.
    client.removeChangeListener (this);
    for (auto* editor : { &nameEditor, &headlineEditor, &websiteEditor })
        editor->removeListener (this);
}

void UserInfoBox::updateFields (juce::ValueTree record)
{
    // Kept so that updateEditability checks ownership against the record now on screen.
    shown = record;

    // A record with "label_name" shows that value in place of "name", even when the label is
    // empty.
    const bool labelled = record.hasProperty ("label_name");
    nameEditor.setText (user_info_box::fieldText (record, labelled ? "label_name" : "name"), true);
    headlineEditor.setText (user_info_box::fieldText (record, "headline"), true);
    websiteEditor.setText (user_info_box::fieldText (record, "url"), true);

    // An invalid record, or one without "id", gives -1.
    imageBox.setUserId (record.isValid() ? (int) record.getProperty ("id", -1) : -1);
    updateEditability();
}

void UserInfoBox::updateEditability()
{
    const int me = sharedData->getUserId();
    // Example: signed in as 7 with shown["userId"] 7 gives own. Signed out (-1) never gives own,
    // not even for a record whose "userId" is -1.
    const bool own = me != -1 && shown.isValid() && (int) shown.getProperty ("userId", -1) == me;

    for (auto* editor : { &nameEditor, &headlineEditor, &websiteEditor })
        editor->setEnabled (own);

    // On someone else's record an empty headline or website hides its row; the "-" shown for a
    // missing field counts as text and stays visible.
    headlineEditor.setVisible (own || headlineEditor.getText().isNotEmpty());
    websiteEditor.setVisible (own || websiteEditor.getText().isNotEmpty());
}

void UserInfoBox::textEditorFocusLost (juce::TextEditor& editor)
{
    juce::ValueTree info ("userInfo");
    const auto text = editor.getText();
    // A ValueTree copy shares its underlying data, so setting a property here changes the shared
    // data's tree.
    auto userData = sharedData->userData;

    const char* userKey = nullptr;
    const char* infoKey = nullptr;
    if (&editor == &nameEditor)
    {
        userKey = "user_name";
        infoKey = "name";
    }
    else if (&editor == &headlineEditor)
    {
        userKey = "userHeadline";
        infoKey = "headline";
    }
    else if (&editor == &websiteEditor)
    {
        userKey = "userURL";
        infoKey = "url";
    }
    else
    {
        return;
    }

    userData.setProperty (userKey, text, nullptr);
    // A failed save is only logged; the web update below still goes out.
    const auto saved = sharedData->saveUserData();
    if (saved.failed())
        juce::Logger::writeToLog ("User data not saved: " + saved.getErrorMessage());
    info.setProperty (infoKey, text, nullptr);

    API_Adaptor::setUserInfo (info);
}

void UserInfoBox::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &client)
    {
        const auto replies = client.snapshotReplies();

        // Compared without GET parameters, so a reply for any user id matches.
        const auto recordAddress = API_Adaptor::endpoint ("registration/get_user_info/").toString (false);
        // Walks from the last reply so that the newest match wins and older ones are ignored.
        for (int i = replies.size(); --i >= 0;)
        {
            if (replies.getReference (i).url.toString (false) == recordAddress)
            {
                updateFields (replies.getReference (i).response);
                return;
            }
        }
    }

    // Reached when the source is another broadcaster or when no reply matches.
    repaint();
}

void UserInfoBox::resized()
{
    const int w = getWidth(), h = getHeight();

    // Example at 300 by 100: the picture is a 92 square at 4,4; the editors start at x 100, are
    // 195 wide, and sit at y 4, 29 and 54.
    if (h >= 90)
    {
        imageBox.setBounds (4, 4, h - 8, h - 8);
        const int r = imageBox.getRight();
        const int ew = w - r - 9, ex = r + 4, y = imageBox.getY();
        nameEditor.setBounds (ex, y, ew, 20);
        headlineEditor.setBounds (ex, y + 25, ew, 20);
        websiteEditor.setBounds (ex, y + 50, ew, 20);
        websiteEditor.setVisible (false); // back at the next updateEditability
    }
    else
    {
        // Shorter boxes lay out only a full-height square picture and the name editor; the other
        // two editors are not placed here.
        imageBox.setBounds (0, 0, h, h);
        const int r = imageBox.getRight();
        nameEditor.setBounds (r + 4, 4, w - (r + 4) - 4, h - 8);
    }
}

void UserInfoBox::paint (juce::Graphics& g)
{
    g.fillAll (findColour (StyleSheet::panelColourId));
}
