#include "HostTestSupport.h"

#include "core/ChildTestProcess.h"
#include "support/LookSupport.h"
#include "support/ModuleTestHook.h"
#include "support/PrivateXServer.h"
#include "support/XWindowSupport.h"
#include "web/LocalHttpServer.h"

#include <cerrno>
#include <csignal>
#include <sys/wait.h>

// An installer started from the product's editor through the built VST3, by a user's clicks on a
// private X server (main menu, "Get Updates", "Download", then "Install"), still running when
// the host closes the editor and unloads the module: the installer is no child of the host, no
// thread of the module is left, the host's process ends at once and the installer runs to its end.
namespace vst3_install_tests
{
    // The editor's main menu button, and the updates panel's first row button, in the panel's
    // window (a 500 x 550 panel below the window's 30 px title, 10 px in).
    const juce::Point<int> menuButtonCentre { 665, 13 };
    constexpr int menuRowHeight = 25;
    constexpr int getUpdatesRow = 3;
    const juce::Point<int> rowButtonCentre { 10 + 365 + 56, 30 + 34 + 10 };
    const juce::Point<int> panelWindowSize { 520, 590 };

    constexpr int installerSeconds = 2;

    juce::File reportFile (const juce::File& home) { return home.getChildFile ("install-report.txt"); }
    juce::File installerPidFile (const juce::File& home) { return home.getChildFile ("installer-pid"); }
    juce::File installerDoneFile (const juce::File& home) { return home.getChildFile ("installer-done"); }

    // The threads of this process by name ("name" per line, sorted).
    juce::StringArray threadNames()
    {
        juce::StringArray names;
        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
            names.add (task.getChildFile ("comm").loadFileAsString().trim());
        names.sort (false);
        return names;
    }

    // A press and a release where a user clicks, with the message loop running between them (the
    // module reads its X events there).
    void click (qvtest::xwindow::Pointer& pointer, juce::Point<int> where)
    {
        pointer.moveTo (where);
        qvtest::pump (80);
        pointer.press (true);
        qvtest::pump (80);
        pointer.press (false);
        qvtest::pump (80);
    }
} // namespace vst3_install_tests

