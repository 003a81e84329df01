#include "ui/toolkit/DisplayWindow.h"

#include "core/ChildTestProcess.h"
#include "support/LookSupport.h"
#include "support/PrivateXServer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>

namespace DisplayWindowTestCases
{

using SafePopup = juce::Component::SafePointer<DisplayWindow>;

TEST (DisplayWindow, ShowsCentredOnTheMainDisplayAndGoesAboutTwoSecondsLater)
{
    qvtest::OwnedLook o (true);
    SafePopup popup (new DisplayWindow ("Preset Saved"));
    EXPECT_EQ (popup->getBounds().getWidth(), 260);
    EXPECT_EQ (popup->getBounds().getHeight(), 60);
    EXPECT_FALSE (popup->isShownOnDesktop());
    bool clicks = true, childClicks = true;
    popup->getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks || childClicks);
    EXPECT_FALSE (popup->getWantsKeyboardFocus());

    ASSERT_TRUE (qvtest::pumpUntil ([&] { return popup == nullptr || popup->isShownOnDesktop(); }, 2000));
    const auto firstTick = juce::Time::getMillisecondCounterHiRes();
    ASSERT_NE (popup.getComponent(), nullptr);
    // Centred on the stand-in main display (it shrinks about its centre from here on).
    EXPECT_NEAR (popup->getBounds().getCentreX(), 960, 1);
    EXPECT_NEAR (popup->getBounds().getCentreY(), 540, 1);

    qvtest::writeSnapshot (qvtest::paintToImage (*popup), "popup");

    ASSERT_TRUE (qvtest::pumpUntil ([&] { return popup == nullptr; }, 4000));
    const auto lived = juce::Time::getMillisecondCounterHiRes() - firstTick;
    EXPECT_GE (lived, 2000.0);
    EXPECT_LE (lived, 2200.0);
}

TEST (DisplayWindow, LongTextsAreCut)
{
    const auto long1000 = juce::String::repeatedString ("x", 1000);
    auto popup = std::make_unique<DisplayWindow> (long1000);
    EXPECT_EQ (popup->getText().length(), 201);
    EXPECT_TRUE (popup->getText().endsWith (juce::String::charToString ((juce::juce_wchar) 0x2026)));
    EXPECT_EQ (popup->getWidth(), 3095);
    EXPECT_EQ (popup->getHeight(), 60);

    EXPECT_EQ (DisplayWindow::shortened ("Preset Saved"), "Preset Saved");
    EXPECT_EQ (DisplayWindow::shortened (juce::String::repeatedString ("y", 200)).length(), 200);
}

TEST (DisplayWindow, BackgroundDarkensToBlackOverFifteenTicks)
{
    qvtest::OwnedLook o (true);
    o.look->setColourScheme (juce::Colours::black, 1.0f, 0.0f);
    auto popup = std::make_unique<DisplayWindow> ("");
    EXPECT_EQ (popup->getBounds().getWidth(), 80);

    // Before the first tick: c1 = mid tone (0xff664f4f) with hue + 0.2 and brightness x 0.8.
    EXPECT_TRUE (qvtest::pixelNear (qvtest::paintToImage (*popup), 26, 20, 0xff4e523f));
    popup->ticks = 15.0f;
    EXPECT_TRUE (qvtest::pixelNear (qvtest::paintToImage (*popup), 26, 20, 0xff000000));
    popup->ticks = 40.0f; // past the end it stays black
    EXPECT_TRUE (qvtest::pixelNear (qvtest::paintToImage (*popup), 26, 20, 0xff000000));
}

TEST (DisplayWindow, APopupOnAPanelMovesToTheDesktopWhereItIs)
{
    qvtest::OwnedLook o;
    juce::Component panel;
    panel.setBounds (100, 200, 400, 300);
    SafePopup popup (new DisplayWindow ("Saved"));
    panel.addAndMakeVisible (*popup);
    popup->centreWithSize (popup->getWidth(), popup->getHeight());
    const auto onScreen = popup->getScreenBounds();

    SafePopup other (new DisplayWindow ("Other")); // lives and dies on its own
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return popup->isShownOnDesktop(); }, 2000));
    EXPECT_EQ (popup->getParentComponent(), nullptr);
    EXPECT_EQ (popup->getBounds().getCentre(), onScreen.getCentre());

    ASSERT_TRUE (qvtest::pumpUntil ([&] { return popup == nullptr && other == nullptr; }, 4000));
    EXPECT_EQ (panel.getNumChildComponents(), 0);
}

//==============================================================================
namespace
{
    // The X servers this process has a connection to: the peers of its sockets that are an X
    // server's local socket ("/tmp/.X11-unix/X<n>", "@" before an abstract one) or TCP port.
    std::vector<std::string> xServerConnections()
    {
        std::vector<std::string> found;
        DIR* fds = ::opendir ("/proc/self/fd");
        if (fds == nullptr)
            return { "unreadable /proc/self/fd" };
        while (const auto* entry = ::readdir (fds))
        {
            const int fd = std::atoi (entry->d_name);
            struct stat info;
            if (entry->d_name[0] == '.' || ::fstat (fd, &info) != 0 || ! S_ISSOCK (info.st_mode))
                continue;

            sockaddr_storage peer {};
            socklen_t length = sizeof (peer);
            if (::getpeername (fd, reinterpret_cast<sockaddr*> (&peer), &length) != 0)
                continue;

            if (peer.ss_family == AF_UNIX)
            {
                const auto& address = reinterpret_cast<const sockaddr_un&> (peer);
                const auto pathLength = length > offsetof (sockaddr_un, sun_path) ? length - offsetof (sockaddr_un, sun_path) : 0;
                std::string path (address.sun_path, pathLength);
                if (! path.empty() && path[0] == '\0')
                    path[0] = '@';
                path = path.c_str();
                if (path.find ("/.X11-unix/X") != std::string::npos)
                    found.push_back (path);
            }
            else if (peer.ss_family == AF_INET || peer.ss_family == AF_INET6)
            {
                const auto port = ntohs (peer.ss_family == AF_INET ? reinterpret_cast<const sockaddr_in&> (peer).sin_port
                                                                   : reinterpret_cast<const sockaddr_in6&> (peer).sin6_port);
                if (port >= 6000 && port < 6064)
                    found.push_back ("tcp:" + std::to_string (port));
            }
        }
        ::closedir (fds);
        return found;
    }

