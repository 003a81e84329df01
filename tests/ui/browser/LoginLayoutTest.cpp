#include "AccountFixture.h"

namespace LoginLayoutTestCases
{
using qvtest::pump;
using qvtest::pumpUntil;

struct Login : qvtest::AccountFixture
{
    // Fills the sign-up form by typing.
    void fillSignUp (LoginLayout& form, const juce::String& email, const juce::String& user, const juce::String& password,
                     const juce::String& confirmation)
    {
        typeInto (form.emailField, email);
        typeInto (form.userField, user);
        typeInto (form.passwordField, password);
        typeInto (form.confirmField, confirmation);
    }

    void serveAccount (const juce::String& registerReply, const juce::String& userInfoReply)
    {
        server.setRoute ("customer/register/", LocalHttpServer::Reply::text (registerReply));
        server.setRoute ("customer/login/", LocalHttpServer::Reply::text (registerReply));
        server.setRoute ("registration/get_user_info/", LocalHttpServer::Reply::text (userInfoReply));
        server.setRoute ("registration/set_user_info/", LocalHttpServer::Reply::text ("{}"));
    }
};

//==============================================================================
// Signed out: the window is 640 x 422 whatever its owner asks, with the form alone at
// (20, 140, 200, 322). The news is asked for all the same.
TEST_F (Login, SignedOutTheWindowShowsTheFormAloneAtItsFixedSize)
{
    auto& w = makeWindow();

    for (const auto& asked : { juce::Rectangle<int> (0, 0, 640, 422), juce::Rectangle<int> (15, 25, 900, 700),
                               juce::Rectangle<int> (5, 6, 100, 50) })
    {
        SCOPED_TRACE (asked.toString());
        w.setBounds (asked);
        EXPECT_EQ (w.getBounds(), asked.withSize (640, 422));
        EXPECT_TRUE (w.loginForm.isVisible());
        EXPECT_EQ (w.loginForm.getBounds(), juce::Rectangle<int> (20, 140, 200, 322));
        EXPECT_FALSE (w.tabs.isVisible());
        EXPECT_FALSE (w.pageView.isVisible());
    }

    // A new user: sign-up mode, the form's rows in place.
    auto& form = w.loginForm;
    EXPECT_TRUE (form.isSignUpMode());
    EXPECT_EQ (form.submitButton.getButtonText(), "Register");
    EXPECT_EQ (form.emailField.getText(), "email");
    EXPECT_EQ (form.userField.getText(), "username");
    EXPECT_TRUE (form.confirmField.isVisible());
    EXPECT_EQ (form.signUpTab.getBounds(), juce::Rectangle<int> (0, 0, 100, 20));
    EXPECT_EQ (form.loginTab.getBounds(), juce::Rectangle<int> (100, 0, 100, 20));
    EXPECT_EQ (form.confirmField.getBounds(), juce::Rectangle<int> (0, 120, 200, 20));
    EXPECT_EQ (form.submitButton.getBounds(), juce::Rectangle<int> (0, 150, 200, 20));

    EXPECT_TRUE (pumpUntil ([&] { return server.countRequestsTo ("marketing/get_news/") == 1; }));
    qvtest::writeSnapshot (qvtest::paintToImage (w), "account-signed-out");
}

// A stored e-mail (a returning user) starts in login mode with the e-mail in the user field; no
// e-mail, an empty one or the placeholder address start in sign-up mode.
TEST_F (Login, AReturningUsersEmailStartsInLoginMode)
{
    const struct
    {
        const char* email; // nullptr: none stored
        bool signUp;
        const char* userField;
    } cases[] = {
        { "back@example.com", false, "back@example.com" },
        { nullptr, true, "username" },
        { "", true, "username" },
        { anonymousEmail.toRawUTF8(), true, "username" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.email == nullptr ? "none" : c.email);
        shared->userData.removeProperty ("email", nullptr);
        if (c.email != nullptr)
            shared->userData.setProperty ("email", c.email, nullptr);

        auto& form = makeWindow().loginForm;
        EXPECT_EQ (form.isSignUpMode(), c.signUp);
        EXPECT_EQ (form.userField.getText(), c.userField);
        EXPECT_EQ (form.submitButton.getButtonText(), c.signUp ? "Register" : "Login");
        EXPECT_EQ (form.emailField.isVisible(), c.signUp);
        EXPECT_EQ (form.confirmField.isVisible(), c.signUp);
    }

    // The tabs switch modes both ways.
    auto& form = window->loginForm;
    press (form.loginTab);
    EXPECT_FALSE (form.isSignUpMode());
    EXPECT_EQ (form.userField.getText(), "username or email");
    press (form.signUpTab);
    EXPECT_TRUE (form.isSignUpMode());
    EXPECT_EQ (form.submitButton.getButtonText(), "Register");
}

// Each failed check shows its own text inside the form and sends nothing.
TEST_F (Login, SignUpChecksShowTheirTextInTheFormAndSendNothing)
{
    const struct
    {
        const char *email, *user, *password, *confirmation, *message;
    } cases[] = {
        { "", "newbie", "pw", "pw", "Invalid Email" }, // emptied: the placeholder "email" comes back
        { "new.example.com", "newbie", "pw", "pw", "Invalid Email" },
        { "new@example", "newbie", "pw", "pw", "Invalid Email" },
        { "new @example.com", "newbie", "pw", "pw", "Invalid Email" },
        { "new@example.com ", "newbie", "pw", "pw", "Invalid Email" },
        { ".new@example", "username or email", "pw", "pw", "User Name Invalid" }, // any order of "@" and "."
        { "new@example.com", "", "pw", "pw", "User Name Invalid" },               // placeholder back
        { "new@example.com", "new user", "pw", "pw", "User Name Invalid" },
        { "new@example.com", "n\xc3\xab" "w", "pw", "pw", "User Name Invalid" },
        { "new@example.com", "new-user", "pw", "pw", "User Name Invalid" },
        { "new@example.com", "username", "pw", "pw2", "Passwords Don't Match" }, // "username" itself passes
        { "new@example.com", "new_user_2", "secret", "Secret", "Passwords Don't Match" },
        { "new@example.com", "newbie", "secret", "", "Passwords Don't Match" }, // placeholder back
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.email) + " / " + juce::String (juce::CharPointer_UTF8 (c.user)) + " / " + c.password + " / " + c.confirmation);
        LoginLayout form;
        form.setBounds (20, 140, 200, 322);
        ASSERT_TRUE (form.isSignUpMode());
        fillSignUp (form, c.email, juce::CharPointer_UTF8 (c.user), c.password, c.confirmation);

