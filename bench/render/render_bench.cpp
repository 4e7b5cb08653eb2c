// CPU time per frame of the game's own view, drawn headless through the
// same path as `qartool render`: built-in levels, the hub and the menu
// background at 800x450 and 1920x1080. The figure is the time of the thread
// that draws (the game's own work: routines, batching, submits and the
// driver calls it makes); llvmpipe rasterises on worker threads of its own,
// which the thread's CPU time leaves out.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "tools/qartool/scene_snapshot.hpp"

namespace {

using qar::snapshot::Scene;

// Whatever the game would keep goes to a private folder, never the user's.
void private_home() {
    static const bool done = [] {
        const auto dir = std::filesystem::temp_directory_path() / "qar-render-bench";
        std::filesystem::create_directories(dir);
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
        return true;
    }();
    (void)done;
}

enum What { Hub = -1, Menu = -2 };

void frame(benchmark::State& state) {
    private_home();
    const int what = int(state.range(0));
    const int width = int(state.range(1)), height = int(state.range(2));
    Scene scene(width, height);
    if (what == Hub)
        scene.show_hub();
    else if (what == Menu)
        scene.show_menu();
    else
        scene.show_builtin(what);
    scene.step(30);
    scene.draw_frame();  // the first frame builds what the later ones reuse
    for (auto _ : state) scene.draw_frame();
    state.SetLabel(what == Hub ? "hub" : what == Menu ? "menu" : "level " + std::to_string(what));
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int what : {1, 14, 27, 37, 46, int(Hub), int(Menu)})
        for (auto [w, h] : {std::pair{800, 450}, std::pair{1920, 1080}}) b->Args({what, w, h});
}

BENCHMARK(frame)->Apply(sizes)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace
