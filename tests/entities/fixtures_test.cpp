// The fixtures family: what floors and walls answer, explosions, the marked
// floors' variant cycles, goals and suction.
#include <gtest/gtest.h>

#include "engine/Archetype.hpp"
#include "engine/signals.hpp"
#include "entities/blocks.hpp"
#include "entities/bullet.hpp"
#include "entities/explosions.hpp"
#include "entities/player.hpp"
#include "play.hpp"

namespace qar {
namespace {

using test::Play;

// Fixed tiles are checked through small levels that Play builds from text: a legend of characters
// and tile kinds, followed by a grid. The tests cover the answers each kind gives to the floor,
// entry, explosion and transparency queries, scorching by explosions, the variant cycle of
// e_variegate, goals, Suction's cell mark and the Safe tile. Tile queries go through a TileBinding
// on a cell's tile while a MapScope for the map is open. Handlers subscribed to the ent signals
// outlive a test body, so TearDown clears them all after each test.
class FixturesTest : public ::testing::Test {
protected:
    void TearDown() override { ent::clear_all_signals(); }
};

// Answers of one tile kind, bound to a cell of a small map.
struct Answers {
    // One flag per query, in the column order of the table below.
    bool floor, item, bullet, mover_player, mover_block, explode, transparent;
};

TEST_F(FixturesTest, FloorAndWallAnswers) {
    const struct {
        const char* kind;
        Answers a;
    } cases[] = {
        //                 floor  item   bullet player block  explode transparent
        {"Floor", {true, true, true, true, true, true, true}},
        {"Damage", {true, true, true, true, true, true, true}},
        {"Grille", {true, true, true, true, true, true, true}},
        {"FloorN7", {true, true, true, true, true, true, true}},
        {"Evom", {true, false, true, true, true, true, true}},
        {"Safe", {true, false, false, true, false, false, false}},
        {"Wall", {false, false, false, false, false, false, false}},
        {"AWall", {false, false, false, false, false, false, false}},
        {"Frame", {false, false, true, false, false, false, true}},
        {"Exit", {true, false, true, true, true, true, true}},
        {"Pit", {true, false, true, false, true, true, true}},
        {"Bridge", {true, true, true, true, true, true, true}},
        {"Floor1", {true, false, true, true, true, true, true}},
        {"Suction", {true, true, true, true, true, true, true}},
        {"Goal", {false, false, false, false, false, true, false}},
        {"TWall", {false, false, true, false, false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Play play(std::string("legend\nx ") + c.kind + "\nP Floor Player\nB Floor Block\ngrid\nxPB\n");
        MapScope scope(play.map());
        TileBinding tile(play.map()->get_cell({0, 0}).tile, {0, 0});
        const GridMover& player = *play.player();
        const GridMover& block = *gm_at(play.map(), {2, 0});
        ent::Bullet bullet;
        EXPECT_EQ(tile->e_is_floor(), c.a.floor);
        EXPECT_EQ(tile->e_will_accept_item(), c.a.item);
        // The cast picks the bullet overload of e_can_enter.
        EXPECT_EQ(tile->e_can_enter(static_cast<const ent::Bullet&>(bullet)), c.a.bullet);
        // A mover counts as admitted only if it may enter and the tile is floor to it: Pit admits
        // the block but not the player, and Safe the reverse.
        EXPECT_EQ(tile->e_can_enter(player) && tile->e_is_floor(player), c.a.mover_player);
        EXPECT_EQ(tile->e_can_enter(block) && tile->e_is_floor(block), c.a.mover_block);
        EXPECT_EQ(tile->e_can_explode(), c.a.explode);
        EXPECT_EQ(tile->e_is_transparent(), c.a.transparent);
    }
}

TEST_F(FixturesTest, ExplosionsScorchFloorsOnlyOnce) {
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        {"Floor", "Damage"}, {"Damage", "Damage"}, {"FloorY9", "Damage"}, {"Evom", "Damage"},
        {"Grille", "Grille"}, {"Safe", "Safe"},     {"Wall", "Wall"},       {"Bridge", "Bridge"},
    };
    // Floors, marked floors and Evom scorch to Damage, which stays Damage; Grille, Safe, Wall and
    // Bridge are unchanged.
    for (const auto& c : cases) {
        Play play(std::string("legend\nx ") + c.before + "\ngrid\nx\n");
        ent::explode(play.map(), {0, 0}, 0);
        EXPECT_EQ(play.cell(0, 0), c.after) << c.before;
    }
}

TEST_F(FixturesTest, ABlockSparesItsWholeCell) {
    int signals = 0;
    ent::exploded.subscribe([&](GridRef, int) { ++signals; });
    Play play("legend\nb Floor Block PMirFS\ngrid\nb\n");
    // The block refuses, so the whole cell is spared and no signal is sent; force_explode then
    // scorches only the floor.
    EXPECT_FALSE(ent::explode(play.map(), {0, 0}, 0));
    EXPECT_EQ(play.cell(0, 0), "Floor Block PMirFS");
    EXPECT_EQ(signals, 0);
    ent::force_explode(play.map(), {0, 0}, 0);
    EXPECT_EQ(play.cell(0, 0), "Damage Block PMirFS");
    EXPECT_EQ(signals, 1);
}

TEST_F(FixturesTest, ViolentExplosionVisitsColumnsFromTheLeftInsideTheMap) {
    std::vector<std::pair<GridRef, int>> seen;
    ent::exploded.subscribe([&](GridRef g, int kind) { seen.emplace_back(g, kind); });
    Play play("legend\n. Floor\n# Wall\ngrid\n..\n#.\n");
    // With the first row at y 1, the wall is the centre [0 0], so no kind-2 signal is sent, and
    // the five blast cells off the 2x2 map are skipped.
    ent::explode_violently(play.map(), {0, 0});
    const std::vector<std::pair<GridRef, int>> expected = {{{0, 1}, 1}, {{1, 0}, 1}, {{1, 1}, 1}};
    EXPECT_EQ(seen, expected);  // the wall at the centre refuses; outside cells are skipped
}

TEST_F(FixturesTest, MarkedFloorVariantCycles) {
    const struct {
        const char* from;
        const char* to;
    } cases[] = {
        {"FloorY12", "FloorY9"}, {"FloorY9", "FloorY3"},     {"FloorY5", "FloorY10"},    {"FloorY10", "FloorY5"},
        {"FloorOm", "FloorF1"},  {"FloorF1", "FloorOm"},     {"Floor2R1", "FloorCurve1"}, {"FloorCurve2", "Floor2R2"},
        {"Floor3R4", "Floor3R1"}, {"Floor3R2", "Floor3R3"},  {"FloorN7", "FloorN7"},     {"Floor", "Floor"},
        {"Floor4", "Floor4"},    {"Grille", "Grille"},       {"Pit", "Bridge"},          {"Bridge", "Pit"},
    };
    // One e_variegate step: FloorY12 goes to FloorY9 and FloorY9 to FloorY3, FloorY5 and FloorY10
    // swap, Pit and Bridge swap, and plain Floor, FloorN7, Floor4 and Grille stay as they are.
    for (const auto& c : cases) {
        Play play(std::string("legend\nx ") + c.from + "\ngrid\nx\n");
        MapScope scope(play.map());
        {
            // The binding lives in its own block so it is gone before play.cell reads the cell
            // back.
            TileBinding tile(play.map()->get_cell({0, 0}).tile, {0, 0});
            tile->e_variegate();
        }
        EXPECT_EQ(play.cell(0, 0), c.to) << c.from;
    }
}

TEST_F(FixturesTest, GoalExplodesIntoFloorAndWins) {
    int goal_signals = 0;
    ent::goal_exploded.subscribe([&](const ent::Goal&) { ++goal_signals; });
    Play play("legend\ng Goal\ngrid\ng\n");
    std::string kind_at_win;
    // Read at the moment of winning, the cell already shows Floor, so the goal is replaced before
    // the win hooks run.
    play.map()->win_hooks.subscribe([&] { kind_at_win = play.cell(0, 0); });
    ent::explode(play.map(), {0, 0}, 0);
    EXPECT_EQ(goal_signals, 1);
    EXPECT_TRUE(play.won);
    EXPECT_EQ(kind_at_win, "Floor");
    // Something in the cell that refuses explosions spares the goal.
    Play guarded("legend\ng Goal Pea\ngrid\ng\n");
    ent::explode(guarded.map(), {0, 0}, 0);
    EXPECT_FALSE(guarded.won);
}

TEST_F(FixturesTest, SuctionMarksItsCellWhileItStands) {
    Play play("legend\ns Suction\ngrid\ns\n");
    // A standing Suction leaves 8 in its cell's affectors, and once its tile becomes Floor the
    // value is 0.
    EXPECT_EQ(play.map()->get_cell({0, 0}).affectors, 8);
    MapScope scope(play.map());
    {
        TileBinding tile(play.map()->get_cell({0, 0}).tile, {0, 0});
        tile->become(Archetype::get("Floor"));
    }
    EXPECT_EQ(play.map()->get_cell({0, 0}).affectors, 0);
}

TEST_F(FixturesTest, SafeAdmitsOnlyThePlayer) {
    Play play("legend\n. Floor\nP Floor Player\ns Safe\nB Floor Block\ngrid\nPs.\n..B\n");
    // The first row is y 1, so the player moves from [0 1] onto the Safe at [1 1]; in the second
    // level the block at [1 0] cannot be pushed onto the Safe at [2 0].
    play.run("R");
    EXPECT_EQ(play.player_cell(), (GridRef{1, 1}));
    Play push("legend\n. Floor\nP Floor Player\ns Safe\nB Floor Block\ngrid\nPBs\n");
    push.run("R");
    EXPECT_EQ(push.cell(1, 0), "Floor Block");
}

}  // namespace
}  // namespace qar
