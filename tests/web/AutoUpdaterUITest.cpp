/*
 * Checks the updates panel against a local HTTP server. Each test serves a JSON product list and
 * opens an AutoUpdaterUI over a ValueTree of installed versions. It then pumps the message loop
 * until the list arrives and checks the result: painted layout, button states, downloads into
 * updatesFolder, removal of old installers, repeated polling for an empty list, and launching
 * installers while PATH holds only recording opener scripts. PanelFixture points the web site URL,
 * temp folder and running module file at test-owned values in SetUp, and TearDown undoes those
 * steps in reverse order. The last test reaches the panel through the editor's menu.
 */
#include "TestSupport.h"
#include "WebFixture.h"
#include "support/LookSupport.h"

#include "core/Constants.h"
#include "core/MySharedData.h"
#include "core/ShowMessage.h"
#include "platform/PlatformShell.h"
#include "ui/editor/AP_Editor.h"
#include "ui/toolkit/Screen.h"
#include "ui/toolkit/SettingsWindow.h"
#include "web/AutoUpdater.h"
#include "web/AutoUpdaterUI.h"

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <sys/wait.h>

namespace AutoUpdaterUITestCases
{

namespace
{
    // Builds one list entry by plain concatenation with no escaping, so names and links must not
    // contain quotes or backslashes. For example, ("A", "1.5", "u") gives {"product": "A",
    // "version": "1.5", "download": "u"}.
    juce::String productJson (const juce::String& name, const juce::String& version, const juce::String& link)
    {
        return "{\"product\": \"" + name + "\", \"version\": \"" + version + "\", \"download\": \"" + link + "\"}";
    }

    // The web site at the local server, a test-owned look, a fixture module "QV Moravel.so" as
    // the running module and a temporary folder of the test's own. Updates is emptied.
    struct PanelFixture : qvtest::ServerFixture
    {
        void SetUp() override
        {
            ServerFixture::SetUp();
            // Saves the site address so TearDown can restore it, then points every panel request
            // at the local server.
            previousSite = MySharedData::getWebSiteUrl();
            MySharedData::setWebSiteUrl (server.getWebBaseUrl());
            // Removes installers left by an earlier test, so the file-based button states start
            // from an empty folder.
            updatesFolder.deleteRecursively();

            tempFolder = temp.folder.getChildFile ("tmp");
            tempFolder.createDirectory();
            platform::setTempFolder (tempFolder);
            // A real file stands for the running module, so the install test can check whether it
            // was moved into tempFolder.
            module = temp.folder.getChildFile ("module").getChildFile ("QV Moravel.so");
            module.create();
            platform::setRunningModuleFile (module);
            // Collects every shown message so tests can assert on what the user would have been
            // told.
            setShowMessageObserver ([this] (const juce::String& text) { messages.add (text); });
        }

        void TearDown() override
        {
            // Cleared first because the observer captures this, and the fixture is about to be
            // destroyed.
            setShowMessageObserver (nullptr);
            platform::setRunningModuleFile ({});
            platform::setTempFolder ({});
            updatesFolder.deleteRecursively();
            MySharedData::setWebSiteUrl (previousSite);
            ServerFixture::TearDown();
        }

        // The tail is appended unchanged, so escapes such as %20 stay encoded in the link. For
        // example, link("P1.exe") gives the web base followed by "files/P1.exe".
        juce::String link (const juce::String& tail) const { return server.getWebBaseUrl() + "files/" + tail; }

        void serveList (const juce::StringArray& products)
        {
            // The route answers every list request with the same array, the entries joined by ",
            // ". An empty StringArray gives "[]".
            server.setRoute ("updates/get_all_current_versions/", LocalHttpServer::Reply::text ("[" + products.joinIntoString (", ") + "]"));
        }

        // A panel that has its list of n products and has painted once.
        std::unique_ptr<AutoUpdaterUI> openPanel (int n)
        {
            auto panel = std::make_unique<AutoUpdaterUI> (nullptr, userData);
            // EXPECT rather than ASSERT, so on timeout the panel is still painted and returned,
            // and the caller's own checks report the failure.
            EXPECT_TRUE (qvtest::pumpUntil ([&] { return panel->getProducts().getNumChildren() == n; }));
            // The row controls the tests inspect exist after this paint, and the image is kept for
            // pixel checks.
            image = qvtest::paintToImage (*panel);
            return panel;
        }

