#pragma once

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/Constants.h"
#include "core/MySharedData.h"
#include "core/ShowMessage.h"
#include "support/LookSupport.h"
#include "web/WebFixture.h"

// The user and picture panels (image boxes, info box, properties box, save panel) against a
// local server, with user 12 signed in. Message thread.
namespace qvtest
{
    // An image of `width` x `height` in vertical stripes: each pair is (first x, colour), each
    // stripe reaching to the next one's first x.
    inline juce::Image stripedImage (int width, int height, std::initializer_list<std::pair<int, juce::Colour>> stripes)
    {
        juce::Image image (juce::Image::RGB, width, height, true);
        juce::Graphics g (image);
        std::vector<std::pair<int, juce::Colour>> s (stripes);
        for (size_t i = 0; i < s.size(); ++i)
        {
            const int end = i + 1 < s.size() ? s[i + 1].first : width;
            g.setColour (s[i].second);
            g.fillRect (s[i].first, 0, end - s[i].first, height);
        }
        return image;
    }

    inline juce::MemoryBlock pngBytes (const juce::Image& image)
    {
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (image, out);
        return out.getMemoryBlock();
    }

    inline juce::File writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    // A served picture: a GET route below the web site.
    inline LocalHttpServer::Reply pictureReply (const juce::MemoryBlock& bytes)
    {
        LocalHttpServer::Reply r;
        r.contentType = "image/png";
        r.body = bytes;
        return r;
    }

    // Whether two colours are within `tolerance` per channel.
    inline bool coloursNear (juce::Colour a, juce::Colour b, int tolerance)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
               && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    struct UserPanelsFixture : ServerFixture
    {
        void SetUp() override
        {
            ServerFixture::SetUp();
            setShowMessageObserver ([this] (const juce::String& text) { shown.add (text); });
            shared = getSharedData();
            shared->userData.removeAllProperties (nullptr);
            // The web client reads the signed-in user here (a processor binds it when made).
            previousUser = userDataHandle;
            userDataHandle = shared->userData;
            signIn (12, "maker@example.com");
            profileImage().deleteFile();
        }

        void TearDown() override
        {
            shared->userData.removeAllProperties (nullptr);
            userDataHandle = previousUser;
            shared.reset();
            setShowMessageObserver (nullptr);
            downloadsFolder.deleteRecursively();
            profileImage().deleteFile();
            ServerFixture::TearDown();
        }

        void signIn (int id, const juce::String& email)
        {
            shared->userData.setProperty ("id", id, nullptr);
            shared->userData.setProperty ("email", email, nullptr);
        }

        void signOut() { shared->userData.removeAllProperties (nullptr); }

        static juce::File profileImage() { return settingsFolder.getChildFile ("Profile Image.jpeg"); }

        // Requests the server took at an API endpoint, waiting up to timeoutMs for at least n.
        int requestsTo (const juce::String& endpoint, int n = 1, int timeoutMs = 3000)
        {
            pumpUntil ([&] { return server.countRequestsTo (endpoint) >= n; }, timeoutMs);
            return server.countRequestsTo (endpoint);
        }

        // A served user record for "registration/get_user_info/".
        void serveUserRecord (const juce::String& json)
        {
            server.setRoute ("registration/get_user_info/", LocalHttpServer::Reply::text (json));
        }

        OwnedLook look { true };
        std::shared_ptr<MySharedData> shared;
        juce::ValueTree previousUser;
        juce::StringArray shown;
    };
} // namespace qvtest
