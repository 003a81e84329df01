#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MySharedData;

// The sign-up and login form of the account window. Each submit talks to the web service on the
// message thread, through a client made for that one request, within the client's time-outs. A
// reply that carries an account is merged into the shared user data, the "user" file is written
// and a change message is sent; the account window then lays itself out again.
//
// The typed password goes to the server only: it is never put into the user data. A reply
// without any property (no connection, a time-out, a page that is no JSON) is a failure: the form
// shows "Network Error" and changes nothing. Signing in clears the account first, never the
// editor's settings records (MySharedData::clearUserData). Message thread only.
class LoginLayout : public juce::Component,
                    public juce::ChangeBroadcaster,
                    public juce::Button::Listener,
                    public juce::Label::Listener
{
public:
    LoginLayout();
    ~LoginLayout() override;

    // Sign-up mode while the "Sign Up" tab is on.
    bool isSignUpMode() const { return signUpTab.getToggleState(); }

    // Shows or hides the sign-up fields, sets the user field and the submit text, lays out.
    void refreshMode();
    // Placeholders italic and dimmed, typed texts plain.
    void refreshFieldStyles();

    void buttonClicked (juce::Button* button) override;
    void labelTextChanged (juce::Label* label) override;
    void editorShown (juce::Label* label, juce::TextEditor& editor) override;
    void visibilityChanged() override;
    void resized() override;

    // The local checks of a sign-up, in order: the message of the first that fails, or empty.
    static juce::String checkSignUp (const juce::String& email, const juce::String& userName, const juce::String& password,
                                     const juce::String& confirmation);

    juce::Label emailField { "email" };
    juce::Label userField { "user" };
    juce::Label passwordField { "password" };
    juce::Label confirmField { "password2" };
    juce::TextButton signUpTab { "Sign Up" };
    juce::TextButton loginTab { "Login" };
    juce::TextButton submitButton { "Login" };
    std::shared_ptr<MySharedData> sharedData;

private:
    void submit();
    // Merges an account reply (the merge keeps no password, by name or by the typed value) and
    // runs the account step; false when the reply was an error or no reply at all (it is then
    // shown, nothing merged).
    bool acceptReply (const juce::ValueTree& reply);
    void fetchAccount();
    juce::String placeholderOf (const juce::Label& field) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoginLayout)
};

// A short message inside a panel: a DisplayWindow added to the parent, centred on it, shrinking
// to half its size and fading out over 2500 ms (its first tick still takes it onto the desktop
// where it stands). Message thread.
void showMessageIn (const juce::String& text, juce::Component& parent);