        void setInstalled (const juce::String& identifier, double version)
        {
            // Tests store the version under the product name with its spaces removed, and the
            // state test shows isInstalled finding it by the spaced name.
            userData.getOrCreateChildWithName (identifier, nullptr).setProperty ("version", version, nullptr);
        }

        qvtest::OwnedLook look { true };
        qvtest::TempFolder temp;
        juce::File tempFolder, module;
        juce::ValueTree userData { "userData" };
        juce::StringArray messages;
        juce::String previousSite;
        juce::Image image;
    };
} // namespace

TEST_F (PanelFixture, PaintsColumnsRowsAndControlsAndGrowsWithTheList)
{
    juce::StringArray products;
    for (int i = 0; i < 22; ++i)
        products.add (productJson ("Product " + juce::String (i), "1.5", link ("P" + juce::String (i) + ".exe")));
    serveList (products);

    auto panel = openPanel (22);
    qvtest::writeSnapshot (image, "updates_panel");

    EXPECT_EQ (panel->getWidth(), 500);
    // Row buttons start at y 34 and step 22 px, so the last of the 22 rows sits at 34 + 21 * 22 =
    // 496.
    EXPECT_EQ (panel->getHeight(), 34 + 22 * 22 + 45); // 563: grown once, to fit the rows
    ASSERT_EQ (panel->getNumRowButtons(), 22);
    EXPECT_EQ (panel->getRowButton (0)->getBounds(), juce::Rectangle<int> (365, 34, 113, 20));
    EXPECT_EQ (panel->getRowButton (21)->getBounds(), juce::Rectangle<int> (365, 496, 113, 20));
    // Links sit in the first column at x 20. Row 1 is at 34 + 22 = 56, the same 20 px height as
    // the buttons.
    EXPECT_EQ (panel->getRowLink (1)->getBounds(), juce::Rectangle<int> (20, 56, 113, 20));
    EXPECT_EQ (panel->getRowLink (1)->getButtonText(), "Product 1");
    // The product page address is the site base plus "products/" plus the name without spaces, so
    // "Product 1" becomes "Product1".
    EXPECT_EQ (panel->getRowLink (1)->getURL().toString (false), server.getWebBaseUrl() + "products/Product1");
    EXPECT_EQ (panel->getRowButton (0)->getButtonText(), "Download");
    // Orange "Download" is the state for a product with no installed version and no installer
    // file.
    EXPECT_EQ (panel->getRowButton (0)->findColour (juce::TextButton::buttonColourId), juce::Colours::orange);

    // Version cells filled (x 135 to 247 and 250 to 362), gaps between cells left clear.
    EXPECT_NE (image.getPixelAt (140, 36).getAlpha(), 0);
    EXPECT_NE (image.getPixelAt (300, 36).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (134, 36).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (248, 36).getAlpha(), 0);
    // Row 0 covers y 34 to 53, so y 55 falls in the 2 px gap before row 1.
    EXPECT_EQ (image.getPixelAt (140, 55).getAlpha(), 0); // between rows 0 and 1

    // Painting again makes no second set of controls.
    qvtest::paintToImage (*panel);
    EXPECT_EQ (panel->getNumRowButtons(), 22);
    // Exactly one link and one button per row: 22 + 22 = 44 children after a second paint.
    EXPECT_EQ (panel->getNumChildComponents(), 44);
}

TEST_F (PanelFixture, ButtonStatesFollowInstalledVersionAndInstallerFile)
{
    struct Case
    {
        const char* what;
        double installed; // < 0: not installed
        bool fileThere;
        const char* text;
        bool enabled;
        juce::Colour button, midtone;
        bool accentText;
        bool fileAfter;
    };
    // A default juce::Colour serves as the marker for "no midtone colour expected" in the table.
    const juce::Colour none;
    // The server offers 8.28. An older install gives "Install" or "Get Update" depending on the
    // file. An equal install gives a disabled "Up To Date". A newer or absent install gives orange
    // "Download" unless an installer is present.
    const Case cases[] = {
        { "older, installer here", 8.20, true, "Install", true, juce::Colours::blue, juce::Colours::green, true, true },
        { "older, no installer", 8.20, false, "Get Update", true, juce::Colours::green, juce::Colours::yellowgreen, false, false },
        { "same version", 8.28, true, "Up To Date", false, juce::Colours::orange, juce::Colours::lightgrey, false, false },
        { "newer than the server's", 9.0, false, "Download", true, juce::Colours::orange, none, false, false },
        { "not installed, installer here", -1.0, true, "Install", true, juce::Colours::orange, none, true, true },
        { "not installed, no installer", -1.0, false, "Download", true, juce::Colours::orange, none, false, false },
    };

    serveList ({ productJson ("Setup Tool", "8.28", link ("Setup%20Tool.exe")) });
    // The installer name is the link's last segment with %20 decoded to a space.
    const auto installer = updatesFolder.getChildFile ("Setup Tool.exe");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // userData belongs to the fixture and is shared across cases, so each case clears it
        // before setting its own version.
        userData.removeAllChildren (nullptr);
        if (c.installed >= 0)
            setInstalled ("SetupTool", c.installed);
        installer.deleteFile();
        if (c.fileThere)
            ASSERT_TRUE (installer.create().wasOk());

        // A fresh panel per case, so no state from the previous case's panel carries over.
        auto panel = openPanel (1);
        auto* button = panel->getRowButton (0);
        ASSERT_NE (button, nullptr);
        EXPECT_EQ (button->getButtonText(), c.text);
        EXPECT_EQ (button->isEnabled(), c.enabled);
        // The toggle state is on in every case, whatever the text or colour.
        EXPECT_TRUE (button->getToggleState());
        EXPECT_EQ (button->findColour (juce::TextButton::buttonColourId), c.button);
        if (c.midtone != none)
            EXPECT_EQ (button->findColour (StyleSheet::midtoneColourId), c.midtone);
        else
            EXPECT_FALSE (button->isColourSpecified (StyleSheet::midtoneColourId));
        if (c.accentText)
            EXPECT_EQ (button->findColour (juce::TextButton::textColourOffId), panel->findColour (StyleSheet::accentColourId));
        else
            EXPECT_FALSE (button->isColourSpecified (juce::TextButton::textColourOffId));
        // Only the up-to-date case removes an installer that was present before the panel opened.
        // In every other case the file stays as it was.
        EXPECT_EQ (installer.existsAsFile(), c.fileAfter);
        EXPECT_EQ (panel->isInstalled ("Setup Tool"), c.installed >= 0);
    }
}

