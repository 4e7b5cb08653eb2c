// Verification of long proofs: every built-in level's solution played after
// 60,000 ticks of standing still, as the proof of a player who left the game
// waiting before solving it. Nearly all of such a proof's ticks are the idle
// ticks of an ordinary level, where a few movers and actors join and leave
// the map's active lists every tick. Prints the cost per tick over all the
// proofs (ns/tick) and the median of the levels' own figures, in the
// thread's CPU time, which other programs on the machine disturb less.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <iostream>
#include <streambuf>
#include <vector>

#include "bench/builtin_proofs.hpp"
#include "campaign/GameProgress.hpp"
#include "engine/Game.hpp"
#include "engine/Level.hpp"
#include "engine/VerifyReplay.hpp"
#include "shell/Storage.hpp"
#include "tools/levelc/private_home.hpp"

namespace qar {
namespace {

constexpr const char* idle_wait = "w60000 ";

// Keeps the game's log, which goes to standard output, off the figures.
class QuietOutput {
public:
    QuietOutput() : saved_(std::cout.rdbuf(&null_)) {}
    ~QuietOutput() { std::cout.rdbuf(saved_); }
    QuietOutput(const QuietOutput&) = delete;
    QuietOutput& operator=(const QuietOutput&) = delete;

private:
    struct NullBuf : std::streambuf {
        int overflow(int c) override { return c == traits_type::eof() ? 0 : c; }
    } null_;
    std::streambuf* saved_;
};

double cpu_seconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_LongProofs(benchmark::State& state) {
    const QuietOutput quiet;
    const levels::PrivateHome home;
    // A win saves the progress: kept in memory, so that only the rules are timed.
    g_progress.keep_in_memory(true);
    install_campaign();  // the campaign's level scripts apply, as in the game
    const std::vector<bench::BuiltinProof> proofs = bench::record_builtin_proofs(home.dir(), idle_wait);
    std::vector<double> costs;  // ns per tick, per proof
    std::int64_t ticks = 0;
    double seconds = 0;
    for (auto _ : state) {
        for (const bench::BuiltinProof& p : proofs) {
            Game checker;
            checker.set_level(Level::make(Level::BuiltIn, p.level), false);
            const double start = cpu_seconds();
            const ReplayVerdict v = VerifyReplay(checker, p.file);
            const double took = cpu_seconds() - start;
            if (!v.ok) {
                state.SkipWithError(v.error.c_str());
                break;
            }
            ticks += v.ticks;
            seconds += took;
            costs.push_back(took * 1e9 / std::max(v.ticks, 1));
        }
    }
    std::sort(costs.begin(), costs.end());
    state.counters["levels"] = static_cast<double>(proofs.size());
    state.counters["ns/tick"] = seconds * 1e9 / static_cast<double>(std::max<std::int64_t>(ticks, 1));
    if (!costs.empty()) state.counters["median_ns/tick"] = costs[costs.size() / 2];
    g_progress.keep_in_memory(false);
}
BENCHMARK(BM_LongProofs)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qar