        press (form.submitButton);
        // Read in the form before the popup's first tick takes it onto the desktop.
        EXPECT_EQ (messagesIn (form), juce::StringArray (c.message));
        EXPECT_TRUE (shown.isEmpty());
        EXPECT_EQ (shared->getUserId(), -1);
    }

    pump (100);
    EXPECT_EQ (server.countRequestsTo ("customer/register/"), 0);
    EXPECT_EQ (server.countRequestsTo ("registration/get_user_info/"), 0);
}

// A typed password is drawn as one '*' per character; the placeholder "password" in clear. While
// it is edited the editor hides it too.
TEST_F (Login, PasswordsAreDrawnAsStarsAndThePlaceholderInClear)
{
    LoginLayout form;
    form.setBounds (20, 140, 200, 322);

    // A plain label with the field's look, showing the text given.
    const auto drawnAs = [] (const juce::Label& field, const juce::String& text) {
        juce::Label reference ("reference", text);
        reference.setFont (field.getFont());
        for (int id : { (int) juce::Label::textColourId, (int) juce::Label::outlineColourId, (int) juce::TextEditor::textColourId })
            reference.setColour (id, field.findColour (id));
        reference.setBounds (field.getBounds());
        return qvtest::paintToImage (reference);
    };

    // The placeholder, italic and dimmed, in clear.
    EXPECT_EQ (form.passwordField.getFont().isItalic(), true);
    EXPECT_TRUE (qvtest::samePixels (qvtest::paintToImage (form.passwordField), drawnAs (form.passwordField, "password")));

    form.passwordField.showEditor();
    ASSERT_NE (form.passwordField.getCurrentTextEditor(), nullptr);
    EXPECT_EQ (form.passwordField.getCurrentTextEditor()->getPasswordCharacter(), (juce::juce_wchar) '*');
    form.passwordField.hideEditor (true);

    // Typed passwords, also those holding the placeholder's word, as stars.
    for (auto* field : { &form.passwordField, &form.confirmField })
        for (const juce::String typed : { "s3cret", "mypassword1", "password (confirm)x" })
        {
            typeInto (*field, typed);
            EXPECT_FALSE (field->getFont().isItalic()) << typed;
            const auto image = qvtest::paintToImage (*field);
            EXPECT_TRUE (qvtest::samePixels (image, drawnAs (*field, juce::String::repeatedString ("*", typed.length())))) << typed;
            EXPECT_FALSE (qvtest::samePixels (image, drawnAs (*field, typed))) << typed;
        }

    // Emptied, the placeholder comes back.
    typeInto (form.passwordField, "");
    EXPECT_EQ (form.passwordField.getText(), "password");
    EXPECT_TRUE (form.passwordField.getFont().isItalic());
}

