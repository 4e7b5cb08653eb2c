/*
 * Implements the steering: process records the entity, the current map and its player for each
 * tick, and decide returns nowhere until all three are known. decide then either runs away, if the
 * entity's own cell is dangerous, or charges. Kinds resolve archetypes by name on first use. g_ai
 * is the one instance that mod_ai points to.
 */
#include "engine/ai.hpp"

#include <cstdlib>

#include "engine/Archetype.hpp"
#include "engine/GridMover.hpp"
#include "engine/Map.hpp"
#include "engine/MapUtils.hpp"

namespace qar {

ai::AI g_ai;
AI* mod_ai = &g_ai;

namespace ai {

namespace {

// Kinds of other families, looked up by name once they are registered.
class Kind {
public:
    explicit Kind(const char* name) : name_(name) {}
    const Archetype* get() const {
        // Looked up again on every call until it is found, then cached, so a kind registered after
        // the first call is still found.
        if (!archetype_) archetype_ = Archetype::find(name_);
        return archetype_;
    }

private:
    const char* name_;
    mutable const Archetype* archetype_ = nullptr;
};

const Kind k_player("Player");
const Kind k_bullet("Bullet");
const Kind k_laser("LaserBeam");
const Kind k_mine("Mine");
const Kind k_missile("Missile");

// Gives -1, 0 or 1.
int sign(int v) { return (v > 0) - (v < 0); }

GridRef cell_of(const Entity& e) { return e.get_position().square(); }

Direction facing(const Entity& e) {
    const GridMover* m = e.e_as_gm();
    return m ? m->orientation : Direction::nowhere;
}

// A quarter turn counter-clockwise (up, left, down, right, up).
Direction turn(Direction d, int k) {
    if (d == Direction::nowhere) return d;
    // Used here with k from 1 to 3: up (0) turned once gives left (1), and right (3) turned once
    // wraps to up (0).
    return Direction((d.angle() + k) % 4);
}

struct Candidates {
    Direction primary;
    Direction secondary;
};

// The longer axis first; ties go vertical.
Candidates split(GridRef v) {
    const Direction h(sign(v.x), 0);
    const Direction vert(0, sign(v.y));
    // A separation of (3, -3) is a tie, so down comes first and right second; when one axis is
    // zero its candidate is nowhere, and the callers skip it.
    if (std::abs(v.x) > std::abs(v.y)) return {h, vert};
    return {vert, h};
}

}  // namespace

void AI::process(Entity& e) {
    entity = &e;
    map = Map::current();
    player = map ? map->player : nullptr;
    // A dead entity leaves decide returning nowhere.
    if (e.is_dead()) entity = nullptr;
}

Direction AI::decide() {
    if (!map || !entity || !player) return Direction::nowhere;
    return dangerous(cell_of(*entity)) ? run_away() : charge();
}

void AI::reset() {
    map = nullptr;
    entity = nullptr;
    player = nullptr;
}

bool AI::incoming_bullets_at(GridRef cell, GridRef direction) const {
    const Archetype* bullet = k_bullet.get();
    if (!bullet) return false;
    return MapUtils::has(map, cell, [&](const Entity& e) {
        if (e.get_archetype() != bullet) return false;
        const Coord v = e.e_get_velocity();
        // Only the signs are compared, so a velocity of (-200, 0) matches the direction (-1, 0) at
        // any speed.
        return sign(v.x) == direction.x && sign(v.y) == direction.y;
    });
}

bool AI::incoming_bullets(GridRef cell) const {
    static constexpr GridRef steps[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (GridRef e : steps) {
        const GridRef n = cell + e;
        // When the neighbour lies outside the map, the cell two steps away in that direction is
        // not checked either.
        if (!map->is_in_bounds(n)) continue;
        // A bullet one or two cells away, travelling toward the cell. The
        // farther cell may lie outside the map (the outside cell is empty).
        if (incoming_bullets_at(n, -e) || incoming_bullets_at(cell + e * 2, -e)) return true;
    }
    return false;
}

bool AI::dangerous(GridRef cell) const {
    // The cell holding the player is never dangerous, even when it also holds a bullet.
    if (MapUtils::has(map, cell, k_player.get())) return false;
    if (MapUtils::has(map, cell, k_bullet.get()) || MapUtils::has(map, cell, k_laser.get()) ||
        MapUtils::has(map, cell, k_mine.get()))
        return true;
    if (incoming_bullets(cell)) return true;
    const Archetype* missile = k_missile.get();
    if (!missile || !player) return false;
    const GridRef q = cell_of(*player);
    const Direction o = facing(*player);
    if (player->e_get_inventory() == missile) {
        for (int k = 1; k <= 3; ++k)
            if (cell == q + o.to_gridref() * k) return true;
    }
    // A missile lying in the player's cell makes the single cell in front of the player dangerous.
    return MapUtils::has(map, q, missile) && cell == q + o;
}

bool AI::should_walk(Direction d) const {
    const GridRef target = cell_of(*entity) + d;
    // Only a grid mover is asked whether it can make the step; any other entity needs only a safe
    // target.
    if (const GridMover* m = entity->e_as_gm(); m && !m->can_walk(target)) return false;
    return !dangerous(target);
}

Direction AI::charge() const {
    const Candidates c = split(cell_of(*player) - cell_of(*entity));
    for (Direction d : {c.primary, c.secondary})
        if (d != Direction::nowhere && should_walk(d)) return d;
    return Direction::nowhere;
}

Direction AI::run_away() const {
    const Candidates c = split(cell_of(*entity) - cell_of(*player));
    for (Direction d : {c.primary, c.secondary})
        if (d != Direction::nowhere && should_walk(d)) return d;
    // Fallbacks: the primary direction turned a quarter counter-clockwise, then clockwise, and
    // last reversed, which is toward the player.
    for (Direction d : {turn(c.primary, 1), turn(c.primary, 3), turn(c.primary, 2)})
        if (d != Direction::nowhere && should_walk(d)) return d;
    return Direction::nowhere;
}

}  // namespace ai
}  // namespace qar
