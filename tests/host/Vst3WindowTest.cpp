#include "HostTestSupport.h"

#include "core/ChildTestProcess.h"
#include "support/LookSupport.h"
#include "support/PrivateXServer.h"
#include "support/ProductHost.h"
#include "support/XWindowSupport.h"
#include "web/LocalHttpServer.h"

#include <atomic>
#include <iterator>
#include <thread>
#include <sys/wait.h>

// The product's editor through the built VST3, shown by the host as a top-level window on a
// private X server, read back from the server. The window lives in a child process: DISPLAY
// and the X connections are process-wide, and the other tests of this program stay headless.
namespace vst3_window_tests
{
    constexpr int expectedWidth = 678;
    constexpr int expectedHeight = 314;
    constexpr int headerHeight = 24; // the veil never covers the top row
    constexpr int openings = 10;

    using qvtest::xwindow::countWindows;
    using qvtest::xwindow::defineDesktopAtoms;
    using qvtest::xwindow::firstErrorCode;
    using qvtest::xwindow::firstErrorRequest;
    using qvtest::xwindow::grab;
    using qvtest::xwindow::parentOf;
    using qvtest::xwindow::recordXError;
    using qvtest::xwindow::testConnection;
    using qvtest::xwindow::xErrors;

    // The window once its picture has stopped changing (the plug-in repaints a change in parts,
    // on its own timers); the last grab when it still changes after `timeoutMs`.
    juce::Image settledGrab (Display* display, Window window, int timeoutMs = 1500)
    {
        auto last = grab (display, window);
        qvtest::pumpUntil ([&]
        {
            qvtest::pump (60);
            auto next = grab (display, window);
            const bool same = next.isValid() && last.isValid() && qvtest::samePixels (next, last);
            last = next;
            return same;
        }, timeoutMs);
        return last;
    }

    // Header pixels (y < 24, outside the load meter, whose figure moves) further than
    // `tolerance` per channel from the reference; `first` describes the first of them.
    int headerMismatches (const juce::Image& window, const juce::Image& reference, int tolerance, juce::String& first)
    {
        const juce::Rectangle<int> meter (600, 0, 56, headerHeight);
        first.clear();
        int count = 0;
        for (int y = 0; y < headerHeight; ++y)
            for (int x = 0; x < juce::jmin (window.getWidth(), reference.getWidth()); ++x)
            {
                if (meter.contains (x, y))
                    continue;
                const auto a = window.getPixelAt (x, y);
                const auto b = reference.getPixelAt (x, y);
                const auto off = [tolerance] (juce::uint8 u, juce::uint8 v) { return std::abs ((int) u - (int) v) > tolerance; };
                if (off (a.getRed(), b.getRed()) || off (a.getGreen(), b.getGreen()) || off (a.getBlue(), b.getBlue()))
                {
                    if (count++ == 0)
                        first = "(" + juce::String (x) + ", " + juce::String (y) + ") shows " + a.toDisplayString (false)
                                + ", the editor paints " + b.toDisplayString (false);
                }
            }
        return count;
    }

    // Points of the panel where the frame's light adds nothing (its transparent ring at 0.3 of
    // the way from the centre to a corner), so that a veil shows there as painted.
    std::vector<juce::Point<int>> unlitPanelPoints (int width, int height)
    {
        const juce::Point<float> c (width / 2.0f, height / 2.0f);
        const float r = 0.3f * c.getDistanceFromOrigin();
        std::vector<juce::Point<int>> points;
        for (float degrees : { 0.0f, 60.0f, 90.0f, 135.0f, 180.0f, 250.0f })
        {
            const auto a = juce::degreesToRadians (degrees);
            const auto p = (c + juce::Point<float> (std::cos (a), std::sin (a)) * r).roundToInt();
            if (p.y > headerHeight + 2)
                points.push_back (p);
        }
        return points;
    }

    bool near (juce::Colour a, juce::Colour b, int tolerance)
    {
        return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
            && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
    }

