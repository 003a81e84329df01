#pragma once

// For child processes that show the built module's windows on a private X server
// (support/PrivateXServer.h): X errors counted instead of fatal, the atoms a desktop defines,
// the server's window tree, its pixels, and real pointer input. Include only in files kept out
// of unity batches: Xlib's macros (None, Success, Bool) would reach the other files.

#include <juce_graphics/juce_graphics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <dlfcn.h>
#include <iterator>
#include <vector>

namespace qvtest::xwindow
{
    // Protocol errors are counted, not fatal (Xlib's own handler ends the process). Those of the
    // test's own connection (a query meeting a window just destroyed) are not the module's.
    inline std::atomic<int> xErrors { 0 };
    inline std::atomic<int> firstErrorCode { 0 };
    inline std::atomic<int> firstErrorRequest { 0 };
    inline std::atomic<Display*> testConnection { nullptr };

    inline int recordXError (Display* display, XErrorEvent* event)
    {
        if (display == testConnection.load())
            return 0;
        if (xErrors.fetch_add (1) == 0)
        {
            firstErrorCode = event->error_code;
            firstErrorRequest = event->request_code;
        }
        return 0;
    }

    // A desktop's window manager defines these; JUCE looks them up without creating them and
    // uses what it finds (None on a bare server, which the server refuses as BadAtom).
    inline void defineDesktopAtoms (Display* display)
    {
        const char* names[] = { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
                                "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN",
                                "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS",
                                "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO" };
        Atom atoms[std::size (names)];
        XInternAtoms (display, const_cast<char**> (names), (int) std::size (names), False, atoms);
        XSync (display, False);
    }

