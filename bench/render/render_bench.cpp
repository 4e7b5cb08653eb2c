// CPU time per frame of the game's own view, drawn headless through the
// same path as `qartool render`: built-in levels, the hub and the menu
// background at 800x450 and 1920x1080. The figure is the time of the thread
// that draws (the game's own work: routines, batching, submits and the
// driver calls it makes); llvmpipe rasterises on worker threads of its own,
// which the thread's CPU time leaves out. Real time includes them.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "shell/system.hpp"
#include "tools/qartool/scene_snapshot.hpp"

namespace {

using qar::snapshot::Scene;

// One view for the whole run, as in the game: it shows one scene after the
// other and follows the window's size.
Scene& scene() {
    static std::unique_ptr<Scene> s = [] {
        // Whatever the game would keep goes to a private folder, never the user's.
        const auto dir = std::filesystem::temp_directory_path() / "qar-render-bench";
        std::filesystem::create_directories(dir);
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
        return std::make_unique<Scene>(800, 450);
    }();
    return *s;
}

enum What { Hub = -1, Menu = -2 };

void frame(benchmark::State& state) {
    const int what = int(state.range(0));
    Scene& s = scene();
    qar::g_window_width = int(state.range(1));
    qar::g_window_height = int(state.range(2));
    qar::g_window_aspect_ratio = float(state.range(1)) / float(state.range(2));
    if (what == Hub)
        s.show_hub();
    else if (what == Menu)
        s.show_menu();
    else
        s.show_builtin(what);
    s.step(30);
    s.draw_frame();  // the first frame resizes and builds what later frames reuse
    for (auto _ : state) s.draw_frame();
    state.SetLabel(what == Hub ? "hub" : what == Menu ? "menu" : "level " + std::to_string(what));
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int what : {1, 14, 27, 37, 46, int(Hub), int(Menu)})
        for (auto [w, h] : {std::pair{800, 450}, std::pair{1920, 1080}}) b->Args({what, w, h});
}

BENCHMARK(frame)->Apply(sizes)->Unit(benchmark::kMillisecond);

}  // namespace
