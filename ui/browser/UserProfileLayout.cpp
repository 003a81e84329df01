/*
 * Runs the signed-in user's account page: it mirrors the shared user tree into a picture, editors
 * and a login button, and writes edits back into that tree. Three paths feed it. A property change
 * on the shared tree calls updateLoginState; the client's get_user_info reply is merged into the
 * tree in changeListenerCallback; and losing focus on an editor stores the text, saves it and
 * posts it. The button only signs out, then broadcasts one change message from this component. The
 * layout depends on the signed-in id, so updateLoginState ends by calling resized.
 */
#include "ui/browser/UserProfileLayout.h"

#include "core/MySharedData.h"
#include "ui/toolkit/StyleSheet.h"

namespace user_profile_layout
{
const char* const userInfoEndpoint = "registration/get_user_info/";

// The bar colour of the name row: the mid tone turned a little in hue and darkened.
juce::Colour barColour (const juce::Component& c)
{
    const auto m = c.findColour (StyleSheet::midtoneColourId);
    // Brightness is scaled by 0.8 and capped at 1, so 0.5 becomes 0.4. The hue turns by a tenth of
    // a full turn.
    return m.withRotatedHue (0.1f).withBrightness (juce::jmin (1.0f, m.getBrightness() * 0.8f));
}
} // namespace user_profile_layout

UserProfileLayout::UserProfileLayout()
    : sharedData (getSharedData())
{
    // The copy refers to the same data, so this listener hears every change made through
    // sharedData, and edits made here land there.
    userTree = sharedData->userData;
    userTree.addListener (this);

    // These values fill the editors once below; updateLoginState then replaces the name at once.
    const auto name = userTree["name"].toString();
    const auto headline = userTree["headline"].toString();
    const auto url = userTree["url"].toString();

    loginButton.setButtonText ("Login");
    addAndMakeVisible (loginButton);
    loginButton.addListener (this);
    loginButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);

    addAndMakeVisible (imageBox);
    imageBox.loadCachedImage();
    imageBox.setUserId (sharedData->getUserId());

    const auto placeholderColour = findColour (StyleSheet::textColourId).withAlpha ((juce::uint8) 0x80);
    const std::pair<juce::TextEditor*, std::pair<const char*, juce::String>> editors[] = {
        { &nameEditor, { "Your Name", name } },
        { &headlineEditor, { "Your headline!", headline } },
        { &websiteEditor, { "Your Website!", url } },
    };
    // Each editor gets its text before its listener is added, so the change message sent by
    // setText does not reach this page.
    for (const auto& [editor, texts] : editors)
    {
        addAndMakeVisible (*editor);
        editor->setTextToShowWhenEmpty (texts.first, placeholderColour);
        editor->setText (texts.second, true);
        editor->addListener (this);
    }

    setFocusContainerType (FocusContainerType::focusContainer);
    toFront (true);

    client.addChangeListener (this);
    // The request carries the current id; changeListenerCallback merges the reply only while that
    // id is still signed in.
    client.getUserInfoById (sharedData->getUserId());

    // Runs last so that the editor, the button and the layout match the shared data as it stands
    // at construction.
    updateLoginState();
}

UserProfileLayout::~UserProfileLayout()
{
    userTree.removeListener (this);
    client.removeChangeListener (this);
    loginButton.removeListener (this);
    for (auto* editor : { &nameEditor, &headlineEditor, &websiteEditor })
        editor->removeListener (this);
}

//==============================================================================
void UserProfileLayout::updateLoginState()
{
    const int id = sharedData->getUserId();
    // -1 means nobody is signed in: the name is cleared and locked and the picture is dropped.
    // resized then leaves the layout as it was.
    if (id == -1)
    {
        nameEditor.setText ({}, false);
        nameEditor.setEnabled (false);
        loginButton.setButtonText ("Login");
        imageBox.setUserId (-1);
    }
    else
    {
        nameEditor.setEnabled (true);
        nameEditor.setText (sharedData->getUserName(), false);
        imageBox.setUserId (id);
        loginButton.setButtonText ("Logout");
    }

    // Called directly because the layout depends on who is signed in, not only on the size.
    resized();
    repaint();
}

void UserProfileLayout::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    // Any property change, including one written by this page, brings it back in line, so each
    // edit stored in textEditorFocusLost also lands here.
    updateLoginState();
}

void UserProfileLayout::textEditorFocusLost (juce::TextEditor& e)
{
    // While signed out, edits are neither stored nor sent.
    if (sharedData->getUserId() == -1)
        return;

    // Each editor's user-data key, paired with the key the web service expects.
    const std::pair<juce::TextEditor*, std::pair<const char*, const char*>> fields[] = {
        { &nameEditor, { "user_name", "name" } },
        { &headlineEditor, { "userHeadline", "headline" } },
        { &websiteEditor, { "userURL", "url" } },
    };

    juce::ValueTree info ("userInfo");
    // Only the entry for the editor that lost focus is used, so info gets one field at most.
    for (const auto& [editor, keys] : fields)
    {
        if (editor != &e)
            continue;

        const auto text = e.getText();
        // setProperty notifies listeners synchronously, so updateLoginState runs before the save.
        userTree.setProperty (keys.first, text, nullptr);
        // The shown name is "name" before "user_name": an older "name" would take the edit back.
        if (&e == &nameEditor && userTree.hasProperty ("name"))
            userTree.setProperty ("name", text, nullptr);
        sharedData->saveUserData();
        info.setProperty (keys.second, text, nullptr);
    }

    API_Adaptor::setUserInfo (info);
}