TEST_F (PanelFixture, GetUpdateDownloadsTheInstallerUnderTheLinksLastName)
{
    setInstalled ("SetupTool", 8.2);
    server.setRoute ("/web/files/Setup%20Tool.exe", LocalHttpServer::Reply::text ("installer", 200, "application/octet-stream"));
    serveList ({ productJson ("Setup Tool", "8.28", link ("Setup%20Tool.exe")) });

    auto panel = openPanel (1);
    ASSERT_EQ (panel->getRowButton (0)->getButtonText(), "Get Update");
    // The handler is called directly, without simulating a mouse click on the button.
    panel->buttonClicked (panel->getRowButton (0));

    const auto installer = updatesFolder.getChildFile ("Setup Tool.exe");
    // Waits for the client to finish too, so the contents are not read while the file is still
    // being written.
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return installer.existsAsFile() && ! panel->getClient().isDownloading(); }));
    EXPECT_EQ (installer.loadFileAsString(), "installer");

    int gets = 0;
    for (const auto& r : server.getRequests())
        gets += r.path == "/web/files/Setup%20Tool.exe" ? 1 : 0;
    // Counts GETs of the installer path to show the click fetched it exactly once.
    EXPECT_EQ (gets, 1);

    // The download's reply empties the list; the next list shows "Install".
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return panel->getProducts().getNumChildren() == 0; }));
    // The 8000 ms allowance covers the client's wait before it asks for the list again, which the
    // empty-list test measures at about 5000 ms.
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return panel->getProducts().getNumChildren() == 1; }, 8000));
    qvtest::paintToImage (*panel);
    // With an older version installed and the installer now in place, the row shows the same
    // "Install" as the first state case.
    EXPECT_EQ (panel->getRowButton (0)->getButtonText(), "Install");
}