    std::string connectionsFile() { return std::string (std::getenv ("HOME")) + "/x-connections"; }
} // namespace

// The child's side: asks for the displays (JUCE connects to its X server then) and, with no
// connection, shows a popup on the desktop as many tests do; writes the X servers it is connected
// to, one a line. (A window on a bare server would need the atoms a desktop defines, see
// support/XWindowSupport.h, so the child handed a server shows none.)
TEST (HeadlessProgramChild, DISABLED_ShowsAPopup)
{
    if (qvtest::childJob() != "popup")
        GTEST_SKIP() << "runs only as a child of the headless test";

    juce::ignoreUnused (juce::Desktop::getInstance().getDisplays());
    auto connections = xServerConnections();
    if (connections.empty())
    {
        qvtest::OwnedLook o (true);
        SafePopup popup (new DisplayWindow ("Preset Saved"));
        ASSERT_TRUE (qvtest::pumpUntil ([&] { return popup == nullptr || popup->isShownOnDesktop(); }, 2000));
        qvtest::pump (50);
        connections = xServerConnections();
        delete popup.getComponent();
    }
    std::ofstream out (connectionsFile());
    for (const auto& c : connections)
        out << c << "\n";
}

// A test program opens no X connection whatever DISPLAY its caller gave it, also with a server on
// ":0", where JUCE looks when DISPLAY is empty or missing. Only a child that a test hands a private
// server of its own (as the real-window tests do) connects to it.
TEST (HeadlessProgram, OpensNoXConnectionWhateverTheCallersDisplay)
{
    if (qvtest::PrivateXServer::findProgram ("Xvfb").empty())
        GTEST_SKIP() << "no Xvfb";

    // A server of its own for each case, since one ends with its last client: on ":0" when that is
    // free and the server can be kept to holders of its cookie (other programs that meet it there
    // meanwhile are turned away), on another display otherwise.
    const auto startServer = [] {
        std::unique_ptr<qvtest::PrivateXServer> server;
        if (qvtest::PrivateXServer::isFree (0) && ! qvtest::PrivateXServer::findProgram ("xauth").empty())
        {
            server = std::make_unique<qvtest::PrivateXServer> (false, 640, 480, 0);
            if (! server->isRunning() || ! server->needsItsCookie())
                server.reset();
        }
        if (server == nullptr)
            server = std::make_unique<qvtest::PrivateXServer> (false, 640, 480);
        return server;
    };

    enum class Given { named, empty, namedWithAnotherPrivateOne, handed };
    const struct
    {
        const char* what;
        Given display;
    } cases[] = {
        { "the caller's DISPLAY names the server", Given::named },
        { "an empty DISPLAY, where JUCE tries \":0.0\"", Given::empty },
        { "a private display named for another one", Given::namedWithAnotherPrivateOne },
        { "handed the private server", Given::handed },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto server = startServer();
        ASSERT_TRUE (server->isRunning()) << server->lastError();
        SCOPED_TRACE ("X server on " + server->display());

        // The server's cookie in every case, so that a connection would be let in.
        auto environment = server->environment();
        for (auto& e : environment)
        {
            if (c.display == Given::empty && e.rfind ("DISPLAY=", 0) == 0)
                e = "DISPLAY=";
            if (e.rfind (std::string (qvtest::privateDisplayVariable) + "=", 0) == 0)
            {
                if (c.display == Given::named || c.display == Given::empty)
                    e = std::string (qvtest::privateDisplayVariable) + "=";
                else if (c.display == Given::namedWithAnotherPrivateOne)
                    e = std::string (qvtest::privateDisplayVariable) + "=:99999";
            }
        }

        std::remove (connectionsFile().c_str());
        const int status = qvtest::runChildTest ("HeadlessProgramChild.DISABLED_ShowsAPopup", "popup", environment);
        ASSERT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << status;

        std::vector<std::string> connections;
        std::ifstream in (connectionsFile());
        ASSERT_TRUE (in.good());
        for (std::string line; std::getline (in, line);)
            connections.push_back (line);

        if (c.display != Given::handed)
        {
            EXPECT_TRUE (connections.empty()) << connections.front();
        }
        else
        {
            const auto socket = "/tmp/.X11-unix/X" + server->display().substr (1);
            ASSERT_FALSE (connections.empty());
            for (const auto& connection : connections)
                EXPECT_TRUE (connection == socket || connection == "@" + socket) << connection;
        }
    }
    std::remove (connectionsFile().c_str());
}

} // namespace DisplayWindowTestCases