TEST (Vst3InstallChild, DISABLED_InstallThenUnload)
{
    using namespace vst3_install_tests;
    namespace xw = qvtest::xwindow;
    if (qvtest::childJob() != "installThenUnload")
        GTEST_SKIP() << "runs only as a child of the install host test";

    XInitThreads();
    XSetErrorHandler (xw::recordXError);

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    juce::StringArray report;
    const auto finish = [&] (const juce::String& failure)
    {
        report.add ("failure " + failure);
        reportFile (home).replaceWithText (report.joinIntoString ("\n") + "\n");
        std::_Exit (3);
    };

    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        finish ("no X connection");
    xw::testConnection = display;
    xw::defineDesktopAtoms (display);
    xw::Pointer pointer (display);
    report.add ("xtest " + juce::String ((int) pointer.usesXTest()));

    const auto threadsBeforeLoad = threadNames();
    const auto installer = updatesFolder.getChildFile ("Setup Tool.exe");
    pid_t installerPid = 0;
    {
        auto instance = hosttest::load();
        if (instance == nullptr)
            finish ("no instance");
        auto editor = hosttest::openEditorWindow (*instance);
        if (editor == nullptr || editor->getPeer() == nullptr)
            finish ("no editor window");
        const auto editorWindow = (Window) (juce::pointer_sized_uint) editor->getPeer()->getNativeHandle();
        if (! qvtest::pumpUntil ([&] { return editor->getWidth() == 678 && xw::isViewable (display, editorWindow); }, 3000))
            finish ("editor not shown");
        qvtest::pump (500); // the module's view and its first paint

        // The main menu: its window is the largest new one; "Get Updates" is its fourth row.
        auto windows = xw::viewableTopLevels (display);
        click (pointer, xw::screenPosition (display, editorWindow) + menuButtonCentre);
        xw::TopLevel menu;
        if (! qvtest::pumpUntil ([&] { menu = xw::largestNewTopLevel (display, windows); return menu.window != 0; }, 3000))
            finish ("no menu window");
        qvtest::pump (300); // a menu takes no release in its first 250 ms
        const int border = (menu.bounds.getHeight() - 4 * menuRowHeight) / 2;
        report.add ("menu " + menu.bounds.toString());
        click (pointer, { menu.bounds.getCentreX(), menu.bounds.getY() + border + getUpdatesRow * menuRowHeight + menuRowHeight / 2 });

        // The updates panel, centred in an overlay over the whole screen.
        xw::TopLevel overlay;
        if (! qvtest::pumpUntil ([&] {
                overlay = xw::largestNewTopLevel (display, windows);
                return overlay.bounds.getWidth() >= 1000;
            }, 3000))
            finish ("no updates panel");
        report.add ("overlay " + overlay.bounds.toString());
        const auto panelWindow = overlay.bounds.getPosition() + (overlay.bounds.getBottomRight() - overlay.bounds.getPosition() - panelWindowSize) / 2;
        const auto rowButton = panelWindow + rowButtonCentre;

        // "Download" once the list has come (the download is trickled: it is under way long
        // before it ends); a user then makes the file a program.
        const auto part = installer.getSiblingFile (installer.getFileName() + ".part");
        if (! qvtest::pumpUntil ([&] {
                if (! part.exists() && ! installer.exists())
                    click (pointer, rowButton);
                return part.exists() || installer.exists();
            }, 10000))
            finish ("no download");
        if (auto shot = xw::grab (display, overlay.window); shot.isValid())
            qvtest::writeSnapshot (shot.getClippedImage ({ panelWindow.x - overlay.bounds.getX(), panelWindow.y - overlay.bounds.getY(), panelWindowSize.x, panelWindowSize.y }),
                                   "vst3-install-panel");
        if (! qvtest::pumpUntil ([&] { return installer.existsAsFile() && ! part.exists(); }, 10000))
            finish ("download not finished");
        installer.setExecutePermission (true);

        // "Install" once the list is back (the download's reply emptied it).
        if (! qvtest::pumpUntil ([&] {
                if (! installerPidFile (home).existsAsFile())
                    click (pointer, rowButton);
                return installerPidFile (home).existsAsFile();
            }, 15000))
            finish ("installer not started");
        qvtest::pumpUntil ([&] { return installerPidFile (home).loadFileAsString().trim().getIntValue() > 0; }, 2000);
        installerPid = (pid_t) installerPidFile (home).loadFileAsString().trim().getIntValue();

        // Not this process's child: nothing here waits for it or reaps it.
        int status = 0;
        errno = 0;
        const bool notOurChild = installerPid > 0 && ::waitpid (installerPid, &status, WNOHANG) == -1 && errno == ECHILD;
        report.add ("installerNotOurChild " + juce::String ((int) notOurChild));

        // The panel went when the installer started; the user closes the editor.
        report.add ("panelClosed " + juce::String ((int) qvtest::pumpUntil ([&] { return ! xw::isViewable (display, overlay.window); }, 2000)));
        editor.reset();
        qvtest::pump (100);
    }

    // The instance is gone; JUCE's host unloads the module as a host does (factory released,
    // ModuleExit, dlclose), with the installer still running.
    qvtest::pump (200);
    report.add ("threadsBeforeUnload " + threadNames().joinIntoString (","));
    qvtest::markModuleEvent ("exit entry");
    juce::DeletedAtShutdown::deleteAll();
    qvtest::markModuleEvent ("closed");

    report.add ("threadsBeforeLoad " + threadsBeforeLoad.joinIntoString (","));
    report.add ("threadsAfterUnload " + threadNames().joinIntoString (","));
    report.add ("installerRunningAtEnd " + juce::String ((int) (installerPid > 0 && ::kill (installerPid, 0) == 0 && ! installerDoneFile (home).exists())));
    report.add ("xErrors " + juce::String (xw::xErrors.load()) + " " + juce::String (xw::firstErrorCode.load()) + " " + juce::String (xw::firstErrorRequest.load()));
    juce::StringArray events;
    for (const auto& e : qvtest::moduleEvents())
        events.add (e);
    report.add ("events " + events.joinIntoString (","));
    XCloseDisplay (display);
    report.add ("end " + juce::String (juce::Time::currentTimeMillis()));
    reportFile (home).replaceWithText (report.joinIntoString ("\n") + "\n");

    // The process ends the ordinary way, running the static destructors.
}

