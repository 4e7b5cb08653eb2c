// The motion resolver's part of the determinism corpus: crowded maps of the
// test kinds (walkers, blocks, gravity blocks, drones, groups over force
// floors and ice) drawn at random for every map version from 5 to 17 and
// both play versions, each played for a few hundred ticks while the walkers
// change their minds. Every tick must hash as recorded (corpus.hpp).
#include <gtest/gtest.h>

#include <random>

#include "tests/engine/corpus.hpp"
#include "tests/engine/motion_fixture.hpp"

namespace qar::test {
namespace {

constexpr int maps_per_version = 8;
constexpr int ticks_per_map = 300;

struct Drawn {
    Rows rows, floors;
    std::string text() const {
        std::string t;
        for (std::size_t i = 0; i < rows.size(); ++i) t += rows[i] + ' ' + floors[i] + '\n';
        return t;
    }
};

// A walled map of side 6-21 filled at random; the seed decides everything.
Drawn draw_map(std::uint32_t seed) {
    std::mt19937 rng(seed);
    auto draw = [&](int n) { return static_cast<int>(rng() % static_cast<std::uint32_t>(n)); };
    const int w = 6 + draw(16), h = 6 + draw(16);
    Drawn d{Rows(h, std::string(w, '#')), Rows(h, std::string(w, '.'))};
    const char things[] = "..........#BBBBBB^^<<vv>>PUDLRZZZGG";
    const char marks[] = "............~~udlrUD";
    for (int y = 1; y + 1 < h; ++y)
        for (int x = 1; x + 1 < w; ++x) {
            d.rows[y][x] = things[draw(sizeof things - 1)];
            d.floors[y][x] = marks[draw(sizeof marks - 1)];
        }
    return d;
}

Trace play(const Drawn& d, int version, std::uint32_t seed) {
    World w(d.rows, version, d.floors);
    std::mt19937 rng(seed ^ 0x9e3779b9u);
    std::vector<TestWalker*> walkers;
    for (GridMover* m : w.movers())
        if (m->get_archetype() == kinds().walker) walkers.push_back(static_cast<TestWalker*>(m));
    Trace trace;
    for (int t = 0; t < ticks_per_map; ++t) {
        for (TestWalker* walker : walkers)
            if (rng() % 16 == 0) {
                const int k = static_cast<int>(rng() % 5);
                walker->intent = k == 4 ? Direction::nowhere : Direction(k);
            }
        w.tick();
        trace.add(state_hash(w.map()));
    }
    return trace;
}

class MotionCorpus : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { event_log().clear(); }
    void TearDown() override {
        g_play_version = 1;
        event_log().clear();
    }
};

TEST_P(MotionCorpus, EveryTickHashesAsRecorded) {
    const int play_version = GetParam();
    g_play_version = play_version;
    Corpus corpus(std::filesystem::path(QAR_CORPUS_DIR) / ("motion-play" + std::to_string(play_version) + ".txt"));
    for (int version = 5; version <= 17; ++version)
        for (int i = 0; i < maps_per_version; ++i) {
            const std::uint32_t seed = static_cast<std::uint32_t>(1000 * version + 10 * i + play_version);
            const Drawn d = draw_map(seed);
            const std::string name = "v" + std::to_string(version) + "-" + std::to_string(i);
            corpus.check(name, text_key(d.text()), [&] { return play(d, version, seed); });
        }
    corpus.finish();
}

INSTANTIATE_TEST_SUITE_P(PlayVersions, MotionCorpus, ::testing::Values(0, 1));

}  // namespace
}  // namespace qar::test