//==============================================================================
// A sign-up sends exactly the three fields, then asks for the account by the e-mail; the typed
// password stays out of the user data and the "user" file (also when the server echoes it).
TEST_F (Login, SignUpRegistersFetchesTheAccountAndShowsTheTabs)
{
    serveAccount (R"({"id": 41, "email": "new@example.com", "user_name": "newbie", "password": "s3cret!"})",
                  R"({"userId": 41, "name": "Newbie", "password": "s3cret!"})");
    auto& w = makeWindow();
    qvtest::ChangeCounter changes;
    w.loginForm.addChangeListener (&changes);

    fillSignUp (w.loginForm, "new@example.com", "newbie", "s3cret!", "s3cret!");
    press (w.loginForm.submitButton);
    ASSERT_TRUE (pumpUntil ([&] { return changes.count > 0; }));
    pump (100);
    w.loginForm.removeChangeListener (&changes);

    const auto registered = requestsAt ("customer/register/");
    ASSERT_EQ (registered.size(), 1u);
    const LocalHttpServer::Pairs expected { { "email", "new@example.com" }, { "password", "s3cret!" }, { "user_name", "newbie" } };
    auto sent = registered[0].fields;
    std::sort (sent.begin(), sent.end());
    EXPECT_EQ (sent, expected);

    // The account by e-mail (the pages ask for records by id as well).
    std::vector<LocalHttpServer::Request> asked;
    for (const auto& r : requestsAt ("registration/get_user_info/"))
        if (r.field ("user_id").isEmpty())
            asked.push_back (r);
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].field ("user_email"), "new@example.com");
    EXPECT_TRUE (requestsAt ("registration/set_user_info/").empty()); // the record has a name
    EXPECT_GT (asked[0].timeMs, registered[0].timeMs);

    EXPECT_EQ (shown, juce::StringArray ("Success!!"));
    EXPECT_EQ (changes.count, 1);
    EXPECT_EQ (shared->getUserId(), 41);
    EXPECT_EQ ((int) shared->userData["userId"], 41);
    EXPECT_FALSE (shared->userData.hasProperty ("password"));

    ASSERT_TRUE (shared->saveUserData().wasOk());
    EXPECT_FALSE (userFileHolds ("s3cret"));
    EXPECT_FALSE (readTreeFromFile (MySharedData::getUserFile()).hasProperty ("password"));
    EXPECT_TRUE (editorRecordKept());

    // Signed in: the tabs, "NEWS" selected, its page in the page view.
    EXPECT_FALSE (w.loginForm.isVisible());
    EXPECT_TRUE (w.tabs.isVisible());
    EXPECT_EQ (w.tabs.getBounds(), juce::Rectangle<int> (20, 50, 200, 352));
    EXPECT_TRUE (w.pageView.isVisible());
    EXPECT_EQ (w.pageView.getBounds(), juce::Rectangle<int> (250, 40, 380, 372));
    EXPECT_EQ (w.tabs.selectedIndex, 0);
    EXPECT_EQ (w.pageView.getViewedComponent(), w.pages[0]);
}

// A record that comes without a name gets the typed user name and is sent back once.
TEST_F (Login, ARecordWithoutANameIsSentBackOnceWithTheTypedName)
{
    serveAccount (R"({"id": 41, "email": "new@example.com"})", R"({"userId": 41, "headline": "Pads"})");
    auto& form = makeWindow().loginForm;
    fillSignUp (form, "new@example.com", "newbie", "pw", "pw");
    press (form.submitButton);
    pump (100);

    const auto sentBack = requestsAt ("registration/set_user_info/");
    ASSERT_EQ (sentBack.size(), 1u);
    EXPECT_EQ (sentBack[0].field ("user_email"), "new@example.com");
    EXPECT_EQ (sentBack[0].field ("name"), "newbie");
    EXPECT_EQ (sentBack[0].field ("headline"), "Pads");
    EXPECT_EQ (shared->getUserId(), 41);
}

