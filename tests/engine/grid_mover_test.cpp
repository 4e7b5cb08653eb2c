/*
 * Exercises how a GridMover crosses cells in a World built from text rows: its fine position on
 * each tick, the enter, leave, cross and arrive events its cells hear through the shared event
 * log, arrival timing under each play version, floor forces, placement, lookup and walkability.
 * Before each test the fixture sets play version 1 and map version 17 and clears the event log, so
 * each test starts from the same state. The record tests write a mover to a string and read it
 * into a second world. They then check that the copy keeps moving in step with the original, and
 * that damaged records throw.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "tests/engine/motion_fixture.hpp"

namespace qar::test {
namespace {

// Moves whatever arrives on it to the cell (1, 1).
class Jumper : public Probe {
public:
    // Null until the first SetUp creates it; the null check there keeps later tests from creating
    // a second archetype.
    static inline const Archetype* archetype = nullptr;
    const Archetype* get_archetype() const override { return archetype; }
    // The probe's own handling runs first, so the arrival is logged before the mover is sent away;
    // AnArrivalHandlerThatMovesTheMoverEndsTheArrivals depends on this order.
    void e_arrive(GridMover& m) override {
        Probe::e_arrive(m);
        m.set_location({1, 1});
    }
};

class GridMoverTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Kinds must exist before any World is built or anything is spawned below.
        register_test_kinds();
        if (!Jumper::archetype)
            Jumper::archetype = Archetype::create("Jumper", "Misc", &FatEntity::ctor<Jumper>, nullptr, 0);
        // Version 1 makes a move arrive one tick earlier than version 0, as
        // ArrivalTimingFollowsThePlayVersion shows; a test that wants 0 sets it itself.
        g_play_version = 1;
        // RecordsAtRestInVersionZeroHaveNoMomentum lowers this to 0 to get the shorter record with
        // no momentum.
        g_map_version = 17;
        // Every probe writes to the same log, so clearing it keeps events from an earlier test out
        // of the exact-sequence checks.
        event_log().clear();
    }
};

// Walls round a 3 by 3 floor, so the centre (2, 2) can take one step in any direction.
const Rows open5 = {"#####", "#...#", "#...#", "#...#", "#####"};

TEST_F(GridMoverTest, CrossesInNineTicksAndChangesSquareAtTheHalf) {
    // The offset grows by 455 a tick for eight ticks, and the ninth tick lands on exactly 4096,
    // one whole cell, rather than on 9 * 455 = 4095.
    const int steps[9] = {455, 910, 1365, 1820, 2275, 2730, 3185, 3640, 4096};
    // All four directions are run, so both signs of d.x and d.y are exercised.
    for (Direction d : {Direction::right, Direction::left, Direction::up, Direction::down}) {
        SCOPED_TRACE(d.angle());
        World w(open5);
        auto* b = static_cast<TestBlock*>(kinds().block->spawn(&w.map(), {2, 2}).get_entity_pointer());
        const Coord start = b->position;
        b->walk(d);
        EXPECT_EQ(b->orientation, d);
        for (int t = 0; t < 9; ++t) {
            w.tick();
            EXPECT_EQ(b->position, start + Coord(d.x * steps[t], d.y * steps[t])) << "tick " << t + 1;
            // The square changes on tick 5. After tick 4 the offset is 1820, which still rounds
            // back to (2, 2). After tick 5 it is 2275, past the half cell 2048, so it rounds into
            // the next square.
            const GridRef square = t < 4 ? GridRef(2, 2) : GridRef(2, 2) + d;
            EXPECT_EQ(b->get_last_location(), square);
            // The map's lookup follows the mover's last location, not its destination.
            EXPECT_EQ(w.at(square), b);
        }
        EXPECT_FALSE(b->moving);
        EXPECT_EQ(b->arrivals, 1);
        // After arriving, delta still holds one cell's step in the direction moved, and the ice
        // force reads it as momentum.
        EXPECT_EQ(b->delta, GridRef(d.x, d.y).center());  // kept as momentum
        EXPECT_EQ(b->get_momentum(), d);
    }
}

TEST_F(GridMoverTest, TellsCellsOfEnteringCrossingAndArriving) {
    World w(open5);
    Map* map = &w.map();
    kinds().probe->spawn(map, {1, 2});
    kinds().probe->spawn(map, {2, 2});
    GridMover* b = static_cast<GridMover*>(kinds().block->spawn(map, {1, 2}).get_entity_pointer());
    // Spawning logs events too; clearing here leaves only those caused by the walk.
    event_log().clear();

    b->walk(Direction::right);
    // Starting a walk tells the destination first and then the cell being left.
    EXPECT_EQ(event_log(), (std::vector<std::string>{"enter [2 2]", "leave [1 2]"}));
    // Until the mover arrives, the old cell lists it as leaving.
    EXPECT_EQ(gm_leaving(map, {1, 2}), b);
    event_log().clear();
    // Ticks 1 to 4 stay inside the old square, so no cell hears anything.
    w.tick(4);
    EXPECT_TRUE(event_log().empty());
    // Tick 5 crosses the half cell, the same tick on which the first test saw the square change.
    w.tick();
    EXPECT_EQ(event_log(), (std::vector<std::string>{"cross_into [2 2]", "cross_out_of [1 2]"}));
    event_log().clear();
    w.tick(3);
    EXPECT_TRUE(event_log().empty());
    // The ninth tick ends the move: the cell hears arrive and then after_arrive.
    w.tick();
    EXPECT_EQ(event_log(), (std::vector<std::string>{"arrive [2 2]", "after_arrive [2 2]"}));
    // The arrival clears the old cell's leaving entry.
    EXPECT_EQ(gm_leaving(map, {1, 2}), nullptr);
    // Walking again while at rest works; walking while moving does nothing.
    b->walk(Direction::up);
    const Coord delta = b->delta;
    b->walk(Direction::left);
    b->slide(Direction::left);
    // A slide is refused in mid-move as well, so delta and facing stay as the first walk set them.
    EXPECT_EQ(b->delta, delta);
    EXPECT_EQ(b->orientation, Direction::up);
}

TEST_F(GridMoverTest, AnArrivalHandlerThatMovesTheMoverEndsTheArrivals) {
    World w(open5);
    Map* map = &w.map();
    // The jumper is spawned before the probe, so the jumper handles the arrival first.
    Jumper::archetype->spawn(map, {3, 2});
    kinds().probe->spawn(map, {3, 2});
    GridMover* b = static_cast<GridMover*>(kinds().block->spawn(map, {2, 2}).get_entity_pointer());
    b->walk(Direction::right);
    // Eight ticks leave the mover one tick short of arriving, so the next tick's events are logged
    // alone.
    w.tick(8);
    event_log().clear();
    w.tick();
    // The jumper's cellmate hears of the mover leaving, not of its arrival;
    // both still hear the after-arrival of the cell.
    EXPECT_EQ(event_log(), (std::vector<std::string>{"arrive [3 2]", "cross_out_of [3 2]", "cross_out_of [3 2]",
                                                     "after_arrive [3 2]", "after_arrive [3 2]"}));
    // The set_location made in the handler took effect.
    EXPECT_EQ(w.at({1, 1}), b);
}

// A move started in tick t arrives in tick t + 8 when the resolver runs first
// (play version 1) and in tick t + 9 when it runs last (play version 0); a
// cell takes 9 ticks either way.
TEST_F(GridMoverTest, ArrivalTimingFollowsThePlayVersion) {
    for (int play : {0, 1}) {
        SCOPED_TRACE(play);
        g_play_version = play;
        // The cell marked '>' holds a TestWalker that keeps moving by itself along the three free
        // cells.
        World w({"######", "#>...#", "######"});
        auto* m = static_cast<TestWalker*>(w.at({1, 1}));
        std::vector<int> arrived_in;
        for (int t = 1; t <= 27; ++t) {
            // Comparing the count before and after each tick records the tick in which each
            // arrival happened.
            const int before = m->arrivals;
            w.tick();
            if (m->arrivals != before) arrived_in.push_back(t);
        }
        // Version 1 gives arrivals on ticks 9, 18 and 27, one cell every nine ticks. Version 0 is
        // one tick later each time, so its third arrival would fall on tick 28, past the loop.
        if (play == 1)
            EXPECT_EQ(arrived_in, (std::vector<int>{9, 18, 27}));
        else
            EXPECT_EQ(arrived_in, (std::vector<int>{10, 19}));
    }
}

TEST_F(GridMoverTest, FloorForces) {
    struct Case {
        std::uint8_t affectors, force;
        Coord delta;
        bool suppressed;
        Force expected;
    };
    // One cell's step to the right: the delta a mover holds after moving right.
    const Coord right = GridRef(1, 0).center();
    // Force values 1 and 3 give up and down. The last case shows that a force floor pushes even
    // with no momentum and with ice suppressed.
    const Case cases[] = {
        {0, 0, right, false, {}},
        {Affectors::Ice, 0, Coord{0, 0}, false, {}},                   // no momentum, no ice force
        {Affectors::Ice, 0, right, false, {4, Direction::right}},      // ice carries on
        {Affectors::Ice, 0, right, true, {}},                          // only right after arriving
        {Affectors::Ice, 1, right, false, {4, Direction::up}},         // a force floor beats ice
        {0, 3, Coord{0, 0}, true, {4, Direction::down}},
    };
    // Each case uses a fresh world, so cell flags and mover state from one case do not carry over.
    for (const Case& c : cases) {
        World w(open5);
        auto* b = static_cast<GridMover*>(kinds().block->spawn(&w.map(), {2, 2}).get_entity_pointer());
        // The inputs are set directly rather than by moving, so each input of get_floor_force can
        // be chosen on its own.
        w.map().get_cell({2, 2}).affectors = c.affectors;
        w.map().get_cell({2, 2}).force = c.force;
        b->delta = c.delta;
        b->ice_suppressed = c.suppressed;
        EXPECT_EQ(b->get_floor_force(), c.expected);
        // These cases use only 0 or Ice as affectors, so any nonzero value here means ice.
        EXPECT_EQ(b->is_on_ice(), c.affectors != 0);
    }
}

TEST_F(GridMoverTest, IceCarriesAMoverOnUntilItLeavesTheIce) {
    // The second set of rows marks ice with '~' under cells (2, 1) and (3, 1).
    World w({"#######", "#B....#", "#######"}, 17, {".......", "..~~...", "......."});
    auto* b = static_cast<TestBlock*>(w.at({1, 1}));
    b->walk(Direction::right);
    // The walk to (2, 1) lands on ice, which carries the block to (3, 1) and then on to (4, 1).
    // That cell is off the ice, so the block stops there: three arrivals in all.
    w.tick(40);
    EXPECT_EQ(w.picture(), (Rows{"#######", "#...B.#", "#######"}));
    EXPECT_FALSE(b->moving);
    EXPECT_EQ(b->arrivals, 3);
}

TEST_F(GridMoverTest, PlacementSpawnsAFloorOnlyWhereThereIsNone) {
    Map map({2, 1}, {0, 0});
    MapScope scope(&map);
    auto* b = static_cast<GridMover*>(kinds().block->spawn(&map, {0, 0}).get_entity_pointer());
    b->e_place();  // nothing there
    ASSERT_TRUE(map.get_cell({0, 0}).has_tile());
    EXPECT_EQ(SimpleTile::get_ref(map.get_cell({0, 0}).tile)->get_archetype(), kinds().floor);

    kinds().wall->spawn(&map, {1, 0});
    kinds().probe->spawn(&map, {1, 0});
    b->set_location({1, 0});
    event_log().clear();
    b->e_place();  // a wall is no floor: a floor replaces it
    EXPECT_EQ(SimpleTile::get_ref(map.get_cell({1, 0}).tile)->get_archetype(), kinds().floor);
    // The floor kills the wall it replaces, and the probe sharing the cell hears of that death.
    EXPECT_EQ(event_log(), (std::vector<std::string>{"cellmate_died [1 0]"}));

    event_log().clear();
    b->e_place();  // already on a floor: nothing happens
    EXPECT_TRUE(event_log().empty());
}

TEST_F(GridMoverTest, FindsMovers) {
    World w(open5);
    Map* map = &w.map();
    GridMover* first = static_cast<GridMover*>(kinds().block->spawn(map, {2, 2}).get_entity_pointer());
    EXPECT_EQ(gm_at(map, {2, 2}), first);
    GridMover* second = static_cast<GridMover*>(kinds().block->spawn(map, {2, 2}).get_entity_pointer());
    // With two movers in one cell, the one spawned later is the cell's standing mover.
    EXPECT_EQ(gm_at(map, {2, 2}), second);
    EXPECT_EQ(gm_at(map, {1, 1}), nullptr);
    EXPECT_EQ(gm_at(map, {-5, 9}), nullptr);

    // The cell keeps its standing mover as movers leave, die and are deleted.
    second->set_location({1, 1});
    EXPECT_EQ(gm_at(map, {1, 1}), second);
    EXPECT_EQ(gm_at(map, {2, 2}), first);
    // Once first dies, the cell reports nobody, even before dead entities are removed.
    first->die();
    EXPECT_EQ(gm_at(map, {2, 2}), nullptr);
    GridMover* third = static_cast<GridMover*>(kinds().block->spawn(map, {1, 1}).get_entity_pointer());
    EXPECT_EQ(gm_at(map, {1, 1}), third);
    // Removing third hands the cell back to second, the mover that stood there before it.
    map->remove_entity(third);
    EXPECT_EQ(gm_at(map, {1, 1}), second);
    map->remove_entity(second);
    EXPECT_EQ(gm_at(map, {1, 1}), nullptr);

    // The cell tells whether its mover is a drone, and keeps both as the map grows.
    GridMover* drone = static_cast<GridMover*>(kinds().drone->spawn(map, {3, 1}).get_entity_pointer());
    GridMover* block = static_cast<GridMover*>(kinds().block->spawn(map, {1, 3}).get_entity_pointer());
    // Growing the map to take in (-2, -1) shifts its origin, yet lookups by grid position must
    // still find both movers.
    ASSERT_TRUE(map->expand_to({-2, -1}));
    EXPECT_EQ(map->standing_at({3, 1}).get(), drone);
    EXPECT_TRUE(map->standing_at({3, 1}).is_drone());
    EXPECT_EQ(map->standing_at({1, 3}).get(), block);
    EXPECT_FALSE(map->standing_at({1, 3}).is_drone());
    EXPECT_EQ(gm_at(map, {-2, -1}), nullptr);
    // The lookup gives null at the int limits and just past each side of the grown map.
    for (GridRef far : {GridRef{-2147483647 - 1, 1}, GridRef{2147483647, 1}, GridRef{1, -2147483647 - 1},
                        GridRef{1, 2147483647}, GridRef{-3, 1}, GridRef{1, 5}})
        EXPECT_EQ(gm_at(map, far), nullptr) << far;
}

TEST_F(GridMoverTest, CanWalkAsksTheCellAndTheMoversEnteringIt) {
    World w({"######", "#B.P.#", "######"});
    GridMover* block = w.at({1, 1});
    GridMover* walker = w.at({3, 1});
    EXPECT_TRUE(block->can_walk({2, 1}));
    EXPECT_FALSE(block->can_walk({0, 1}));  // wall
    EXPECT_FALSE(block->can_walk({9, 9}));  // outside
    block->walk(Direction::right);
    EXPECT_FALSE(walker->can_walk({2, 1}));  // the block entering it refuses to share
    // Nine ticks let the block finish its move, so the check on (4, 1) below sees only the walker
    // entering that cell.
    w.tick(9);
    walker->walk(Direction::right);
    EXPECT_TRUE(block->can_walk({4, 1}));  // the walker entering it lets others in
}

TEST_F(GridMoverTest, OrientationListenersHearChangesInOrder) {
    World w(open5);
    auto* b = static_cast<GridMover*>(kinds().block->spawn(&w.map(), {2, 2}).get_entity_pointer());
    std::vector<int> heard;
    b->orientation_listeners.push_back([&] { heard.push_back(1); });
    b->orientation_listeners.push_back([&] { heard.push_back(2); });
    // Only the first call changes the facing, so each listener hears once. The repeated call and
    // the walk left, which keeps the same facing, add nothing.
    b->set_orientation(Direction::left);
    b->set_orientation(Direction::left);
    b->walk(Direction::left);
    EXPECT_EQ(heard, (std::vector<int>{1, 2}));
}

// ---- Records --------------------------------------------------------------

std::string save_record(const GridMover& m) {
    // Writes the mover with its own save, so tests can compare record sizes and patch single
    // bytes.
    std::ostringstream os;
    m.save(os);
    return os.str();
}

GridMover* load_record(Map& map, const std::string& bytes, GridRef square) {
    std::istringstream is(bytes);
    // With exceptions on for failbit and eofbit, a refused or truncated record comes out as
    // std::ios_base::failure, which DamagedMidMoveRecordsAreRefused expects.
    is.exceptions(std::ios::failbit | std::ios::eofbit);
    // Always loads as a block, placed in the given square.
    EntityRef ref = kinds().block->load(is, &map, square);
    return static_cast<GridMover*>(ref.get_entity_pointer());
}

// Reports whether m is among the movers listed as entering cell.
bool in_incoming(Map& map, GridRef cell, const GridMover* m) {
    bool found = false;
    // for_each has no early exit, so the whole list is walked and each match is or-ed in.
    map.get_cell(cell).incoming.for_each([&](GridMover& e) { found |= &e == m; });
    return found;
}

// A mover saved before, at or after the half of its move carries on from the
// same point after loading, and is waited for by its destination.
TEST_F(GridMoverTest, RecordsSaveAndLoadInMidMove) {
    // 0 ticks is just started, 3 is before the half, 6 is after it, and 9 has arrived.
    for (int ticks : {0, 3, 6, 9}) {
        SCOPED_TRACE(ticks);
        World a(open5);
        auto* original = static_cast<GridMover*>(kinds().block->spawn(&a.map(), {1, 2}).get_entity_pointer());
        original->walk(Direction::right);
        a.tick(ticks);
        const std::string bytes = save_record(*original);
        // A moving record takes 20 bytes more than one at rest.
        EXPECT_EQ(bytes.size(), original->moving ? 30u : 10u);

        World b(open5);
        // The copy goes into the square the original's position rounds to; after tick 5 that is
        // already the destination.
        const GridRef square = original->position.square();
        GridMover* copy = load_record(b.map(), bytes, square);
        EXPECT_EQ(copy->orientation, Direction::right);
        EXPECT_EQ(copy->moving, original->moving);
        EXPECT_EQ(copy->position, original->position);
        EXPECT_EQ(copy->delta, original->delta);
        EXPECT_EQ(b.at(square), copy);
        // The destination lists the copy as incoming only while it is still moving.
        EXPECT_EQ(in_incoming(b.map(), {2, 2}, copy), original->moving);
        // Loading a moving record activates the copy so it gets ticked; a resting one stays
        // inactive.
        EXPECT_EQ(copy->activation_count() > 0, original->moving);
        // Both worlds tick up to 12 ticks in all, past the nine-tick move, and the copy must match
        // the original after every tick.
        for (int t = ticks; t < 12; ++t) {
            a.tick();
            b.tick();
            EXPECT_EQ(copy->position, original->position);
            EXPECT_EQ(copy->moving, original->moving);
        }
        EXPECT_EQ(b.at({2, 2}), copy);
        EXPECT_FALSE(in_incoming(b.map(), {2, 2}, copy));
    }
}

TEST_F(GridMoverTest, RecordsAtRestInVersionZeroHaveNoMomentum) {
    World w(open5);
    auto* m = static_cast<GridMover*>(kinds().block->spawn(&w.map(), {1, 2}).get_entity_pointer());
    // Gives the resting mover momentum to the right, which the version 0 record must drop.
    m->delta = GridRef(1, 0).center();
    g_map_version = 0;
    const std::string bytes = save_record(*m);
    EXPECT_EQ(bytes, std::string("\xff\x00", 2));  // facing nowhere, at rest
    // Loading at (3, 3) shows that the record carries no position: the mover takes the centre of
    // the cell it is given.
    GridMover* copy = load_record(w.map(), bytes, {3, 3});
    EXPECT_EQ(copy->delta, Coord(0, 0));
    EXPECT_EQ(copy->orientation, Direction::nowhere);
    EXPECT_EQ(copy->position, GridRef(3, 3).center());
}

TEST_F(GridMoverTest, DamagedMidMoveRecordsAreRefused) {
    World w(open5);
    auto* m = static_cast<GridMover*>(kinds().block->spawn(&w.map(), {1, 2}).get_entity_pointer());
    m->walk(Direction::right);
    // Two ticks in, the mover is mid-move, so the record holds its move fields.
    w.tick(2);
    std::string bytes = save_record(*m);
    for (std::size_t at : {bytes.size() - 4, bytes.size() - 2}) {  // ticks per move, ticks remaining
        std::string damaged = bytes;
        // A count of zero cannot come from play, and the loader must refuse it.
        damaged[at] = damaged[at + 1] = 0;
        EXPECT_THROW(load_record(w.map(), damaged, {1, 2}), std::ios_base::failure);
    }
    // The top byte of the x of the position, the step and the start: values
    // no play can make, whose steps would overflow the fine coordinates.
    for (std::size_t at : {5u, 13u, 21u}) {
        std::string damaged = bytes;
        damaged[at] = 0x40;
        EXPECT_THROW(load_record(w.map(), damaged, {1, 2}), std::ios_base::failure) << at;
    }
    // Twenty more ticks end the move, leaving a 10-byte record at rest.
    w.tick(20);
    std::string at_rest = save_record(*m);
    ASSERT_EQ(at_rest.size(), 10u);
    at_rest[5] = 0x40;  // the momentum's x
    EXPECT_THROW(load_record(w.map(), at_rest, {1, 2}), std::ios_base::failure);
}

}  // namespace
}  // namespace qar::test
