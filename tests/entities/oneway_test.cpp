// One-way gates: who a closed gate admits, how a run opens when a mover
// crosses in and closes when the last mover leaves, and the signals that
// tell the view and audio.
#include "entities/oneway.hpp"

#include <gmock/gmock.h>

#include "entities/bullet.hpp"
#include "play.hpp"
#include "world.hpp"

namespace qar::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// 'O' and 'Q' put a Player or a Block on an open gate, so a level can start with a mover already
// inside a run.
Legend gates() {
    return {{'c', "OneWayCU"}, {'o', "OneWayOU"}, {'r', "OneWayCR"}, {'d', "OneWayCD"},
            {'O', "OneWayOU Player"}, {'Q', "OneWayOU Block"}};
}

// Yields GridRef::invalid for a null mover, so a missing player fails the comparison rather than
// crashing.
GridRef cell_of(const GridMover* m) { return m ? m->get_position().square() : GridRef::invalid; }

// The run of the gate at g, as found by the gate family's search.
std::vector<GridRef> run_at(World& w, GridRef g) {
    MapScope scope(w.map.get());
    Map::Cell& cell = w.map->get_cell(g);
    TileBinding tile(cell.tile, g);
    // The cast to a reference throws std::bad_cast if the tile at g is not a gate of this family.
    ent::find_network(dynamic_cast<const ent::OneWayJ&>(*tile));
    std::vector<GridRef> out;
    // find_network fills ent::network; entries are copied up to the ent::run_end marker, which
    // ends the run.
    for (GridRef r : ent::network) {
        if (r == ent::run_end) break;
        out.push_back(r);
    }
    return out;
}

TEST(OneWay, ClosedGateAdmitsOnlyFromBehindGoingItsWay) {
    World w({".B.", "BcB", ".B."}, gates());
    MapScope scope(w.map.get());
    const GridRef gate{1, 1};
    EXPECT_TRUE(w.mover_at({1, 0})->can_walk(gate));   // from below, moving up
    EXPECT_FALSE(w.mover_at({1, 2})->can_walk(gate));  // from above
    EXPECT_FALSE(w.mover_at({0, 1})->can_walk(gate));
    EXPECT_FALSE(w.mover_at({2, 1})->can_walk(gate));
}

// Answers come in pairs per cell, can-enter then transparent: the closed gate at (0, 0) refuses
// both, the open one at (1, 0) allows both.
TEST(OneWay, ClosedGateStopsBulletsAndLightOpenOneLetsThemThrough) {
    World w({"co"}, gates());
    Entity* bullet = w.add("Bullet", {0, 0});
    MapScope scope(w.map.get());
    std::vector<bool> answers;
    for (GridRef g : {GridRef{0, 0}, GridRef{1, 0}}) {
        TileBinding tile(w.map->get_cell(g).tile, g);
        answers.push_back(tile->e_can_enter(static_cast<const ent::Bullet&>(*bullet)));
        answers.push_back(tile->e_is_transparent());
    }
    EXPECT_THAT(answers, ElementsAre(false, false, true, true));
}

// The opened signal fires on the first tick, naming the gate ahead, yet that cell still reads
// closed; four ticks later all three gates of the run are open.
TEST(OneWay, RunOpensWhenThePlayerCrossesInAndClosesWhenItLeaves) {
    World w({".....", ".ccc.", "..@.."}, gates());
    w.player()->intent = Direction::up;
    w.tick(1);
    EXPECT_THAT(w.events, ElementsAre("one_way_opened [2 1]"));  // when the move starts
    EXPECT_EQ(w.at({2, 1}), "OneWayCU");
    w.tick(4);  // crosses into the gate
    EXPECT_EQ(w.at({1, 1}) + " " + w.at({2, 1}) + " " + w.at({3, 1}), "OneWayOU OneWayOU Player OneWayOU");
    // Four more ticks complete the nine-tick move, so the player stands in the gate cell (2, 1).
    w.tick(4);
    w.player()->intent = Direction::nowhere;
    EXPECT_EQ(cell_of(w.player()), (GridRef{2, 1}));
    // Walking up out of the run closes all three gates, and the one closed signal names the gate
    // the player entered.
    w.walk(Direction::up, 9);
    EXPECT_EQ(w.at({1, 1}) + " " + w.at({2, 1}) + " " + w.at({3, 1}), "OneWayCU OneWayCU OneWayCU");
    EXPECT_THAT(w.events, ElementsAre("one_way_opened [2 1]", "one_way_closed [2 1]"));
}

TEST(OneWay, BackingOutClosesSmoothly) {
    World w({".c.", ".@."}, gates());
    w.walk(Direction::up, 9);
    w.walk(Direction::down, 9);
    EXPECT_EQ(w.at({1, 1}), "OneWayCU");
    // Reversing back out gives the separate closed_smoothly signal instead of one_way_closed.
    EXPECT_THAT(w.events, ElementsAre("one_way_opened [1 1]", "one_way_closed_smoothly [1 1]"));
}

TEST(OneWay, SidewaysOutOfARunOfOneCloses) {
    World w({".c.", ".@."}, gates());
    w.walk(Direction::up, 9);
    w.walk(Direction::right, 9);
    EXPECT_EQ(cell_of(w.player()), (GridRef{2, 1}));
    EXPECT_THAT(w.events, ElementsAre("one_way_opened [1 1]", "one_way_closed [1 1]"));
}

