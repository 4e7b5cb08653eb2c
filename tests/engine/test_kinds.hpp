/*
 * Kinds are registered once per process by the first EngineTest built, and each class keeps its
 * archetype in a static pointer that get_archetype returns. Thing serves three kinds: make stamps
 * each spawned Thing with the archetype its template argument points to. The recording hooks
 * append to the shared events() list, which SetUp empties before each test, and TearDown pops
 * every map a test left on the current stack.
 */
#pragma once
// Entity kinds for engine tests: floor and wall tiles, tiles that only carry
// a name, and a list entity that records what it is told. Registered once
// per test process.
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Archetype.hpp"
#include "engine/Map.hpp"

namespace qar::testkinds {

// What the recording entities were told, in order.
inline std::vector<std::string>& events() {
    // A function-local static gives one list per process, shared by every test.
    static std::vector<std::string> e;
    return e;
}

// The entity must have an archetype, since its name is read without a check.
inline std::string name_of(const Entity& e) { return e.get_archetype()->name; }

// A tile kind that only carries its name; index selects the archetype slot.
template <int N>
class NamedTile : public SimpleTile {
public:
    // Set by register_all; null until then.
    static inline Archetype* archetype = nullptr;
    const Archetype* get_archetype() const override { return archetype; }
};

class Floor : public NamedTile<0> {
public:
    bool e_is_floor() const override { return true; }
};

class Wall : public NamedTile<1> {
public:
    // No mover may enter a wall, and the wall records each cellmate's death.
    bool e_can_enter(const GridMover&) const override { return false; }
    void e_cellmate_died(Entity& e) override { events().push_back("Wall told died " + name_of(e)); }
};

// A list entity that records its events; tests give it behaviour through
// the function members.
class Thing : public MovableEntity {
public:
    static inline Archetype* archetype = nullptr;
    static inline Archetype* laser = nullptr;
    static inline Archetype* item = nullptr;

    // Set by make after construction; decides which of the three Thing kinds this is.
    const Archetype* kind = nullptr;
    Coord position;
    std::function<void(Thing&)> on_process;
    std::function<void(Thing&, Entity&)> on_cellmate_died;
    int deactivations = 0;
    int saved_value = 0;

    const Archetype* get_archetype() const override { return kind; }
    Coord get_position() const override { return position; }
    void set_location(GridRef g) override { position = g.center(); }
    // Only saved_value is stored; load reads it back and places the Thing at the given square, so
    // the hooks and counters are not carried across.
    void save(std::ostream& os) const override { write_i32(os, saved_value); }
    void load(std::istream& is, GridRef square) override {
        saved_value = read_i32(is);
        set_location(square);
    }
    // Only the Gem kind can be picked up.
    bool e_can_pickup() const override { return kind == item; }
    void e_cellmate_died(Entity& e) override {
        events().push_back(kind->name + " told died " + name_of(e));
        if (on_cellmate_died) on_cellmate_died(*this, e);
    }
    void e_cellmate_transformed(Entity& e) override {
        // " (self)" marks a Thing told about its own transformation.
        events().push_back(kind->name + " told became " + name_of(e) + (&e == this ? " (self)" : ""));
    }
    void on_change_square(GridRef from, GridRef to) override {
        // The base runs first, and only then is the move logged.
        MovableEntity::on_change_square(from, to);
        std::ostringstream s;
        s << kind->name << " square " << from << "->" << to;
        events().push_back(s.str());
    }
    void on_deactivate() override { ++deactivations; }
    void process() override {
        events().push_back(kind->name + " process");
        if (on_process) on_process(*this);
    }

    // Kind is the address of a static pointer, read at spawn time, so it picks up the archetype
    // that register_all stored after taking that address.
    template <Archetype** Kind>
    static EntityRef make(Map* map, GridRef g) {
        EntityRef r = FatEntity::ctor<Thing>(map, g);
        static_cast<Thing&>(*r).kind = *Kind;
        return r;
    }
};

inline void register_all() {
    // The EngineTest constructor runs for every test, so this guard keeps each kind from being
    // created twice.
    static bool done = false;
    if (done) return;
    done = true;
    Floor::archetype = Archetype::create("Floor", "Floors", &SimpleTile::ctor<Floor>, nullptr, 0);
    Wall::archetype = Archetype::create("Wall", "Fixtures", &SimpleTile::ctor<Wall>, nullptr, 0);
    NamedTile<2>::archetype = Archetype::create("CopierR", "Misc", &SimpleTile::ctor<NamedTile<2>>, nullptr, 0);
    NamedTile<3>::archetype = Archetype::create("OneWayCU", "Misc", &SimpleTile::ctor<NamedTile<3>>, nullptr, 0);
    NamedTile<4>::archetype = Archetype::create("OneWayCR", "Misc", &SimpleTile::ctor<NamedTile<4>>, nullptr, 0);
    NamedTile<5>::archetype = Archetype::create("OneWayCL", "Misc", &SimpleTile::ctor<NamedTile<5>>, nullptr, 0);
    NamedTile<6>::archetype = Archetype::create("OneWayCD", "Misc", &SimpleTile::ctor<NamedTile<6>>, nullptr, 0);
    Thing::archetype = Archetype::create("Thing", "Misc", &Thing::make<&Thing::archetype>, nullptr, 0);
    Thing::laser = Archetype::create("LaserBeam", "Hidden", &Thing::make<&Thing::laser>, nullptr, 0);
    Thing::item = Archetype::create("Gem", "Powerups", &Thing::make<&Thing::item>, nullptr, 0x20);
}

// Defaults to the Thing kind; the cast holds only for kinds built by Thing::make.
inline Thing& spawn_thing(Map& map, GridRef g, Archetype* kind = nullptr) {
    return static_cast<Thing&>(*(kind ? kind : Thing::archetype)->spawn(&map, g));
}

// Registers the kinds, resets the program-wide state and pushes a fresh map
// for each test.
class EngineTest : public ::testing::Test {
protected:
    EngineTest() { register_all(); }
    void SetUp() override {
        // Both versions are reset because tests may change these program-wide values.
        g_play_version = 1;
        g_map_version = 17;
        events().clear();
    }
    // Pops every map a test pushed, so no map stays current into the next test.
    void TearDown() override {
        while (Map::current_stack().depth() > 0) Map::current_stack().pop();
    }
};

}  // namespace qar::testkinds
