/*
 * Tests MapUtils queries and replacement, the per-cell affector bits, and signal dispatch. The
 * MapUtilsTest fixture makes a 3x2 map current in SetUp and ends it in TearDown. In between, row 0
 * holds a wall tile with one Thing, two Things, and a floor tile with an item, while row 1 stays
 * empty. The Signals test uses no map and resets the global signals itself.
 */
#include <gtest/gtest.h>

#include "engine/MapUtils.hpp"
#include "engine/affectors.hpp"
#include "engine/signals.hpp"
#include "test_kinds.hpp"

namespace qar {
namespace {

using testkinds::spawn_thing;
using testkinds::Thing;

class MapUtilsTest : public testkinds::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Makes the map current before anything is spawned; TearDown ends it after the test.
        map.begin();
        // Row 0: tile Wall + Thing | Thing, Thing | Gem on Floor. Row 1 empty.
        wall->spawn(&map, {0, 0});
        spawn_thing(map, {0, 0});
        spawn_thing(map, {1, 0});
        spawn_thing(map, {1, 0});
        floor->spawn(&map, {2, 0});
        spawn_thing(map, {2, 0}, Thing::item);
    }
    void TearDown() override {
        map.end();
        EngineTest::TearDown();
    }
    Archetype* floor = Archetype::get("Floor");
    Archetype* wall = Archetype::get("Wall");
    Map map{{3, 2}, {0, 0}};
};

TEST_F(MapUtilsTest, Queries) {
    using namespace MapUtils;
    // Three Things: one at {0,0} and two at {1,0}. The item at {2,0} is a different kind.
    EXPECT_EQ(count(&map, Thing::archetype), 3);
    EXPECT_EQ(count(&map, wall), 1);
    EXPECT_EQ(count(&map, Thing::laser), 0);
    EXPECT_TRUE(has(&map, {0, 0}, wall));
    EXPECT_FALSE(has(&map, {1, 0}, wall));
    EXPECT_TRUE(has(&map, Thing::item));
    EXPECT_FALSE(has(&map, Thing::laser));
    EXPECT_TRUE(has_either(&map, {2, 0}, Thing::laser, Thing::item));
    EXPECT_FALSE(has_either(&map, {1, 0}, Thing::laser, Thing::item));
    EXPECT_TRUE(has_floor(&map, {2, 0}));
    EXPECT_FALSE(has_floor(&map, {0, 0}));
    EXPECT_TRUE(has_item(&map, {2, 0}));
    EXPECT_FALSE(has_item(&map, {1, 0}));
    EXPECT_TRUE(is_empty(&map, {0, 1}));
    EXPECT_FALSE(is_empty(&map, {1, 0}));
    // A cell outside the map counts as empty.
    EXPECT_TRUE(is_empty(&map, {9, 9}));  // outside
    EXPECT_FALSE(has(&map, {9, 9}, Thing::archetype));
    EXPECT_TRUE(has(&map, {0, 0}, [](const Entity& e) { return e.get_last_location() == GridRef(0, 0); }));
    EXPECT_FALSE(has(&map, {0, 1}, [](const Entity&) { return true; }));

    // A list entity that died this tick is gone from every query.
    static_cast<Thing*>(map.list_entities_at({2, 0}).front())->die();
    // A dead item is hidden from queries before remove_dead_entities has run.
    EXPECT_FALSE(has_item(&map, {2, 0}));
    EXPECT_FALSE(has(&map, Thing::item));

    std::vector<std::string> order;
    for_all_entities(&map, [&](Entity& e) {
        std::ostringstream s;
        s << e.get_archetype()->name << e.get_last_location();
        order.push_back(s.str());
    });
    // Cells are visited in order, the tile before the cell's list. The dead item is skipped, but
    // the floor tile under it is not.
    EXPECT_EQ(order, (std::vector<std::string>{"Wall[0 0]", "Thing[0 0]", "Thing[1 0]", "Thing[1 0]", "Floor[2 0]"}));
}

