// Whether the display can give the editor an OpenGL context. JUCE's X11 context takes a
// frame-buffer configuration for granted once attached (it dereferences it on its render thread),
// so on a server without GLX the editor must not attach at all. Where the only renderer is a
// software one (Mesa's llvmpipe or softpipe, as behind Xvfb or in a machine without a GPU), the
// editor draws in software too: such GL costs more than JUCE's own painting, and Mesa's software
// GLX can take seconds and gigabytes for a window a host has already destroyed. The X11 and GL
// libraries are opened at run time, as JUCE does, so no X11 header (with its macros) enters this
// program's sources.
#include "ui/editor/AP_Editor.h"

#include "ui/toolkit/DisplayArea.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace opengl_probe
{
    using OpenDisplay = void* (*) (const char*);
    using CloseDisplay = int (*) (void*);
    using DefaultScreen = int (*) (void*);
    using Free = int (*) (void*);
    using Sync = int (*) (void*, int);
    using ErrorHandler = int (*) (void*, void*);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);
    using QueryExtension = int (*) (void*, int*, int*);
    using ChooseConfig = void** (*) (void*, int, const int*, int*);
    using CreateContext = void* (*) (void*, void*, int, void*, int);
    using DestroyContext = void (*) (void*, void*);
    using QueryExtensionsString = const char* (*) (void*, int);
    using GetProcAddress = void* (*) (const unsigned char*);
    using QueryRendererInteger = int (*) (void*, int, int, int, unsigned int*);

    // GLX's numbers, as its header gives them.
    constexpr int renderType = 0x8011, rgbaBit = 0x1, rgbaType = 0x8014, doubleBuffer = 5;
    constexpr int redSize = 8, greenSize = 9, blueSize = 10, alphaSize = 11, depthSize = 12, stencilSize = 13;
    constexpr int rendererAccelerated = 0x8186; // GLX_RENDERER_ACCELERATED_MESA

    int errorsSeen = 0;
    int countError (void*, void*)
    {
        ++errorsSeen;
        return 0;
    }

    template <typename Fn>
    Fn symbol (void* library, const char* name)
    {
        return library != nullptr ? reinterpret_cast<Fn> (dlsym (library, name)) : nullptr;
    }

    // Whether the screen's renderer draws in software, as Mesa's renderer query tells (no current
    // context needed). False where nothing says so (other drivers offer no such query).
    bool rendersInSoftware (void* gl, void* display, int screen)
    {
        const auto queryExtensions = symbol<QueryExtensionsString> (gl, "glXQueryExtensionsString");
        const auto getProcAddress = symbol<GetProcAddress> (gl, "glXGetProcAddressARB");
        if (queryExtensions == nullptr || getProcAddress == nullptr)
            return false;

        const char* extensions = queryExtensions (display, screen);
        if (extensions == nullptr || ! juce::StringArray::fromTokens (extensions, " ", {}).contains ("GLX_MESA_query_renderer"))
            return false;

        const auto query = reinterpret_cast<QueryRendererInteger> (getProcAddress (reinterpret_cast<const unsigned char*> ("glXQueryRendererIntegerMESA")));
        unsigned int accelerated = 1;
        return query != nullptr && query (display, screen, 0, rendererAccelerated, &accelerated) != 0 && accelerated == 0;
    }

    // QV_SOFTWARE_OPENGL=1 lets the editor use a software renderer all the same (the real-window
    // tests draw through OpenGL behind Xvfb that way).
    bool softwareRendererAllowed()
    {
        const char* value = std::getenv ("QV_SOFTWARE_OPENGL");
        return value != nullptr && std::strcmp (value, "1") == 0;
    }

    bool probe()
    {
        // The libraries stay loaded (JUCE keeps them too); closing them here gains nothing.
        auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        auto* gl = dlopen ("libGL.so.1", RTLD_LAZY | RTLD_LOCAL);

        const auto openDisplay = symbol<OpenDisplay> (x11, "XOpenDisplay");
        const auto closeDisplay = symbol<CloseDisplay> (x11, "XCloseDisplay");
        const auto defaultScreen = symbol<DefaultScreen> (x11, "XDefaultScreen");
        const auto xFree = symbol<Free> (x11, "XFree");
        const auto sync = symbol<Sync> (x11, "XSync");
        const auto setErrorHandler = symbol<SetErrorHandler> (x11, "XSetErrorHandler");
        const auto queryExtension = symbol<QueryExtension> (gl, "glXQueryExtension");
        const auto chooseConfig = symbol<ChooseConfig> (gl, "glXChooseFBConfig");
        const auto createContext = symbol<CreateContext> (gl, "glXCreateNewContext");
        const auto destroyContext = symbol<DestroyContext> (gl, "glXDestroyContext");

        if (openDisplay == nullptr || closeDisplay == nullptr || defaultScreen == nullptr || xFree == nullptr
            || sync == nullptr || setErrorHandler == nullptr || queryExtension == nullptr || chooseConfig == nullptr
            || createContext == nullptr || destroyContext == nullptr)
            return false;

        auto* display = openDisplay (nullptr);
        if (display == nullptr)
            return false;

        bool usable = false;
        int errorBase = 0, eventBase = 0;
        if (queryExtension (display, &errorBase, &eventBase) != 0)
        {
            // The default pixel format of JUCE's context (8-bit channels, 16-bit depth).
            const int attributes[] = { renderType, rgbaBit, doubleBuffer, 1, redSize, 8, greenSize, 8, blueSize, 8,
                                       alphaSize, 8, depthSize, 16, stencilSize, 0, 0 };
            int count = 0;
            if (auto** configs = chooseConfig (display, defaultScreen (display), attributes, &count))
            {
                // An X error must not end the process (Xlib's default handler exits).
                errorsSeen = 0;
                const auto previous = setErrorHandler (countError);
                if (count > 0)
                    if (auto* context = createContext (display, configs[0], rgbaType, nullptr, 1))
                    {
                        destroyContext (display, context);
                        usable = true;
                    }
                sync (display, 0);
                setErrorHandler (previous);
                usable = usable && errorsSeen == 0;
                xFree (configs);
            }

            if (usable && ! softwareRendererAllowed() && rendersInSoftware (gl, display, defaultScreen (display)))
                usable = false;
        }
        closeDisplay (display);
        return usable;
    }
} // namespace opengl_probe

bool canMakeOpenGLContext()
{
    // Without a display JUCE may still make a window peer (a host's dummy parent), and its
    // context would then ask GLX about no display at all.
    if (! DisplayArea::hasRealDisplay())
        return false;

    static const bool usable = opengl_probe::probe();
    return usable;
}
