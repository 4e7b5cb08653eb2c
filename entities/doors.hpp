#pragma once
// The doors family: every kind that opens or closes a passage. The key and
// its keyhole lock; the condition doors (customs, safety, happy and sad),
// whose state is recomputed from the map on every question; the colour doors
// with their locks and the lockdown wall; pegs and their switcher; container
// walls and their raiser. Kinds that rewrite other kinds over the whole map
// and the door pings visit the map in one order, the map sweep.
#include "engine/SimpleTile.hpp"
#include "engine/grid.hpp"
#include "entities/fixtures.hpp"

namespace qar {
class Map;
}

namespace qar::ent {

constexpr int colour_count = 4;

extern Archetype* Key_a;
extern Archetype* Lock_a;
extern Archetype* SpentColourLock_a;
extern Archetype* Customs_a;
extern Archetype* Safety_a;
extern Archetype* PegU_a;
extern Archetype* PegD_a;
extern Archetype* Switcher_a;
extern Archetype* ContU_a;
extern Archetype* ContD_a;
extern Archetype* Raiser_a;
extern Archetype* Door_a[colour_count];        // "Door1" ... "Door4", closed
extern Archetype* ExDoor_a[colour_count];      // "ExDoor1" ... "ExDoor4", open
extern Archetype* ColourLock_a[colour_count];  // "Lock1" ... "Lock4"
extern Archetype* CLockdown_a;
extern Archetype* HappyDoor_a;
extern Archetype* SadDoor_a;

// A door keeps no state: whether it is open is asked of the map every time.
// Open means enterable by movers and bullets, a floor and transparent; a door
// never takes an item, open or closed, and diagonal movers pass it always.
class BaseDoor : public SimpleTile {
public:
    virtual bool is_open() const = 0;

    bool e_can_enter(const Bullet&) const override { return is_open(); }
    bool e_can_enter(const GridMover&) const override { return is_open(); }
    bool e_is_floor(const GridMover&) const override { return is_open(); }
    bool e_is_transparent() const override { return is_open(); }
    bool e_blocks_item() const override { return true; }
};

// Tells the tile and the listed entities of a cell that `changed` (one of
// them) changed its passability or transparency without changing kind; laser
// beams re-trace themselves through the cell.
void ping(Map* map, GridRef cell, Entity& changed);
// Pings the cell of every entity of a kind on the current map, in the order
// of the map sweep (MapUtils::for_all_entities: rows of increasing y, each
// row in increasing x, per cell the tile first and then the list in order),
// the order every whole-map rewrite of this family uses too.
// Of the customs and safety doors it visits only the cells where the door
// stands with an entity that answers pings: elsewhere no one would react.
void ping_archetype(const Archetype* kind);

// The list kinds whose entities answer pings (override
// e_cellmate_transformed) are named here once, and each of their entities
// reports from on_add and on_die the map and cell it is added to or leaves.
void answers_pings(const Archetype* kind);
void ping_listener_added(const Map* map, GridRef cell);
void ping_listener_died(const Map* map, GridRef cell);

}  // namespace qar::ent
