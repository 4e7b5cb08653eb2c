// Motion resolver throughput: whole map ticks (resolver, movers, actors) on
// crowded square maps of walkers, blocks, gravity blocks, drones and groups
// over force floors and ice, at several sides. Reports the cost per active
// mover per tick and the resolver's passes per tick and visits per mover
// (all passes, and the passes after each tick's first), which stay flat as
// the map grows when the resolver's work is linear in the movers.
// A fresh crowd is still settling for its first hundred ticks or so, and the
// largest side runs only a few ticks: the settled variant lets every side
// settle the same number of ticks before it is timed.
#include <benchmark/benchmark.h>

#include <random>

#include "engine/grid_motion.hpp"
#include "tests/engine/motion_fixture.hpp"

namespace qar::test {
namespace {

World crowded_world(std::uint32_t seed, int side) {
    std::mt19937 rng(seed);
    auto draw = [&](int n) { return static_cast<int>(rng() % static_cast<std::uint32_t>(n)); };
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

void crowded(benchmark::State& state, int side, int settle = 0) {
    register_test_kinds();
    g_play_version = 1;
    event_log_on() = false;
    World w = crowded_world(7, side);
    std::mt19937 rng(11);
    std::vector<TestWalker*> walkers;
    for (GridMover* m : w.movers())
        if (m->get_archetype() == kinds().walker) walkers.push_back(static_cast<TestWalker*>(m));
    // Walkers change their minds now and then so that the map never settles.
    auto tick = [&] {
        for (TestWalker* walker : walkers)
            if (rng() % 16 == 0) walker->intent = Direction(static_cast<int>(rng() % 4));
        w.tick();
    };
    for (int t = 0; t < settle; ++t) tick();
    std::size_t active = 0;
    resolver_counters() = {};
    for (auto _ : state) {
        tick();
        active += w.map().movers.active.size();
    }
    const ResolverCounters c = resolver_counters();
    const double ticks = static_cast<double>(state.iterations());
    state.counters["movers"] = static_cast<double>(w.movers().size());
    state.counters["active"] = static_cast<double>(active) / ticks;
    state.counters["per_mover"] = benchmark::Counter(static_cast<double>(active), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["ticks/s"] = benchmark::Counter(ticks, benchmark::Counter::kIsRate);
    state.counters["passes"] = static_cast<double>(c.passes) / ticks;
    const double movers = static_cast<double>(std::max<std::size_t>(1, active));
    state.counters["visits/mover"] = static_cast<double>(c.visits) / movers;
    state.counters["revisits/mover"] = static_cast<double>(c.revisits) / movers;
}

void BM_CrowdedMapTick(benchmark::State& state) { crowded(state, 32); }
BENCHMARK(BM_CrowdedMapTick);

void BM_CrowdedSide(benchmark::State& state) { crowded(state, static_cast<int>(state.range(0))); }
BENCHMARK(BM_CrowdedSide)->Arg(16)->Arg(32)->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMicrosecond);

void BM_CrowdedSettled(benchmark::State& state) { crowded(state, static_cast<int>(state.range(0)), 100); }
BENCHMARK(BM_CrowdedSettled)->Arg(16)->Arg(32)->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qar::test
