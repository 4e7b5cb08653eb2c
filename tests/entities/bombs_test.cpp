// Bombs and mines: what sets each kind off, its fuse, and what its blast
// leaves behind. Fuses run on the cell timers, so a bomb caught in a blast
// goes off on a later tick.
#include "entities/bombs.hpp"

#include <gmock/gmock.h>

#include "entities/explosions.hpp"
#include "entities/bullet.hpp"
#include "entities/timer.hpp"
#include "play.hpp"
#include "world.hpp"

namespace qar::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// The legend maps each bomb kind to a symbol used in the World rows below.
Legend bombs() {
    return {{'p', "PBomb"}, {'t', "TBomb"}, {'w', "WBomb"}, {'o', "OFloor"}, {'b', "Floor BBomb"},
            {'m', "Mine"},  {'i', "Floor IBomb"}};
}

// Excites the tile of a cell, as a remote signal or a bullet would.
void shoot(World& w, GridRef g) {
    MapScope scope(w.map.get());
    // Every entity at the cell is excited, not only the top one.
    w.map->for_entities_at(g, [](Entity& e) { e.e_excite(); });
}

bool holds(const World& w, GridRef g, const std::string& kind) {
    // Kinds are compared as whole words, so "OFloorTail" or "Floor" does not count as "OFloor".
    std::istringstream kinds(w.at(g));
    for (std::string k; kinds >> k;)
        if (k == kind) return true;
    return false;
}

// The tick (counted from 1) in which the cell stops holding the kind, or 0.
int ticks_until_gone(World& w, GridRef g, const std::string& kind, int limit = 40) {
    // The world is ticked one step at a time and checked after each step. A kind that disappears
    // during the seventh tick gives 7; one still there after limit ticks gives 0.
    for (int t = 1; t <= limit; ++t) {
        w.tick();
        if (!holds(w, g, kind)) return t;
    }
    return 0;
}

TEST(PBomb, ShotGoesOffAtOnceAndLightsItsNeighbourForSevenTicks) {
    World w({".....", ".pp..", "....."}, bombs());
    shoot(w, {1, 1});
    EXPECT_EQ(w.at({1, 1}), "Damage");  // floor first, then the centre blast
    EXPECT_EQ(w.at({0, 0}), "Damage");
    // The neighbouring bomb has been lit but has not exploded yet; its explosion event is missing
    // until the fuse runs out.
    EXPECT_EQ(w.at({2, 1}), "PBomb Timer");
    EXPECT_EQ(w.events.front(), "exploded [0 0] 1");
    EXPECT_THAT(w.events, Not(Contains("exploded [2 1] 2")));
    EXPECT_EQ(ticks_until_gone(w, {2, 1}, "PBomb"), 7);
    EXPECT_EQ(w.at({3, 1}), "Damage");
    EXPECT_THAT(w.events, Contains("exploded [2 1] 2"));
}

struct FuseCase {
    const char* kind;
    char symbol;
    int second_blast_after;  // ticks after the first
    int goes_off_in;         // ticks after the first blast
};

class Fuse : public ::testing::TestWithParam<FuseCase> {};

// The row PBomb 4 -> 11 and the row PBomb 6 -> 13 both put the end 7 ticks after the second blast,
// so that blast restarts the PBomb fuse. The rows TBomb 5 -> 20 and TBomb 19 -> 20 give the same
// tick, so the TBomb fuse is left alone.
TEST_P(Fuse, SecondBlastRestartsOnlyThePBombFuse) {
    const FuseCase& c = GetParam();
    World w({std::string(".") + c.symbol + "."}, bombs());
    ent::explode(w.map.get(), {1, 0}, 1);
    w.tick(c.second_blast_after);
    ent::explode(w.map.get(), {1, 0}, 1);
    // Adding second_blast_after turns the count taken after the second blast into a count from the
    // first blast.
    EXPECT_EQ(ticks_until_gone(w, {1, 0}, c.kind) + c.second_blast_after, c.goes_off_in);
}

INSTANTIATE_TEST_SUITE_P(Timers, Fuse,
                         ::testing::Values(FuseCase{"PBomb", 'p', 4, 11}, FuseCase{"PBomb", 'p', 6, 13},
                                           FuseCase{"TBomb", 't', 5, 20}, FuseCase{"TBomb", 't', 19, 20},
                                           FuseCase{"OFloor", 'o', 3, 10}, FuseCase{"BBomb", 'b', 2, 9},
                                           FuseCase{"IBomb", 'i', 1, 8}),
                         [](const auto& info) {
                             // The names join kind and delay, for example "PBomb_4", so the two
                             // PBomb rows and the two TBomb rows stay distinct.
                             return std::string(info.param.kind) + "_" + std::to_string(info.param.second_blast_after);
                         });

