// Loading maps crowded with players. Every player added kills the one before
// and pings the customs doors; a load that swept the whole map at each ping
// grew with players x cells (40,000 players, a file of 680 KB, took seconds).
// The crowd stands on floor, or on customs doors, whose pings visit only the
// doors where a laser beam stands: none here, so doors cost no more than
// floor (visiting every door loaded so far grew with players x doors).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/Map.hpp"
#include "engine/MapFile.hpp"
#include "tests/entities/crowds.hpp"

namespace qar {
namespace {

void load_crowd(benchmark::State& state, const char* tile) {
    test::Crowd crowd;
    crowd.players = static_cast<int>(state.range(0));
    crowd.side = std::min(Map::max_side, static_cast<int>(std::ceil(std::sqrt(double(crowd.players)))));
    crowd.tile = tile;
    const std::string bytes = test::crowd_bytes(crowd);
    for (auto _ : state) {
        std::istringstream in(bytes);
        benchmark::DoNotOptimize(load_map(in));
    }
    state.counters["file_kb"] = static_cast<double>(bytes.size()) / 1024;
    state.counters["per_player"] = benchmark::Counter(static_cast<double>(crowd.players) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_LoadCrowdOnFloor(benchmark::State& state) { load_crowd(state, "Floor"); }
BENCHMARK(BM_LoadCrowdOnFloor)->Arg(10000)->Arg(40000)->Arg(160000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_LoadCrowdOnDoors(benchmark::State& state) { load_crowd(state, "Customs"); }
BENCHMARK(BM_LoadCrowdOnDoors)->Arg(2500)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qar
