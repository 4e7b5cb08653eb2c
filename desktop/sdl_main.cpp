#include "desktop/sdl_main.hpp"

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/View.hpp"
#include "render/BgfxView.hpp"
#include "render/view_state.hpp"
#include "desktop/Desktop.hpp"
#include "desktop/FrameLoop.hpp"
#include "desktop/InputTimes.hpp"
#include "shell/Storage.hpp"
#include "desktop/events.hpp"
#include "shell/log.hpp"
#include "shell/system.hpp"
#include "updater/Updater.hpp"

namespace {

class SdlClock final : public qar::LoopClock {
public:
    double seconds() override { return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency()); }
    std::uint32_t event_ms() override { return SDL_GetTicks(); }
    void wait(double seconds) override { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }
};

// The frame to keep to while vertical sync is wanted: the refresh of the
// display that shows the window (it may move to another one).
double wanted_frame_period(SDL_Window* window) {
    if (!qar::g_vsync) return 0;
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window);
    const bool known = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0;
    return qar::frame_period(known ? mode.refresh_rate : 0);
}

}  // namespace

int sdl_main(int argc, char** argv) {
    using namespace qar;
    const auto started = std::chrono::steady_clock::now();
    g_argc = argc;
    g_argv = argv;
    seed_random_names();
    init_log();
    system::init();
    // An install that a kill or a power cut left half done is finished or
    // undone, as its journal says, before anything reads the install folder.
    const std::string install = finish_interrupted_install(system::get_app_dir(), system::get_program_path());
    if (!install.empty()) qar::log << install << "\n";
    SDL_Init(SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK);

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_Window* window = SDL_CreateWindow("Dromquilex", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 800, 450,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    if (!window) {
        std::printf("Could not create window: %s\n", SDL_GetError());
        std::exit(1);
    }
    fix_sdl_scrolling(window);
    // The renderer draws through the window library's own window and context,
    // so it is handed the window itself rather than a native handle.
    render::set_platform_window(window);
    render::set_program_cache_dir(system::get_programs_cache_dir());

    Desktop::init(argc, argv);
    View* view = Desktop::get_view();
    render::reset(800, 450, true);
    g_window_width = 800;
    g_window_height = 450;
    g_window_aspect_ratio = 16.0f / 9.0f;

    SdlClock clock;
    InputTimes input_times(clock);
    FrameLoop loop(
        *view, clock, [&input_times](SDL_Event& e) { return input_times.poll(e); }, handle_event,
        [window] { return wanted_frame_period(window); });
    if (!g_quit_flag) {
        loop.turn();
        const std::chrono::duration<double, std::milli> start_up = std::chrono::steady_clock::now() - started;
        qar::log << "First frame after " << long(start_up.count()) << " ms\n";
    }
    while (!g_quit_flag) loop.turn();
    Desktop::stop();
    return 0;
}
