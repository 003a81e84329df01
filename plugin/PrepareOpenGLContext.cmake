# Adapts JUCE's OpenGL context on X11, at configure time: the module's source and its X11 context
# are copied into the build tree with the edits below, each of which must match JUCE's text exactly
# once (configure fails otherwise), and qv_juce compiles the copy in place of JUCE's. The copy's
# other includes name JUCE's own files. Nothing of JUCE is committed. This is the one place that
# changes JUCE's OpenGL module; a further change adds an edit here.
include(${CMAKE_CURRENT_LIST_DIR}/JuceEdits.cmake)

set(qv_gl_src "${JUCE_MODULES_DIR}/juce_opengl")
set(qv_gl_dst "${CMAKE_BINARY_DIR}/opengl_module/juce_opengl")
set(qv_gl_x11 "${qv_gl_src}/native/juce_OpenGL_linux_X11.h")

if(NOT EXISTS "${qv_gl_src}/juce_opengl.cpp" OR NOT EXISTS "${qv_gl_x11}")
    message(FATAL_ERROR "JUCE's OpenGL module is missing from ${qv_gl_src}")
endif()

# The module's source: its own files by their place in JUCE, the X11 context from the copy.
file(READ "${qv_gl_src}/juce_opengl.cpp" qv_gl_module_text)
string(REGEX REPLACE "#include \"([^\"]+)\"" "#include <juce_opengl/\\1>" qv_gl_module_text "${qv_gl_module_text}")
qv_edit_once(qv_gl_module_text juce_opengl.cpp "X11 context include" "the OpenGL edits were"
"#include <juce_opengl/native/juce_OpenGL_linux_X11.h>"
"#include \"native/juce_OpenGL_linux_X11.h\"")

file(READ "${qv_gl_x11}" qv_gl_x11_text)

# A window the X server no longer has is not made current. Mesa's software GLX reads the size of
# such a window from memory its failed geometry request never filled, and may allocate and clear
# gigabytes for it: a host that destroys its window before it closes the editor (the context's
# window goes with it) stalled the close for seconds. Asked through XCB, whose reply carries the
# error, so that no process-wide X error handler is involved; without XCB nothing changes.
qv_edit_once(qv_gl_x11_text juce_OpenGL_linux_X11.h "window check" "the OpenGL edits were"
"//==============================================================================
class OpenGLContext::NativeContext
{"
"//==============================================================================
static bool qvServerHasWindow (::Display* display, Window window)
{
    struct Cookie { unsigned int sequence; };
    using Connection = void* (*) (::Display*);
    using Geometry = Cookie (*) (void*, uint32_t);
    using Reply = void* (*) (void*, Cookie, void**);

    struct Xcb { Connection connection = nullptr; Geometry geometry = nullptr; Reply reply = nullptr; };
    static const Xcb xcb = []
    {
        Xcb found;
        if (auto* x11xcb = dlopen (\"libX11-xcb.so.1\", RTLD_LAZY | RTLD_LOCAL))
            found.connection = reinterpret_cast<Connection> (dlsym (x11xcb, \"XGetXCBConnection\"));
        if (auto* lib = dlopen (\"libxcb.so.1\", RTLD_LAZY | RTLD_LOCAL))
        {
            found.geometry = reinterpret_cast<Geometry> (dlsym (lib, \"xcb_get_geometry\"));
            found.reply = reinterpret_cast<Reply> (dlsym (lib, \"xcb_get_geometry_reply\"));
        }
        return found;
    }();

    if (window == 0 || display == nullptr)
        return false;

    auto* connection = xcb.connection != nullptr ? xcb.connection (display) : nullptr;
    if (connection == nullptr || xcb.geometry == nullptr || xcb.reply == nullptr)
        return true;

    void* error = nullptr;
    void* reply = xcb.reply (connection, xcb.geometry (connection, (uint32_t) window), &error);
    std::free (error);
    std::free (reply);
    return reply != nullptr;
}

//==============================================================================
class OpenGLContext::NativeContext
{")
qv_edit_once(qv_gl_x11_text juce_OpenGL_linux_X11.h "make current" "the OpenGL edits were"
"        return renderContext != nullptr
                 && glXMakeCurrent (display, embeddedWindow, renderContext);"
"        return renderContext != nullptr
                 && qvServerHasWindow (display, embeddedWindow)
                 && glXMakeCurrent (display, embeddedWindow, renderContext);")

file(MAKE_DIRECTORY "${qv_gl_dst}/native")

qv_write_if_changed("${qv_gl_dst}/juce_opengl.cpp" "${qv_gl_module_text}")
qv_write_if_changed("${qv_gl_dst}/native/juce_OpenGL_linux_X11.h" "${qv_gl_x11_text}")

# JUCE's module reaches its users as a source of the interface library they link; that source
# becomes the copy.
get_target_property(qv_gl_all juce_opengl INTERFACE_SOURCES)
set(qv_gl_sources ${qv_gl_all})
list(FILTER qv_gl_sources EXCLUDE REGEX "/juce_opengl/juce_opengl\\.cpp$")
list(LENGTH qv_gl_all qv_gl_count)
list(LENGTH qv_gl_sources qv_gl_others)
math(EXPR qv_gl_removed "${qv_gl_count} - ${qv_gl_others}")
if(NOT qv_gl_removed EQUAL 1)
    message(FATAL_ERROR "juce_opengl does not list JUCE's module source once: ${qv_gl_all}")
endif()
set_property(TARGET juce_opengl PROPERTY INTERFACE_SOURCES ${qv_gl_sources} "${qv_gl_dst}/juce_opengl.cpp")
