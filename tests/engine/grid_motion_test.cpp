/*
 * Checks grid motion on small drawn maps run in a World from the motion fixture. Each Scenario
 * builds a World from its picture rows, force-floor rows and map version, runs an optional setup,
 * ticks a set number of times, compares the redrawn picture and then runs an optional check. The
 * Motion fixture resets the play and map version globals and the event log before each scenario.
 * Coordinates count x from the left and y up from the bottom row, so in the contention cases {2,1}
 * is the '^' on the second row from the bottom. A seeded random test plays busy maps twice and
 * demands identical hashes, and a last test counts how often a walker is asked during one two-pass
 * resolution.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <stdexcept>

#include "engine/grid_motion.hpp"
#include "tests/engine/motion_fixture.hpp"

namespace qar::test {
namespace {

// One table row: the map version for the World, the start and expected pictures, force floors, the
// tick count, and two optional hooks, setup before the first tick and check after the picture
// comparison.
struct Scenario {
    const char* name;
    int version;
    Rows start;
    Rows floors;
    int ticks;
    Rows expected;
    std::function<void(World&)> setup = nullptr;
    std::function<void(World&)> check = nullptr;
};

// Throws when the cell has no TestMover, so a check naming an empty cell fails the test with the
// cell's text instead of dereferencing null.
TestMover& mover(World& w, GridRef g) {
    auto* m = w.at_as<TestMover>(g);
    if (!m) throw std::runtime_error("no mover at " + cell_text(g));
    return *m;
}

// The winner of a two-way contest is mid-move, while the loser stands still and was refused
// exactly once.
void expect_winner(World& w, GridRef winner, GridRef loser) {
    EXPECT_TRUE(mover(w, winner).moving);
    EXPECT_FALSE(mover(w, loser).moving);
    EXPECT_EQ(mover(w, loser).blocked_count, 1);
}

// The walker at the top enters the cell below it slowly, so that the walker
// coming up from the bottom reaches its neighbour while it is on its way.
void slow_walk_down(World& w) {
    // In the six-row pictures of the version 5 and 6 cases, {2,4} is the second row from the top,
    // the P.
    GridMover* top = w.at({2, 4});
    // At nineteen ticks a move this walker is still between cells through the whole 15-tick run,
    // so the '^' climbing from below reaches a cell that is still being entered.
    top->ticks_per_move = 19;  // still short of its half in tick 10
    top->walk(Direction::down);
}

std::vector<Scenario> scenarios() {
    return {
        {"walker pushes a block; both start together and the block keeps facing", 17,
         {"######", "#>B..#", "######"}, {}, 9,
         {"######", "#.>B.#", "######"}, nullptr,
         [](World& w) {
             EXPECT_EQ(w.at({3, 1})->orientation, Direction::nowhere);
             EXPECT_EQ(w.at({2, 1})->orientation, Direction::right);
         }},
        {"both start in the same tick", 17,
         {"######", "#>B..#", "######"}, {}, 1,
         {"######", "#>B..#", "######"}, nullptr,
         [](World& w) {
             EXPECT_TRUE(w.at({1, 1})->moving);
             EXPECT_TRUE(w.at({2, 1})->moving);
         }},
        {"equal head-on intents refuse each other", 17,
         {"######", "#.><.#", "######"}, {}, 1,
         {"######", "#.><.#", "######"}, nullptr,
         [](World& w) {
             // Both walkers want the cell between them with equal strength, so each is refused
             // once and neither starts.
             EXPECT_EQ(mover(w, {2, 1}).blocked_count, 1);
             EXPECT_EQ(mover(w, {3, 1}).blocked_count, 1);
         }},
        {"a walker cannot push a gravity block coming back; the block pushes the walker", 17,
         {"#####", "#.>L#", "#####"}, {}, 9,
         {"#####", "#>L.#", "#####"}, nullptr,
         [](World& w) {
             // Pushed, the walker slides and keeps facing its own way.
             EXPECT_EQ(w.at({1, 1})->orientation, Direction::nowhere);
             EXPECT_EQ(w.at({2, 1})->orientation, Direction::left);
         }},
        {"a force floor carrying a block pushes a walker back", 17,
         {"######", "#.>B.#", "######"},
         {"......", "...l..", "......"}, 9,
         {"######", "#>B..#", "######"}},
        {"force floors turn movers up to version 7", 7,
         {"#####", "#>..#", "#####"},
         {".....", ".r...", "....."}, 9,
         {"#####", "#.>.#", "#####"}, nullptr,
         [](World& w) { EXPECT_EQ(w.at({2, 1})->orientation, Direction::right); }},
        {"force floors do not turn movers from version 8", 8,
         {"#####", "#>..#", "#####"},
         {".....", ".r...", "....."}, 9,
         {"#####", "#.>.#", "#####"}, nullptr,
         [](World& w) { EXPECT_EQ(w.at({2, 1})->orientation, Direction::nowhere); }},
        {"a row of blocks pushed into a wall", 17,
         {"######", "#>BBB#", "######"}, {}, 1,
         {"######", "#>BBB#", "######"}, nullptr,
         [](World& w) {
             // Only the walker is counted as blocked, and the wall at (5,1) beyond the last block
             // is bumped once although three blocks stand in the chain.
             EXPECT_EQ(mover(w, {1, 1}).blocked_count, 1);
             int bumps = 0;
             for (const auto& e : event_log()) bumps += e == "bumped Wall [5 1]";
             EXPECT_EQ(bumps, 1);
         }},
        {"a block crushes a walker that cannot be pushed on", 17,
         {"####", "#RP#", "####"}, {}, 9,
         {"####", "#.*#", "####"}},
        // Two walkers want the cell in the middle; the loser is refused.
        {"contention below version 17: the later side wins", 16,
         {"#####", "#...#", "#>..#", "#.^.#", "#####"}, {}, 1,
         {"#####", "#...#", "#>..#", "#.^.#", "#####"}, nullptr,
         [](World& w) { expect_winner(w, {2, 1}, {1, 2}); }},
        {"contention from version 17: a later side not facing its way loses", 17,
         {"#####", "#...#", "#>..#", "#.^.#", "#####"}, {}, 1,
         {"#####", "#...#", "#>..#", "#.^.#", "#####"}, nullptr,
         [](World& w) { expect_winner(w, {1, 2}, {2, 1}); }},
        {"contention from version 17: a later side facing its way wins", 17,
         {"#####", "#...#", "#>..#", "#.^.#", "#####"}, {}, 1,
         {"#####", "#...#", "#>..#", "#.^.#", "#####"},
         [](World& w) { w.at({2, 1})->orientation = Direction::up; },
         [](World& w) { expect_winner(w, {2, 1}, {1, 2}); }},
        // A block pushed from two sides at once keeps one direction or none.
        {"a block pushed two ways with equal strength stays", 17,
         {"#####", "#...#", "#>B.#", "#.^.#", "#####"}, {}, 1,
         {"#####", "#...#", "#>B.#", "#.^.#", "#####"}, nullptr,
         [](World& w) {
             // Neither push wins: no mover starts, and both pushers are refused once.
             for (GridMover* m : w.movers()) EXPECT_FALSE(m->moving);
             EXPECT_EQ(mover(w, {1, 2}).blocked_count, 1);
             EXPECT_EQ(mover(w, {2, 1}).blocked_count, 1);
         }},
        {"from version 17 a block pushed two ways goes the way it faces", 17,
         {"#####", "#...#", "#>B.#", "#.^.#", "#####"}, {}, 1,
         {"#####", "#...#", "#>B.#", "#.^.#", "#####"},
         [](World& w) { w.at({2, 2})->orientation = Direction::up; },
         [](World& w) {
             EXPECT_TRUE(mover(w, {2, 2}).moving);
             expect_winner(w, {2, 1}, {1, 2});
         }},
        {"below version 17 the facing of a block pushed two ways does not count", 16,
         {"#####", "#...#", "#>B.#", "#.^.#", "#####"}, {}, 1,
         {"#####", "#...#", "#>B.#", "#.^.#", "#####"},
         [](World& w) { w.at({2, 2})->orientation = Direction::up; },
         [](World& w) {
             for (GridMover* m : w.movers()) EXPECT_FALSE(m->moving);
         }},
        {"a stronger push decides where a block pushed two ways goes", 16,
         {"#####", "#...#", "#RB.#", "#.^.#", "#####"}, {}, 1,
         {"#####", "#...#", "#RB.#", "#.^.#", "#####"}, nullptr,
         [](World& w) {
             EXPECT_TRUE(mover(w, {2, 2}).moving);
             EXPECT_TRUE(mover(w, {1, 2}).moving);
             EXPECT_FALSE(mover(w, {2, 1}).moving);
         }},
        {"a block pushed two ways goes with the stronger push", 16,
         {"#####", "#...#", "#.B<#", "#.U.#", "#####"}, {}, 1,
         {"#####", "#...#", "#.B<#", "#.U.#", "#####"}, nullptr,
         [](World& w) {
             EXPECT_TRUE(mover(w, {2, 2}).moving);
             EXPECT_TRUE(mover(w, {2, 1}).moving);
             EXPECT_EQ(mover(w, {3, 2}).blocked_count, 1);
         }},
        // The strength of a request refused in an earlier tick stays until the
        // mover completes a move, and still takes part in the choice.
        {"an old stronger request keeps a block pushed two ways where it is", 16,
         {"#####", "#...#", "#.B<#", "#.U.#", "#####"}, {}, 1,
         {"#####", "#...#", "#.B<#", "#.U.#", "#####"},
         [](World& w) { w.at({2, 2})->status[Direction::right.angle()] = 4 << motion::strength_shift; },
         [](World& w) {
             for (GridMover* m : w.movers()) EXPECT_FALSE(m->moving);
         }},
        {"a drone does not walk into a mover that cannot move", 17,
         {"####", "#ZR#", "####"}, {}, 1,
         {"####", "#ZR#", "####"}, nullptr,
         [](World& w) { EXPECT_EQ(mover(w, {1, 1}).blocked_count, 1); }},
        {"a gravity block beats a walker for a cell", 17,
         {"#####", "#...#", "#R..#", "#.^.#", "#####"}, {}, 9,
         {"#####", "#...#", "#.R.#", "#.^.#", "#####"}},
        {"a drone follows the mover ahead at its pace", 17,
         {"######", "#Z>..#", "######"}, {}, 9,
         {"######", "#.Z>.#", "######"}, nullptr,
         [](World& w) {
             GridMover* z = w.at({2, 1});
             EXPECT_EQ(z->orientation, Direction::right);
             EXPECT_EQ(z->ticks_per_move, 9);
             EXPECT_FALSE(z->moving);
         }},
        {"a drone beside a mover follows it into the cell it leaves", 17,
         {"#####", "#...#", "#.>.#", "#.Z.#", "#####"}, {}, 9,
         {"#####", "#...#", "#.Z>#", "#...#", "#####"}},
        {"a drone moved by a force floor has no leader", 17,
         {"#####", "#Z..#", "#####"},
         {".....", ".r...", "....."}, 5,
         {"#####", "#Z..#", "#####"}, nullptr,
         [](World& w) {
             // With 11 ticks a move, the drone on the force floor is still drawn in its first cell
             // after five ticks; one more tick finds it at (2,1).
             EXPECT_EQ(w.at({1, 1})->ticks_per_move, 11);
             w.tick(1);
             EXPECT_NE(w.at({2, 1}), nullptr);
         }},
        {"a blocked force floor falls back to the intent", 17,
         {"#####", "###.#", "#>..#", "#####"},
         {".....", ".....", ".u...", "....."}, 9,
         {"#####", "###.#", "#.>.#", "#####"}, nullptr,
         [](World& w) { EXPECT_EQ(w.at({2, 1})->orientation, Direction::right); }},
        {"a force floor wins over the intent", 17,
         {"#####", "#...#", "#>..#", "#####"},
         {".....", ".....", ".u...", "....."}, 9,
         {"#####", "#>..#", "#...#", "#####"}},
        {"a gravity block's way wins; the sideways push waits", 17,
         {"#####", "#...#", "#>U.#", "#####"}, {}, 9,
         {"#####", "#.U.#", "#.>.#", "#####"}},
        {"a gravity block whose way is refused moves ahead of the sideways push", 17,
         {"#####", "#####", "#>U.#", "#####"}, {}, 9,
         {"#####", "#####", "#.>U#", "#####"}},
        {"a group moves as one body", 17,
         {"#####", "#>G.#", "#.G.#", "#####"}, {}, 9,
         {"#####", "#.>G#", "#..G#", "#####"}},
        {"a refusal reaches the whole group and its pusher", 17,
         {"#####", "#>G.#", "#.G##", "#####"}, {}, 1,
         {"#####", "#>G.#", "#.G##", "#####"}, nullptr,
         [](World& w) { EXPECT_EQ(mover(w, {1, 2}).blocked_count, 1); }},
        {"a slower mover cannot be pushed", 17,
         {"#####", "#>Z.#", "#####"}, {}, 9,
         {"#####", "#>Z.#", "#####"}},
        {"below version 6 a mover never enters a cell another is entering", 5,
         {"#####", "#.P.#", "#...#", "#...#", "#.^.#", "#####"}, {}, 15,
         {"#####", "#...#", "#.P.#", "#.^.#", "#...#", "#####"},
         [](World& w) { slow_walk_down(w); },
         [](World& w) { EXPECT_EQ(mover(w, {2, 2}).blocked_count, 6); }},
        {"from version 6 a mover may enter a cell another is entering", 6,
         {"#####", "#.P.#", "#...#", "#...#", "#.^.#", "#####"}, {}, 15,
         {"#####", "#...#", "#.*.#", "#...#", "#...#", "#####"},
         [](World& w) { slow_walk_down(w); },
         [](World& w) {
             // From version 6 both walkers are under way, and after 15 ticks the picture shows
             // them as one '*' in the middle cell.
             for (GridMover* m : w.movers()) EXPECT_TRUE(m->moving);
         }},
    };
}

// Each scenario starts from play version 1 and map version 17, which the random test may leave
// changed, and from an empty event log, so bump counts in checks cover this scenario alone.
class Motion : public ::testing::TestWithParam<Scenario> {
protected:
    void SetUp() override {
        register_test_kinds();
        g_play_version = 1;
        g_map_version = 17;
        event_log().clear();
    }
};

TEST_P(Motion, Scenario) {
    const Scenario& s = GetParam();
    World w(s.start, s.version, s.floors);
    if (s.setup) s.setup(w);
    w.tick(s.ticks);
    EXPECT_EQ(w.picture(), s.expected);
    if (s.check) s.check(w);
}

// Scenario names contain spaces, which gtest does not accept in parameter names, so instances are
// named by index: S0, S1 and so on.
INSTANTIATE_TEST_SUITE_P(Table, Motion, ::testing::ValuesIn(scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& i) {
                             return "S" + std::to_string(i.index);
                         });

// ---- Random maps ----------------------------------------------------------

struct RandomRun {
    // One World hash after each tick, so comparing two runs of a seed compares every tick.
    std::vector<std::uint64_t> hashes;
    int moves_started = 0;
};

// Builds a random map from the seed and plays it; walkers change their minds
// and movers die now and then. Every draw comes from the seed.
RandomRun play_random(std::uint32_t seed, int ticks) {
    // The map, the version and every later choice come from this generator, so one seed always
    // gives the same run.
    std::mt19937 rng(seed);
    // Modulo draw in [0, n); for example, draw(7) picks one of the seven versions.
    auto draw = [&](int n) { return static_cast<int>(rng() % static_cast<std::uint32_t>(n)); };
    const int versions[] = {5, 6, 7, 8, 10, 16, 17};
    const int version = versions[draw(7)];
    // Draws 0 or 1; the global outlives this run, which is why the property test sets it back to 1
    // afterwards.
    g_play_version = draw(2);
    const int width = 5 + draw(6), height = 5 + draw(6);
    Rows rows(height, std::string(width, '#')), floors(height, std::string(width, '.'));
    // Repeated characters weight the draw, so most interior cells come out empty and most floor
    // marks plain.
    const char things[] = "....................###BBBBB^<v>PUDLRZZGG";
    const char marks[] = "..........~~~udlrUDLR";
    // Only the interior is drawn, so the border stays wall and no mover can leave the map.
    for (int y = 1; y + 1 < height; ++y)
        for (int x = 1; x + 1 < width; ++x) {
            // sizeof counts the terminating NUL, hence the minus one.
            rows[y][x] = things[draw(sizeof things - 1)];
            floors[y][x] = marks[draw(sizeof marks - 1)];
        }
    World w(rows, version, floors);
    RandomRun run;
    for (int t = 0; t < ticks; ++t) {
        // A snapshot taken before this tick's changes; the random kill below picks from it.
        std::vector<GridMover*> all = w.movers();
        for (GridMover* m : all) {
            // Each walker has about one chance in twelve per tick to take a new intent from the
            // first five Direction values.
            if (auto* walker = dynamic_cast<TestWalker*>(m); walker && draw(12) == 0)
                walker->intent = Direction(draw(5));
        }
        // Roughly one tick in forty, a random mover dies before the tick runs.
        if (!all.empty() && draw(40) == 0) all[draw(static_cast<int>(all.size()))]->die();
        w.tick();
        for (GridMover* m : w.movers()) {
            // Between ticks only the held-back and strength bits remain.
            for (std::uint8_t st : m->status)
                EXPECT_EQ(st & (motion::open | motion::closed | motion::blocked | motion::contention), 0);
            if (m->moving) {
                bool waited_for = false;
                // A moving mover must be listed among the incoming movers of the cell it is
                // heading for.
                w.map().get_cell(m->destination()).incoming.for_each(
                    [&](GridMover& e) { waited_for |= &e == m; });
                EXPECT_TRUE(waited_for);
                // A move begun in this tick has run one tick, so ticks_remaining is one less than
                // the full move.
                run.moves_started += m->ticks_remaining == m->ticks_per_move - 1;
            }
        }
        run.hashes.push_back(w.hash());
    }
    return run;
}

// Forty seeds of 300 ticks each: neither run of a seed may throw, and both must hash alike at
// every tick.
TEST(MotionProperty, RandomMapsReplayIdenticallyAndNeverFail) {
    register_test_kinds();
    int moves = 0;
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        RandomRun first, second;
        ASSERT_NO_THROW(first = play_random(seed, 300));
        ASSERT_NO_THROW(second = play_random(seed, 300));
        EXPECT_EQ(first.hashes, second.hashes);
        moves += first.moves_started;
    }
    EXPECT_GT(moves, 1000);  // the maps are busy enough to mean something
    // play_random leaves g_play_version at a random 0 or 1, and this plain TEST has no fixture to
    // reset it.
    g_play_version = 1;
}

// A resolution of two passes (the push is refused at the wall, the refusal
// travels back to the walker, which the second pass only seeds): a steady
// walker is asked once, and once more when the wall says the bump changed
// the map; one that is not is asked twice in each pass's seeding and when
// refused; all end the same.
TEST(MotionAnswers, SteadyMoverAskedOncePerResolution) {
    register_test_kinds();
    // asked is the number of times the walker should be asked during the single tick.
    struct Case {
        bool steady;
        bool bump_changes_map;
        int asked;
    };
    // A steady walker is asked once, or twice if the bump changes the map; an unsteady one is
    // asked five times whatever the wall does.
    for (const Case& c : {Case{true, false, 1}, Case{true, true, 2}, Case{false, false, 5}, Case{false, true, 5}}) {
        SCOPED_TRACE(testing::Message() << "steady " << c.steady << ", bump changes map " << c.bump_changes_map);
        // A global switch read by the wall; it is set back to false right after the tick, so later
        // cases and tests start from the default.
        wall_bump_changes_map() = c.bump_changes_map;
        World w({"####", "#>B#", "####"});
        auto& walker = *w.at_as<TestWalker>({1, 1});
        walker.answers_steady = c.steady;
        walker.asked = 0;
        // Zeroes the pass and revisit counters so they count this tick alone.
        resolver_counters() = {};
        w.tick();
        wall_bump_changes_map() = false;
        EXPECT_EQ(resolver_counters().passes, 2u);
        EXPECT_EQ(resolver_counters().revisits, 1u);  // the second pass seeds the walker, and opens nothing
        EXPECT_FALSE(walker.moving);
        EXPECT_EQ(walker.blocked_count, 1);
        EXPECT_EQ(walker.asked, c.asked);
    }
}

}  // namespace
}  // namespace qar::test
