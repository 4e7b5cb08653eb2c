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
#include <filesystem>
#include <iostream>
#include <streambuf>
#include <vector>

#include "campaign/GameProgress.hpp"
#include "engine/Game.hpp"
#include "engine/Level.hpp"
#include "engine/Replay.hpp"
#include "engine/VerifyReplay.hpp"
#include "entities/levels/PlayLevel.hpp"
#include "entities/levels/TextLevel.hpp"
#include "shell/Storage.hpp"
#include "tools/levelc/builtin_levels.hpp"
#include "tools/levelc/private_home.hpp"

namespace qar {
namespace {

namespace fs = std::filesystem;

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

ReplayVerdict verify(int level, const fs::path& proof) {
    Game checker;
    checker.set_level(Level::make(Level::BuiltIn, level), false);
    return VerifyReplay(checker, proof);
}

void BM_LongProofs(benchmark::State& state) {
    const QuietOutput quiet;
    const levels::PrivateHome home;
    // A win saves the progress: kept in memory, so that only the rules are timed.
    g_progress.keep_in_memory(true);
    install_campaign();  // the campaign's level scripts apply, as in the game
    const fs::path levels_dir = fs::path(QAR_SOURCE_DIR) / "assets" / "levels";
    struct Proof {
        int level;
        fs::path file;
    };
    std::vector<Proof> proofs;
    for (const int n : levels::builtin_level_numbers()) {
        bool own = false;
        const std::string text = levels::builtin_level_text(levels_dir, n, "", &own);
        if (!own) continue;
        Game live;
        live.set_level(Level::make(Level::BuiltIn, n), false);
        levels::play_moves(live, levels::parse_moves(idle_wait + levels::compile_level(text).solution));
        // Only the wins from a fresh profile are timed: the chain's levels
        // are left rather than won, and a few need the campaign's progress.
        if (!(live.result.flags & LevelResult::Won)) continue;
        ReplayFile proof;
        proof.header["OU"] = "W";
        proof.records = levels::recorded_replay(live);
        const fs::path file = home.dir() / levels::builtin_level_name(n);
        write_replay_file(file, proof);
        proofs.push_back({n, file});
    }
    // The wins saved the campaign's progress, and a level whose script reads
    // it may play otherwise now: only the proofs that still hold are timed.
    std::erase_if(proofs, [](const Proof& p) { return !verify(p.level, p.file).ok; });
    std::vector<double> costs;  // ns per tick, per proof
    std::int64_t ticks = 0;
    double seconds = 0;
    for (auto _ : state) {
        for (const Proof& p : proofs) {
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