TEST(TBomb, ShotStartsTheTwentyTickFuseAndLeavesFloor) {
    World w({"...", ".t.", "..."}, bombs());
    shoot(w, {1, 1});
    // A shot lights the TBomb, which gains a Timer instead of exploding.
    EXPECT_EQ(w.at({1, 1}), "TBomb Timer");
    shoot(w, {1, 1});
    EXPECT_EQ(ticks_until_gone(w, {1, 1}, "TBomb"), 20);
    EXPECT_EQ(w.at({1, 1}), "Damage");
    EXPECT_EQ(w.at({2, 2}), "Damage");
}

TEST(WBomb, FiresARingEachTimeAndStays) {
    World w({"#..", ".w.", "..."}, bombs());
    shoot(w, {1, 1});
    shoot(w, {1, 1});
    // Both shots leave the WBomb in place.
    EXPECT_EQ(w.at({1, 1}), "WBomb");
    EXPECT_EQ(w.at({2, 2}), "Damage");
    const std::vector<std::string> ring = {"exploded [1 1] 4", "exploded [0 0] 5", "exploded [0 1] 5",
                                           "exploded [1 0] 5", "exploded [1 2] 5", "exploded [2 0] 5",
                                           "exploded [2 1] 5", "exploded [2 2] 5"};
    std::vector<std::string> twice = ring;
    twice.insert(twice.end(), ring.begin(), ring.end());
    // Each shot logs its centre and then the same ring of eight cells, including the wall cell at
    // (0, 0), so the two shots together give the ring twice.
    EXPECT_EQ(w.events, twice);
}

TEST(WBomb, BlastsNextToItLeaveItAlone) {
    World w({"..w"}, bombs());
    // Events from building the world are dropped, so only the explosion's own events are compared.
    w.events.clear();
    ent::explode_violently(w.map.get(), {1, 0});
    EXPECT_EQ(w.at({2, 0}), "WBomb");
    EXPECT_THAT(w.events, ElementsAre("exploded [0 0] 1", "exploded [1 0] 2"));
}

TEST(Mine, BlastDefusesItToFloor) {
    World w({"m."}, bombs());
    // The explosion call returns true, and the single event is the one at the mine; the mine gives
    // no blast of its own.
    EXPECT_TRUE(ent::explode(w.map.get(), {0, 0}, 1));
    EXPECT_EQ(w.at({0, 0}), "Floor");
    EXPECT_THAT(w.events, ElementsAre("exploded [0 0] 1"));
}

TEST(Mine, PlayerWalkingOntoItDiesInAPlainExplosion) {
    World w({"@m."}, bombs());
    // 9 ticks take the player one cell, onto the mine.
    w.walk(Direction::right, 9);
    EXPECT_EQ(w.player(), nullptr);
    EXPECT_EQ(w.at({1, 0}), "Damage");
    EXPECT_THAT(w.events, Contains("exploded [1 0] 0"));
}

TEST(Mine, BombBlockPushedOntoItDetonatesWithItsBlast) {
    World w({"....", "@bm.", "...."}, bombs());
    w.walk(Direction::right, 9);
    // The block arrived on the mine: the mine became floor and the block's
    // own blast scorched it.
    EXPECT_EQ(w.at({2, 1}), "Damage");
    EXPECT_EQ(w.at({3, 2}), "Damage");
    EXPECT_THAT(w.events, Contains("exploded [2 1] 2"));
    // The mine's own explosion, logged as "[2 1] 0" in the walking case, does not occur here.
    EXPECT_THAT(w.events, Not(Contains("exploded [2 1] 0")));
    EXPECT_EQ(w.player(), nullptr);  // in the ring
}

TEST(PBomb, PlayerArrivingNextToItSetsItOff) {
    World w({"....", "@..p", "...."}, bombs());
    // The first step ends two cells from the bomb, so nothing happens; the second ends next to it
    // and sets it off.
    w.walk(Direction::right, 9);
    EXPECT_EQ(w.at({3, 1}), "PBomb");
    w.walk(Direction::right, 9);
    EXPECT_EQ(w.at({3, 1}), "Damage");
    EXPECT_EQ(w.player(), nullptr);
    EXPECT_THAT(w.events, Contains("exploded [2 1] 1"));
}

TEST(IBomb, ShotThroughGoesOffAtOnce) {
    World w({".i."}, bombs());
    Entity* bullet = w.add("Bullet", {1, 0});
    {
        MapScope scope(w.map.get());
        w.map->for_entities_at({1, 0}, [&](Entity& e) {
            // The bullet itself is skipped, so only the IBomb receives its entry.
            if (&e != bullet) e.e_enter(static_cast<ent::Bullet&>(*bullet));
        });
    }
    EXPECT_TRUE(bullet->is_dead());
    EXPECT_EQ(w.at({1, 0}), "Damage");
    EXPECT_EQ(w.at({0, 0}), "Damage");
}

TEST(IMine, DroppedBecomesAMineTile) {
    World w({".."}, bombs());
    w.add("IMine", {1, 0});
    {
        MapScope scope(w.map.get());
        // Dropping the item turns it into the Mine tile in that cell.
        w.map->for_entities_at({1, 0}, [](Entity& e) { e.e_drop(); });
    }
    EXPECT_EQ(w.at({1, 0}), "Mine");
}