    // Windows on the server below `window`, at any depth.
    inline int countWindows (Display* display, Window window)
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return 0;
        int total = (int) count;
        for (unsigned int i = 0; i < count; ++i)
            total += countWindows (display, children[i]);
        if (children != nullptr)
            XFree (children);
        return total;
    }

    inline Window parentOf (Display* display, Window window)
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return 0;
        if (children != nullptr)
            XFree (children);
        return parent;
    }

    // The viewable windows directly below the root (top-level and override-redirect ones: menus,
    // overlays), with their bounds on the screen, bottom to top.
    struct TopLevel
    {
        Window window = 0;
        juce::Rectangle<int> bounds;
    };

    inline std::vector<TopLevel> viewableTopLevels (Display* display)
    {
        std::vector<TopLevel> found;
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        XSync (display, False);
        if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
            return found;
        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes a {};
            if (XGetWindowAttributes (display, children[i], &a) != 0 && a.map_state == IsViewable)
                found.push_back ({ children[i], { a.x, a.y, a.width, a.height } });
        }
        if (children != nullptr)
            XFree (children);
        return found;
    }

    // The largest viewable top-level window that is not in `before`, or none.
    inline TopLevel largestNewTopLevel (Display* display, const std::vector<TopLevel>& before)
    {
        TopLevel best;
        for (const auto& t : viewableTopLevels (display))
        {
            bool old = false;
            for (const auto& b : before)
                old = old || b.window == t.window;
            if (! old && t.bounds.getWidth() * t.bounds.getHeight() > best.bounds.getWidth() * best.bounds.getHeight())
                best = t;
        }
        return best;
    }

    inline bool isViewable (Display* display, Window window)
    {
        for (const auto& t : viewableTopLevels (display))
            if (t.window == window)
                return true;
        return false;
    }

    // The window's origin on the screen.
    inline juce::Point<int> screenPosition (Display* display, Window window)
    {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child);
        return { x, y };
    }

    // The window's pixels as the server holds them (opaque RGB), or an invalid image.
    inline juce::Image grab (Display* display, Window window)
    {
        XSync (display, False);
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state != IsViewable)
            return {};
        const int width = attributes.width, height = attributes.height;
        XImage* x = XGetImage (display, window, 0, 0, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);
        if (x == nullptr)
            return {};

        const auto channel = [] (unsigned long pixel, unsigned long mask) -> juce::uint8
        {
            if (mask == 0)
                return 0;
            int shift = 0;
            while (((mask >> shift) & 1) == 0)
                ++shift;
            const auto bits = mask >> shift;
            return (juce::uint8) (((pixel & mask) >> shift) * 255 / bits);
        };

        juce::Image image (juce::Image::RGB, width, height, false);
        {
            juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < height; ++y)
                for (int xx = 0; xx < width; ++xx)
                {
                    const auto p = XGetPixel (x, xx, y);
                    data.setPixelColour (xx, y, juce::Colour (channel (p, x->red_mask), channel (p, x->green_mask), channel (p, x->blue_mask)));
                }
        }
        XDestroyImage (x);
        return image;
    }

    // Left clicks as a user makes them: through the XTEST extension when libXtst is there (loaded
    // at run time, so that building needs no headers of it), moving the server's real pointer and
    // button, which JUCE also reads back (its menus ask the server whether a button is down).
    // Without it, the pointer is warped and the press and release are sent to the window under it.
    class Pointer
    {
    public:
        explicit Pointer (Display* d) : display (d)
        {
            library = ::dlopen ("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
            if (library != nullptr)
            {
                fakeMotion = reinterpret_cast<FakeMotion> (::dlsym (library, "XTestFakeMotionEvent"));
                fakeButton = reinterpret_cast<FakeButton> (::dlsym (library, "XTestFakeButtonEvent"));
                auto query = reinterpret_cast<QueryExtension> (::dlsym (library, "XTestQueryExtension"));
                int eventBase = 0, errorBase = 0, major = 0, minor = 0;
                if (query == nullptr || ! query (display, &eventBase, &errorBase, &major, &minor))
                    fakeMotion = nullptr;
            }
        }

        ~Pointer()
        {
            if (library != nullptr)
                ::dlclose (library);
        }

        bool usesXTest() const { return fakeMotion != nullptr && fakeButton != nullptr; }

        void moveTo (juce::Point<int> p)
        {
            if (usesXTest())
                fakeMotion (display, DefaultScreen (display), p.x, p.y, 0);
            else
                XWarpPointer (display, 0, DefaultRootWindow (display), 0, 0, 0, 0, p.x, p.y);
            XFlush (display);
        }

        void press (bool down)
        {
            if (usesXTest())
                fakeButton (display, 1, down ? True : False, 0);
            else
                sendButton (down);
            XFlush (display);
        }

    private:
        using FakeMotion = int (*) (Display*, int, int, int, unsigned long);
        using FakeButton = int (*) (Display*, unsigned int, int, unsigned long);
        using QueryExtension = int (*) (Display*, int*, int*, int*, int*);

        void sendButton (bool down)
        {
            Window root = 0, child = 0, window = DefaultRootWindow (display);
            int rootX = 0, rootY = 0, x = 0, y = 0;
            unsigned int mask = 0;
            // Down to the deepest window under the pointer.
            while (XQueryPointer (display, window, &root, &child, &rootX, &rootY, &x, &y, &mask) && child != 0)
                window = child;

            XEvent e {};
            e.xbutton.type = down ? ButtonPress : ButtonRelease;
            e.xbutton.display = display;
            e.xbutton.window = window;
            e.xbutton.root = root;
            e.xbutton.x = x;
            e.xbutton.y = y;
            e.xbutton.x_root = rootX;
            e.xbutton.y_root = rootY;
            e.xbutton.button = Button1;
            e.xbutton.state = down ? 0 : Button1Mask;
            e.xbutton.same_screen = True;
            e.xbutton.time = CurrentTime;
            XSendEvent (display, window, True, down ? ButtonPressMask : ButtonReleaseMask, &e);
        }

        Display* display;
        void* library = nullptr;
        FakeMotion fakeMotion = nullptr;
        FakeButton fakeButton = nullptr;
    };
} // namespace qvtest::xwindow
