/*
 * Builds the account form: four editable labels that hold their placeholder words when empty, two
 * tabs that act as a pair, and a submit button. refreshMode decides which fields show and what the
 * user field and submit button read; refreshFieldStyles then dims whatever still reads as a
 * placeholder, so the two run in that order. A submit checks a sign-up locally and calls the
 * service synchronously. A reply with an account is merged, announced by a change message and
 * followed by a fetch of the full record by e-mail.
 */
#include "ui/browser/LoginLayout.h"

#include "core/Constants.h"
#include "core/MySharedData.h"
#include "core/ShowMessage.h"
#include "ui/toolkit/DisplayWindow.h"
#include "ui/toolkit/StyleSheet.h"
#include "web/API_Adaptor.h"

namespace login_layout
{
const char* const emailPlaceholder = "email";
const char* const userPlaceholder = "username or email";
const char* const signUpUserText = "username";
const char* const passwordPlaceholder = "password";
const char* const confirmPlaceholder = "password (confirm)";

// The stored e-mail, or the email placeholder when nobody left one.
juce::String storedEmail (const MySharedData& shared)
{
    const auto email = shared.getEmail();
    return email.isEmpty() || email == anonymousEmail ? juce::String (emailPlaceholder) : email;
}
} // namespace login_layout

//==============================================================================
void showMessageIn (const juce::String& text, juce::Component& parent)
{
    auto* window = new DisplayWindow (text); // deletes itself once faded
    parent.addAndMakeVisible (window);
    window->setCentrePosition (parent.getLocalBounds().getCentre());

    // JUCE's proxy image needs a display to take its scale from; without one (a validator, a
    // test) the popup itself is animated, the same picture.
    const bool proxy = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    const auto b = window->getBounds();
    // The target keeps the window's centre and halves its size: bounds (100, 50, 200, 80) shrink
    // towards (150, 70, 100, 40) while fading to alpha 0, starting slow (speed 0) and ending at
    // speed 1.
    window->getAnimator().animateComponent (window, { b.getX() + b.getWidth() / 2 / 2, b.getY() + b.getHeight() / 2 / 2, b.getWidth() / 2, b.getHeight() / 2 },
                                            0.0f, 2500, proxy, 0.0, 1.0);
}

//==============================================================================
LoginLayout::LoginLayout()
    : sharedData (getSharedData())
{
    const auto stored = login_layout::storedEmail (*sharedData);
    const auto text = findColour (StyleSheet::textColourId);

    // Initial text goes in without notification, so labelTextChanged does not run before every
    // field exists; a single click edits, and losing focus keeps the typed text.
    const auto addField = [this, text] (juce::Label& field, const juce::String& initial) {
        field.setColour (juce::TextEditor::textColourId, text);
        field.setColour (juce::Label::outlineColourId, text);
        addAndMakeVisible (field);
        field.setText (initial, juce::dontSendNotification);
        field.setEditable (true, false, false);
        field.addListener (this);
    };
    addField (emailField, stored);
    addField (userField, login_layout::userPlaceholder);
    addField (passwordField, login_layout::passwordPlaceholder);
    addField (confirmField, login_layout::confirmPlaceholder);

    for (auto* b : { &signUpTab, &loginTab, &submitButton })
    {
        addAndMakeVisible (*b);
        b->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
        b->addListener (this);
        b->setColour (juce::TextButton::buttonColourId, juce::Colours::purple);
    }
    signUpTab.setToggleState (true, juce::dontSendNotification);

    // A returning user starts in login mode, a new one in sign-up mode.
    if (stored != login_layout::emailPlaceholder && stored.isNotEmpty())
    {
        loginTab.setToggleState (true, juce::dontSendNotification);
        signUpTab.setToggleState (false, juce::dontSendNotification);
    }

    // refreshMode sets the user field's text before refreshFieldStyles judges which texts are
    // placeholders.
    refreshMode();
    refreshFieldStyles();
}