    // Veiled points: not `clear` under the base colour at `alpha`. The count of the others.
    int unveiledPoints (const juce::Image& veiled, const juce::Image& clear, juce::Colour base, int alpha, int tolerance, juce::String& first)
    {
        first.clear();
        int count = 0;
        for (auto p : unlitPanelPoints (clear.getWidth(), clear.getHeight()))
        {
            const auto below = clear.getPixelAt (p.x, p.y);
            const auto expected = below.interpolatedWith (base.withAlpha (1.0f), (float) alpha / 255.0f);
            const auto shown = veiled.getPixelAt (p.x, p.y);
            if (! near (shown, expected, tolerance) && count++ == 0)
                first = p.toString() + " shows " + shown.toDisplayString (false) + ", expected " + expected.toDisplayString (false);
        }
        return count;
    }

    // Header pixels that differ between two pictures of the window, leaving out the power switch
    // (it shows its own state) and the load meter.
    int headerChanges (const juce::Image& a, const juce::Image& b, int tolerance)
    {
        int count = 0;
        for (int y = 0; y < headerHeight; ++y)
            for (int x = 24; x < juce::jmin (a.getWidth(), b.getWidth()); ++x)
                if ((x < 600 || x >= 656) && ! near (a.getPixelAt (x, y), b.getPixelAt (x, y), tolerance))
                    ++count;
        return count;
    }

    // What the child measured, one "key value" line each, in its HOME.
    juce::File reportFile (const juce::File& home) { return home.getChildFile ("window-report.txt"); }

    struct Counts
    {
        int xWindows = 0, desktopComponents = 0, threads = 0;
        juce::String toString() const
        {
            return juce::String (xWindows) + " " + juce::String (desktopComponents) + " " + juce::String (threads);
        }
    };

    Counts countNow (Display* display)
    {
        return { countWindows (display, DefaultRootWindow (display)), juce::Desktop::getInstance().getNumComponents(),
                 qvtest::threadsOfThisProcess() };
    }

    // A child's report: the first word of each line, and the rest.
    juce::StringPairArray readReport (const juce::File& file)
    {
        juce::StringPairArray values;
        for (const auto& line : juce::StringArray::fromLines (file.loadFileAsString()))
            if (line.isNotEmpty())
                values.set (line.upToFirstOccurrenceOf (" ", false, false), line.fromFirstOccurrenceOf (" ", false, false));
        return values;
    }

    // The numbers of one report line; at least four, -1 for those missing.
    juce::Array<int> numbersOf (const juce::StringPairArray& values, const char* key)
    {
        juce::Array<int> result;
        for (const auto& token : juce::StringArray::fromTokens (values[key], " ", {}))
            result.add (token.getIntValue());
        while (result.size() < 4)
            result.add (-1);
        return result;
    }

    std::vector<Window> childrenOf (Display* display, Window window)
    {
        std::vector<Window> found;
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, window, &root, &parent, &children, &count) != 0 && children != nullptr)
        {
            found.assign (children, children + count);
            XFree (children);
        }
        return found;
    }

    // The host's top-level window holds its embedding window, which holds the plug-in's window;
    // JUCE makes an OpenGL context's own window inside the plug-in's. Zero for what is not there.
    struct HostWindows
    {
        Window embedding = 0, plugin = 0, openGL = 0;
    };

    HostWindows hostWindowsBelow (Display* display, Window topLevel)
    {
        HostWindows found;
        for (auto embedding : childrenOf (display, topLevel))
            for (auto plugin : childrenOf (display, embedding))
            {
                found = { embedding, plugin, 0 };
                if (const auto inside = childrenOf (display, plugin); ! inside.empty())
                    found.openGL = inside.front();
                return found;
            }
        return found;
    }

    // The window's pixel at (x, y) as the server holds it (its RGB bits), or 0.
    unsigned long pixelAt (Display* display, Window window, int x, int y)
    {
        XSync (display, False);
        auto* image = XGetImage (display, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return 0;
        const auto pixel = XGetPixel (image, 0, 0) & 0xffffff;
        XDestroyImage (image);
        return pixel;
    }
} // namespace vst3_window_tests