TEST(OFloor, RowBurnsOneCellPerFuseAndNeverDiagonally) {
    // The third argument sets the rules version, as for the versions 13 and 14 below.
    World w({".o...", "oooo."}, bombs(), 13);
    ent::explode(w.map.get(), {0, 0}, 0);
    // The fire moves along the row one cell per 7-tick fuse, from (0, 0) across to (3, 0).
    EXPECT_EQ(ticks_until_gone(w, {0, 0}, "OFloor"), 7);
    EXPECT_EQ(w.at({0, 0}), "Damage");  // rules version 13: no tail
    EXPECT_EQ(ticks_until_gone(w, {1, 0}, "OFloor"), 7);
    EXPECT_EQ(w.at({1, 1}), "OFloor Timer");  // lit by (1, 0), not by its diagonal (0, 0)
    EXPECT_EQ(ticks_until_gone(w, {2, 0}, "OFloor"), 7);
    EXPECT_EQ(ticks_until_gone(w, {3, 0}, "OFloor"), 7);
    // (4, 0) was plain floor, so the row stops burning there.
    EXPECT_EQ(w.at({4, 0}), "Floor");
    EXPECT_EQ(w.at({1, 1}), "Damage");
}

TEST(OFloor, FromVersion14LeavesATailThatStrikesMoversCrossingIn) {
    World w({"o@", ".."}, bombs(), 14);
    ent::explode(w.map.get(), {0, 1}, 0);
    w.tick(7);
    EXPECT_EQ(w.at({0, 1}), "OFloorTail Timer");
    // A player who walks into the tail cell while it is burning dies.
    w.walk(Direction::left, 9);
    EXPECT_EQ(w.player(), nullptr);
    w.tick(7);
    EXPECT_EQ(w.at({0, 1}), "Damage");
}

TEST(OFloor, Version13LeavesDamageAtOnce) {
    World w({"o@", ".."}, bombs(), 13);
    ent::explode(w.map.get(), {0, 1}, 0);
    w.tick(7);
    EXPECT_EQ(w.at({0, 1}), "Damage");
    w.walk(Direction::left, 9);
    // In version 13 only Damage is left, and the player walks onto it and survives.
    ASSERT_NE(w.player(), nullptr);
    EXPECT_EQ(w.player()->get_position().square(), (GridRef{0, 1}));
}

TEST(BombsFixture, BombBlockSlidesOntoAMineAndBlowsUpTheGoal) {
    Recorder recorder;
    Play play(fixture_text("bombs_ice_mine.txt"));
    play.run(play.level.solution);
    EXPECT_TRUE(play.won);
    EXPECT_FALSE(play.died);
    // The solution has to win without the player dying, and it leaves the cells at (4, 1)-(6, 1)
    // as checked.
    EXPECT_EQ(play.cell(4, 1) + " " + play.cell(5, 1) + " " + play.cell(6, 1), "Ice Damage Floor");
    EXPECT_THAT(recorder.events, Contains("exploded [5 1] 2"));
}

TEST(BombsFixture, BlastLightsARowOfBurningFloors) {
    Recorder recorder;
    Play play(fixture_text("bombs_ofloor.txt"));
    play.run("R w17");  // the bomb reaches the mine in tick 27
    EXPECT_EQ(play.cell(6, 1), "OFloor");
    play.tick();
    EXPECT_EQ(play.cell(6, 1), "OFloor Timer");
    play.tick(7);
    // Every 7 ticks the front moves one cell to the right, and a tail stays one cell behind it.
    EXPECT_EQ(play.cell(6, 1) + " " + play.cell(7, 1), "OFloorTail Timer OFloor Timer");
    play.tick(7);
    EXPECT_EQ(play.cell(6, 1) + " " + play.cell(7, 1) + " " + play.cell(8, 1), "Damage OFloorTail Timer OFloor Timer");
    play.run("w30");
    // After 30 more ticks the whole row from (5, 1) to (8, 1) is Damage, and the player has not
    // died.
    EXPECT_EQ(play.cell(5, 1) + " " + play.cell(6, 1) + " " + play.cell(7, 1) + " " + play.cell(8, 1),
              "Damage Damage Damage Damage");
    EXPECT_FALSE(play.died);
}

TEST(BombsFixture, ReplaysFromItsRecordingToTheSameState) {
    for (const char* name : {"bombs_ice_mine.txt"}) {
        const std::string text = fixture_text(name);
        const Outcome live = expect_replays_alike(name, text, levels::compile_level(text).solution);
        // The live outcome must be a win that ends the level, and the replay must reach the same
        // state.
        EXPECT_EQ(live.flags, LevelResult::Ended | LevelResult::Won) << name;
    }
    // A level that does not end: the burning row is the same after the replay.
    const std::string text = fixture_text("bombs_ofloor.txt");
    // Flags 0 mean this level never ends; the comparison after the replay still covers the state
    // of the burning row.
    EXPECT_EQ(expect_replays_alike("bombs_ofloor.txt", text, "R w60").flags, 0);
}

}  // namespace
}  // namespace qar::test