// Login: a served error is shown as sent; no reply at all (a closed port, a reset connection, an
// HTML page) is "Network Error" alone. Nothing is merged, no change message, still signed out;
// the stale account is gone, the editor's record kept.
TEST_F (Login, FailedLoginsShowTheirErrorAndLeaveTheUserSignedOut)
{
    auto html = LocalHttpServer::Reply::text ("<html><body>Gateway</body></html>", 200, "text/html");
    auto reset = LocalHttpServer::Reply();
    reset.reset = true;

    const struct
    {
        const char* name;
        LocalHttpServer::Reply reply;
        bool closedPort;
        const char* message;
    } cases[] = {
        { "served error", LocalHttpServer::Reply::text (R"({"error_message": "Wrong password, try again"})"), false, "Wrong password, try again" },
        { "closed port", {}, true, "Network Error" },
        { "reset", reset, false, "Network Error" },
        { "html", html, false, "Network Error" },
        { "empty object", LocalHttpServer::Reply::text ("{}"), false, "Network Error" },
    };

    const auto closedBase = "http://127.0.0.1:" + juce::String (qvtest::closedLocalPort()) + "/api/";
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        shown.clear();
        shared->userData.setProperty ("email", "maker@example.com", nullptr);
        shared->userData.appendChild (juce::ValueTree ("Tessmark").setProperty ("balance", 30, nullptr), nullptr);
        server.setRoute ("customer/login/", c.reply);
        server.setRoute ("registration/get_user_info/", LocalHttpServer::Reply::text (R"({"userId": 12})"));
        API_Adaptor::setBaseUrl (c.closedPort ? closedBase : server.getBaseUrl());

        auto& w = makeWindow();
        ASSERT_FALSE (w.loginForm.isSignUpMode());
        qvtest::ChangeCounter changes;
        w.loginForm.addChangeListener (&changes);
        typeInto (w.loginForm.passwordField, "pw");
        press (w.loginForm.submitButton);
        pump (150);
        w.loginForm.removeChangeListener (&changes);

        EXPECT_EQ (shown, juce::StringArray (c.message));
        EXPECT_EQ (changes.count, 0);
        EXPECT_EQ (shared->getUserId(), -1);
        EXPECT_FALSE (shared->userData.getChildWithName ("Tessmark").isValid());
        EXPECT_TRUE (editorRecordKept());
        EXPECT_TRUE (w.loginForm.isVisible());
        EXPECT_FALSE (w.tabs.isVisible());
    }

    API_Adaptor::setBaseUrl (server.getBaseUrl());
    EXPECT_EQ (server.countRequestsTo ("registration/get_user_info/"), 0);
    EXPECT_EQ (server.countRequestsTo ("customer/login/"), 4);
}

// A login that works: the login name and password go out, the account comes in, the file
// records the user (no password), the editor's record stays.
TEST_F (Login, LoginSignsInAndKeepsTheEditorRecord)
{
    serveAccount (R"({"id": 12, "email": "maker@example.com", "token": "abc"})", R"({"userId": 12, "name": "Maker"})");
    shared->userData.setProperty ("email", "maker@example.com", nullptr);
    auto& w = makeWindow();
    qvtest::ChangeCounter changes;
    w.loginForm.addChangeListener (&changes);

    typeInto (w.loginForm.userField, "maker");
    typeInto (w.loginForm.passwordField, "pw 1");
    press (w.loginForm.submitButton);
    ASSERT_TRUE (pumpUntil ([&] { return changes.count > 0; }));
    pump (100);
    w.loginForm.removeChangeListener (&changes);

    const auto sent = requestsAt ("customer/login/");
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].field ("email"), "maker");
    EXPECT_EQ (sent[0].field ("password"), "pw 1");
    EXPECT_EQ (shown, juce::StringArray ("Success!!"));
    EXPECT_EQ (changes.count, 1);
    EXPECT_EQ (shared->getUserId(), 12);
    EXPECT_EQ (shared->getUserName(), "Maker");
    EXPECT_TRUE (editorRecordKept());

    const auto onDisk = readTreeFromFile (MySharedData::getUserFile());
    EXPECT_EQ ((int) onDisk["id"], 12);
    EXPECT_FALSE (onDisk.hasProperty ("password"));
    EXPECT_TRUE (w.tabs.isVisible());
}

