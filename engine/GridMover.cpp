/*
 * Carries out the moves the motion resolver starts, and saves and loads the mover's motion state.
 * slide() records the move, tells both cells, joins the destination cell's incoming list and joins
 * the map's active list. Each tick update_position() moves the mover a fraction of the way; on the
 * last tick it leaves the incoming list and sets arrived. The next process() then runs the arrival
 * sequence and deactivates the mover. A cell's force or its ice feeds get_floor_force(), which
 * get_force() lets override the mover's own intent.
 */
#include "engine/GridMover.hpp"

#include <istream>
#include <ostream>

#include "engine/Archetype.hpp"
#include "engine/Map.hpp"
#include "engine/affectors.hpp"

namespace qar {

namespace {

// Quarter turns are stored as 0-3, so 255 cannot be confused with a real orientation.
constexpr std::uint8_t nowhere_byte = 255;  // orientation byte of a mover facing nowhere
// The strongest force in use; will_accept_orientation() tests against it to recognise floor
// forces.
constexpr int floor_force_strength = 4;

// Gives -1, 0 or 1; for example sign(-7) is 0 - 1 = -1.
int sign(int v) { return (v > 0) - (v < 0); }

const Archetype* floor_archetype() { return Archetype::get("Floor"); }

}  // namespace

// Leaves every intrusive list it may be in (the resolver queues and a cell's incoming list), so
// that none of them still holds the mover after it is destroyed.
GridMover::~GridMover() {
    static_cast<ListHook<hooks::OpenQueue>&>(*this).unlink();
    static_cast<ListHook<hooks::ClosedQueue>&>(*this).unlink();
    static_cast<ListHook<hooks::BlockedQueue>&>(*this).unlink();
    static_cast<ListHook<hooks::ContentionQueue>&>(*this).unlink();
    static_cast<ListHook<hooks::Incoming>&>(*this).unlink();
    orientation_listeners.clear();
}

// Measured from where the move began, not from the current position, so it stays the same cell for
// the whole move.
GridRef GridMover::destination() const { return move_start.square() + quantize(delta); }

// Layout: orientation byte, moving flag, then the whole move when moving, or only the momentum
// (from map version 1) when still; load() reads the same fields in the same order.
void GridMover::save(std::ostream& os) const {
    write_u8(os, orientation == Direction::nowhere ? nowhere_byte : orientation.angle());
    write_u8(os, moving ? 1 : 0);
    if (moving) {
        write(os, position);
        write(os, delta);
        write(os, move_start);
        // Tick counts are written as 16 bits each.
        write_u16(os, static_cast<unsigned>(ticks_per_move));
        write_u16(os, static_cast<unsigned>(ticks_remaining));
    } else if (g_map_version >= 1) {
        write(os, delta);
    }
}

// Damage is reported through the stream's failbit rather than by throwing, so the caller decides
// what a bad record means.
void GridMover::load(std::istream& is, GridRef square) {
    const unsigned o = read_u8(is);
    // The writer stores a quarter turn 0-3 or nowhere: any other byte would
    // load as nowhere and save differently, so it is damage.
    if (o != nowhere_byte && o > 3) is.setstate(std::ios_base::failbit);
    // The nowhere byte leaves the orientation as it is. A real one goes through set_orientation,
    // so its listeners hear of it.
    if (o != nowhere_byte) set_orientation(Direction(static_cast<int>(o)));
    moving = read_u8(is) != 0;
    if (moving) {
        position = read_coord(is);
        delta = read_coord(is);
        move_start = read_coord(is);
        ticks_per_move = static_cast<int>(read_u16(is));
        ticks_remaining = static_cast<int>(read_u16(is));
        // A move with no ticks would divide by zero, one with none left would
        // never end, and a step of more than a cell or from beyond any map
        // would overflow: such a record can only come from a damaged file.
        if (ticks_per_move == 0 || ticks_remaining == 0 ||
            !in_record_bounds(position, max_record_position) || !in_record_bounds(move_start, max_record_position) ||
            !in_record_bounds(delta, max_record_speed + 1))
            is.setstate(std::ios_base::failbit);
    } else {
        // Version 0 records hold no delta, so the mover keeps its current one. The bounds check
        // below still runs on that value.
        if (g_map_version >= 1) delta = read_coord(is);
        if (!in_record_bounds(delta, max_record_speed + 1)) is.setstate(std::ios_base::failbit);
        // A still mover takes the centre of the square it is loaded into; init_location does not
        // call moved().
        init_location(square);
    }
}

// Makes sure the mover stands on a floor: the Floor archetype is spawned only if no other entity
// in the cell is floor for it. The scan stops asking once one is found.
void GridMover::e_place() {
    Map* map = get_map();
    const GridRef sq = position.square();
    bool floor = false;
    map->for_entities_at(sq, [&](Entity& e) {
        if (floor || &e == this) return;
        if (e.e_is_floor(*this)) floor = true;
    });
    if (!floor) floor_archetype()->spawn(map, sq);
}

// A mover added in the middle of a move rejoins its destination's incoming list and the active
// list, so its move goes on. A still mover joins the active list only while a floor force or ice
// acts on it.
void GridMover::on_add() {
    if (is_drone_kind(*this)) get_map()->movers.has_drones = true;
    if (moving) {
        get_map()->get_cell(destination()).incoming.push_back(*this);
        activate();
    } else if (get_floor_force().strength != 0) {
        activate();
    }
}

// Leaving the incoming list first means can_walk() and gm_leaving() of that cell no longer see a
// dead mover.
void GridMover::on_die() {
    static_cast<ListHook<hooks::Incoming>&>(*this).unlink();
    FatEntity::on_die();
}

// Entities in the new cell hear of the crossing before those in the old one; the mover itself is
// skipped only in the new cell.
void GridMover::on_change_square(GridRef from, GridRef to) {
    Map* map = get_map();
    map->for_entities_at(to, [&](Entity& e) {
        if (&e != this) e.e_cross_into(*this);
    });
    map->for_entities_at(from, [&](Entity& e) { e.e_cross_out_of(*this); });
    MovableEntity::on_change_square(from, to);
}

// Unlike init_location(), this calls moved(), so a placement during play is announced.
void GridMover::set_location(GridRef g) {
    position = g.center();
    moved();
}

void GridMover::init_location(GridRef g) { position = g.center(); }

// Four tests, each of which can refuse: the cell is in bounds, every entity there lets the mover
// in, every other mover already heading there lets it in, and some entity there is floor. An
// in-bounds cell with nothing on it therefore gives false.
bool GridMover::can_walk(GridRef to) const {
    Map* map = get_map();
    if (!map->is_in_bounds(to)) return false;
    bool blocked = false;
    map->for_entities_at(to, [&](Entity& e) {
        if (!e.e_can_enter(*this)) blocked = true;
    });
    if (blocked) return false;
    bool refused = false;
    map->get_cell(to).incoming.for_each([&](GridMover& other) {
        if (!refused && &other != this && !other.e_can_enter(*this)) refused = true;
    });
    if (refused) return false;
    bool floor = false;
    map->for_entities_at(to, [&](Entity& e) {
        if (e.e_is_floor(*this)) floor = true;
    });
    return floor;
}

bool GridMover::will_accept_orientation(Direction d, int strength) const {
    // Floor forces turn a mover only in maps of version 7 and older.
    if (strength >= floor_force_strength && get_map()->version > 7) return false;
    return d == get_intent().direction;
}

void GridMover::process() {
    // Does work only in the tick after update_position() ended a move.
    if (!arrived) return;
    arrived = false;
    // The resolver's per-direction bits are cleared before the arrival handlers run.
    status = {0, 0, 0, 0};
    movement_finished();
    deactivate();
}

void GridMover::on_activate() { get_map()->movers.active.push_back(*this); }

void GridMover::on_deactivate() { get_map()->movers.active.remove(*this); }

void GridMover::walk(Direction d) {
    if (moving) return;
    set_orientation(d);
    slide(d);
}

// The move is recorded and moving is set before any cell is told. Enter and leave handlers
// therefore already see the mover in motion, and a second slide() from inside them does nothing.
// Dead entities are not told.
void GridMover::slide(Direction d) {
    if (moving) return;
    Map* map = get_map();
    const GridRef from = position.square();
    const GridRef to = from + d;
    delta = GridRef(d.x, d.y).center();
    move_start = position;
    ticks_remaining = ticks_per_move;
    moving = true;
    map->for_entities_at(to, [&](Entity& e) {
        if (!e.is_dead()) e.e_enter(*this);
    });
    map->for_entities_at(from, [&](Entity& e) {
        if (&e != this && !e.is_dead()) e.e_leave(*this);
    });
    map->get_cell(to).incoming.push_back(*this);
    activate();
    on_depart();
}

void GridMover::set_orientation(Direction d) {
    // Setting the same direction again tells no listener.
    if (d == orientation) return;
    orientation = d;
    for (auto& listener : orientation_listeners) listener();
}

// Moves in a straight line from move_start by elapsed/ticks_per_move of delta, multiplying before
// dividing to keep precision. With 9 ticks the first call gives elapsed 1, so the mover is at
// start + delta*1/9 (integer division). The ninth call gives exactly start + delta.
void GridMover::update_position() {
    if (!moving) return;
    --ticks_remaining;
    const int elapsed = ticks_per_move - ticks_remaining;
    position.x = move_start.x + delta.x * elapsed / ticks_per_move;
    position.y = move_start.y + delta.y * elapsed / ticks_per_move;
    moved();
    // The mover leaves the destination's incoming list here, so other movers no longer check with
    // it; arrived hands the rest to process().
    if (ticks_remaining == 0) {
        moving = false;
        static_cast<ListHook<hooks::Incoming>&>(*this).unlink();
        arrived = true;
    }
}

void GridMover::movement_finished() {
    // Arriving clears ice_suppressed, so ice acts on the mover again from its new cell.
    ice_suppressed = false;
    Map* map = get_map();
    const GridRef sq = position.square();
    // Once an arrival handler has moved the mover away (a teleporter), the
    // rest of the cell is not told of its arrival.
    map->for_entities_at(sq, [&](Entity& e) {
        if (position.square() == sq) e.e_arrive(*this);
    });
    if (get_floor_force().strength != 0) activate();  // stays active under the force
    on_arrive();
    // Every entity still in the arrival cell hears this, even when the mover has since been moved
    // away.
    map->for_entities_at(sq, [&](Entity& e) { e.e_after_arrive(*this); });
}

Force GridMover::get_force() const {
    const Force f = get_floor_force();
    // A floor force of any nonzero strength takes precedence over the intent.
    if (f.strength != 0) return f;
    return get_intent();
}

Force GridMover::get_floor_force() const {
    const Map::Cell& cell = get_map()->get_cell(position.square());
    // The cell's force holds a quarter turn plus one, with 0 meaning none; for example 3 gives
    // Direction(2). Ice pushes along the momentum only while the mover has some and the ice is not
    // suppressed.
    if (cell.force != 0) return {floor_force_strength, Direction(static_cast<int>(cell.force) - 1)};
    if ((cell.affectors & Affectors::Ice) && !ice_suppressed && !(delta == Coord{0, 0}))
        return {floor_force_strength, get_momentum()};
    return {};
}

// For example a delta of (-5, 0) gives Direction(-1, 0).
Direction GridMover::get_momentum() const { return Direction(sign(delta.x), sign(delta.y)); }

bool GridMover::is_on_ice() const {
    return (get_map()->get_cell(position.square()).affectors & Affectors::Ice) != 0;
}

bool is_drone_kind(const GridMover& m) {
    const Archetype* a = m.get_archetype();
    // A mover without an archetype is never a drone.
    return a != nullptr && a->name == "Drone";
}

// Tries the neighbours in the fixed order left, down, up, right. In each it looks for a mover
// heading into that neighbour with a step equal to the direction from c, which means the mover set
// out from c. The first match wins, and neighbours outside the map are skipped.
GridMover* gm_leaving(Map* map, GridRef c) {
    static constexpr Direction order[4] = {Direction::left, Direction::down, Direction::up,
                                           Direction::right};
    for (Direction d : order) {
        const GridRef n = c + d;
        if (!map->is_in_bounds(n)) continue;
        GridMover* found = nullptr;
        map->get_cell(n).incoming.for_each([&](GridMover& m) {
            if (!found && quantize(m.delta) == d) found = &m;
        });
        if (found) return found;
    }
    return nullptr;
}

}  // namespace qar
