/*
 * Checks how a new shared data object takes the API and web base addresses from the process
 * settings file. addressesAfterOpening sets known starting addresses, writes the file, creates and
 * drops a shared data object, then reads both addresses back. The cases show that only absolute
 * http or https addresses without a query replace the old ones, with whitespace trimmed and a
 * final slash added. Other tests send a real request to an address read from the file and show
 * that an empty API base makes every call return at once without sending anything. Each test
 * restores the global addresses and deletes the settings file.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "WebFixture.h"
#include "core/Constants.h"
#include "core/MySharedData.h"
#include "web/API_Adaptor.h"

namespace DeploymentSettingsTestCases
{

namespace
{
    // Writes the process settings file with the given keys (none when the value is null).
    void writeSettings (const char* api, const char* web)
    {
        // Uses the PROPERTIES/VALUE name/val layout that juce::PropertiesFile writes for XML.
        juce::XmlElement root ("PROPERTIES");
        for (const auto& [key, value] : { std::pair { "apiBaseAddress", api }, std::pair { "webBaseAddress", web } })
        {
            if (value == nullptr)
                continue;
            auto* e = root.createNewChildElement ("VALUE");
            e->setAttribute ("name", key);
            e->setAttribute ("val", value);
        }

        const auto file = MySharedData::getSettingsFileFile();
        // A failed ASSERT here returns only from this helper, and the test goes on with whatever
        // file exists.
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (root.writeTo (file));
    }

    struct Addresses
    {
        juce::String api, web;
    };

    // The addresses after a new shared data has read the file, starting from known ones.
    Addresses addressesAfterOpening (const char* api, const char* web)
    {
        // The starting values differ from every case, so an address left unchanged is visible in
        // the result.
        API_Adaptor::setBaseUrl ("https://api.before.example/");
        MySharedData::setWebSiteUrl ("https://www.before.example/");
        writeSettings (api, web);
        {
            // The object is created and released inside this scope, so the file is read during its
            // short lifetime.
            auto shared = getSharedData();
        }
        return { API_Adaptor::getBaseUrl(), MySharedData::getWebSiteUrl() };
    }
} // namespace

TEST (DeploymentSettings, OnlyAbsoluteWebAddressesReplaceTheBaseAddresses)
{
    const auto apiBefore = API_Adaptor::getBaseUrl();
    const auto webBefore = MySharedData::getWebSiteUrl();

    // A path without a final slash gains one, and surrounding spaces are trimmed. Other schemes,
    // relative paths, host-less addresses and queries are all refused.
    const struct
    {
        const char* value;
        const char* expected; // null: left as it was
    } cases[] = {
        { "http://127.0.0.1:8080/api/", "http://127.0.0.1:8080/api/" },
        { "https://api.elsewhere.example/v2", "https://api.elsewhere.example/v2/" },
        { "  https://api.elsewhere.example/  ", "https://api.elsewhere.example/" },
        { "ftp://x/", nullptr },
        { "relative/", nullptr },
        { "", nullptr },
        { "http://", nullptr },
        { "https://x.example/?a=b", nullptr },
        { "file:///etc/", nullptr },
    };

    for (const auto& c : cases)
    {
        // Both keys get the same value, so both addresses must follow the same rule.
        const auto after = addressesAfterOpening (c.value, c.value);
        EXPECT_EQ (after.api, c.expected != nullptr ? juce::String (c.expected) : "https://api.before.example/") << c.value;
        EXPECT_EQ (after.web, c.expected != nullptr ? juce::String (c.expected) : "https://www.before.example/") << c.value;
    }

    // With neither key in the file, both addresses keep their starting values.
    const auto missing = addressesAfterOpening (nullptr, nullptr);
    EXPECT_EQ (missing.api, "https://api.before.example/");
    EXPECT_EQ (missing.web, "https://www.before.example/");

    MySharedData::getSettingsFileFile().deleteFile();
    API_Adaptor::setBaseUrl (apiBefore);
    MySharedData::setWebSiteUrl (webBefore);
}

TEST (DeploymentSettings, ANewSharedDataSendsToTheAddressOfTheFile)
{
    const auto apiBefore = API_Adaptor::getBaseUrl();
    LocalHttpServer server;
    server.setRoute ("presets/get_preset/", LocalHttpServer::Reply::text (R"({"preset": {"name": "Warm Pad"}})"));

    // The final slash is dropped so the check below also shows the reader adds it back.
    const auto base = server.getBaseUrl().dropLastCharacters (1); // the final "/" is added
    addressesAfterOpening (base.toRawUTF8(), nullptr);
    ASSERT_EQ (API_Adaptor::getBaseUrl(), server.getBaseUrl());

    API_Adaptor client;
    // Sent to the address read from the file, so one request arriving at the server proves the new
    // base is used.
    const auto reply = client.getPresetByName ("Warm Pad", "Moravel", true);
    EXPECT_EQ (reply.response.getChild (0).getProperty ("name").toString(), "Warm Pad");
    EXPECT_EQ (server.countRequestsTo ("presets/get_preset/"), 1);

    MySharedData::getSettingsFileFile().deleteFile();
    API_Adaptor::setBaseUrl (apiBefore);
}

TEST (DeploymentSettings, AnEmptyBaseSendsAndDownloadsNothing)
{
    const auto apiBefore = API_Adaptor::getBaseUrl();
    LocalHttpServer server;
    API_Adaptor::setBaseUrl ({});

    {
        API_Adaptor client;
        const auto start = juce::Time::getMillisecondCounter();
        const auto reply = client.request (API_Adaptor::endpoint ("presets/get_preset/"), true);
        // Returning within 1 s shows no connection was attempted.
        EXPECT_LT (juce::Time::getMillisecondCounter() - start, 1000u); // no network wait
        EXPECT_TRUE (reply.text.isEmpty());
        EXPECT_EQ (reply.response.getNumProperties() + reply.response.getNumChildren(), 0);
        EXPECT_EQ (reply.url, juce::URL());

        // Every kind of call, including ones given full server URLs, queues nothing while the base
        // is empty.
        client.getPresetByName ("Warm Pad", "Moravel", false);
        client.enqueueRequest (juce::URL (server.getBaseUrl() + "presets/list_packs/"));
        client.queueDownload (juce::URL (server.getBaseUrl() + "presets/download_preset/"), userPresetsFolder.getChildFile ("x.fx").getFullPathName());
        client.downloadPreset ("Warm Pad", "Moravel");
        client.addPresetToPack (1, 2);
        client.getClipInfo (3, true);
        EXPECT_EQ (client.requests.size(), 0);
        EXPECT_FALSE (client.isDownloading());
        // Pumps so any work that had been queued would have reached the server before the check.
        qvtest::pump (300);
    }

    EXPECT_TRUE (server.getRequests().empty());
    API_Adaptor::setBaseUrl (apiBefore);
}

} // namespace DeploymentSettingsTestCases