TEST (Vst3WindowChild, DISABLED_EditorInARealWindow)
{
    using namespace vst3_window_tests;
    const auto job = qvtest::childJob();
    if (job != "vst3WindowGL" && job != "vst3WindowSoftware")
        GTEST_SKIP() << "runs only as a child of the real-window host test";

    // Through an OpenGL context (Mesa's software GL behind Xvfb's GLX) blends round differently
    // from painting into an image, by up to 4 at edges and in gradients.
    const int tolerance = job == "vst3WindowGL" ? 4 : 2;

    XInitThreads();
    XSetErrorHandler (recordXError);

    juce::StringArray report;
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto finish = [&] (int code)
    {
        report.add ("xErrors " + juce::String (xErrors.load()) + " " + juce::String (firstErrorCode.load()) + " "
                    + juce::String (firstErrorRequest.load()));
        reportFile (home).replaceWithText (report.joinIntoString ("\n") + "\n");
        std::_Exit (code);
    };

    // A connection of the test's own, to read what the server holds.
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        finish (3);
    testConnection = display;
    defineDesktopAtoms (display);

    {
        auto instance = hosttest::load();
        if (instance == nullptr)
            finish (2);

        // The same editor painted in this process from the same HOME: what the window should show.
        juce::Image reference;
        juce::Colour base;
        {
            qvtest::ProductHost product;
            std::unique_ptr<juce::AudioProcessorEditor> editor (product.processor->createEditor());
            qvtest::pump (100);
            reference = qvtest::paintToImage (*editor);
            report.add ("editorSize " + juce::String (editor->getWidth()) + " " + juce::String (editor->getHeight()));
            base = editor->findColour (StyleSheet::baseColourId);
        }
        qvtest::pump (100);

        Counts before, afterFirst;
        before = countNow (display);
        int shownOpenings = 0, windowsWhileOpen = 0;

        for (int opening = 0; opening < openings; ++opening)
        {
            auto editor = hosttest::openEditorWindow (*instance);
            if (editor == nullptr || editor->getPeer() == nullptr)
                finish (4);

            // Shown: the host's window has the editor's size and holds as many windows as the first.
            const auto handle = (Window) (juce::pointer_sized_uint) editor->getPeer()->getNativeHandle();
            if (qvtest::pumpUntil ([&]
                {
                    return editor->getWidth() == expectedWidth && editor->getHeight() == expectedHeight
                        && (opening == 0 || countWindows (display, DefaultRootWindow (display)) == windowsWhileOpen);
                }, 2000))
                ++shownOpenings;

            if (opening == 0)
            {
                report.add ("windowSize " + juce::String (editor->getWidth()) + " " + juce::String (editor->getHeight()));

                XWindowAttributes attributes {};
                XSync (display, False);
                XGetWindowAttributes (display, handle, &attributes);
                report.add ("serverWindow " + juce::String (attributes.width) + " " + juce::String (attributes.height) + " "
                            + juce::String ((int) (attributes.map_state == IsViewable)) + " "
                            + juce::String ((int) (parentOf (display, handle) == DefaultRootWindow (display))));

                // The plug-in paints on its own timers: wait until the header shows what the editor paints.
                juce::Image shown;
                juce::String firstMismatch;
                int mismatches = -1;
                qvtest::pumpUntil ([&]
                {
                    shown = grab (display, handle);
                    mismatches = shown.isValid() ? headerMismatches (shown, reference, tolerance, firstMismatch) : -1;
                    return mismatches == 0;
                }, 3000);
                report.add ("header " + juce::String (mismatches) + " " + firstMismatch);

                // The host switches the processor on or off: the panel is veiled in the window
                // (base colour at 0xBF), the header row never.
                auto* enabled = hosttest::parameterNamed (*instance, "Enabled");
                if (enabled == nullptr)
                    finish (5);
                const bool wasOn = enabled->getValue() >= 0.5f;
                juce::Image on = shown, off = shown;
                juce::String firstVeilMismatch;
                int veilMismatches = -1;
                hosttest::setParameter (*enabled, wasOn ? 0.0f : 1.0f);
                qvtest::pumpUntil ([&]
                {
                    (wasOn ? off : on) = settledGrab (display, handle);
                    veilMismatches = on.isValid() && off.isValid() ? unveiledPoints (off, on, base, 0xBF, tolerance, firstVeilMismatch) : -1;
                    return veilMismatches == 0;
                }, 2000);
                report.add ("veil " + juce::String (veilMismatches) + " " + firstVeilMismatch);
                int darkening = 0; // the veil must show: the largest change at the points
                for (auto p : unlitPanelPoints (on.getWidth(), on.getHeight()))
                    darkening = juce::jmax (darkening, (int) on.getPixelAt (p.x, p.y).getRed() - (int) off.getPixelAt (p.x, p.y).getRed());
                report.add ("veilDarkening " + juce::String (darkening));
                report.add ("headerUnderVeil " + juce::String (on.isValid() && off.isValid() ? headerChanges (on, off, tolerance) : -1));
                if (on.isValid())
                    qvtest::writeSnapshot (on, job == "vst3WindowGL" ? "vst3-window-gl-on" : "vst3-window-software-on");

                windowsWhileOpen = countWindows (display, DefaultRootWindow (display));
                report.add ("openWindows " + juce::String (windowsWhileOpen));
                if (shown.isValid())
                    qvtest::writeSnapshot (shown, job == "vst3WindowGL" ? "vst3-window-gl" : "vst3-window-software");
            }

            editor.reset();
            qvtest::pump (20);

            if (opening == 0)
                afterFirst = countNow (display);
        }

        // Threads of the module's own jobs may still be ending.
        Counts after = countNow (display);
        qvtest::pumpUntil ([&]
        {
            after = countNow (display);
            return after.threads <= (job == "vst3WindowGL" ? afterFirst : before).threads && after.xWindows <= before.xWindows;
        }, 2000);

        report.add ("shownOpenings " + juce::String (shownOpenings));
        report.add ("before " + before.toString());
        report.add ("afterFirst " + afterFirst.toString());
        report.add ("after " + after.toString());
    }
    qvtest::pump (100);
    XCloseDisplay (display);
    finish (0);
}