TEST_F(MapUtilsTest, ReplaceOnePerCell) {
    // A tile of the kind is replaced and the cell's list left alone.
    EXPECT_EQ(MapUtils::replace_one_per_cell(&map, wall, floor), 1);
    EXPECT_EQ(MapUtils::count(&map, wall), 0);
    EXPECT_EQ(MapUtils::count(&map, floor), 2);

    // Of two list entities of the kind in one cell, one is replaced.
    EXPECT_EQ(MapUtils::replace_one_per_cell(&map, Thing::archetype, Thing::laser), 2);
    EXPECT_EQ(MapUtils::count(&map, Thing::archetype), 1);
    EXPECT_EQ(MapUtils::count(&map, Thing::laser), 2);
    EXPECT_TRUE(MapUtils::has(&map, {1, 0}, Thing::archetype));
    EXPECT_TRUE(MapUtils::has(&map, {1, 0}, Thing::laser));
    // Clears dead entities before TearDown ends the map.
    map.remove_dead_entities();
}

// Affector bits belong to the cell, not to an entity. Bits set through either Thing are ORed
// together, adding or removing 0 changes nothing, and one entity's removal clears a bit that
// another set.
TEST_F(MapUtilsTest, AffectorBitsAreAPlainUnion) {
    auto* a = static_cast<Thing*>(map.list_entities_at({1, 0}).front());
    Thing& second = spawn_thing(map, {1, 0});
    add_affector(a, 0);
    EXPECT_EQ(affectors_at(GridRef(1, 0)), 0);
    add_affector(a, Affectors::MirrorF);
    add_affector(&second, Affectors::MirrorB);
    EXPECT_EQ(affectors_at(a), Affectors::MirrorF | Affectors::MirrorB);  // a splitter
    add_affector(&second, Affectors::MirrorF);
    remove_affector(a, Affectors::MirrorF);  // clears the bit the other one set too
    EXPECT_EQ(affectors_at(GridRef(1, 0)), Affectors::MirrorB);
    remove_affector(a, 0);
    EXPECT_EQ(affectors_at(GridRef(1, 0)), Affectors::MirrorB);
    // {50,50} is outside the map, so this writes the one shared outside cell, which {-7,3} then
    // reads.
    map.get_cell({50, 50}).affectors = 0x40;
    EXPECT_EQ(affectors_at(GridRef(-7, 3)), 0x40);  // the shared outside cell
}

TEST(Signals, ListenersRunInSubscriptionOrder) {
    // Clears listeners left by other tests. The final clear also drops the late listener, which
    // holds calls by reference and would outlive it.
    ent::clear_all_signals();
    std::vector<std::string> calls;
    ent::exploded.subscribe([&](GridRef g, int kind) { calls.push_back("first " + std::to_string(kind)); });
    ent::exploded.subscribe([&](GridRef g, int kind) {
        calls.push_back("second " + std::to_string(kind));
        ent::exploded.subscribe([&](GridRef, int) { calls.push_back("late"); });
    });
    ent::exploded.raise({1, 2}, 5);
    // A listener subscribed during a raise is not called in that same raise.
    EXPECT_EQ(calls, (std::vector<std::string>{"first 5", "second 5"}));  // the late one waits
    ent::clear_all_signals();

    Signal<> empty;
    empty.raise();
    empty.subscribe(nullptr);
    // Raising with no listeners does nothing, but a null listener throws when raised.
    EXPECT_THROW(empty.raise(), std::bad_function_call);

    // The rule signals are made on first use and stay the same object.
    EXPECT_EQ(&ent::get_bullet_safety_signal(), &ent::get_bullet_safety_signal());
    EXPECT_EQ(&ent::get_inventory_changed_signal(), &ent::get_inventory_changed_signal());
}

}  // namespace
}  // namespace qar
