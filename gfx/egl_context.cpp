/*
 * Builds the headless OpenGL context. open_display picks an EGL display from the client
 * extensions. create then initialises that display, binds the OpenGL API and picks a config, or
 * none where the driver allows it. It then makes an OpenGL 3.3 core context and makes it current
 * with no surface. Once the display is stored, each failure calls destroy, which deletes the
 * context but leaves the display initialised; create also begins with destroy, so a second call
 * replaces the first context.
 */
#include "gfx/egl_context.hpp"

#include <epoxy/egl.h>

#include <cstring>

namespace qar::gfx::detail {

namespace {

// Only whole names count: a hit must start the list or follow a space, and end at a space or the
// list's end, so a name that is the prefix of a longer one does not match. A null list, from a
// failed query, has nothing in it.
bool has_extension(const char* list, const char* name) {
    if (!list) return false;
    const std::size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)); p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

std::string egl_error(const char* what) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s failed (EGL error 0x%04x)", what, unsigned(eglGetError()));
    return buf;
}

// Tries Mesa's surfaceless platform first, then the first of at most 8 enumerated devices; error
// is set only when both give no display.
EGLDisplay open_display(std::string& error) {
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (has_extension(client, "EGL_MESA_platform_surfaceless")) {
        EGLDisplay d = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (d != EGL_NO_DISPLAY) return d;
    }
    if (has_extension(client, "EGL_EXT_platform_device") && has_extension(client, "EGL_EXT_device_enumeration")) {
        EGLDeviceEXT devices[8];
        EGLint count = 0;
        if (eglQueryDevicesEXT(8, devices, &count) && count > 0) {
            EGLDisplay d = eglGetPlatformDisplayEXT(EGL_PLATFORM_DEVICE_EXT, devices[0], nullptr);
            if (d != EGL_NO_DISPLAY) return d;
        }
    }
    error = "no headless EGL platform (needs EGL_MESA_platform_surfaceless or EGL_EXT_platform_device)";
    return EGL_NO_DISPLAY;
}

}  // namespace

bool EglContext::create(std::string& error) {
    destroy();
    EGLDisplay display = open_display(error);
    if (display == EGL_NO_DISPLAY) return false;
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        error = egl_error("eglInitialize");
        return false;
    }
    // Stored only once initialised, so each later failure goes through destroy to release it.
    display_ = display;
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = egl_error("eglBindAPI(OpenGL)");
        destroy();
        return false;
    }

    // No surface is ever made, so any configuration that renders OpenGL will do;
    // without one, a context without configuration is asked for.
    EGLConfig config = EGL_NO_CONFIG_KHR;
    const EGLint config_attribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLint num_configs = 0;
    // A successful call can still match nothing, so num_configs is checked as well as the result.
    if (!eglChooseConfig(display, config_attribs, &config, 1, &num_configs) || num_configs < 1) {
        if (!has_extension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_no_config_context")) {
            error = "no EGL configuration renders OpenGL";
            destroy();
            return false;
        }
        // eglChooseConfig may have written to config, so it is reset and the context is asked for
        // with no config.
        config = EGL_NO_CONFIG_KHR;
    }

    const EGLint context_attribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3,
                                      EGL_CONTEXT_MINOR_VERSION, 3,
                                      EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                      EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attribs);
    if (context == EGL_NO_CONTEXT) {
        error = egl_error("eglCreateContext(OpenGL 3.3 core)");
        destroy();
        return false;
    }
    context_ = context;
    // The context becomes current on the calling thread only, so the GL calls that follow must
    // come from this thread.
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        error = egl_error("eglMakeCurrent without a surface");
        destroy();
        return false;
    }
    return true;
}

void EglContext::destroy() {
    // With no stored display there is nothing to undo, as in the destructor of a context never
    // created.
    if (!display_) return;
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_) eglDestroyContext(display_, context_);
    // The display stays initialised for the rest of the process: terminating
    // it unloads the driver, and a later context would load it all again.
    eglReleaseThread();
    display_ = nullptr;
    context_ = nullptr;
}

}  // namespace qar::gfx::detail
