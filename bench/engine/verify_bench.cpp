// Replay verification speed in game ticks per second: a proof of a few
// thousand ticks played on a 24 x 14 level where two dozen movers draw from
// the map's generator every time they stand still.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include "engine/Game.hpp"
#include "engine/VerifyReplay.hpp"
#include "tests/engine/game_levels.hpp"

namespace qar::test {
namespace {

namespace fs = std::filesystem;

Rows busy_level() {
    Rows rows;
    for (int y = 0; y < 12; ++y) {
        std::string row(24, '.');
        for (int x = (y % 3); x < 24; x += 4) row[x] = 'R';
        rows.push_back(row);
    }
    rows.push_back(std::string(24, '#'));
    rows.push_back("@......................E");  // a corridor the movers cannot block
    return rows;
}

// Right one cell, then a long wait, until the exit: about 4500 ticks.
ReplayFile proof() {
    ReplayFile f;
    f.header["OU"] = "W";
    for (int step = 0; step < 23; ++step) {
        f.records.append(step == 0 ? 0 : 180, 4);
        f.records.append(9, 5);
    }
    return f;
}

void BM_VerifyReplay(benchmark::State& state) {
    register_kinds();
    const fs::path dir = fs::temp_directory_path() / ("qar_verify_bench_" + std::to_string(::getpid()));
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    FileLevel level(dir / "level", busy_level());
    const fs::path path = dir / "proof";
    write_file(path, replay_file_bytes(proof()));
    Game game;
    std::int64_t ticks = 0;
    for (auto _ : state) {
        game.set_level(level.level(), false);
        const ReplayVerdict v = VerifyReplay(game, path);
        if (!v.ok) {
            state.SkipWithError(v.error.c_str());
            break;
        }
        ticks += v.ticks;
    }
    state.counters["ticks_per_second"] = benchmark::Counter(double(ticks), benchmark::Counter::kIsRate);
    state.counters["ticks_per_proof"] = double(ticks) / double(std::max<std::int64_t>(1, state.iterations()));
    fs::remove_all(dir);
}
BENCHMARK(BM_VerifyReplay)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qar::test
