/*
 * Checks the Map: construction limits, and cell lookup with one cell shared by every position
 * outside. It covers entity lists that stay walkable while handlers kill, add or move entities,
 * and death notices. It also covers actor activation and order, growing the map, and the
 * per-thread stack of current maps. Most tests wrap their work in begin() and end(), which push
 * and pop the map as current. process() and expand_to() are called with the map not current and
 * leave Map::current() null. Dead entities stay counted until remove_dead_entities.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/Map.hpp"
#include "test_kinds.hpp"

namespace qar {
namespace {

using testkinds::events;
using testkinds::spawn_thing;
using testkinds::Thing;

class MapTest : public testkinds::EngineTest {};

TEST_F(MapTest, ConstructorLimits) {
    struct Case {
        GridRef size, origin;
        bool ok;
    } cases[] = {
        {{999, 999}, {0, 0}, true}, {{1, 1}, {0, 0}, true},   {{3, 3}, {2, 2}, true},
        {{1000, 5}, {0, 0}, false}, {{5, 1000}, {0, 0}, false}, {{0, 3}, {0, 0}, false},
        {{3, 3}, {3, 0}, false},    {{3, 3}, {0, -1}, false}, {{-5, 3}, {0, 0}, false},
    };
    // Sides from 1 to 999 pass and 1000 fails. The origin must lie inside the size, so (2, 2)
    // passes in 3 x 3 but (3, 0) and (0, -1) fail.
    for (const auto& c : cases) {
        if (c.ok) {
            EXPECT_NO_THROW(Map(c.size, c.origin)) << c.size << c.origin;
        } else {
            // A refusal must be Map::BadDimensions with the message "Bad map"; any other exception
            // escapes the try and fails the test.
            try {
                Map m(c.size, c.origin);
                ADD_FAILURE() << "accepted " << c.size << c.origin;
            } catch (const Map::BadDimensions& e) {
                EXPECT_STREQ(e.what(), "Bad map");
            }
        }
    }
}

TEST_F(MapTest, CellsAndTheSharedOutsideCell) {
    Map map({3, 2}, {1, 0});
    EXPECT_EQ(map.get_cell_pos(map.get_cell({1, 1})), GridRef(1, 1));
    // With origin (1, 0), the columns run from -1 to 1, so (-1, 0) is inside and (2, 0) is not.
    EXPECT_EQ(map.get_cell_pos(map.get_cell({-1, 0})), GridRef(-1, 0));
    EXPECT_TRUE(map.is_in_bounds({-1, 0}));
    EXPECT_FALSE(map.is_in_bounds({2, 0}));
    // Every position outside returns the same cell object, even at the int limits, so a write to
    // it shows everywhere outside.
    Map::Cell& out = map.get_cell({2, 0});
    EXPECT_EQ(&out, &map.get_cell({-2, 0}));
    EXPECT_EQ(&out, &map.get_cell({0, 2}));
    EXPECT_EQ(&out, &map.get_cell({2147483647, -2147483647 - 1}));
    out.tile = 7;
    EXPECT_EQ(map.get_cell({500, 500}).tile, 7);
    const Map::Cell& fresh = map.get_cell({0, 0});
    EXPECT_EQ(fresh.tile, 255);
    // The view's stamps: long ago until stamped, one shared entry outside.
    EXPECT_EQ(map.cell_view({0, 0}).explosion_time, -10000.0f);
    EXPECT_EQ(map.cell_view({0, 0}).view_time, -10000.0f);
    EXPECT_EQ(&map.cell_view({2, 0}), &map.cell_view({0, 2}));
    EXPECT_NE(&map.cell_view({1, 1}), &map.cell_view({0, 1}));
    // All five counters read zero on a new map.
    EXPECT_EQ(map.get_debug_info(), " A=0 AG=0 D=0 T1=0 T2=0");
}

// Entities that die or arrive while a cell list is walked.
TEST_F(MapTest, WalksSurviveDeathsAndAppends) {
    Map map({3, 3}, {0, 0});
    map.begin();
    Thing& a = spawn_thing(map, {1, 1});
    Thing& b = spawn_thing(map, {1, 1});
    Thing& c = spawn_thing(map, {1, 1});
    events().clear();

    // Killing the next element from the current element's handler.
    std::vector<Thing*> seen;
    // When a is handled, b is the walk's next element; the walk skips the dead b and goes on to c.
    map.walk_entities(map.get_cell({1, 1}), [&](ListEntity& e) {
        seen.push_back(&static_cast<Thing&>(e));
        if (&e == &a) b.die();
    });
    EXPECT_EQ(seen, (std::vector<Thing*>{&a, &c}));
    EXPECT_TRUE(b.is_dead());
    EXPECT_EQ(map.dead_count(), 1u);

    // An append during the walk is reached, unless it happens while the
    // last element is handled.
    seen.clear();
    Thing* added_early = nullptr;
    Thing* added_late = nullptr;
    map.walk_entities(map.get_cell({1, 1}), [&](ListEntity& e) {
        seen.push_back(&static_cast<Thing&>(e));
        if (&e == &a) added_early = &spawn_thing(map, {1, 1});
        else if (&e == added_early) added_late = &spawn_thing(map, {1, 1});
    });
    // added_late was appended while added_early, then the last element, was handled, so the walk
    // missed it; both are still in the cell's list.
    EXPECT_EQ(seen, (std::vector<Thing*>{&a, &c, added_early}));
    EXPECT_EQ(map.list_entities_at({1, 1}).size(), 4u);

    // A handler that kills itself and moves the next one away.
    seen.clear();
    // While a is handled, a dies and c moves away; the walk goes on to the entity after c rather
    // than following c into (0, 0).
    map.walk_entities(map.get_cell({1, 1}), [&](ListEntity& e) {
        seen.push_back(&static_cast<Thing&>(e));
        if (&e == &a) {
            a.die();
            c.position = GridRef(0, 0).center();
            c.moved();
        }
    });
    EXPECT_EQ(seen, (std::vector<Thing*>{&a, added_early, added_late}));
    // The moved entity now heads cell (0, 0).
    EXPECT_EQ(map.list_entities_at({0, 0}).front(), &c);

    map.remove_dead_entities();
    EXPECT_EQ(map.dead_count(), 0u);
    map.end();
}

// The cells share the map's walk guards: a walk nested in the walk of
// another cell may kill or move away the next entity of either walk, and
// both go on past it.
TEST_F(MapTest, NestedWalksOfTwoCellsShareTheMapsGuards) {
    Map map({3, 3}, {0, 0});
    map.begin();
    Thing& a1 = spawn_thing(map, {0, 0});
    Thing& a2 = spawn_thing(map, {0, 0});
    Thing& a3 = spawn_thing(map, {0, 0});
    Thing& b1 = spawn_thing(map, {2, 2});
    Thing& b2 = spawn_thing(map, {2, 2});
    Thing& b3 = spawn_thing(map, {2, 2});
    std::vector<Thing*> seen;
    map.walk_entities(map.get_cell({0, 0}), [&](ListEntity& outer) {
        seen.push_back(&static_cast<Thing&>(outer));
        if (&outer != &a1) return;
        map.walk_entities(map.get_cell({2, 2}), [&](ListEntity& inner) {
            seen.push_back(&static_cast<Thing&>(inner));
            if (&inner != &b1) return;
            b2.die();  // the inner walk's next
            // The outer walk's next moves to the end of the inner walk's cell.
            a2.position = GridRef(2, 2).center();
            a2.moved();
        });
    });
    // The inner walk skips the dead b2 and reaches a2, now last in (2, 2). The outer walk then
    // goes on to a3 instead of following a2 into the other cell.
    EXPECT_EQ(seen, (std::vector<Thing*>{&a1, &b1, &b3, &a2, &a3}));
    map.remove_dead_entities();
    map.end();
}

TEST_F(MapTest, DeathTellsCellmatesAndMovesFollowSquares) {
    Map map({3, 3}, {0, 0});
    map.begin();
    Archetype::get("Wall")->spawn(&map, {1, 1});
    Thing& a = spawn_thing(map, {1, 1});
    Thing& b = spawn_thing(map, {1, 1});
    // The first placement is logged as a move from the square to itself.
    EXPECT_EQ(events().back(), "Thing square [1 1]->[1 1]");
    events().clear();
    a.die();
    a.die();  // the second call does nothing
    // Both cellmates, the wall first, hear of the death, and they hear it only once.
    EXPECT_EQ(events(), (std::vector<std::string>{"Wall told died Thing", "Thing told died Thing"}));

    events().clear();
    b.position = Coord(2 * 4096 - 2048, 4096);  // rounds into (2, 1)
    b.moved();
    EXPECT_EQ(events(), (std::vector<std::string>{"Thing square [1 1]->[2 1]"}));
    EXPECT_EQ(map.list_entities_at({2, 1}).front(), &b);
    EXPECT_TRUE(map.list_entities_at({1, 1}).empty());

    // An entity with no location yet is not moved, and hears nothing.
    struct Unplaced : Thing {
        // An invalid last location marks the entity as never placed, so entity_moved leaves the
        // lists alone.
        GridRef get_last_location() const override { return GridRef::invalid; }
    } u;
    u.kind = Thing::archetype;
    u.position = GridRef(1, 1).center();
    events().clear();
    map.entity_moved(&u);
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(map.list_entities_at({1, 1}).empty());
    map.end();
}

// Actors are walked in an order that depends on the rules version.
TEST_F(MapTest, ActorOrderByRulesVersion) {
    for (int version : {10, 11}) {
        Map map({3, 1}, {0, 0});
        map.version = version;
        map.begin();
        Thing& first = spawn_thing(map, {0, 0});
        Thing& laser = spawn_thing(map, {1, 0}, Thing::laser);
        Thing& last = spawn_thing(map, {2, 0});
        first.activate();
        laser.activate();
        last.activate();
        std::vector<Thing*> order;
        map.active_actors().walk([&](Actor& a) { order.push_back(static_cast<Thing*>(&a)); });
        // In version 10 the laser goes ahead of the others, which keep their activation order. In
        // version 11 the order is the reverse of activation.
        if (version == 10)
            EXPECT_EQ(order, (std::vector<Thing*>{&laser, &first, &last}));
        else
            EXPECT_EQ(order, (std::vector<Thing*>{&last, &laser, &first}));

        // A snapshot rebuilds the order as row order and empties the dead list.
        Thing& gone = spawn_thing(map, {0, 0});
        gone.activate();
        gone.die();
        map.save_snapshot();
        order.clear();
        map.active_actors().walk([&](Actor& a) { order.push_back(static_cast<Thing*>(&a)); });
        EXPECT_EQ(order, (std::vector<Thing*>{&first, &laser, &last}));
        EXPECT_EQ(map.dead_count(), 0u);
        map.end();
    }
}

TEST_F(MapTest, ActivationNestsAndEndsAtDeath) {
    Map map({1, 1}, {0, 0});
    map.begin();
    Thing& t = spawn_thing(map, {0, 0});
    t.activate();
    // Activations nest: two activates need two deactivates. Only the final deactivate takes the
    // actor off the active list and counts as a deactivation.
    t.activate();
    t.deactivate();
    EXPECT_EQ(map.active_actors().size(), 1u);
    EXPECT_EQ(t.deactivations, 0);
    t.deactivate();
    EXPECT_EQ(map.active_actors().size(), 0u);
    EXPECT_EQ(t.deactivations, 1);

    t.activate();
    // Death deactivates an active actor and fixes its count at Actor::dead_count, so any later
    // activate is ignored.
    t.die();
    EXPECT_EQ(map.active_actors().size(), 0u);
    EXPECT_EQ(t.deactivations, 2);
    EXPECT_EQ(t.activation_count(), Actor::dead_count);
    t.activate();
    EXPECT_EQ(map.active_actors().size(), 0u);
    EXPECT_EQ(t.activation_count(), Actor::dead_count);
    map.end();
}

TEST_F(MapTest, ProcessRunsActorsAndTheyMayDie) {
    Map map({2, 1}, {0, 0});
    map.begin();
    Thing& a = spawn_thing(map, {0, 0});
    Thing& b = spawn_thing(map, {1, 0});
    a.activate();
    b.activate();  // version 17: b first
    // b runs first and kills a, so a never runs: only one process event is logged.
    b.on_process = [&](Thing&) { a.die(); };
    map.end();
    events().clear();
    map.process();
    EXPECT_EQ(events(), (std::vector<std::string>{"Thing process"}));
    // process leaves no map current behind it.
    EXPECT_EQ(Map::current(), nullptr);
    EXPECT_EQ(map.get_debug_info(), " A=1 AG=0 D=1 T1=0 T2=0");
    map.remove_dead_entities();
}

TEST_F(MapTest, ExpandTo) {
    Map map({3, 3}, {0, 0});
    int expanded = 0;
    // The hook runs with the map current, even though expand_to is called with it not current.
    map.expand_hooks.subscribe([&] {
        ++expanded;
        EXPECT_EQ(Map::current(), &map);
    });
    map.begin();
    Thing& t = spawn_thing(map, {1, 1});
    Archetype::get("Wall")->spawn(&map, {2, 2});
    map.get_cell({2, 2}).affectors = 0x40;
    map.cell_view({2, 2}).view_byte = 3;
    map.cell_view({1, 2}).explosion_time = 5.0f;
    map.end();

    // Growing two columns to the left shifts the origin to (2, 0). Entities, tiles, flags and view
    // stamps keep their grid positions.
    ASSERT_TRUE(map.expand_to({-2, 0}));
    EXPECT_EQ(map.get_size(), GridRef(5, 3));
    EXPECT_EQ(map.get_origin(), GridRef(2, 0));
    EXPECT_EQ(map.list_entities_at({1, 1}).front(), &t);
    EXPECT_EQ(map.get_cell({2, 2}).affectors, 0x40);
    EXPECT_TRUE(map.get_cell({2, 2}).has_tile());
    EXPECT_EQ(map.cell_view({2, 2}).view_byte, 3);
    EXPECT_EQ(map.cell_view({1, 2}).explosion_time, 5.0f);
    EXPECT_EQ(map.cell_view({-2, 0}).explosion_time, -10000.0f) << "a new cell has no stamp";
    EXPECT_EQ(expanded, 1);
    EXPECT_EQ(Map::current(), nullptr);

    // x now spans -2 to 4 and y spans 0 to 5, giving 7 x 6. The growth is only right and down, so
    // the origin stays.
    ASSERT_TRUE(map.expand_to({4, 5}));
    EXPECT_EQ(map.get_size(), GridRef(7, 6));
    EXPECT_EQ(map.get_origin(), GridRef(2, 0));

    // Refusals leave everything as it was and raise nothing.
    struct Refused {
        GridRef size, target;
    } refused[] = {
        {{128, 128}, {0, 128}},   // 128 x 129 = 16512 cells
        {{999, 16}, {999, 0}},    // 1000 x 16: within the cells, but a side the loader refuses
        {{16, 999}, {0, -1}},     // 16 x 1000
        {{1, 1}, {2147483647, 0}},
    };
    // Each refusal returns false without throwing, keeps the size and raises no hook.
    for (const auto& r : refused) {
        Map m(r.size, {0, 0});
        int raised = 0;
        m.expand_hooks.subscribe([&] { ++raised; });
        EXPECT_FALSE(m.expand_to(r.target)) << r.target;
        EXPECT_EQ(m.get_size(), r.size);
        EXPECT_EQ(raised, 0);
        EXPECT_EQ(Map::current(), nullptr);
    }
}

TEST_F(MapTest, FindOne) {
    Map map({2, 2}, {0, 0});
    map.begin();
    // An empty map gives null.
    EXPECT_EQ(map.find_one(Thing::archetype), nullptr);
    Archetype::get("Wall")->spawn(&map, {1, 1});
    spawn_thing(map, {1, 1});
    Thing& later = spawn_thing(map, {1, 1});
    Thing& other = spawn_thing(map, {0, 1});
    EXPECT_EQ(map.find_one(Thing::archetype), &other);  // row 1, column 0 comes first
    other.die();
    EXPECT_EQ(map.find_one(Thing::archetype), &later);  // the last one in the cell wins
    Entity* wall = map.find_one(Archetype::get("Wall"));
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->get_archetype()->name, "Wall");
    map.end();
}

TEST_F(MapTest, CurrentMapStackIsPerThreadAndStartsNull) {
    EXPECT_EQ(Map::current(), nullptr);
    Map a({1, 1}, {0, 0}), b({1, 1}, {0, 0});
    a.begin();
    b.begin();
    EXPECT_EQ(Map::current(), &b);
    Map* seen = &a;
    // A new thread starts with its own empty stack, so it sees null.
    std::thread([&] { seen = Map::current(); }).join();
    EXPECT_EQ(seen, nullptr);
    b.end();
    EXPECT_EQ(Map::current(), &a);
    a.end();
    a.end();  // popping past the bottom keeps the null entry
    EXPECT_EQ(Map::current(), nullptr);
}

}  // namespace
}  // namespace qar
