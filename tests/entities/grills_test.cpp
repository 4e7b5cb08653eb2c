// Grills: what an armed grill does to movers and bullets, the switch that
// swaps every switchable grill, and (from rules version 5) what it does to
// things standing on the grills it arms.
#include "entities/grills.hpp"

#include <gmock/gmock.h>

#include "engine/MapUtils.hpp"
#include "entities/bullet.hpp"
#include "entities/lasers.hpp"
#include "play.hpp"
#include "world.hpp"

namespace qar::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

Legend grills() {
    return {{'g', "Grill"}, {'x', "ExGrill"}, {'M', "GrillM"}, {'u', "Unsafe"}, {'X', "ExGrill Player"},
            {'b', "Floor BBomb"}, {'L', "ExGrill LaserBeam"}};
}

void shoot(World& w, GridRef g) {
    MapScope scope(w.map.get());
    w.map->for_entities_at(g, [](Entity& e) { e.e_excite(); });
}

TEST(Grill, PlayerWalkingOntoItIsGrilledInAPlainExplosion) {
    World w({"@g"}, grills());
    w.walk(Direction::right, 9);
    EXPECT_EQ(w.player(), nullptr);
    EXPECT_EQ(w.at({1, 0}), "Grill");
    EXPECT_THAT(w.events, ElementsAre("player_grilled", "player_died", "exploded [1 0] 0"));
}

TEST(Grill, UnsafeKillsLikeAGrill) {
    World w({"@u"}, grills());
    w.walk(Direction::right, 9);
    EXPECT_EQ(w.player(), nullptr);
    EXPECT_THAT(w.events, ElementsAre("player_grilled", "player_died", "exploded [1 0] 0"));
}

TEST(Grill, BlockPushedOntoItIsDestroyedAndABombBlockDetonates) {
    World plain({"@Bg."}, grills());
    plain.walk(Direction::right, 9);
    EXPECT_EQ(plain.at({2, 0}), "Grill");
    EXPECT_THAT(plain.events, ElementsAre("exploded [2 0] 0"));

    World bomb({".....", ".@bg.", "....."}, grills());
    bomb.walk(Direction::right, 9);
    EXPECT_EQ(bomb.at({3, 1}), "Grill");
    EXPECT_THAT(bomb.events, Contains("exploded [3 1] 2"));  // its own 3x3 blast
    EXPECT_THAT(bomb.events, Contains("player_died"));       // the pusher was in the ring
}

TEST(Grill, PlayerCarryingAPBombIsGrilledThenDetonates) {
    World w({"...", "@g.", "..."}, grills());
    w.player()->inventory = Archetype::get("PBomb");
    w.walk(Direction::right, 9);
    ASSERT_GE(w.events.size(), 2u);
    EXPECT_EQ(w.events[0], "player_grilled");
    EXPECT_EQ(w.events[1], "exploded [0 0] 1");  // the violent explosion around it
    EXPECT_THAT(w.events, Contains("exploded [1 1] 2"));
}

TEST(Grill, BulletEnteringAnArmedGrillDiesDisarmedLetsItThrough) {
    World w({"gx"}, grills());
    Entity* first = w.add("Bullet", {0, 0});
    Entity* second = w.add("Bullet", {1, 0});
    MapScope scope(w.map.get());
    for (auto [g, b] : {std::pair{GridRef{0, 0}, first}, std::pair{GridRef{1, 0}, second}}) {
        TileBinding tile(w.map->get_cell(g).tile, g);
        tile->e_enter(static_cast<ent::Bullet&>(*b));
    }
    EXPECT_TRUE(first->is_dead());
    EXPECT_FALSE(second->is_dead());
    EXPECT_THAT(w.events, ElementsAre("exploded [0 0] 0"));
}

TEST(GrillSwitch, SwapsEverySwitchableGrillAndLeavesUnsafeAlone) {
    World w({"gxuM"}, grills());
    shoot(w, {3, 0});
    EXPECT_EQ(w.at({0, 0}) + " " + w.at({1, 0}) + " " + w.at({2, 0}) + " " + w.at({3, 0}),
              "ExGrill Grill Unsafe GrillM");
    shoot(w, {3, 0});
    EXPECT_EQ(w.at({0, 0}) + " " + w.at({1, 0}), "Grill ExGrill");
}

// From rules version 5 a switch that re-arms a grill destroys what stands on
// it (but not a laser beam crossing it).
TEST(GrillSwitch, ReArmedGrillKillsItsOccupantsFromVersion5) {
    for (int version : {4, 5}) {
        World w({"XLM", "..."}, grills(), version);
        {
            // A beam passing through the cell: one that ended in a clear
            // cell would go at once.
            MapScope scope(w.map.get());
            w.map->get_cell({1, 1}).entities.for_each([](ListEntity& e) {
                if (auto* b = dynamic_cast<ent::LaserBeam*>(&e)) b->back = Direction::left, b->out = Direction::right;
            });
        }
        shoot(w, {2, 1});
        EXPECT_EQ(w.at({1, 1}), "Grill LaserBeam") << version;
        if (version < 5) {
            EXPECT_EQ(w.at({0, 1}), "Grill Player");
            EXPECT_THAT(w.events, IsEmpty());
            // It dies only when it next arrives on an armed grill.
            w.walk(Direction::down, 9);
            w.walk(Direction::up, 9);
            EXPECT_EQ(w.player(), nullptr);
        } else {
            EXPECT_EQ(w.at({0, 1}), "Grill");
            EXPECT_EQ(w.player(), nullptr);
            EXPECT_THAT(w.events, ElementsAre("player_grilled", "player_died", "exploded [0 1] 0"));
        }
    }
}

TEST(Grill, IsNoFloorToTheCellQueries) {
    World w({"gxu."}, grills());
    MapScope scope(w.map.get());
    EXPECT_FALSE(MapUtils::has_floor(w.map.get(), {0, 0}));
    EXPECT_FALSE(MapUtils::has_floor(w.map.get(), {1, 0}));
    EXPECT_FALSE(MapUtils::has_floor(w.map.get(), {2, 0}));
    EXPECT_TRUE(MapUtils::has_floor(w.map.get(), {3, 0}));
}

TEST(GrillsFixture, BlockBurnsOnTheArmedGrillAndThePlayerLater) {
    Recorder recorder;
    Play play(fixture_text("grills_walk.txt"));
    play.run("R D R");
    EXPECT_FALSE(play.died);  // over the disarmed grill
    play.run("U");
    EXPECT_TRUE(play.died);
    EXPECT_EQ(play.cell(3, 2), "Grill");
    EXPECT_THAT(recorder.events,
                ElementsAre("exploded [3 2] 0", "player_grilled", "player_died", "exploded [3 2] 0"));
}

TEST(GrillsFixture, ReplaysFromItsRecordingToTheSameState) {
    for (const char* name : {"grills_walk.txt"}) {
        const std::string text = fixture_text(name);
        const Outcome live = expect_replays_alike(name, text, levels::compile_level(text).solution);
        EXPECT_EQ(live.flags, LevelResult::Ended | LevelResult::Died) << name;
    }
}

}  // namespace
}  // namespace qar::test
