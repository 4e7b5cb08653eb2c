/*
 * Gives one-way gates their behaviour and registers the eight kinds. A closed gate flips its whole
 * run open when a mover crosses into it; an open gate flips its run closed when a mover leaves or
 * dies in it and no cell of the run holds a mover. find_network writes each run into the shared
 * network buffer, which flip_network and close read right after.
 */
#include "entities/oneway.hpp"

#include "engine/Archetype.hpp"
#include "engine/GridMover.hpp"
#include "engine/Map.hpp"
#include "engine/MapUtils.hpp"
#include "engine/signals.hpp"
#include "entities/kinds.hpp"

namespace qar::ent {

std::array<GridRef, max_run> network = [] {
    std::array<GridRef, max_run> a;
    a.fill(run_end);
    return a;
}();

namespace {

// The step from q to s: x is compared first.
Direction step(GridRef q, GridRef s) {
    if (s.x < q.x) return Direction::left;
    if (s.x > q.x) return Direction::right;
    if (s.y < q.y) return Direction::down;
    if (s.y > q.y) return Direction::up;
    return Direction::nowhere;
}

// Flips the tile of every cell of the run found last.
void flip_network(Map* map) {
    for (const GridRef g : network) {
        if (g == run_end) break;
        Map::Cell& cell = map->get_cell(g);
        if (!cell.has_tile()) continue;
        TileBinding tile(cell.tile, g);
        if (auto* gate = dynamic_cast<OneWayJ*>(&*tile)) gate->flip();
    }
}

}  // namespace

void find_network(const OneWayJ& gate) {
    Map* map = gate.get_map();
    const Archetype* a = gate.get_archetype();
    // p turns the gate's direction one angle step (up to left, left to down, and so on), so the
    // run lies across the gate's direction.
    const Direction p((gate.get_direction().angle() + 1) % 4);
    GridRef cursor = gate.position;
    do cursor = cursor + p;
    while (MapUtils::has(map, cursor, a));
    // The loop ends one cell past the run in direction p; stepping back lands on its last gate.
    cursor = cursor - p;
    // A run of max_run gates or more fills the buffer with no run_end; readers then stop at its
    // end.
    for (int i = 0; i < max_run; ++i) {
        if (!MapUtils::has(map, cursor, a)) {
            network[i] = run_end;
            return;
        }
        network[i] = cursor;
        cursor = cursor - p;
    }
}

bool OneWayJ::e_can_enter(const GridMover& m) const {
    if (is_open()) return true;
    // Closed, it admits only a mover whose step into the gate goes the gate's way.
    return step(m.get_position().square(), position) == get_direction();
}

void OneWayJ::e_enter(GridMover&) {
    if (!is_open()) one_way_opened.raise(*this);
}

void OneWayC::e_cross_into(GridMover&) {
    find_network(*this);
    flip_network(get_map());
}

void OneWayO::e_cross_out_of(GridMover& m) { close(m); }

void OneWayO::e_cellmate_died(Entity& e) {
    // From rules version 16 a mover dying in an open gate counts as leaving it.
    if (get_map()->version < 16) return;
    if (GridMover* m = e.e_as_gm()) close(*m);
}

void OneWayO::close(GridMover& leaving) {
    Map* map = get_map();
    find_network(*this);
    for (const GridRef g : network) {
        if (g == run_end) break;
        Map::Cell& cell = map->get_cell(g);
        // A mover on its way into a cell, standing there as its tile or listed there keeps the run
        // open.
        if (!cell.incoming.empty()) return;
        bool occupied = false;
        if (cell.has_tile()) {
            TileBinding tile(cell.tile, g);
            occupied = tile->e_as_gm() != nullptr;
        }
        map->walk_entities(cell, [&](ListEntity& e) {
            if (!occupied && e.e_as_gm()) occupied = true;
        });
        if (occupied) return;
    }
    flip_network(map);
    // Smooth only for a living mover leaving against the gate's direction; any other close raises
    // the plain signal.
    if (!leaving.is_dead() && leaving.get_momentum() == -get_direction())
        one_way_closed_smoothly.raise(*this);
    else
        one_way_closed.raise(*this);
}

namespace {

template <bool Open, int Angle>
Archetype* reg(const char* name) {
    return OneWay<Open, Angle>::archetype = register_tile<OneWay<Open, Angle>>(name, "Floors");
}

struct Registration {
    Registration() {
        reg<false, 0>("OneWayCU");
        reg<false, 2>("OneWayCD");
        reg<false, 1>("OneWayCL");
        reg<false, 3>("OneWayCR");
        reg<true, 0>("OneWayOU");
        reg<true, 2>("OneWayOD");
        reg<true, 1>("OneWayOL");
        reg<true, 3>("OneWayOR");
    }
} registration;

}  // namespace
}  // namespace qar::ent
