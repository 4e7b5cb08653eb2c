/*
 * Implements the player: a grid mover holding one carried kind and a phase flag, both saved after
 * the grid mover's data. It makes itself the map's only player, dies to bullets, lasers, squashing
 * and explosions unless it carries protection, and swaps items with its cell. Each move and
 * arrival notifies the entities in the ring of eight cells around it.
 */
#include "entities/player.hpp"

#include <cstdlib>
#include <istream>
#include <ostream>

#include "engine/Archetype.hpp"
#include "engine/Map.hpp"
#include "engine/MapFile.hpp"
#include "engine/MapUtils.hpp"
#include "engine/signals.hpp"
#include "entities/bullet.hpp"
#include "entities/explosions.hpp"
#include "entities/fixtures.hpp"
#include "entities/item.hpp"
#include "entities/kinds.hpp"
#include "entities/lasers.hpp"

namespace qar::ent {

Archetype* Player_a = nullptr;
const char* const Player_cat = "Misc";

namespace {

// The strength of the force the player steers itself with.
constexpr int intent_strength = 2;

// The eight cells around c in the order x - 1 to x + 1, each column from
// y - 1 upward, skipping c and cells outside the map.
template <class F>
void for_ring(Map* map, GridRef c, F&& f) {
    for (int x = c.x - 1; x <= c.x + 1; ++x)
        for (int y = c.y - 1; y <= c.y + 1; ++y) {
            const GridRef g{x, y};
            if (g == c || !map->is_in_bounds(g)) continue;
            f(g);
        }
}

// True when more than one cell apart on either axis: (2,2) and (4,3) are apart, (2,2) and (3,3)
// are not.
bool far_apart(GridRef a, GridRef b) { return std::abs(a.x - b.x) > 1 || std::abs(a.y - b.y) > 1; }

// The struck player's cell explodes; from rules version 17 nothing there can
// refuse it.
void strike(Map* map, GridRef cell) {
    if (map->version >= 17)
        force_explode(map, cell, 0);
    else
        explode(map, cell, 0);
}

}  // namespace

Player::Player() { set_orientation(Direction::up); }

void (*Player::arrival_hook)(Player& player) = nullptr;

Player* Player::get_instance(Map* map) { return map ? dynamic_cast<Player*>(map->player) : nullptr; }

bool Player::may_carry(const Archetype* kind) { return is_item_kind(kind) || kind == ent::kind<"PBomb">(); }

// Layout after the grid mover's data: the carried kind's name, empty for none, then one phase
// byte; load reads them in this order.
void Player::save(std::ostream& os) const {
    GridMover::save(os);
    write_short_string(os, inventory ? inventory->name : std::string());
    write_u8(os, phased ? 1 : 0);
}

void Player::load(std::istream& is, GridRef square) {
    GridMover::load(is, square);
    const std::string name = read_short_string(is);
    // An empty name leaves inventory as it was.
    if (!name.empty()) {
        const Archetype* kind = Archetype::get(name);
        // Dropping spawns the carried kind: only kinds that can be carried
        // may come from a file.
        if (!may_carry(kind)) throw CorruptFile();
        inventory = kind;
    }
    phased = read_u8(is) != 0;
}

// Turns one angle step: up to left to down to right to up; an unoriented player stays so.
void Player::e_variegate() {
    if (orientation == Direction::nowhere) return;
    set_orientation(Direction((orientation.angle() + 1) % 4));
}

bool Player::e_can_detonate() const { return inventory && inventory == kind<"PBomb">(); }

void Player::e_detonate() {
    if (e_can_detonate()) explode_violently(get_map(), position.square());
}

// Any bullet kills: the bullet dies and the player's cell is struck.
void Player::e_enter(Bullet& bullet) {
    bullet.die();
    strike(Map::current(), position.square());
}

void Player::e_explode() {
    if (!is_protected()) die();
}

bool Player::e_can_clone(GridRef) const { return get_map()->version < 16; }

// Drones never affect it. A deadly mover explodes the player's cell unless both move with the same
// delta; a harmless one pushes a still player one cell along its momentum if it can walk there.
void Player::e_enter(GridMover& mover) {
    if (is_kind(mover, kind<"Drone">())) return;
    if (mover.e_is_deadly()) {
        if (!(moving && delta == mover.delta)) explode(get_map(), position.square(), 0);
        return;
    }
    if (moving) return;
    const Direction d = mover.get_momentum();
    if (can_walk(position.square() + d)) slide(d);
}

// Squashes the player unless both move with the same delta, a drone meets a moving player other
// than head-on, or a protected moving player meets a mover whose momentum is not the exact reverse
// of its own.
void Player::e_cross_into(GridMover& mover) {
    if (moving && delta == mover.delta) return;
    if (is_kind(mover, kind<"Drone">()) && moving && !(delta == Coord{-mover.delta.x, -mover.delta.y})) return;
    if (is_protected() && moving) {
        const Direction a = get_momentum(), b = mover.get_momentum();
        if (!(a.x + b.x == 0 && a.y + b.y == 0)) return;
    }
    // Map and cell are read before die(), so the explosion lands where the player stood.
    Map* map = get_map();
    const GridRef cell = position.square();
    player_squashed.raise();
    die();
    explode(map, cell, 0);
}

void Player::e_enter(LaserBeam& beam) {
    if (is_protected() || beam.is_dead()) return;
    Map* map = get_map();
    const GridRef cell = position.square();
    die();
    strike(map, cell);
}

void Player::e_pickup_drop() {
    if (moving) return;
    Map* map = get_map();
    const GridRef cell = position.square();
    Map::Cell& c = map->get_cell(cell);
    const Archetype* carried = inventory;
    // A drop needs some entity in the cell that accepts items and none that blocks them; otherwise
    // nothing happens, not even a pickup.
    if (carried) {
        bool accepts = false, blocks = false;
        map->for_entities_at(cell, [&](Entity& e) {
            accepts = accepts || e.e_will_accept_item();
            blocks = blocks || e.e_blocks_item();
        });
        if (blocks || !accepts) return;
    }

    // Only the first pickable thing in the cell (tile, then list order) is taken.
    const Archetype* taken = nullptr;
    // Tells every other entity of the cell, tile included, what was taken.
    auto tell_others = [&](Entity& gone) {
        if (c.has_tile()) {
            TileBinding tile(c.tile, cell);
            if (&*tile != &gone) tile->e_picked_up_from(gone);
        }
        map->walk_entities(c, [&](ListEntity& e) {
            if (&e != &gone) e.e_picked_up_from(gone);
        });
    };
    if (c.has_tile()) {
        TileBinding tile(c.tile, cell);
        if (tile->e_can_pickup()) {
            taken = tile->get_archetype();
            tile->die();
            tell_others(*tile);
        }
    }
    map->walk_entities(c, [&](ListEntity& e) {
        if (taken || !e.e_can_pickup()) return;
        taken = e.get_archetype();
        e.die();
        tell_others(e);
    });

    if (carried && taken)
        item_swapped.raise();
    else if (carried)
        item_dropped.raise();
    else if (taken)
        item_picked_up.raise();

    // The carried kind is spawned only after the pickup walk, so the dropped item cannot be taken
    // again in the same call; the cell's entities hear of it before the item's own e_drop.
    if (carried) {
        EntityRef dropped = carried->spawn(map, cell);
        inventory = nullptr;
        Entity& item = *dropped;
        map->for_entities_at(cell, [&](Entity& e) { e.e_dropped_onto(item); });
        item.e_drop();
    }
    if (taken) inventory = taken;
    get_inventory_changed_signal().raise(*this);
}

void Player::e_use_item() {
    Map* map = get_map();
    // From rules version 12 the item is used at most once per tick.
    if (map->version >= 12) {
        // process() re-arms the flag each tick.
        if (!item_use_allowed) return;
        item_use_allowed = false;
    }
    if (inventory) inventory->use_as_item(map, this);
}

void Player::on_add() {
    GridMover::on_add();
    Map* map = get_map();
    // A new player replaces the old one: the old one dies while still registered, so its on_die
    // clears map->player before this one is set.
    if (map->player && map->player != this) map->player->die();
    map->player = this;
    activate();
    get_inventory_changed_signal().raise(*this);
}

void Player::on_die() {
    Map* map = get_map();
    if (map && map->player == this) map->player = nullptr;
    player_died.raise();
    GridMover::on_die();
    if (map) map->player_die_hooks.raise(this);
}

void Player::on_change_square(GridRef from, GridRef to) {
    GridMover::on_change_square(from, to);
    Map* map = get_map();
    // Only cells leaving or entering the ring are told: from (5,5) to (6,5), the cells at x = 4
    // lose the player and those at x = 7 gain it, while cells shared by both rings hear nothing.
    for_ring(map, from, [&](GridRef g) {
        if (far_apart(g, to)) map->for_entities_at(g, [](Entity& e) { e.e_player_not_near(); });
    });
    for_ring(map, to, [&](GridRef g) {
        if (far_apart(g, from)) map->for_entities_at(g, [](Entity& e) { e.e_player_near(); });
    });
}

void Player::process() {
    GridMover::process();
    // From rules version 6 the player's actor goes to the back of the queue
    // (the front from version 11) every tick.
    if (get_map()->version >= 6) {
        deactivate();
        activate();
    }
    // Set after GridMover::process, re-allowing one item use for the coming tick.
    item_use_allowed = true;
}

Force Player::get_intent() const {
    if (intent == Direction::nowhere) return {};
    Direction d = intent;
    // Standing on an Evom cell reverses the steering direction.
    if (MapUtils::has(get_map(), position.square(), Evom_a)) d = -d;
    return {intent_strength, d};
}

void Player::on_arrive() {
    Map* map = get_map();
    for_ring(map, position.square(), [&](GridRef g) {
        map->for_entities_at(g, [&](Entity& e) { e.e_player_approach(*this); });
    });
    if (arrival_hook) arrival_hook(*this);
}

void Player::set_phased(bool on) {
    phased = on;
    player_phased.raise();
}

bool Player::is_protected() const { return inventory && inventory == PProtect_a; }

void Player::set_inventory(const Archetype* kind) {
    // Unlike load, which assigns directly, this raises the inventory signal.
    inventory = kind;
    get_inventory_changed_signal().raise(*this);
}

void Player::clear_inventory() { set_inventory(nullptr); }

namespace {
struct Registration {
    Registration() { Player_a = register_entity<Player>("Player", Player_cat); }
} registration;
}  // namespace

}  // namespace qar::ent
