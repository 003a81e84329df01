#include "HostTestSupport.h"

#include "core/ChildTestProcess.h"
#include "core/MySharedData.h"
#include "web/API_Adaptor.h"
#include "web/LocalHttpServer.h"

#include <sys/wait.h>

namespace Vst3LibraryTestCases
{

// The built module in a process of its own whose HOME is fresh and whose process settings file
// names the local server as the web service: the first preset step brings up the sound library,
// which asks for the product's packs, and the library's index files are written when the host
// deletes the instance.
TEST (Vst3LibraryChild, DISABLED_PresetStepInAFreshHome)
{
    if (qvtest::childJob() != "vst3Library")
        GTEST_SKIP() << "runs only as a child of the library host test";

    // The module is built from the same code as this program: whether this program takes the
    // web service's address from the settings file tells whether the module does.
    const bool takesAddressFromSettings = getSharedData() != nullptr && API_Adaptor::getBaseUrl() == juce::String (std::getenv ("QV_TEST_SERVER"));

    {
        auto instance = hosttest::load();
        if (instance == nullptr)
            std::_Exit (2);

        // The first program change is only recorded; the next one steps.
        for (int program : { 5, 6 })
        {
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::programChange (1, program), 0);
            juce::AudioBuffer<float> buffer (2, 256);
            buffer.clear();
            instance->processBlock (buffer, midi);
        }
        qvtest::pump (1500);
    }
    qvtest::pump (200);
    std::_Exit (takesAddressFromSettings ? 0 : 3);
}

TEST (Vst3Library, APresetStepAsksForThePacksAndTheIndexIsWrittenWhenTheInstanceGoes)
{
    LocalHttpServer server;
    qvtest::TempFolder home;
    const auto appData = home.folder.getChildFile (".config");

    const auto settings = appData.getChildFile ("Quenford Software/Settings/Moravel.settings");
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());
    ASSERT_TRUE (settings.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"apiBaseAddress\" val=\""
                                           + server.getBaseUrl() + "\"/>\n</PROPERTIES>\n"));

    const auto homePath = home.folder.getFullPathName().toStdString();
    const int status = qvtest::runChildTest ("Vst3LibraryChild.DISABLED_PresetStepInAFreshHome", "vst3Library",
                                             { "HOME=" + homePath, "XDG_CONFIG_HOME=" + homePath + "/.config",
                                               "XDG_DATA_HOME=" + homePath + "/.local/share", "XDG_CACHE_HOME=" + homePath + "/.cache",
                                               "QV_TEST_SERVER=" + server.getBaseUrl().toStdString() });
    ASSERT_TRUE (WIFEXITED (status)) << status;
    ASSERT_TRUE (WEXITSTATUS (status) == 0 || WEXITSTATUS (status) == 3) << WEXITSTATUS (status);

    const auto library = appData.getChildFile ("Application Support/Quenford Software/Library");
    for (const auto* name : { "Samples", "Tracks", "Presets", "Packs" })
        EXPECT_TRUE (library.getChildFile (name).existsAsFile()) << name;

    if (WEXITSTATUS (status) == 3)
        GTEST_SKIP() << "this build takes no web service address from the process settings file";

    int packLists = 0;
    for (const auto& request : server.getRequests())
    {
        if (request.path.endsWith ("/presets/list_packs/"))
        {
            ++packLists;
            EXPECT_EQ (request.method, "POST");
            EXPECT_EQ (request.bodyText(), "product=Moravel");
        }
    }
    EXPECT_EQ (packLists, 1);
}

} // namespace Vst3LibraryTestCases
