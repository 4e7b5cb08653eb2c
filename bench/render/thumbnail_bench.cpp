// A level thumbnail as the user interface makes it, in one frame: its map
// loaded from the file's bytes, then drawn off screen at 512 x 512 and read
// back, headless on llvmpipe. The maps are crowded with players, each added
// pinging the customs doors (loading once grew with players x cells); the
// figures are the load's and the drawing's real time apart.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>

#include "engine/MapFile.hpp"
#include "tests/entities/crowds.hpp"
#include "tools/qartool/scene_snapshot.hpp"

namespace {

using qar::snapshot::Scene;

Scene& scene() {
    static std::unique_ptr<Scene> s = [] {
        // Whatever the game would keep goes to a private folder, never the user's.
        const auto dir = std::filesystem::temp_directory_path() / "qar-thumbnail-bench";
        std::filesystem::create_directories(dir);
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
        return std::make_unique<Scene>(800, 450);
    }();
    return *s;
}

void BM_ThumbnailOfCrowd(benchmark::State& state) {
    using clock = std::chrono::steady_clock;
    qar::test::Crowd crowd;
    crowd.players = static_cast<int>(state.range(0));
    crowd.side = std::min(qar::Map::max_side, static_cast<int>(std::ceil(std::sqrt(double(crowd.players)))));
    const std::string bytes = qar::test::crowd_bytes(crowd);
    Scene& s = scene();
    double load = 0, draw = 0;
    for (auto _ : state) {
        const auto t0 = clock::now();
        std::istringstream in(bytes);
        std::unique_ptr<qar::Map> map = qar::load_map(in);
        const auto t1 = clock::now();
        benchmark::DoNotOptimize(s.thumbnail(map.get(), 512, 512));
        map.reset();
        const auto t2 = clock::now();
        load += std::chrono::duration<double, std::milli>(t1 - t0).count();
        draw += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["load_ms"] = load / n;
    state.counters["draw_ms"] = draw / n;
}
BENCHMARK(BM_ThumbnailOfCrowd)->Arg(1)->Arg(40000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