TEST_F (PanelFixture, LinksNamingNoFileDownloadNothingAndAFolderInTheWaySurvives)
{
    // A folder occupies the name an installer would take, holding a file that must survive.
    const auto folder = updatesFolder.getChildFile ("Folder Tool.exe");
    folder.getChildFile ("keep.txt").create();

    // Each tail names no usable file: empty, dot segments, an encoded "..", or a name already
    // taken by a folder.
    for (const auto* tail : { "", ".", "..", "a/.", "a/..", "%2E%2E", "Folder%20Tool.exe" })
    {
        SCOPED_TRACE (tail);
        EXPECT_EQ (AutoUpdaterUI::getInstallerFile (juce::URL (link (tail))), juce::File());
    }
    // Only the last segment counts, so the "sub/" part is dropped and %20 is decoded.
    EXPECT_EQ (AutoUpdaterUI::getInstallerFile (juce::URL (link ("sub/Setup%20Tool.exe"))), updatesFolder.getChildFile ("Setup Tool.exe"));

    serveList ({ productJson ("Dot", "2", link (".")), productJson ("Dots", "2", link ("..")),
                 productJson ("Folder Tool", "2", link ("Folder%20Tool.exe")) });
    auto panel = openPanel (3);
    const auto before = server.getRequests().size();
    for (int i = 0; i < 3; ++i)
        panel->buttonClicked (panel->getRowButton (i));
    // Pumps for 500 ms so any download started by the clicks would have reached the server by now.
    qvtest::pump (500);

    EXPECT_EQ (server.getRequests().size(), before);
    EXPECT_FALSE (panel->getClient().isDownloading());
    EXPECT_TRUE (folder.getChildFile ("keep.txt").existsAsFile());
    // Refusing these links leaves the updates folder itself in place.
    EXPECT_TRUE (updatesFolder.isDirectory());
}

TEST_F (PanelFixture, OpeningDeletesOnlyInstallersOlderThanThreeDays)
{
    const auto now = juce::Time::getCurrentTime();
    const auto make = [&] (const juce::String& path, double days) {
        const auto f = updatesFolder.getChildFile (path);
        f.getParentDirectory().createDirectory();
        f.create();
        f.setLastModificationTime (now - juce::RelativeTime::days (days));
        return f;
    };
    // 4 and 3.5 days are past the three-day limit, 2 days is not, and the text file is old but has
    // no installer extension.
    const auto oldExe = make ("old.exe", 4), oldPkg = make ("sub/old.pkg", 3.5), recent = make ("recent.exe", 2),
               other = make ("notes.txt", 10);
    // A folder with an installer extension, 10 days old, must not be treated as an installer.
    const auto folder = updatesFolder.getChildFile ("folder.exe");
    folder.createDirectory();
    folder.setLastModificationTime (now - juce::RelativeTime::days (10));

    // No pumping follows, so the removal happens inside the constructor.
    AutoUpdaterUI panel (nullptr, userData);
    EXPECT_FALSE (oldExe.exists());
    // The 3.5-day package sits in a subfolder, so the search reaches below the top level.
    EXPECT_FALSE (oldPkg.exists());
    EXPECT_TRUE (recent.existsAsFile());
    EXPECT_TRUE (other.existsAsFile());
    EXPECT_TRUE (folder.isDirectory());
}

TEST_F (PanelFixture, AnEmptyListIsAskedForAgainAtMostEveryFiveSeconds)
{
    server.setRoute ("updates/get_all_current_versions/", LocalHttpServer::Reply::text ("[]"));
    AutoUpdaterUI panel (nullptr, userData);
    // About 11 s allows a request at the start and after each 5000 ms wait. The time each reply
    // takes decides whether a third request fits, hence 2 to 3 below.
    qvtest::pump (11000);

    std::vector<double> times;
    for (const auto& r : server.getRequests())
        if (r.endpoint == "updates/get_all_current_versions/")
        {
            EXPECT_EQ (r.field ("OS"), "Windows");
            times.push_back (r.timeMs);
        }

    ASSERT_GE (times.size(), 2u);
    EXPECT_LE (times.size(), 3u);
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_GE (times[i] - times[i - 1], 4500.0); // the client waits 5000 ms after a reply; arrival times here jitter with a loaded machine

    image = qvtest::paintToImage (panel);
    EXPECT_TRUE (qvtest::anyPixelPainted (image)); // " Checking Online " and the headings
    // An empty list makes no rows, yet the panel still paints its heading and waiting text.
    EXPECT_EQ (panel.getNumRowButtons(), 0);
}

namespace
{
    // PATH holds only openers that record being run: nothing may start them.
    struct OpenerShim
    {
        // Each script appends its own name and arguments to record, so any launch through an
        // opener leaves a trace.
        explicit OpenerShim (const juce::File& folder) : bin (folder.getChildFile ("bin")), record (folder.getChildFile ("opened"))
        {
            bin.createDirectory();
            for (const auto* name : { "xdg-open", "x-www-browser", "sensible-browser", "gio", "gnome-open", "kde-open", "firefox" })
            {
                const auto f = bin.getChildFile (name);
                f.replaceWithText ("#!/bin/sh\necho \"$0 $*\" >> '" + record.getFullPathName() + "'\n", false, false, "\n");
                f.setExecutePermission (true);
            }
            // If PATH was unset, previous stays empty and the destructor sets PATH to an empty
            // string.
            if (auto* p = std::getenv ("PATH"))
                previous = p;
            // PATH is replaced rather than extended, so only the shim scripts can be found by
            // name.
            setenv ("PATH", bin.getFullPathName().toRawUTF8(), 1);
        }

        ~OpenerShim() { setenv ("PATH", previous.toRawUTF8(), 1); }

        juce::File bin, record;
        juce::String previous;
    };
} // namespace

TEST_F (PanelFixture, InstallRunsTheInstallerAndMovesTheModuleOnlyForThisProduct)
{
    OpenerShim shim (temp.folder);
    const auto marker = temp.folder.getChildFile ("marker");

    struct Case
    {
        const char* product;
        bool moves;
    };
    // The installer outlives the click, as a real one does: nothing of the module waits for it.
    const auto pidFile = temp.folder.getChildFile ("pid");
    // The script writes its pid, writes the marker, then sleeps 2 s so it is still running while
    // the process checks below run.
    const auto script = "#!/bin/sh\necho $$ > '" + pidFile.getFullPathName() + "'\necho ran > '" + marker.getFullPathName() + "'\nsleep 2\n";
    server.setRoute ("/web/files/Setup%20Tool.exe", LocalHttpServer::Reply::text (script, 200, "application/octet-stream"));
    const auto installer = updatesFolder.getChildFile ("Setup Tool.exe");

    // One product is not the running module's. The other matches the module file's name, and only
    // that one is expected to move the module.
    for (const auto& c : { Case { "Setup Tool", false }, Case { "QV Moravel", true } })
    {
        SCOPED_TRACE (c.product);
        marker.deleteFile();
        installer.deleteFile();
        messages.clear();
        serveList ({ productJson (c.product, "9", link ("Setup%20Tool.exe")) });

        // Fetched by "Download"; a downloaded file is no program until the user makes it one.
        {
            // The download panel lives only in this block, so it is destroyed before the install
            // panel opens.
            auto downloader = openPanel (1);
            downloader->buttonClicked (downloader->getRowButton (0));
            ASSERT_TRUE (qvtest::pumpUntil ([&] { return installer.existsAsFile() && ! downloader->getClient().isDownloading(); }));
        }
        EXPECT_EQ (installer.loadFileAsString(), script);
        // The test sets the execute bit itself, since the download alone does not make the file
        // runnable.
        installer.setExecutePermission (true);

        // Released because the SettingsWindow takes the panel, and hiding the window deletes both,
        // as checked after the click.
        auto* panel = openPanel (1).release();
        ASSERT_EQ (panel->getRowButton (0)->getButtonText(), "Install");
        juce::Component::SafePointer<juce::Component> window (new SettingsWindow ("Quenford Software Plugins", panel));
        juce::Component::SafePointer<juce::Component> panelAlive (panel);

        // A thread count taken before the click shows the install starts no thread that waits on
        // the installer.
        const int threadsBefore = qvtest::threadsOfThisProcess();
        const auto clicked = juce::Time::getMillisecondCounter();
        panel->buttonClicked (panel->getRowButton (0));
        // The script sleeps 2 s, so returning within 1 s shows the click does not wait for it to
        // end.
        EXPECT_LT (juce::Time::getMillisecondCounter() - clicked, 1000u);
        EXPECT_LE (qvtest::threadsOfThisProcess(), threadsBefore); // no thread waits for it
        EXPECT_TRUE (qvtest::pumpUntil ([&] { return marker.existsAsFile(); }));

        // Adopted by the system, not this process's child: an unload leaves nothing behind.
        const auto pid = (pid_t) pidFile.loadFileAsString().trim().getIntValue();
        ASSERT_GT (pid, 0);
        // Signal 0 only checks that the process exists, without disturbing it.
        EXPECT_EQ (::kill (pid, 0), 0);
        int status = 0;
        errno = 0;
        // waitpid failing with ECHILD shows the installer is not a child of this process.
        EXPECT_EQ (::waitpid (pid, &status, WNOHANG), -1);
        EXPECT_EQ (errno, ECHILD);
        // Runs the posted deletion of the window and panel.
        qvtest::deliverPosted();
        qvtest::pump (100);

        EXPECT_EQ (panelAlive, nullptr); // hidden: the window deleted itself and the panel
        EXPECT_EQ (window, nullptr);
        // The module file moves into tempFolder, and the quit message is shown, only for the
        // running module's own product.
        EXPECT_EQ (module.existsAsFile(), ! c.moves);
        EXPECT_EQ (tempFolder.getChildFile ("QV Moravel.so").existsAsFile(), c.moves);
        EXPECT_EQ (messages.contains ("You may need to quit the DAW to Install"), c.moves);
    }
    // No opener script ran in either case, so the installer was started without them.
    EXPECT_FALSE (shim.record.exists());
    EXPECT_EQ (server.countRequestsTo ("send_error_email/"), 0);
}

