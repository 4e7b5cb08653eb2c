// Motion resolver throughput: whole map ticks (resolver, movers, actors) on a
// crowded 32 x 32 map of walkers, blocks, gravity blocks, drones and groups
// over force floors and ice.
#include <benchmark/benchmark.h>

#include <random>

#include "tests/engine/motion_fixture.hpp"

namespace qar::test {
namespace {

World crowded_world(std::uint32_t seed) {
    std::mt19937 rng(seed);
    auto draw = [&](int n) { return static_cast<int>(rng() % static_cast<std::uint32_t>(n)); };
    const int side = 32;
    Rows rows(side, std::string(side, '#')), floors(side, std::string(side, '.'));
    const char things[] = "..........#BBBBBB^^<<vv>>UDLRZZZGG";
    const char marks[] = "............~~udlr";
    for (int y = 1; y + 1 < side; ++y)
        for (int x = 1; x + 1 < side; ++x) {
            rows[y][x] = things[draw(sizeof things - 1)];
            floors[y][x] = marks[draw(sizeof marks - 1)];
        }
    return World(rows, 17, floors);
}

void BM_CrowdedMapTick(benchmark::State& state) {
    register_test_kinds();
    g_play_version = 1;
    World w = crowded_world(7);
    std::mt19937 rng(11);
    std::vector<TestWalker*> walkers;
    for (GridMover* m : w.movers())
        if (auto* walker = dynamic_cast<TestWalker*>(m)) walkers.push_back(walker);
    std::size_t active = 0;
    for (auto _ : state) {
        // Walkers change their minds now and then so that the map never settles.
        for (TestWalker* walker : walkers)
            if (rng() % 16 == 0) walker->intent = Direction(static_cast<int>(rng() % 4));
        w.tick();
        active += w.map().movers.active.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["movers"] = static_cast<double>(w.movers().size());
    state.counters["active"] = static_cast<double>(active) / static_cast<double>(state.iterations());
    state.counters["ticks/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CrowdedMapTick);

}  // namespace
}  // namespace qar::test