void UserProfileLayout::buttonClicked (juce::Button* b)
{
    // Clicks do nothing while nobody is signed in, so the button acts only as "Logout".
    if (b != &loginButton || sharedData->getUserId() == -1)
        return;

    // Signs out of the account and keeps the editor's settings; the file follows at once, so a
    // crash or another process does not find the user still signed in.
    sharedData->clearUserData();
    sharedData->saveUserData();
    // Sent after the save, so a listener finds the data already cleared and written.
    sendChangeMessage();
}

void UserProfileLayout::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const auto replies = client.snapshotReplies();

    const auto address = API_Adaptor::endpoint (user_profile_layout::userInfoEndpoint).toString (false);
    // Runs newest first, over every get_user_info reply rather than only the latest one.
    for (int i = replies.size(); --i >= 0;)
    {
        const auto reply = replies[i];
        if (reply.url.toString (false) != address)
            continue;

        // Merged once, and only for the user still signed in: a record that comes after a
        // sign-out (or for an earlier user) would sign that user in again.
        client.removeReply (reply);
        // Reads the request's "user_id" parameter. Without it, indexOf gives -1 and the lookup
        // gives an empty string, which is skipped. Example: a request for 42 while 42 is signed in
        // is merged; after a sign-out the id is -1 and no longer matches.
        const auto asked = reply.url.getParameterValues()[reply.url.getParameterNames().indexOf ("user_id")];
        if (asked.isEmpty() || asked != juce::String (sharedData->getUserId()))
            continue;

        // A failed request (no connection, no JSON, a refusal whatever its body) leaves
        // everything as it is.
        if (! reply.succeeded() || reply.response.getNumProperties() == 0)
            continue;

        // Only the record returned by withoutPasswords is copied, one property at a time. Keys the
        // reply lacks keep their old values, and each write calls valueTreePropertyChanged.
        const auto record = sharedData->withoutPasswords (reply.response);
        for (int p = 0; p < record.getNumProperties(); ++p)
        {
            const auto key = record.getPropertyName (p);
            userTree.setProperty (key, record[key], nullptr);
        }

        // Filled from the user-data keys after the merge, without a change message.
        nameEditor.setText (userTree["user_name"].toString(), false);
        headlineEditor.setText (userTree["userHeadline"].toString(), false);
    }

    // Runs even when no reply matched.
    resized();
    repaint();
}

//==============================================================================
juce::Rectangle<int> UserProfileLayout::pictureBounds() const
{
    // A square a quarter of the width wide, at 10,20. Width 400 gives 100 by 100, spanning 10,20
    // to 110,120.
    const int s = (int) (getWidth() * 0.25);
    return { 10, 20, s, s };
}

void UserProfileLayout::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // Below minimumHeight the component enlarges itself and stops; the size change calls resized
    // again at the new height.
    if (h < minimumHeight)
    {
        setBounds (getX(), getY(), w, minimumHeight);
        return;
    }

    // While signed out, the picture, the editor and the button keep their last bounds and
    // visibility.
    if (sharedData->getUserId() == -1)
        return;

    imageBox.setVisible (true);
    nameEditor.setVisible (true);
    const auto image = pictureBounds();
    imageBox.setBounds (image);

    // The name editor sits in the name row beside its caption.
    const int l = image.getRight() + 10;
    // Example at width 400: l is 120, the editor lies at 220,22 and is 160 by 16, and the button
    // lies at 266,100 and is 123 wide.
    nameEditor.setBounds (l + 100, image.getY() + 2, w - l - 120, 16);
    loginButton.setBounds (2 * w / 3, image.getBottom() - 20, w / 3 - 10, 20);
}

void UserProfileLayout::paint (juce::Graphics& g)
{
    const int w = getWidth();
    // Uses the picture's current bounds, so the bars follow wherever resized last placed it.
    const auto image = imageBox.getBounds();
    const float l = (float) (image.getRight() + 10);
    const float y = (float) image.getY();

    g.setColour (user_profile_layout::barColour (*this));
    // Two bars in one colour: one from beside the picture to 10 short of the right edge, one over
    // the right half. At width 400 they span 120 to 390 and 200 to 390.
    g.fillRect (juce::Rectangle<float> (l, y, (float) w - l - 10.0f, 20.0f));
    g.fillRect (juce::Rectangle<float> ((float) w / 2.0f, y, (float) w / 2.0f - 10.0f, 20.0f));

    g.setColour (findColour (StyleSheet::textColourId));
    // The caption starts 10 into the bar and is 100 wide; resized places the name editor at l +
    // 100.
    g.drawText ("Username", juce::Rectangle<float> (l + 10.0f, y, 100.0f, 20.0f), juce::Justification::centredLeft, true);
}
