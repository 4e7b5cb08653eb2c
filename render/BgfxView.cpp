#include "render/BgfxView.hpp"

#include <SDL.h>

#include <stdexcept>
#include <string>

#include "shell/Desktop.hpp"
#include "shell/log.hpp"
#include "shell/system.hpp"
#include "ui/GUI.hpp"

namespace qar {

namespace {

SDL_Window* g_window = nullptr;
SDL_GLContext g_context = nullptr;
int g_bgfx_width = 0;
int g_bgfx_height = 0;
bool g_bgfx_vsync = false;
const bool g_vsync = true;

// The few GL entry points the stand-in needs, fetched without GL headers.
using ClearColorFn = void (*)(float, float, float, float);
using ClearFn = void (*)(unsigned);
using ViewportFn = void (*)(int, int, int, int);
ClearColorFn gl_clear_color = nullptr;
ClearFn gl_clear = nullptr;
ViewportFn gl_viewport = nullptr;
constexpr unsigned gl_color_buffer_bit = 0x4000;

void apply_reset(int width, int height, bool vsync) {
    g_bgfx_width = width;
    g_bgfx_height = height;
    g_bgfx_vsync = vsync;
    if (!g_context) return;
    SDL_GL_SetSwapInterval(vsync ? 1 : 0);
    int w = width, h = height;
    SDL_GL_GetDrawableSize(g_window, &w, &h);
    gl_viewport(0, 0, w, h);
}

}  // namespace

void render::set_platform_window(SDL_Window* window) { g_window = window; }

void render::reset(int width, int height, bool vsync) { apply_reset(width, height, vsync); }

BgfxView::BgfxView(Game* game) : game_(game) {
    system::get_packfile();  // the renderer's assets come from the pack
    if (!g_window) throw std::runtime_error("Renderer started without a window");
    g_context = SDL_GL_CreateContext(g_window);
    if (!g_context) throw std::runtime_error(std::string("Could not create the OpenGL context: ") + SDL_GetError());
    gl_clear_color = reinterpret_cast<ClearColorFn>(SDL_GL_GetProcAddress("glClearColor"));
    gl_clear = reinterpret_cast<ClearFn>(SDL_GL_GetProcAddress("glClear"));
    gl_viewport = reinterpret_cast<ViewportFn>(SDL_GL_GetProcAddress("glViewport"));
    if (!gl_clear_color || !gl_clear || !gl_viewport) throw std::runtime_error("OpenGL entry points missing");
}

void BgfxView::do_frame(float dt) {
    GUI::process(dt);
    process(dt);
    process_timers(dt);
    if (g_window_width != g_bgfx_width || g_window_height != g_bgfx_height || g_vsync != g_bgfx_vsync) {
        apply_reset(g_window_width, g_window_height, g_vsync);
        log << "Reset. Size is " << g_window_width << "x" << g_window_height << "\n";
        log << "Ratio is " << g_window_aspect_ratio << "\n";
        Desktop::resize(g_window_width, g_window_height);
    }
    gl_clear_color(0.0f, 0.0f, 0.0f, 1.0f);
    gl_clear(gl_color_buffer_bit);
    SDL_GL_SwapWindow(g_window);
}

void BgfxView::stop() {
    if (g_context) SDL_GL_DeleteContext(g_context);
    g_context = nullptr;
}

}  // namespace qar