// Both ways the editor draws in a window: through an OpenGL context where the server offers GLX,
// in software where it does not.
TEST (Vst3Window, EditorOpensAsATopLevelWindowOnAPrivateXServer)
{
    using namespace vst3_window_tests;
    if (qvtest::PrivateXServer::findProgram ("Xvfb").empty())
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): the editor cannot be shown in a real window";

    // Each way on a server of its own, at the same time (the test is in every run).
    struct Run
    {
        explicit Run (bool withGlx) : glx (withGlx), server (withGlx), home (web.getBaseUrl(), "Vst3WindowChild.DISABLED_EditorInARealWindow") {}
        bool glx;
        qvtest::PrivateXServer server;
        LocalHttpServer web;
        hosttest::ChildHome home;
        int status = -1;
        juce::uint32 milliseconds = 0;
        std::thread thread;
    };
    std::vector<std::unique_ptr<Run>> runs;
    for (const bool glx : { true, false })
    {
        auto run = std::make_unique<Run> (glx);
        ASSERT_TRUE (run->server.isRunning()) << run->server.lastError();
        runs.push_back (std::move (run));
    }
    for (auto& run : runs)
        run->thread = std::thread ([r = run.get()]
        {
            const auto started = juce::Time::getMillisecondCounter();
            // A software renderer (Mesa's, behind Xvfb) is allowed, so that the GL run draws through OpenGL.
            auto environment = r->server.environment();
            if (r->glx)
                environment.push_back ("QV_SOFTWARE_OPENGL=1");
            r->status = r->home.run (r->glx ? "vst3WindowGL" : "vst3WindowSoftware", environment);
            r->milliseconds = juce::Time::getMillisecondCounter() - started;
        });
    for (auto& run : runs)
        run->thread.join();

    for (const auto& run : runs)
    {
        SCOPED_TRACE (run->glx ? "X server with GLX" : "X server without GLX");
        const auto status = run->status;
        const auto& home = run->home;
        ASSERT_TRUE (WIFEXITED (status)) << "child ended by signal " << (WIFSIGNALED (status) ? WTERMSIG (status) : 0);

        const auto values = readReport (reportFile (home.home.folder));
        ASSERT_EQ (WEXITSTATUS (status), 0) << "child's report: " << values.getDescription();
        const auto numbers = [&] (const char* key) { return numbersOf (values, key); };

        // The size the editor reports, in the host's window (every time) and on the server.
        EXPECT_EQ (numbers ("editorSize")[0], expectedWidth) << values["editorSize"];
        EXPECT_EQ (numbers ("editorSize")[1], expectedHeight) << values["editorSize"];
        EXPECT_EQ (numbers ("windowSize")[0], expectedWidth) << values["windowSize"];
        EXPECT_EQ (numbers ("windowSize")[1], expectedHeight) << values["windowSize"];
        EXPECT_EQ (numbers ("shownOpenings")[0], openings);
        const auto serverWindow = numbers ("serverWindow");
        EXPECT_EQ (serverWindow[0], expectedWidth);
        EXPECT_EQ (serverWindow[1], expectedHeight);
        EXPECT_EQ (serverWindow[2], 1) << "not viewable";
        EXPECT_EQ (serverWindow[3], 1) << "not a top-level window";

        // The header read back from the server as the editor paints it (never veiled).
        EXPECT_EQ (numbers ("header")[0], 0) << "header pixels unlike the editor's: " << values["header"];

        EXPECT_EQ (numbers ("veil")[0], 0) << "panel with the processor off: " << values["veil"];
        EXPECT_GT (numbers ("veilDarkening")[0], 32) << "the veil hardly shows where it is looked for";
        EXPECT_EQ (numbers ("headerUnderVeil")[0], 0) << "header pixels that change with the processor's switch";

        // Ten openings: no X error, and every X window, desktop component and thread they made
        // gone again. Only Mesa's software rasteriser keeps the worker threads it starts for the
        // first OpenGL context for the rest of the process.
        EXPECT_EQ (numbers ("xErrors")[0], 0) << "error code, request: " << values["xErrors"];
        const auto before = numbers ("before"), afterFirst = numbers ("afterFirst"), after = numbers ("after");
        EXPECT_EQ (after[0], before[0]) << "X windows before, after the first and after the last: "
                                        << before[0] << " " << afterFirst[0] << " " << after[0];
        EXPECT_EQ (after[1], before[1]) << "host's desktop components";
        EXPECT_LE (after[2], run->glx ? afterFirst[2] : before[2]) << "threads before, after the first and after the last: "
                                                                   << before[2] << " " << afterFirst[2] << " " << after[2];

        std::cout << "[          ] " << (run->glx ? "with" : "without") << " GLX: child " << run->milliseconds
                  << " ms; X windows, desktop components, threads before, after the first and the last opening: "
                  << values["before"] << " / " << values["afterFirst"] << " / " << values["after"]
                  << "; X windows while open " << values["openWindows"] << std::endl;
    }
}