TEST (Vst3Install, AnInstallerStartedFromTheEditorOutlivesTheUnloadAndHoldsNothingUp)
{
    using namespace vst3_install_tests;
    if (qvtest::PrivateXServer::findProgram ("Xvfb").empty())
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): the editor cannot be shown in a real window";

    qvtest::PrivateXServer xServer (false); // no GLX: no OpenGL context and no rasteriser threads
    ASSERT_TRUE (xServer.isRunning()) << xServer.lastError();

    LocalHttpServer web;
    hosttest::ChildHome home (web.getBaseUrl(), "Vst3InstallChild.DISABLED_InstallThenUnload");
    const auto folder = home.home.folder;

    // Another product of the maker (an update of this one would move the built module aside).
    const auto script = "#!/bin/sh\necho $$ > '" + installerPidFile (folder).getFullPathName() + "'\nsleep " + juce::String (installerSeconds)
                        + "\necho done > '" + installerDoneFile (folder).getFullPathName() + "'\n";
    auto file = LocalHttpServer::Reply::text (script, 200, "application/octet-stream");
    file.trickleBytesPerSecond = script.length(); // one second under way
    web.setRoute ("/web/files/Setup%20Tool.exe", file);
    web.setRoute ("updates/get_all_current_versions/",
                  LocalHttpServer::Reply::text ("[{\"product\": \"Setup Tool\", \"version\": \"9\", \"download\": \"" + web.getWebBaseUrl()
                                                + "files/Setup%20Tool.exe\"}]"));

    const auto status = home.run ("installThenUnload", xServer.environment(), 60000);
    const auto ended = juce::Time::currentTimeMillis();

    juce::StringPairArray values;
    for (const auto& line : juce::StringArray::fromLines (reportFile (folder).loadFileAsString()))
        if (line.isNotEmpty())
            values.set (line.upToFirstOccurrenceOf (" ", false, false), line.fromFirstOccurrenceOf (" ", false, false));
    const bool doneAtChildEnd = installerDoneFile (folder).exists();

    // The installer runs to its end after the host's process has gone.
    const bool installerDone = qvtest::pumpUntil ([&] { return installerDoneFile (folder).existsAsFile(); }, (installerSeconds + 3) * 1000);

    ASSERT_TRUE (WIFEXITED (status)) << "child ended by signal " << (WIFSIGNALED (status) ? WTERMSIG (status) : 0);
    ASSERT_EQ (WEXITSTATUS (status), 0) << "child's report: " << values.getDescription();

    // Started by "Install" as no child of the host, still running when the module was unloaded,
    // and to its end afterwards.
    EXPECT_EQ (values["installerNotOurChild"], "1");
    EXPECT_EQ (values["panelClosed"], "1");
    EXPECT_EQ (values["installerRunningAtEnd"], "1");
    EXPECT_FALSE (doneAtChildEnd);
    EXPECT_TRUE (installerDone);
    EXPECT_EQ (web.countRequestsTo ("send_error_email/"), 0);

    // The process ended at once after the unload, long before the installer did.
    const auto exitTook = ended - values["end"].getLargeIntValue();
    EXPECT_LT (exitTook, 1500) << "ms from the end of the test to the end of the process";
    std::cout << "[          ] clicks " << (values["xtest"] == "1" ? "through XTEST" : "as sent events") << "; menu at " << values["menu"]
              << "; overlay at " << values["overlay"] << "; the process ended " << exitTook << " ms after the unload" << std::endl;

    // Nothing of the module was kept or left running: the last instance let the shared data go
    // with no job running, and no thread remains that was not there before the module came.
    const auto events = juce::StringArray::fromTokens (values["events"], ",", {});
    EXPECT_FALSE (events.contains ("unload kept")) << values["events"];
    EXPECT_TRUE (events.contains ("unload free")) << values["events"];
    auto left = juce::StringArray::fromTokens (values["threadsAfterUnload"], ",", {});
    for (const auto& t : juce::StringArray::fromTokens (values["threadsBeforeLoad"], ",", {}))
        left.remove (left.indexOf (t)); // one of each name
    EXPECT_TRUE (left.isEmpty()) << "threads left after the unload: " << left.joinIntoString (", ")
                                 << " (before the unload: " << values["threadsBeforeUnload"] << ")";
    EXPECT_EQ (values["xErrors"].getIntValue(), 0) << "error code, request: " << values["xErrors"];
}
