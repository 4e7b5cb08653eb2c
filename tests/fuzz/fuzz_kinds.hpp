/*
 * Registers a small set of kinds for the fuzzed map reader to build: three tile kinds made from
 * one template and one list entity, Thing, whose record is a single 32-bit value. register_kinds
 * must run before any map is read, since each kind's static archetype pointer stays null until
 * then; a static flag makes later calls do nothing.
 */
#pragma once
// A few kinds for the map reader to build: two tiles, a list entity with a
// record of its own, and the legacy-named one-way tile.
#include "engine/Archetype.hpp"
#include "engine/Map.hpp"

namespace qar::fuzzkinds {

// N only separates the instantiations, so that each one has its own static archetype pointer and
// its own name.
template <int N>
class Tile : public SimpleTile {
public:
    static inline Archetype* archetype = nullptr;
    const Archetype* get_archetype() const override { return archetype; }
};

class Thing : public MovableEntity {
public:
    static inline Archetype* archetype = nullptr;
    Coord position;
    std::int32_t value = 0;
    const Archetype* get_archetype() const override { return archetype; }
    Coord get_position() const override { return position; }
    void set_location(GridRef g) override { position = g.center(); }
    void save(std::ostream& os) const override { write_i32(os, value); }
    // Reads the value back, then places the entity at the center of the square the reader gives
    // it.
    void load(std::istream& is, GridRef square) override {
        value = read_i32(is);
        set_location(square);
        // An odd value activates the entity as it loads, so fuzzed input reaches both the active
        // and the inactive case.
        if (value & 1) activate();
    }
};

inline void register_kinds() {
    static bool done = false;
    if (done) return;
    done = true;
    Tile<0>::archetype = Archetype::create("Floor", "Floors", &SimpleTile::ctor<Tile<0>>, nullptr, 0);
    Tile<1>::archetype = Archetype::create("Wall", "Fixtures", &SimpleTile::ctor<Tile<1>>, nullptr, 0);
    Tile<2>::archetype = Archetype::create("OneWayCR", "Misc", &SimpleTile::ctor<Tile<2>>, nullptr, 0);
    Thing::archetype = Archetype::create("Thing", "Misc", &FatEntity::ctor<Thing>, nullptr, 0);
}

}  // namespace qar::fuzzkinds