namespace vst3_window_close_tests
{
    using namespace vst3_window_tests;

    // Half of them with the host's window destroyed first.
    constexpr int closes = 50;
    constexpr double closeLimitMs = 1000.0;

    juce::File closeReportFile (const juce::File& home) { return home.getChildFile ("close-report.txt"); }

    // X errors of the host's and the module's connections: all, and those of geometry requests
    // (X_GetGeometry). Mesa's software GLX asks for the geometry of the window it makes current,
    // so such an error while the editor closes after the host destroyed its window shows that
    // the context was made current on the window that was gone, which is what took seconds.
    std::atomic<int> closeErrors { 0 }, geometryErrors { 0 };
    constexpr int getGeometryRequest = 14;

    int countCloseError (Display* display, XErrorEvent* event)
    {
        if (display == testConnection.load())
            return 0;
        ++closeErrors;
        if (event->request_code == getGeometryRequest)
            ++geometryErrors;
        return 0;
    }

    struct Closes
    {
        int count = 0, slow = 0;
        double longestMs = 0.0;
        void add (double ms)
        {
            ++count;
            slow += ms > closeLimitMs ? 1 : 0;
            longestMs = juce::jmax (longestMs, ms);
        }
        juce::String toString() const { return juce::String (count) + " " + juce::String (slow) + " " + juce::String (juce::roundToInt (longestMs)); }
    };

