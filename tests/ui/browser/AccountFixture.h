#pragma once

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/AtomicFile.h"
#include "core/Constants.h"
#include "core/MySharedData.h"
#include "core/ShowMessage.h"
#include "platform/PlatformShell.h"
#include "presets/LibraryManager.h"
#include "support/LookSupport.h"
#include "support/ProductHost.h"
#include "ui/browser/AccountUI.h"
#include "ui/browser/LoginLayout.h"
#include "ui/browser/NewsList.h"
#include "ui/browser/UserProfileLayout.h"
#include "ui/toolkit/DisplayWindow.h"
#include "web/WebFixture.h"

#include <algorithm>
#include <string>
#include <vector>

// The account window's panels on the product against a local server. The "user" file starts
// with the editor's settings record "Moravel" (width 1000) and nobody signed in; links that would
// go to a browser are recorded instead. Message thread.
namespace qvtest
{
    struct AccountFixture : ServerFixture
    {
        static constexpr int storedWidth = 1000;

        void SetUp() override
        {
            ServerFixture::SetUp();
            setShowMessageObserver ([this] (const juce::String& text) { shown.add (text); });
            platform::setBrowserOpener ([this] (const juce::URL& url) { opened.add (url.toString (true)); });
            downloadsFolder.deleteRecursively();

            writeUserFile (editorRecordOnly());
            host = std::make_unique<ProductHost>();
            shared = getSharedData();
            // A shared data kept alive by an earlier test has not read the file: same start.
            shared->userData.removeAllProperties (nullptr);
            shared->userData.removeAllChildren (nullptr);
            shared->userData.appendChild (editorRecord(), nullptr);
        }

        void TearDown() override
        {
            window.reset();
            pump (50);
            shared->getLibraryManager()->apiAdaptor.stopThread (5000);
            shared->userData.removeAllProperties (nullptr);
            shared->userData.removeAllChildren (nullptr);
            host.reset();
            shared.reset();
            platform::setBrowserOpener (nullptr);
            setShowMessageObserver (nullptr);
            downloadsFolder.deleteRecursively();
            MySharedData::getUserFile().deleteFile();
            ServerFixture::TearDown();
        }

        static juce::ValueTree editorRecord()
        {
            juce::ValueTree record ("Moravel");
            record.setProperty ("width", storedWidth, nullptr);
            record.setProperty ("height", 700, nullptr);
            return record;
        }

        static juce::ValueTree editorRecordOnly()
        {
            juce::ValueTree user ("userData");
            user.appendChild (editorRecord(), nullptr);
            return user;
        }

        static void writeUserFile (const juce::ValueTree& tree)
        {
            ASSERT_TRUE (writeTreeAtomically (MySharedData::getUserFile(), tree).wasOk());
        }

        void signIn (int id, const juce::String& email)
        {
            shared->userData.setProperty ("id", id, nullptr);
            shared->userData.setProperty ("email", email, nullptr);
        }

        // The editor's record in the user data and in the "user" file still says width 1000.
        ::testing::AssertionResult editorRecordKept() const
        {
            const auto inMemory = (int) shared->userData.getChildWithName ("Moravel")["width"];
            if (inMemory != storedWidth)
                return ::testing::AssertionFailure() << "user data width " << inMemory;
            const auto onDisk = readTreeFromFile (MySharedData::getUserFile());
            if (onDisk.isValid() && (int) onDisk.getChildWithName ("Moravel")["width"] != storedWidth)
                return ::testing::AssertionFailure() << "user file " << onDisk.toXmlString();
            return ::testing::AssertionSuccess();
        }

        // Whether the "user" file's bytes hold the text anywhere (the tree is stored in binary,
        // with a zero after each name: a String made of it would end at the first).
        static bool userFileHolds (const juce::String& text)
        {
            juce::MemoryBlock bytes;
            MySharedData::getUserFile().loadFileAsData (bytes);
            const auto* begin = static_cast<const char*> (bytes.getData());
            const auto* end = begin + bytes.getSize();
            const auto needle = text.toStdString();
            return std::search (begin, end, needle.begin(), needle.end()) != end;
        }

        AccountUI& makeWindow()
        {
            window = std::make_unique<AccountUI> (host->processor.get());
            return *window;
        }

        // The texts of the in-form messages (DisplayWindows added to the component).
        static juce::StringArray messagesIn (juce::Component& c)
        {
            juce::StringArray texts;
            for (auto* child : c.getChildren())
                if (auto* popup = dynamic_cast<DisplayWindow*> (child))
                    texts.add (popup->getText());
            return texts;
        }

        // Types text into a label the way a user does: a click opens its editor, keys go in,
        // Return closes it.
        static void typeInto (juce::Label& label, const juce::String& text)
        {
            label.showEditor();
            auto* editor = label.getCurrentTextEditor();
            ASSERT_NE (editor, nullptr);
            editor->selectAll();
            if (text.isEmpty())
                editor->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
            for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
                editor->keyPressed (juce::KeyPress (0, {}, *p));
            editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
            // The editor reports Return through a posted command.
            ASSERT_TRUE (pumpUntil ([&] { return ! label.isBeingEdited(); }, 2000));
        }

        // A click on a button, delivered.
        static void press (juce::Button& button)
        {
            button.triggerClick();
            pump (30);
        }

        OwnedLook look { true };
        std::unique_ptr<ProductHost> host;
        std::shared_ptr<MySharedData> shared;
        std::unique_ptr<AccountUI> window;
        juce::StringArray shown;
        juce::StringArray opened;
    };
} // namespace qvtest