LoginLayout::~LoginLayout()
{
    for (auto* b : { &signUpTab, &loginTab, &submitButton })
        b->removeListener (this);
    for (auto* field : { &emailField, &userField, &passwordField, &confirmField })
        field->removeListener (this);
}

//==============================================================================
void LoginLayout::refreshMode()
{
    // A signed-in user (id other than -1) always gets the sign-up look and the Register text,
    // whichever tab is on.
    if (isSignUpMode() || sharedData->getUserId() != -1)
    {
        confirmField.setVisible (true);
        emailField.setVisible (true);
        // Each refresh overwrites the user field, so switching tabs discards what was typed there;
        // "username" counts as a placeholder in refreshFieldStyles because it holds that word.
        userField.setText (login_layout::signUpUserText, juce::dontSendNotification);
        submitButton.setButtonText ("Register");
    }
    else
    {
        confirmField.setVisible (false);
        emailField.setVisible (false);
        const auto email = sharedData->getEmail();
        userField.setText (email.isEmpty() || email == anonymousEmail ? juce::String (login_layout::userPlaceholder) : email,
                           juce::dontSendNotification);
        submitButton.setButtonText ("Login");
    }

    resized();
}

juce::String LoginLayout::placeholderOf (const juce::Label& field) const
{
    if (&field == &emailField)
        return login_layout::emailPlaceholder;
    if (&field == &userField)
        return login_layout::userPlaceholder;
    if (&field == &passwordField)
        return login_layout::passwordPlaceholder;
    return login_layout::confirmPlaceholder;
}

void LoginLayout::refreshFieldStyles()
{
    const auto text = findColour (StyleSheet::textColourId);

    // A password field holds its placeholder only when it reads exactly that (a typed password
    // may hold the word); the others by their word.
    const std::pair<juce::Label*, const char*> fields[] = { { &emailField, "email" },
                                                            { &userField, "username" },
                                                            { &passwordField, nullptr },
                                                            { &confirmField, nullptr } };
    for (const auto& [field, word] : fields)
    {
        // For the e-mail and user fields any text holding the word counts: "username or email",
        // "username" and a typed "myusername" all come out dimmed and italic.
        const bool placeholder = word != nullptr ? field->getText().contains (word)
                                                 : field->getText() == placeholderOf (*field);
        const auto colour = placeholder ? text.withAlpha ((juce::uint8) 0x80) : text;
        field->setFont (juce::Font (12.0f, placeholder ? juce::Font::italic : juce::Font::plain));
        field->setColour (StyleSheet::textColourId, colour);
        field->setColour (juce::Label::textColourId, colour);
    }
    repaint();
}

//==============================================================================
void LoginLayout::labelTextChanged (juce::Label* label)
{
    // An emptied field gets its placeholder back without notification, so this callback does not
    // run again for it.
    if (label != nullptr && label->getText().isEmpty())
        label->setText (placeholderOf (*label), juce::dontSendNotification);

    refreshFieldStyles();
}

void LoginLayout::editorShown (juce::Label* label, juce::TextEditor& editor)
{
    if ((label == &passwordField || label == &confirmField) && editor.getPasswordCharacter() != '*')
        editor.setPasswordCharacter ('*');
}

void LoginLayout::visibilityChanged()
{
    refreshMode();
    refreshFieldStyles();
}

void LoginLayout::resized()
{
    if (sharedData->getUserId() != -1)
        return;

    const int w = getWidth();
    // The tabs split the width in two, then come 20-pixel rows every 30 pixels: at 300 wide each
    // tab is 150 and the submit button sits at y 150.
    const int half = (int) (w * 0.5);
    signUpTab.setBounds (0, 0, half, 20);
    loginTab.setBounds (half, 0, half, 20);
    emailField.setBounds (0, 30, w, 20);
    userField.setBounds (0, 60, w, 20);
    passwordField.setBounds (0, 90, w, 20);
    confirmField.setBounds (0, 120, w, 20);
    submitButton.setBounds (0, 150, w, 20);
    submitButton.setVisible (true);
}