    // Runs the close child with `job` on a private X server with GLX; its wait status.
    int runCloseChild (const std::string& job, std::vector<std::string> environment, juce::StringPairArray& values, juce::uint32& milliseconds)
    {
        qvtest::PrivateXServer server (true);
        if (! server.isRunning())
        {
            values.set ("server", juce::String (server.lastError()));
            return -1;
        }
        LocalHttpServer web;
        hosttest::ChildHome home (web.getBaseUrl(), "Vst3WindowChild.DISABLED_EditorCloses");
        for (const auto& e : server.environment())
            environment.push_back (e);

        // A close that stalls takes seconds: room for a few before the child is given up.
        const auto started = juce::Time::getMillisecondCounter();
        const auto status = home.run (job, environment, 240000);
        milliseconds = juce::Time::getMillisecondCounter() - started;
        values = readReport (closeReportFile (home.home.folder));
        return status;
    }
} // namespace vst3_window_close_tests

TEST (Vst3WindowChild, DISABLED_EditorCloses)
{
    using namespace vst3_window_close_tests;
    const auto job = qvtest::childJob();
    if (job != "vst3WindowCloses" && job != "vst3WindowClosesSoftware")
        GTEST_SKIP() << "runs only as a child of the real-window close tests";
    const int count = job == "vst3WindowCloses" ? closes : 2;

    XInitThreads();

    juce::StringArray report;
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    Closes windowFirst, windowAfter;
    int drawn = 0, drawnThroughOpenGL = 0, geometryErrorsClosing = 0;
    const auto finish = [&] (int code)
    {
        report.add ("windowFirst " + windowFirst.toString());
        report.add ("windowAfter " + windowAfter.toString());
        report.add ("drawn " + juce::String (drawn) + " " + juce::String (drawnThroughOpenGL));
        report.add ("errors " + juce::String (closeErrors.load()) + " " + juce::String (geometryErrorsClosing));
        closeReportFile (home).replaceWithText (report.joinIntoString ("\n") + "\n");
        std::_Exit (code);
    };

    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        finish (3);
    testConnection = display;
    defineDesktopAtoms (display);

    {
        auto instance = hosttest::load();
        if (instance == nullptr)
            finish (2);

        for (int i = 0; i < count; ++i)
        {
            auto editor = hosttest::openEditorWindow (*instance);
            if (editor == nullptr || editor->getPeer() == nullptr)
                finish (4);
            const auto topLevel = (Window) (juce::pointer_sized_uint) editor->getPeer()->getNativeHandle();

            // Closed once the editor has drawn its header (through OpenGL: the context's render
            // thread has made it current; the host's wrapper alone paints black).
            if (qvtest::pumpUntil ([&]
                {
                    qvtest::pump (5);
                    return pixelAt (display, topLevel, 300, 12) != 0;
                }, 3000))
                ++drawn;
            const auto windows = hostWindowsBelow (display, topLevel);
            drawnThroughOpenGL += windows.openGL != 0 ? 1 : 0;

            // JUCE's copies in the host and in the module each set a handler of their own when
            // they first meet the display; this one goes in after them.
            if (i == 0)
                XSetErrorHandler (countCloseError);

            // Every other time the host lets its loop run before it closes the editor: the
            // module's timers repaint meanwhile, and the context's render thread meets the window
            // that is gone.
            const bool hostWindowFirst = i % 2 == 0;
            if (hostWindowFirst && windows.embedding != 0)
            {
                XDestroyWindow (display, windows.embedding);
                XSync (display, False);
                if (i % 4 == 2)
                    qvtest::pump (100);
            }

            const int geometryErrorsBefore = geometryErrors.load();
            const auto started = juce::Time::getMillisecondCounterHiRes();
            editor.reset();
            (hostWindowFirst ? windowFirst : windowAfter).add (juce::Time::getMillisecondCounterHiRes() - started);
            geometryErrorsClosing += geometryErrors.load() - geometryErrorsBefore;
            qvtest::pump (10);
        }
    }
    qvtest::pump (100);
    XCloseDisplay (display);
    finish (0);
}

