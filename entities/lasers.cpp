/*
 * Laser beams as chains of LaserBeam entities, one per cell, each knowing back toward its source
 * and out onwards. project() steps from a cell along a direction, laying beams or removing those
 * whose back points along the trace, cell by cell; where its budget ends, the last beam is woken
 * and its process() carries the work on. get_influence turns a beam by a cell's mirror bits and
 * blocks it at anything opaque. Cell events cut a beam downstream when something opaque arrives,
 * re-check a blocked beam when something leaves, and rebuild it through update_influence when
 * mirror bits change.
 */
#include "entities/lasers.hpp"

#include <istream>
#include <ostream>

#include "engine/GridMover.hpp"
#include "engine/Map.hpp"
#include "engine/affectors.hpp"
#include "entities/blocks.hpp"
#include "entities/doors.hpp"
#include "entities/kinds.hpp"

namespace qar::ent {

Archetype* LaserBeam_a = nullptr;
const char* const LaserBeam_cat = "Hidden";

namespace {

LaserBeam* as_beam(Entity& e) { return is_kind(e, LaserBeam_a) ? static_cast<LaserBeam*>(&e) : nullptr; }

// True when the tile or some list entity of the cell answers f.
template <class F>
bool any_at(Map* map, GridRef cell, F&& f) {
    bool found = false;
    map->for_entities_at(cell, [&](Entity& e) {
        if (!found && f(e)) found = true;
    });
    return found;
}

bool opaque_at(Map* map, GridRef cell) {
    return any_at(map, cell, [](Entity& e) { return !e.e_is_transparent(); });
}

bool opaque_incoming(Map* map, GridRef cell) {
    bool found = false;
    // Only movers listed as heading into the cell count, not what already stands there.
    map->get_cell(cell).incoming.for_each([&](GridMover& m) {
        if (!m.e_is_transparent()) found = true;
    });
    return found;
}

}  // namespace

Direction get_influence(Map* map, GridRef cell, Direction d) {
    const std::uint8_t bits = map->get_cell(cell).affectors;
    constexpr int split = Affectors::MirrorF | Affectors::MirrorB;
    Direction result = d;
    // Beams read only the diagonal mirror bits, whatever their phase bit; a
    // splitter turns nothing (the manipulator splits beams itself).
    if ((bits & split) != split) {
        // Example: a beam travelling (1, 0) is turned to (0, 1) by MirrorF and to (0, -1) by
        // MirrorB.
        if (bits & Affectors::MirrorF)
            result = Direction(d.y, d.x);
        else if (bits & Affectors::MirrorB)
            result = Direction(-d.y, -d.x);
    }
    // Any opaque entity in the cell blocks the beam, whatever the mirror bits say.
    return opaque_at(map, cell) ? Direction::nowhere : result;
}

void project(Map* map, GridRef from, Direction dir, bool on, int budget) {
    // A beam always travels somewhere; tracing nowhere would lay a beam in
    // its own source cell.
    if (dir == Direction::nowhere) return;
    MapScope scope(map);
    const GridRef cell = from + dir;
    if (budget == 0 || !map->is_in_bounds(cell)) return;
    const Direction infl = get_influence(map, cell, dir);

    if (on) {
        // The beam already runs here (also the end of a loop of mirrors).
        if (any_at(map, cell, [&](Entity& e) {
                const LaserBeam* b = as_beam(e);
                return b && b->back == -dir;
            }))
            return;
        auto* beam = new LaserBeam();
        beam->location = cell;
        beam->back = -dir;
        beam->out = infl;
        map->add_entity(beam, false);
        // A blocked beam keeps out nowhere: nothing at the cell is told of it and the trace ends
        // here.
        if (infl == Direction::nowhere) return;
        map->for_entities_at(cell, [&](Entity& e) { e.e_enter(*beam); });
        // With one cell of budget left the beam is woken instead, and its process() extends on
        // with a fresh budget: from a turret, the 60th cell's beam resumes the trace.
        if (budget > 1)
            project(map, cell, beam->out, true, budget - 1);
        else
            beam->wake();
        return;
    }

    // From rules version 10 a removal stops at a pad that a mover stands on
    // and that emits on along the beam: the cells beyond are its own beam.
    bool pad_continues = false;
    if (map->version >= 10) {
        bool pad = false, mover = false;
        map->for_entities_at(cell, [&](Entity& e) {
            if (pad && mover) return;
            if (const auto* l = dynamic_cast<const Laser*>(&e); l && l->dir() == infl) pad = true;
            if (e.e_as_gm()) mover = true;
        });
        pad_continues = pad && mover;
    }
    map->for_entities_at(cell, [&](Entity& e) {
        LaserBeam* b = as_beam(e);
        if (!b || !(b->back == -dir)) return;
        if (pad_continues) {
            b->die();
        } else if (budget == 1) {
            if (b->out == Direction::nowhere) {
                b->die();
            } else {
                b->back = Direction::nowhere;
                b->wake();
            }
        } else {
            b->die();
            project(map, cell, b->out, false, budget - 1);
        }
    });
}

void check_unblock(LaserBeam& beam) {
    Map* map = beam.get_map();
    const GridRef cell = beam.location;
    if (opaque_at(map, cell)) return;
    // The blockage is gone: this beam is dropped and rebuilt from the source cell if something
    // there still sends into it.
    beam.die();
    const GridRef src = cell + beam.back;
    const Direction d = -beam.back;
    // A beam there whose out is d, or a pad or turret whose dir() is d, feeds this cell.
    const bool fed = any_at(map, src, [&](Entity& e) {
        if (const LaserBeam* b = as_beam(e)) return b->out == d;
        if (const auto* l = dynamic_cast<const Laser*>(&e)) return l->dir() == d;
        if (const auto* t = dynamic_cast<const Turret*>(&e)) return t->dir() == d;
        return false;
    });
    if (fed) project(map, src, d, true);
}

void update_influence(LaserBeam& beam) {
    if (beam.is_dead()) return;
    Map* map = beam.get_map();
    const Direction infl = get_influence(map, beam.location, -beam.back);
    if (infl == beam.out) return;
    // The old downstream is removed along the old out before out is cleared; then this beam dies
    // and the source cell re-projects into this cell, laying a beam with the new out.
    project(map, beam.location, beam.out, false);
    beam.out = Direction::nowhere;
    beam.die();
    project(map, beam.location + beam.back, -beam.back, true);
}

void LaserBeam::save(std::ostream& os) const {
    write(os, back);
    write(os, out);
}

void LaserBeam::load(std::istream& is, GridRef square) {
    back = read_direction(is);
    out = read_direction(is);
    set_location(square);
}

void LaserBeam::on_add() { ping_listener_added(get_map(), location); }

void LaserBeam::on_die() {
    const Map* map = get_map();
    StaticEntity::on_die();
    ping_listener_died(map, location);
}

void LaserBeam::wake() {
    if (activation_count() == 0) activate();
}

void LaserBeam::extinguish() {
    // The removal starts one cell on; this beam stays as the blocked end.
    project(get_map(), location, out, false);
    out = Direction::nowhere;
}

void LaserBeam::process() {
    deactivate();
    Map* map = get_map();
    // back nowhere marks a beam left at a removal's budget end: it goes, and the removal continues
    // downstream with a fresh budget.
    if (back == Direction::nowhere) {
        die();
        project(map, location, out, false);
    } else if (!(out == Direction::nowhere)) {
        project(map, location, out, true);
    } else {
        check_unblock(*this);
    }
}

void LaserBeam::something_arrived(Entity& e) {
    // A blocked beam has nothing downstream to cut, and the arrival is not told of it either.
    if (out == Direction::nowhere) return;
    if (!e.e_is_transparent()) extinguish();
    e.e_enter(*this);
}

void LaserBeam::something_left(Entity& e) {
    // Only a blocked beam cares, and only when an opaque entity left.
    if (is_dead() || e.e_is_transparent() || !(out == Direction::nowhere)) return;
    if (!opaque_incoming(get_map(), location)) wake();
}

void LaserBeam::e_cross_into(GridMover& m) { something_arrived(m); }

void LaserBeam::e_cross_out_of(GridMover& m) {
    // A block carrying an item takes the item's mirror bits with it.
    if (is_kind(m, ItemBlock_a)) update_influence(*this);
    something_left(m);
}

void LaserBeam::e_cellmate_died(Entity& e) { something_left(e); }

void LaserBeam::e_cellmate_transformed(Entity& e) {
    // An opaque result cuts the beam first, and check_unblock then finds the cell opaque and
    // returns; a transparent result may let a blocked beam clear.
    if (!(out == Direction::nowhere) && !e.e_is_transparent()) extinguish();
    if (out == Direction::nowhere) check_unblock(*this);
}

void LaserBeam::e_after_arrive(GridMover& m) {
    if (is_kind(m, ItemBlock_a)) update_influence(*this);
}

void LaserBeam::e_dropped_onto(Entity&) { update_influence(*this); }

void LaserBeam::e_picked_up_from(Entity&) { update_influence(*this); }

void LaserBeam::e_replace_with(Entity& replacement) {
    // Only an opaque replacement cuts the beam; the beam itself stays.
    if (!replacement.e_is_transparent()) extinguish();
}

void Laser::e_arrive(GridMover&) { project(get_map(), position, dir(), true); }

void Laser::e_cross_out_of(GridMover&) {
    Map* map = get_map();
    // The beam goes off only when no other mover is heading onto the pad.
    if (map->get_cell(position).incoming.empty()) project(map, position, dir(), false);
}

void Laser::e_cellmate_died(Entity& e) {
    Map* map = get_map();
    // Only a dying grid mover counts, with the same incoming check as for a mover leaving.
    if (e.e_as_gm() && map->get_cell(position).incoming.empty()) project(map, position, dir(), false);
}

void Turret::process() {
    deactivate();
    // Each run starts the beam; project stops at once where the first cell already holds a beam
    // with the same back.
    project(get_map(), location_, dir(), true);
}

void Turret::on_die() {
    // The beam is removed only while the turret still has a map, before FatTile::on_die.
    if (Map* map = get_map()) project(map, location_, dir(), false);
    FatTile::on_die();
}

namespace {

template <int Angle>
class LaserKind : public Laser {
public:
    Direction dir() const override { return Direction(Angle); }
};

template <int Angle>
class TurretKind : public Turret {
public:
    Direction dir() const override { return Direction(Angle); }
};

struct Registration {
    Registration() {
        register_plain_tile<LaserKind<0>, "LasU">("Guns");
        register_plain_tile<LaserKind<2>, "LasD">("Guns");
        register_plain_tile<LaserKind<1>, "LasL">("Guns");
        register_plain_tile<LaserKind<3>, "LasR">("Guns");
        register_plain_entity<TurretKind<0>, "TurU">("Guns");
        register_plain_entity<TurretKind<2>, "TurD">("Guns");
        register_plain_entity<TurretKind<1>, "TurL">("Guns");
        register_plain_entity<TurretKind<3>, "TurR">("Guns");
        LaserBeam_a = register_entity<LaserBeam>("LaserBeam", LaserBeam_cat);
        answers_pings(LaserBeam_a);
    }
} registration;

}  // namespace
}  // namespace qar::ent