TEST_F (PanelFixture, AnInstallerThatCannotRunIsReportedAndDeleted)
{
    OpenerShim shim (temp.folder);
    const auto installer = updatesFolder.getChildFile ("Setup Tool.exe");
    installer.getParentDirectory().createDirectory();
    // Plain text without the execute bit, so starting it must fail.
    installer.replaceWithText ("not a program");
    serveList ({ productJson ("QV Moravel", "9", link ("Setup%20Tool.exe")) });

    auto panel = openPanel (1);
    // Made visible so the test can show that a failed install keeps the panel open.
    panel->setVisible (true);
    panel->buttonClicked (panel->getRowButton (0));

    // Checked with no pumping, so the failed installer is deleted during buttonClicked itself.
    EXPECT_FALSE (installer.exists());
    ASSERT_EQ (server.countRequestsTo ("send_error_email/"), 1);
    for (const auto& r : server.getRequests())
        if (r.endpoint == "send_error_email/")
        {
            EXPECT_EQ (r.field ("subject"), "ERROR");
            EXPECT_EQ (r.field ("message"), "Could not run installer");
        }
    // On failure the module file stays where it was.
    EXPECT_TRUE (module.existsAsFile());
    EXPECT_TRUE (panel->isVisible());
    qvtest::pump (200);
    EXPECT_FALSE (shim.record.exists());
}

TEST_F (PanelFixture, GetUpdatesMenuItemOpensThePanelInAFloatingWindow)
{
    serveList ({ productJson ("QV Moravel", "9", link ("x.exe")) });
    AP_Layout layout (nullptr);
    // The chosen item opens the updates window, as the checks that follow show.
    layout.menuItemChosen (5);

    // The overlay is a Screen whose content is a SettingsWindow whose content is the panel.
    auto* screen = dynamic_cast<Screen*> (layout.getLastOverlay());
    ASSERT_NE (screen, nullptr);
    auto* window = dynamic_cast<SettingsWindow*> (screen->getContent());
    ASSERT_NE (window, nullptr);
    // The window is 520 x 590, around the panel's 500 px width.
    EXPECT_EQ (window->getWidth(), 520);
    EXPECT_EQ (window->getHeight(), 590);
    EXPECT_EQ (window->getTitle(), "Quenford Software Plugins");
    auto* panel = dynamic_cast<AutoUpdaterUI*> (window->getContent());
    ASSERT_NE (panel, nullptr);
    EXPECT_NE (getSharedData()->autoUpdater, nullptr);
    // Opening the panel creates the shared auto updater but does not start its thread.
    EXPECT_FALSE (getSharedData()->autoUpdater->isThreadRunning());

    const auto windowImage = qvtest::paintToImage (*window);
    qvtest::writeSnapshot (windowImage, "updates_window");
    EXPECT_TRUE (qvtest::pumpUntil ([&] { return panel->getProducts().getNumChildren() == 1; }));

    // Deleting the screen removes it from the layout's overlays.
    delete screen;
    EXPECT_EQ (layout.getLastOverlay(), nullptr);
}

} // namespace AutoUpdaterUITestCases