// Closing the editor while it draws through OpenGL (Mesa's software renderer behind Xvfb's GLX,
// allowed for the test), the host's window still there at IPlugView::removed or destroyed by the
// host before it.
TEST (Vst3Window, EditorClosesPromptlyWithOpenGLInEitherOrder)
{
    using namespace vst3_window_close_tests;
    if (qvtest::PrivateXServer::findProgram ("Xvfb").empty())
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): the editor cannot be shown in a real window";

    juce::StringPairArray values;
    juce::uint32 milliseconds = 0;
    const auto status = runCloseChild ("vst3WindowCloses", { "QV_SOFTWARE_OPENGL=1" }, values, milliseconds);
    ASSERT_TRUE (WIFEXITED (status)) << "child ended by signal " << (WIFSIGNALED (status) ? WTERMSIG (status) : 0) << " "
                                     << values.getDescription();
    ASSERT_EQ (WEXITSTATUS (status), 0) << "child's report: " << values.getDescription();

    // Every opening drew through its OpenGL context, so that every close took that way out.
    EXPECT_EQ (numbersOf (values, "drawn")[0], closes);
    EXPECT_EQ (numbersOf (values, "drawn")[1], closes) << "openings drawn through OpenGL";

    // Closes: count, those over the limit, the longest (ms).
    const auto first = numbersOf (values, "windowFirst"), after = numbersOf (values, "windowAfter");
    EXPECT_EQ (first[0], closes / 2);
    EXPECT_EQ (after[0], closes / 2);
    EXPECT_EQ (first[1], 0) << "closes over " << closeLimitMs << " ms after the host destroyed its window; longest " << first[2] << " ms";
    EXPECT_EQ (after[1], 0) << "closes over " << closeLimitMs << " ms with the host's window there; longest " << after[2] << " ms";

    // A close that makes the context current on the destroyed window asks for its geometry every
    // time, whether or not that happens to take long. A frame the render thread is drawing just
    // as the host destroys its window may still ask once; nothing can stop that, and it is rare.
    EXPECT_LT (numbersOf (values, "errors")[1], closes / 10) << "geometry requests for the destroyed window while closing";

    std::cout << "[          ] child " << milliseconds << " ms; longest close " << first[2] << " ms with the host's window destroyed first, "
              << after[2] << " ms with it there; X errors " << numbersOf (values, "errors")[0] << ", geometry ones while closing "
              << numbersOf (values, "errors")[1] << std::endl;
}

// Where the only renderer draws in software (Xvfb's GLX), the editor draws without OpenGL.
TEST (Vst3Window, EditorDrawsWithoutOpenGLWhereTheRendererIsSoftware)
{
    using namespace vst3_window_close_tests;
    if (qvtest::PrivateXServer::findProgram ("Xvfb").empty())
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): the editor cannot be shown in a real window";

    juce::StringPairArray values;
    juce::uint32 milliseconds = 0;
    const auto status = runCloseChild ("vst3WindowClosesSoftware", {}, values, milliseconds);
    ASSERT_TRUE (WIFEXITED (status)) << "child ended by signal " << (WIFSIGNALED (status) ? WTERMSIG (status) : 0) << " "
                                     << values.getDescription();
    ASSERT_EQ (WEXITSTATUS (status), 0) << "child's report: " << values.getDescription();

    EXPECT_EQ (numbersOf (values, "drawn")[0], 2) << "openings that showed the editor";
    EXPECT_EQ (numbersOf (values, "drawn")[1], 0) << "openings drawn through OpenGL";
    EXPECT_EQ (numbersOf (values, "windowFirst")[1], 0) << values["windowFirst"];
    EXPECT_EQ (numbersOf (values, "windowAfter")[1], 0) << values["windowAfter"];
}