// Up-gates join sideways, so moving from (1, 1) to (2, 1) stays inside the run; only leaving it
// from (2, 1) closes both, named by that gate.
TEST(OneWay, SidewaysAlongTheRunKeepsItOpen) {
    World w({".cc.", ".@.."}, gates());
    w.walk(Direction::up, 9);
    w.walk(Direction::right, 9);
    EXPECT_EQ(w.at({1, 1}) + " " + w.at({2, 1}), "OneWayOU OneWayOU Player");
    w.walk(Direction::right, 9);
    EXPECT_EQ(w.at({1, 1}) + " " + w.at({2, 1}), "OneWayCU OneWayCU");
    EXPECT_THAT(w.events, ElementsAre("one_way_opened [1 1]", "one_way_closed [2 1]"));
}

// Up-gates join left and right only: (4, 1) has a matching gate below at (4, 0) yet stands alone,
// and the bottom row's seven gates form one run listed from (0, 0).
TEST(OneWay, RunsHoldOnlyTouchingGatesOfTheSameKind) {
    World w({"cco.crc", "ccccccc"}, gates());
    EXPECT_EQ(run_at(w, {1, 1}), (std::vector<GridRef>{{0, 1}, {1, 1}}));  // from the end on the left
    EXPECT_EQ(run_at(w, {2, 1}), (std::vector<GridRef>{{2, 1}}));          // open and closed do not mix
    EXPECT_EQ(run_at(w, {4, 1}), (std::vector<GridRef>{{4, 1}}));          // nor directions
    EXPECT_EQ(run_at(w, {6, 1}), (std::vector<GridRef>{{6, 1}}));
    EXPECT_EQ(run_at(w, {3, 0}).size(), 7u);
    EXPECT_EQ(run_at(w, {3, 0}).front(), (GridRef{0, 0}));
}

TEST(OneWay, RunOfRightGatesRunsUpTheColumn) {
    // Rows read top down, so the gates are at (0, 2) and (0, 1); right-gates join up and down,
    // listed from the top.
    World w({"r", "r", "."}, gates());
    EXPECT_EQ(run_at(w, {0, 1}), (std::vector<GridRef>{{0, 2}, {0, 1}}));
}

// The run starts open with a Block in it, so walking the player out raises no signal; only when
// the Block slides off does the run close, named by its cell (2, 1).
TEST(OneWay, RunStaysOpenWhileABlockStandsInItAndClosesWhenTheBlockLeaves) {
    World w({"....", ".OQ.", "...."}, gates());
    GridMover* block = w.mover_at({2, 1});
    w.walk(Direction::up, 9);
    EXPECT_EQ(w.at({1, 1}) + " " + w.at({2, 1}), "OneWayOU OneWayOU Block");
    EXPECT_THAT(w.events, IsEmpty());
    {
        MapScope scope(w.map.get());
        block->slide(Direction::right);
    }
    w.tick(9);
    EXPECT_EQ(w.at({1, 1}) + " " + w.at({2, 1}), "OneWayCU OneWayCU");
    EXPECT_THAT(w.events, ElementsAre("one_way_closed [2 1]"));
}

// From rules version 16 a mover dying in an open gate counts as leaving it.
TEST(OneWay, MoverDyingInsideClosesTheRunFromVersion16) {
    // Both Blocks start on open gates in the top row; the first death leaves the second inside, so
    // only the second death shows the version difference.
    for (int version : {15, 16}) {
        World w({"QQ", ".."}, gates(), version);
        MapScope scope(w.map.get());
        w.mover_at({0, 1})->die();
        EXPECT_EQ(w.at({0, 1}) + " " + w.at({1, 1}), "OneWayOU OneWayOU Block") << version;
        w.mover_at({1, 1})->die();
        if (version < 16) {
            EXPECT_EQ(w.at({0, 1}) + " " + w.at({1, 1}), "OneWayOU OneWayOU");
            EXPECT_THAT(w.events, IsEmpty());
        } else {
            EXPECT_EQ(w.at({0, 1}) + " " + w.at({1, 1}), "OneWayCU OneWayCU");
            EXPECT_THAT(w.events, ElementsAre("one_way_closed [1 1]"));
        }
    }
}

// The fixture plays U to step into the run, then U R to leave it and reach the win.
TEST(OneWayFixture, PlayerPassesThroughARunThatClosesBehindIt) {
    Recorder recorder;
    Play play(fixture_text("oneway_run.txt"));
    play.run("U");
    EXPECT_EQ(play.cell(1, 2) + " " + play.cell(2, 2) + " " + play.cell(3, 2), "OneWayOU OneWayOU Player OneWayOU");
    play.run("U R");
    EXPECT_TRUE(play.won);
    EXPECT_EQ(play.cell(1, 2) + " " + play.cell(2, 2) + " " + play.cell(3, 2), "OneWayCU OneWayCU OneWayCU");
    EXPECT_THAT(recorder.events, ElementsAre("one_way_opened [2 2]", "one_way_closed [2 2]"));
}

TEST(OnewayFixture, ReplaysFromItsRecordingToTheSameState) {
    for (const char* name : {"oneway_run.txt"}) {
        const std::string text = fixture_text(name);
        // The solution compiled from the fixture's own text is passed to expect_replays_alike; the
        // outcome it returns must have both Ended and Won set.
        const Outcome live = expect_replays_alike(name, text, levels::compile_level(text).solution);
        EXPECT_EQ(live.flags, LevelResult::Ended | LevelResult::Won) << name;
    }
}

}  // namespace
}  // namespace qar::test
