/*
 * Checks tiles, which are shared per kind through a table indexed by tile_index, with one
 * reference per kind positioned at its first placement. EntityRef and TileBinding give a shared
 * tile the square being handled. Placing, becoming and cloning replace a cell's tile and tell its
 * list entities. SetUp resets the table and the signal subscribers so indexes and listeners start
 * fresh in each test.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "engine/Archetype.hpp"
#include "engine/Map.hpp"
#include "engine/signals.hpp"
#include "test_kinds.hpp"

namespace qar {
namespace {

using testkinds::events;
using testkinds::spawn_thing;
using testkinds::Thing;

class TileTest : public testkinds::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Table indexes follow the order in which kinds are first placed, so each test must start
        // from an empty table.
        reset_tile_table();
        ent::clear_all_signals();
    }
    Archetype* floor = Archetype::get("Floor");
    Archetype* wall = Archetype::get("Wall");
};

TEST_F(TileTest, PlacingOverATileKillsItOnce) {
    Map map({3, 3}, {0, 0});
    map.begin();
    wall->spawn(&map, {1, 1});
    spawn_thing(map, {1, 1});
    events().clear();
    floor->spawn(&map, {1, 1});
    // Placing a floor over the wall kills the wall, and the cellmate is told exactly once.
    EXPECT_EQ(events(), (std::vector<std::string>{"Thing told died Wall"}));
    EXPECT_EQ(map.get_cell({1, 1}).tile, floor->tile_index);
    EXPECT_EQ(wall->tile_index, 0);
    // The wall was placed first, so it got index 0 and the floor got 1.
    EXPECT_EQ(floor->tile_index, 1);
    map.end();
}

TEST_F(TileTest, OneTableEntryPerKindKeepingTheFirstPlacement) {
    Map map({3, 3}, {0, 0});
    map.begin();
    EntityRef a = floor->spawn(&map, {2, 1});
    EntityRef b = floor->spawn(&map, {0, 2});
    // The second floor reuses its kind's entry instead of adding one.
    EXPECT_EQ(next_index, 1);
    EXPECT_EQ(SimpleTile::get_ref(floor->tile_index), SimpleTile::get_ref(map.get_cell({0, 2}).tile));
    // The shared reference keeps the first placement, (2,1), not the later (0,2).
    EXPECT_EQ(SimpleTile::get_ref(floor->tile_index)->position, GridRef(2, 1));
    // A reference remembers the square it was made for.
    EXPECT_EQ(b.kind(), EntityRef::Tile);
    EXPECT_EQ(b->get_last_location(), GridRef(0, 2));
    // A tile at row 2 sits at y = 2 * 4096 = 8192.
    EXPECT_EQ(b->get_position(), Coord(0, 2 * 4096));
    EntityRef copy = b;
    EXPECT_EQ(copy->get_last_location(), GridRef(0, 2));
    // A copied reference has its own entity pointer but remembers the same square.
    EXPECT_NE(copy.get_entity_pointer(), b.get_entity_pointer());
    EXPECT_TRUE(copy->e_is_floor());
    EXPECT_EQ(EntityRef().get_entity_pointer(), nullptr);
    map.end();
}

TEST_F(TileTest, BindingGivesHandlersTheirCell) {
    Map map({3, 3}, {0, 0});
    map.begin();
    floor->spawn(&map, {0, 0});
    floor->spawn(&map, {2, 2});
    std::vector<GridRef> cells;
    map.for_entities_at({2, 2}, [&](Entity& e) { cells.push_back(e.get_last_location()); });
    EXPECT_EQ(cells, (std::vector<GridRef>{{2, 2}}));
    // During the call the entry is bound to (2,2), and afterwards it is back at its first
    // placement.
    EXPECT_EQ(SimpleTile::get_ref(floor->tile_index)->position, GridRef(0, 0));  // restored
    map.end();
}

TEST_F(TileTest, BecomeFloorRaisesBecameOnce) {
    Map map({2, 1}, {0, 0});
    map.begin();
    wall->spawn(&map, {1, 0});
    Thing& t = spawn_thing(map, {1, 0});
    std::vector<std::string> became;
    ent::became.subscribe([&](const Entity& e, const Archetype* a) {
        became.push_back(e.get_archetype()->name + "->" + a->name);
    });
    events().clear();
    {
        TileBinding tile(map.get_cell({1, 0}).tile, {1, 0});
        // The binding is scoped so that it is released before the checks.
        tile->become_floor();
    }
    EXPECT_EQ(became, (std::vector<std::string>{"Wall->Floor"}));
    EXPECT_EQ(map.get_cell({1, 0}).tile, floor->tile_index);
    // The Thing hears the wall die and then the cell become floor, and it survives.
    EXPECT_EQ(events(), (std::vector<std::string>{"Thing told died Wall", "Thing told became Floor"}));
    EXPECT_FALSE(t.is_dead());
    map.end();
}

TEST_F(TileTest, BecomeOnAListEntity) {
    Map map({1, 1}, {0, 0});
    map.begin();
    floor->spawn(&map, {0, 0});
    Thing& old = spawn_thing(map, {0, 0});
    events().clear();
    // The old Thing is marked dead and counted, and a new laser takes its place in the cell.
    old.become(Thing::laser);
    EXPECT_TRUE(old.is_dead());
    EXPECT_EQ(map.dead_count(), 1u);
    auto* fresh = static_cast<Thing*>(map.list_entities_at({0, 0}).front());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->kind, Thing::laser);
    EXPECT_EQ(events().back(), "LaserBeam told became LaserBeam (self)");
    map.end();
}

TEST_F(TileTest, CloneReplacesTheTargetsContents) {
    Map map({2, 1}, {0, 0});
    map.begin();
    floor->spawn(&map, {0, 0});
    wall->spawn(&map, {1, 0});
    {
        TileBinding tile(map.get_cell({0, 0}).tile, {0, 0});
        // Cloning copies this tile's kind onto (1,0), replacing the wall.
        tile->e_clone({1, 0});
    }
    EXPECT_EQ(map.get_cell({1, 0}).tile, floor->tile_index);
    map.end();
}

}  // namespace
}  // namespace qar