//==============================================================================
void LoginLayout::buttonClicked (juce::Button* button)
{
    if (button == &signUpTab || button == &loginTab)
    {
        // The tabs behave as a radio pair by hand: a click on the tab that is already on keeps it
        // on and only refreshes.
        signUpTab.setToggleState (button == &signUpTab, juce::dontSendNotification);
        loginTab.setToggleState (button == &loginTab, juce::dontSendNotification);
        refreshMode();
    }
    else if (button == &submitButton)
    {
        submit();
    }
}

juce::String LoginLayout::checkSignUp (const juce::String& email, const juce::String& userName, const juce::String& password,
                                       const juce::String& confirmation)
{
    if (email.isEmpty() || ! email.contains ("@") || ! email.contains (".") || email.contains (" "))
        return "Invalid Email";

    // The name may hold only ASCII letters, digits and "_"; retainCharacters strips anything else,
    // so any difference from the original text means a refusal.
    if (userName.isEmpty() || userName == login_layout::userPlaceholder
        || userName.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") != userName)
        return "User Name Invalid";

    // Untouched password fields fail here, because "password" differs from "password (confirm)".
    if (confirmation != password)
        return "Passwords Don't Match";

    return {};
}

void LoginLayout::submit()
{
    const auto password = passwordField.getText();
    const bool signUp = isSignUpMode();
    juce::ValueTree reply;
    // Any record merged from now on (these replies, the profile's) drops it, under any name.
    sharedData->noteTypedPassword (password);

    if (signUp)
    {
        // The local checks run first; a refusal is shown over this form with showMessageIn and no
        // request is made.
        const auto refusal = checkSignUp (emailField.getText(), userField.getText(), password, confirmField.getText());
        if (refusal.isNotEmpty())
        {
            showMessageIn (refusal, *this);
            return;
        }
        reply = API_Adaptor::registerCustomer (emailField.getText(), password, userField.getText());
    }
    else
    {
        sharedData->clearUserData(); // whoever was stored is signed out
        reply = API_Adaptor::login (userField.getText(), password);
    }

    // Signed in, or signed out by a login that failed: the file says so too (a crash, or
    // another process, sees the same).
    if (acceptReply (reply) || ! signUp)
        sharedData->saveUserData();
}

bool LoginLayout::acceptReply (const juce::ValueTree& reply)
{
    if (reply.hasProperty ("error_message"))
    {
        showMessage (reply["error_message"].toString());
        return false;
    }

    // No connection, a time-out or a page that is no JSON: no account came back.
    if (reply.getNumProperties() == 0)
    {
        showMessage ("Network Error");
        return false;
    }

    // The success message comes before the merge; sendChangeMessage follows the merge, so
    // listeners see the new account before fetchAccount runs.
    showMessage ("Success!!");
    // Never keeps the password, whatever the server sends and under whatever name it echoes it.
    sharedData->mergeUserData (reply);
    sendChangeMessage();

    // fetchAccount's outcome does not change the return value: a failed fetch still counts as
    // accepted, and submit then writes the user file.
    fetchAccount();
    return true;
}

void LoginLayout::fetchAccount()
{
    API_Adaptor client;
    auto info = client.getUserInfoByEmail (sharedData->getEmail(), true);

    if (! info.hasProperty ("userId"))
    {
        showMessage ("Network Error");
        return;
    }

    sharedData->mergeUserData (info);

    // A record without a name gets the user field's text as its name, which is sent back to the
    // service; after a login this may be the e-mail that was typed.
    if (info["name"].toString().isEmpty())
    {
        info.setProperty ("name", userField.getText(), nullptr);
        API_Adaptor::setUserInfo (info);
    }

    refreshMode();
    refreshFieldStyles();
}
