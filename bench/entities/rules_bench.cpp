// The rules at scale: oscillators pacing their lanes on the largest map, and
// replay verification of every designed built-in level; apart from them,
// what saving the progress after a win costs.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "bench/builtin_proofs.hpp"
#include "campaign/GameProgress.hpp"
#include "campaign/Quest.hpp"
#include "engine/Archetype.hpp"
#include "engine/Game.hpp"
#include "engine/GridMover.hpp"
#include "engine/Level.hpp"
#include "engine/Map.hpp"
#include "engine/Replay.hpp"
#include "engine/VerifyReplay.hpp"
#include "engine/grid_motion.hpp"
#include "entities/levels/PlayLevel.hpp"
#include "entities/levels/TextLevel.hpp"
#include "shell/Storage.hpp"
#include "tools/levelc/builtin_levels.hpp"

namespace qar {
namespace {

namespace fs = std::filesystem;

// A 999 x 999 floor with n oscillators, each pacing a lane of seven cells
// between two walls; lanes fill every other row.
std::unique_ptr<Map> lanes(int n) {
    auto map = std::make_unique<Map>(GridRef{Map::max_side, Map::max_side}, GridRef{0, 0});
    MapScope scope(map.get());
    auto add = [&](const char* name, GridRef g) {
        EntityRef made = Archetype::get(name)->factory(map.get(), g);
        map->add_entity(made.get_entity_pointer(), true);
        return made.get_entity_pointer();
    };
    for (int y = 0; y < Map::max_side; ++y)
        for (int x = 0; x < Map::max_side; ++x) add("Floor", {x, y});
    const int per_row = Map::max_side / 9;
    for (int i = 0; i < n; ++i) {
        const int y = 1 + 2 * (i / per_row), x = 9 * (i % per_row);
        map->get_cell({x, y}).tile = 255;
        map->get_cell({x + 8, y}).tile = 255;
        add("Wall", {x, y});
        add("Wall", {x + 8, y});
        Entity* o = add("Oscillator", {x + 4, y});
        o->e_as_gm()->set_orientation(Direction::right);
    }
    return map;
}

void BM_Oscillators(benchmark::State& state) {
    g_play_version = 1;
    std::unique_ptr<Map> map = lanes(static_cast<int>(state.range(0)));
    std::size_t active = 0;
    resolver_counters() = {};
    for (auto _ : state) {
        map->process();
        map->remove_dead_entities();
        active += map->movers.active.size();
    }
    const double ticks = static_cast<double>(state.iterations());
    state.counters["active"] = static_cast<double>(active) / ticks;
    state.counters["per_mover"] = benchmark::Counter(static_cast<double>(active), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["passes"] = static_cast<double>(resolver_counters().passes) / ticks;
}
BENCHMARK(BM_Oscillators)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A folder of the benchmark's own for the user folder and the proofs,
// removed with everything in it.
struct BenchHome {
    BenchHome() {
        ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        fs::create_directories(dir / "data");
    }
    ~BenchHome() { fs::remove_all(dir); }
    const fs::path dir = fs::temp_directory_path() / ("qar_rules_bench_" + std::to_string(::getpid()));
};

// Verification of the proofs of every built-in level that has a design of its
// own: total ticks per second, and the median over the levels. A win saves
// the progress; the store is kept in memory here, so that the figures are the
// rules' own (BM_WinSave times the save).
void BM_VerifyBuiltinLevels(benchmark::State& state) {
    const BenchHome home;
    const fs::path& dir = home.dir;
    g_progress.keep_in_memory(true);
    install_campaign();  // the campaign's level scripts apply, as in the game
    const std::vector<bench::BuiltinProof> proofs = bench::record_builtin_proofs(dir, "");
    std::vector<double> rates;
    std::int64_t ticks = 0;
    for (auto _ : state) {
        for (const bench::BuiltinProof& p : proofs) {
            Game checker;
            checker.set_level(Level::make(Level::BuiltIn, p.level), false);
            const auto start = std::chrono::steady_clock::now();
            const ReplayVerdict v = VerifyReplay(checker, p.file);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            if (!v.ok) {
                state.SkipWithError(v.error.c_str());
                break;
            }
            ticks += v.ticks;
            rates.push_back(v.ticks / std::max(took.count(), 1e-9));
        }
    }
    std::sort(rates.begin(), rates.end());
    state.counters["levels"] = static_cast<double>(proofs.size());
    state.counters["ticks/s"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
    if (!rates.empty()) state.counters["median_ticks/s"] = rates[rates.size() / 2];
    g_progress.keep_in_memory(false);
}
BENCHMARK(BM_VerifyBuiltinLevels)->Unit(benchmark::kMillisecond);

// What one win's save costs: the progress of a player who has won every
// built-in level written whole to the user folder (temporary file, flush to
// the disk, rename), in wall time, as the player waits for it. The folder is
// in the temporary folder: on a memory file system the figure is not the
// disk's.
void BM_WinSave(benchmark::State& state) {
    const BenchHome home;
    g_progress.clear();
    Quest quest;
    for (const int n : levels::builtin_level_numbers())
        if (n > 0 && n < Quest::levels) quest.level_flags[n] |= Quest::won;
    for (auto _ : state) quest.save();
    state.counters["bytes"] = static_cast<double>(fs::file_size(home.dir / "data" / "Dromquilex" / "Progress"));
    g_progress.clear();
}
BENCHMARK(BM_WinSave)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace qar
