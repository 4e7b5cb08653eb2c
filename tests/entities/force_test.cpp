// Force floors and ice: the marks they leave on their cell, the switch that
// turns every force floor round, and what movers feel from them.
#include "entities/force.hpp"

#include <gmock/gmock.h>

#include "engine/affectors.hpp"
#include "entities/explosions.hpp"
#include "play.hpp"
#include "world.hpp"

namespace qar::test {
namespace {

using ::testing::ElementsAre;

// Small Worlds and Plays built with these legends check the force mark each force floor writes to
// its cell, the ForceM switch that turns every force floor round, and how movers are carried over
// force floors and ice, tick by tick. shoot excites each entity in a cell, which is how the switch
// is fired, and cell_of reduces a mover to its grid cell. In these grids the first row has the
// highest y, and moving one cell takes 9 ticks.
Legend forces() {
    return {{'^', "ForceU"}, {'<', "ForceL"}, {'>', "ForceR"}, {'v', "ForceD"},
            {'M', "ForceM"}, {'~', "Ice"},    {'b', "ForceR Block"}};
}

void shoot(World& w, GridRef g) {
    MapScope scope(w.map.get());
    w.map->for_entities_at(g, [](Entity& e) { e.e_excite(); });
}

// A dead or absent mover gives GridRef::invalid, so position checks fail instead of dereferencing
// null.
GridRef cell_of(GridMover* m) { return m ? m->get_position().square() : GridRef::invalid; }

TEST(ForceFloor, MarksItsCellAndTheSwitchTurnsEveryOneRound) {
    World w({"^<>vM"}, forces());
    const std::vector<int> before = {w.force({0, 0}), w.force({1, 0}), w.force({2, 0}), w.force({3, 0})};
    // Marks by direction: up 1, left 2, right 4, down 3.
    EXPECT_EQ(before, (std::vector<int>{1, 2, 4, 3}));
    shoot(w, {4, 0});
    // Each floor is turned to the opposite way and its mark follows: [0 0] goes from ForceU with 1
    // to ForceD with 3.
    EXPECT_EQ(w.at({0, 0}) + " " + w.at({1, 0}) + " " + w.at({2, 0}) + " " + w.at({3, 0}),
              "ForceD ForceR ForceL ForceU");
    const std::vector<int> after = {w.force({0, 0}), w.force({1, 0}), w.force({2, 0}), w.force({3, 0})};
    EXPECT_EQ(after, (std::vector<int>{3, 4, 2, 1}));
    EXPECT_EQ(w.at({4, 0}), "ForceM");
    EXPECT_THAT(w.events, ElementsAre("force_floors_switched"));
}

TEST(ForceFloor, SwitchWithoutForceFloorsStillSignals) {
    World w({"M."}, forces());
    shoot(w, {0, 0});
    EXPECT_THAT(w.events, ElementsAre("force_floors_switched"));
}

TEST(ForceFloor, BlockAgainstAWallIsPushedBackAfterTheSwitch) {
    World w({"M...", "..b#"}, forces());
    w.tick(20);
    // The ForceR block at [2 0] stays pressed against the wall at [3 0]. Once its floor turns left
    // (mark 2), the block moves to [1 0] within 9 ticks, leaving a bare ForceL.
    EXPECT_EQ(cell_of(w.mover_at({2, 0})), (GridRef{2, 0}));
    shoot(w, {0, 1});
    EXPECT_EQ(w.force({2, 0}), 2);
    w.tick(9);
    EXPECT_EQ(w.at({1, 0}), "Floor Block");
    EXPECT_EQ(w.at({2, 0}), "ForceL");
}

TEST(ForceFloor, CarriesTheWalkerAgainstItsIntent) {
    // The player steps onto a right-pushing run while holding up: the floor
    // (strength 4) wins until the run ends.
    World w({"....", "@>>.", "...."}, forces());
    // The walk puts the player on the first ForceR at [1 1]; it is then carried right one cell per
    // 9 ticks against its up intent.
    w.walk(Direction::right, 9);
    w.player()->intent = Direction::up;
    w.tick(9);
    EXPECT_EQ(cell_of(w.player()), (GridRef{2, 1}));
    w.tick(9);
    EXPECT_EQ(cell_of(w.player()), (GridRef{3, 1}));
    w.tick(9);
    EXPECT_EQ(cell_of(w.player()), (GridRef{3, 2}));  // off the force: its own way
}

TEST(ForceFloor, ExplosionsLeaveForceFloorsAndIceInPlace) {
    World w({">~"}, forces());
    ent::explode_violently(w.map.get(), {0, 0});
    EXPECT_EQ(w.at({0, 0}) + " " + w.at({1, 0}), "ForceR Ice");
    EXPECT_EQ(w.force({0, 0}), 4);
    EXPECT_EQ(w.affectors({1, 0}), Affectors::Ice);
}

TEST(ForceFloor, EditorPlacesItemsOnItAsFloorButKeepsBlocks) {
    World w({">>"}, forces());
    MapScope scope(w.map.get());
    Entity* block = w.add("Block", {0, 0});
    // Every other entity at [0 0] is told of the block, and the ForceR stays under it; the key at
    // [1 0] instead turns its ForceR into Floor with mark 0.
    w.map->for_entities_at({0, 0}, [&](Entity& e) {
        if (&e != block) e.e_cellmate_placed(*block);
    });
    EXPECT_EQ(w.at({0, 0}), "ForceR Block");
    Entity* key = w.add("Key", {1, 0});
    w.map->for_entities_at({1, 0}, [&](Entity& e) {
        if (&e != key) e.e_cellmate_placed(*key);
    });
    EXPECT_EQ(w.at({1, 0}), "Floor Key");
    EXPECT_EQ(w.force({1, 0}), 0);
}

TEST(Ice, CarriesTheMoverOnUntilItLeavesTheIce) {
    World w({"@~~~..#"}, forces());
    w.walk(Direction::right, 9);
    // The walk ends on the ice at [1 0]; the player slides three cells in 27 ticks to [4 0], the
    // first floor, and stays there.
    w.tick(27);
    EXPECT_EQ(cell_of(w.player()), (GridRef{4, 0}));
    w.tick(18);
    EXPECT_EQ(cell_of(w.player()), (GridRef{4, 0}));
}

TEST(Ice, StopsAtAWallAndTheMoverFollowsItsOwnIntentAgain) {
    World w({"....", "@~~#", "...."}, forces());
    w.walk(Direction::right, 9);
    w.tick(9);
    // The slide stops at [2 1] before the wall, and the next walk follows the player's up intent.
    EXPECT_EQ(cell_of(w.player()), (GridRef{2, 1}));
    w.walk(Direction::up, 9);
    EXPECT_EQ(cell_of(w.player()), (GridRef{2, 2}));
}

TEST(Ice, ForceFloorBeatsIceAfterASlide) {
    World w({"....", "@~^.", "...."}, forces());
    w.walk(Direction::right, 9);
    // The slide carries the player onto the ForceU at [2 1], which lifts it to [2 2].
    w.tick(18);
    EXPECT_EQ(cell_of(w.player()), (GridRef{2, 2}));
}

TEST(Ice, LeavesOtherAffectorBitsWhenItGoes) {
    World w({"~."}, forces());
    MapScope scope(w.map.get());
    // Turning the ice into Floor_a removes only the Ice bit; the Phase bit set here survives.
    w.map->get_cell({0, 0}).affectors |= Affectors::Phase;
    w.map->for_entities_at({0, 0}, [](Entity& e) { e.become(ent::Floor_a); });
    EXPECT_EQ(w.affectors({0, 0}), Affectors::Phase);
}

TEST(Ice, CombinesWithTeleportPadsIntoTheirIceVariants) {
    World w({"~"}, forces());
    MapScope scope(w.map.get());
    std::vector<std::string> made;
    w.map->for_entities_at({0, 0}, [&](Entity& e) {
        for (const char* name : {"T1In", "T2Out", "TRR", "IceTRR", "Block"}) {
            const Archetype* a = e.e_combine_with(Archetype::get(name));
            made.push_back(a ? a->name : "-");
        }
    });
    // Teleport pads get their Ice variant; an Ice pad and a Block give null, shown as "-".
    EXPECT_THAT(made, ElementsAre("IceT1In", "IceT2Out", "IceTRR", "-", "-"));
}

// Up to rules version 7 a floor force turns a mover whose own intent points
// the same way; later it only slides it.
TEST(ForceFloor, TurnsTheMoverOnlyUpToVersion7) {
    for (int version : {7, 8}) {
        Legend legend = forces();
        legend['@'] = "ForceR Player";
        World w({"@>.."}, legend, version);
        w.player()->intent = Direction::right;
        w.tick(1);
        // At version 7 the orientation reads right after one tick, at version 8 up; in both
        // versions the player is moving.
        EXPECT_EQ(w.player()->orientation, version <= 7 ? Direction::right : Direction::up) << version;
        EXPECT_TRUE(w.player()->moving) << version;
    }
}

// Text-level fixtures played through their move strings.

TEST(ForceFixture, RunOfForceFloorsCarriesThePlayerOntoTheExit) {
    Recorder recorder;
    Play play(fixture_text("force_carry.txt"));
    play.run("R U");
    EXPECT_EQ(play.player_cell(), (GridRef{3, 1}));  // carried right although it held up
    play.run("w30");
    EXPECT_TRUE(play.won);
    EXPECT_EQ(play.player_cell(), (GridRef{5, 1}));
}

TEST(ForceFixture, IceCarriesThePlayerOntoAForceFloorThatLiftsItToTheExit) {
    Recorder recorder;
    Play play(fixture_text("force_ice.txt"));
    play.run(play.level.solution);
    EXPECT_TRUE(play.won);
    EXPECT_EQ(play.player_cell(), (GridRef{4, 3}));
}

TEST(ForceFixture, ReplaysFromItsRecordingToTheSameState) {
    for (const char* name : {"force_carry.txt", "force_ice.txt"}) {
        const std::string text = fixture_text(name);
        // Each fixture's compiled solution is passed to expect_replays_alike, and its live outcome
        // must have both ended and won.
        const Outcome live = expect_replays_alike(name, text, levels::compile_level(text).solution);
        EXPECT_EQ(live.flags, LevelResult::Ended | LevelResult::Won) << name;
    }
}

}  // namespace
}  // namespace qar::test