// Wherever the server echoes the typed password (at the top level, in an object, in an array's
// element, under a list or a capitalised key), neither the user data nor the "user" file's bytes
// ever hold it: after a sign-up or a login, and after a profile edit that follows (the page
// merges the record by id, then saves).
TEST_F (Login, ThePasswordIsNeverStoredWhateverTheShapeOfTheReply)
{
    const char* const shapes[] = {
        R"("password": "%", "Password": "%")",
        R"("account": {"plan": "pro", "password": "%", "owner": {"userPassword": "%"}})",
        R"("sessions": [{"token": "t1"}, {"password": "%"}], "password": ["%"])",
        // Echoed under names that do not say password: only the typed text gives it away.
        R"("echo": ["%"])",
        R"("account": {"plan": "pro", "pwd": "%"})",
        R"("pwd": "%")", // merged again by the profile's own record request
    };

    int n = 0;
    for (const auto* shape : shapes)
        for (const bool signUp : { true, false })
        {
            const auto typed = "Typed-" + juce::String (++n) + "-pw";
            const auto echo = juce::String (shape).replace ("%", typed);
            SCOPED_TRACE (echo + (signUp ? " / sign-up" : " / login"));

            window.reset();
            shared->userData.removeAllProperties (nullptr);
            shared->userData.removeAllChildren (nullptr);
            shared->userData.appendChild (editorRecord(), nullptr);
            writeUserFile (editorRecordOnly());
            if (! signUp)
                shared->userData.setProperty ("email", "new@example.com", nullptr);
            serveAccount (R"({"id": 41, "email": "new@example.com", "user_name": "newbie", )" + echo + "}",
                          R"({"id": 41, "userId": 41, "name": "Newbie", "user_name": "newbie", )" + echo + "}");

            auto& w = makeWindow();
            qvtest::ChangeCounter changes;
            w.loginForm.addChangeListener (&changes);
            if (signUp)
            {
                fillSignUp (w.loginForm, "new@example.com", "newbie", typed, typed);
            }
            else
            {
                typeInto (w.loginForm.userField, "newbie");
                typeInto (w.loginForm.passwordField, typed);
            }
            press (w.loginForm.submitButton);
            ASSERT_TRUE (pumpUntil ([&] { return changes.count > 0; }));
            pump (100);
            w.loginForm.removeChangeListener (&changes);

            ASSERT_EQ (shared->getUserId(), 41);
            EXPECT_FALSE (shared->userData.toXmlString().contains (typed));
            EXPECT_FALSE (userFileHolds (typed));
            // Only the password goes: the rest of the record is merged.
            if (echo.contains ("account"))
                EXPECT_EQ (shared->userData.getChildWithName ("account")["plan"].toString(), "pro");
            if (echo.contains ("sessions"))
                EXPECT_EQ (shared->userData.getChildWithName ("sessions").getChild (0)["token"].toString(), "t1");

            const auto asked = server.countRequestsTo ("registration/get_user_info/");
            {
                UserProfileLayout profile;
                profile.setBounds (0, 0, 380, 382);
                ASSERT_TRUE (pumpUntil ([&] { return server.countRequestsTo ("registration/get_user_info/") > asked; }));
                pump (150);
                profile.nameEditor.setText ("Edited " + juce::String (n), false);
                profile.textEditorFocusLost (profile.nameEditor);
            }

            EXPECT_EQ (readTreeFromFile (MySharedData::getUserFile())["user_name"].toString(), "Edited " + juce::String (n));
            EXPECT_FALSE (shared->userData.toXmlString().contains (typed));
            EXPECT_FALSE (userFileHolds (typed));
            EXPECT_TRUE (editorRecordKept());
        }
}

// A "user" file of an older version holds the typed password in clear: the first save drops it.
TEST_F (Login, AStoredPasswordIsDroppedByTheNextSave)
{
    host.reset();
    shared.reset();
    auto old = editorRecordOnly();
    old.setProperty ("id", 3, nullptr).setProperty ("email", "old@example.com", nullptr).setProperty ("password", "hunter2", nullptr);
    writeUserFile (old);

    host = std::make_unique<qvtest::ProductHost>();
    shared = getSharedData();
    ASSERT_EQ (shared->userData["password"].toString(), "hunter2"); // read as stored

    ASSERT_TRUE (shared->saveUserData().wasOk());
    EXPECT_FALSE (shared->userData.hasProperty ("password"));
    EXPECT_FALSE (userFileHolds ("hunter2"));
    EXPECT_EQ ((int) readTreeFromFile (MySharedData::getUserFile())["id"], 3);
    EXPECT_TRUE (editorRecordKept());
}
} // namespace LoginLayoutTestCases
