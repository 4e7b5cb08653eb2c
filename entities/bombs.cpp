/*
 * Implements the bomb kinds and registers them at static initialisation. The tile kinds are
 * reached through bindings, so each handler first checks gone() to ignore a cell that now holds
 * another kind, while the allocated bomb block and the carried bomb check is_dead() instead.
 * Delays are set with set_timer on a cell, and the matching e_timer then sets the bomb off, burns
 * the floor or changes the kind. Every blast goes through explode or explode_violently.
 */
#include "entities/bombs.hpp"

#include "engine/Archetype.hpp"
#include "engine/Map.hpp"
#include "engine/MapUtils.hpp"
#include "engine/signals.hpp"
#include "entities/bullet.hpp"
#include "entities/explosions.hpp"
#include "entities/kinds.hpp"
#include "entities/timer.hpp"

namespace qar::ent {

Archetype* PBomb_a = nullptr;
Archetype* TBomb_a = nullptr;
Archetype* WBomb_a = nullptr;
Archetype* OFloor_a = nullptr;
Archetype* OFloorTail_a = nullptr;
Archetype* BBomb_a = nullptr;
Archetype* Mine_a = nullptr;
Archetype* IBomb_a = nullptr;
Archetype* IMine_a = nullptr;
const char* const PBomb_cat = "Bombs";
const char* const TBomb_cat = "Bombs";
const char* const WBomb_cat = "Bombs";
const char* const OFloor_cat = "Bombs";
const char* const OFloorTail_cat = "Hidden";
const char* const BBomb_cat = "Bombs";
const char* const Mine_cat = "Bombs";
const char* const IBomb_cat = "Bombs";
const char* const IMine_cat = "Hidden";

namespace {

// 7 ticks is also how long a burnt floor smoulders as a tail and the gap between one burning floor
// and the next.
constexpr int fuse = 7;         // ticks from a blast to the bomb going off
constexpr int timed_fuse = 20;  // "TBomb"

// A flyweight tile is "dead" once its cell holds another kind: a handler
// reached through a stale binding does nothing.
bool gone(const SimpleTile& tile) {
    // Compares the tile index stored in the cell with this kind's own index.
    return tile.get_map()->get_cell(tile.position).tile != tile.get_archetype()->tile_index;
}

// The bomb leaves first (a tile turns into floor, an allocated bomb dies),
// then its 3x3 blast: the fresh floor or the cell's other occupants take the
// centre explosion.
void go_off(SimpleTile& tile) {
    // A second trigger on the same bomb, such as a timer after a detonation, finds floor there and
    // does nothing.
    if (gone(tile)) return;
    Map* map = tile.get_map();
    const GridRef at = tile.position;
    tile.become_floor();
    explode_violently(map, at);
}

void go_off(ListEntity& bomb) {
    if (bomb.is_dead()) return;
    Map* map = bomb.get_map();
    const GridRef at = bomb.get_position().square();
    bomb.die();
    explode_violently(map, at);
}

// The bullet is killed only while both are alive; go_off then handles a bomb that is already dead.
void shot_through(ListEntity& bomb, Bullet& bullet) {
    if (!bullet.is_dead() && !bomb.is_dead()) bullet.die();
    go_off(bomb);
}

}  // namespace

// PBomb.

void PBomb::e_explode() {
    if (!gone(*this)) set_timer(get_map(), position, fuse, 0);
}
void PBomb::e_timer() { go_off(*this); }
void PBomb::e_detonate() { go_off(*this); }
void PBomb::e_player_approach(Player&) { go_off(*this); }
void PBomb::on_shot() { go_off(*this); }

// TBomb.

void TBomb::e_explode() {
    if (!gone(*this)) set_timer(get_map(), position, timed_fuse, 1);
}
void TBomb::e_timer() { go_off(*this); }
void TBomb::e_detonate() { go_off(*this); }
// A shot only lights the fuse, unlike a "PBomb", which goes off at once.
void TBomb::on_shot() { e_explode(); }

// WBomb.

void WBomb::fire() {
    // The centre is only signalled; explode reaches each in-bounds cell around it, so a bomb at
    // (0, 0) strikes just (1, 0), (0, 1) and (1, 1).
    Map* map = get_map();
    const GridRef c = position;
    // Nothing in its own cell is told.
    exploded.raise(c, 4);
    for (int x = c.x - 1; x <= c.x + 1; ++x)
        for (int y = c.y - 1; y <= c.y + 1; ++y) {
            const GridRef g{x, y};
            if (g == c || !map->is_in_bounds(g)) continue;
            explode(map, g, 5);
        }
}

// OFloor and its tail.

void OFloor::e_explode() {
    if (!gone(*this)) set_timer(get_map(), position, fuse, 0);
}

void OFloor::burn() {
    if (gone(*this)) return;
    Map* map = get_map();
    const GridRef c = position;
    // From rules version 14 the burnt floor smoulders as a tail for a while.
    if (map->version >= 14) {
        become(OFloorTail_a);
        set_timer(map, c, fuse, 0);
    } else {
        become(Damage_a);
    }
    // The blast comes after the kind change, so it strikes the tail or damage kind, not this
    // floor, and cannot relight it.
    explode(map, c, 0);
    const GridRef around[4] = {{c.x - 1, c.y}, {c.x, c.y - 1}, {c.x, c.y + 1}, {c.x + 1, c.y}};
    // Orthogonal "OFloor" neighbours get a fuse, so fire spreads one square each 7 ticks.
    for (const GridRef n : around)
        if (map->is_in_bounds(n) && MapUtils::has(map, n, OFloor_a)) set_timer(map, n, fuse, 0);
}

void OFloorTail::e_timer() {
    if (!gone(*this)) become(Damage_a);
}

// A mover crossing into a smouldering cell is struck.
void OFloorTail::e_cross_into(GridMover& m) { m.e_explode(); }

// BBomb.

void BBomb::e_explode() {
    // The timer goes on the square the block occupies now.
    if (!is_dead()) set_timer(get_map(), position.square(), fuse, 0);
}
void BBomb::e_timer() { go_off(*this); }
void BBomb::e_detonate() { go_off(*this); }
void BBomb::e_enter(Bullet& bullet) { shot_through(*this, bullet); }

// Mine.

void Mine::e_arrive(GridMover& m) {
    if (gone(*this)) return;
    Map* map = get_map();
    const GridRef c = position;
    // A mover that can detonate turns the mine into floor and goes off itself. Anything else is
    // struck, or killed when it cannot explode, and the mine becomes damage and blasts its own
    // cell.
    if (m.e_can_detonate()) {
        become_floor();
        m.e_detonate();
        return;
    }
    if (m.e_can_explode())
        m.e_explode();
    else
        m.die();
    become(Damage_a);
    explode(map, c, 0);
}

void Mine::e_explode() {
    // A blast only defuses the mine, turning it into floor without a blast of its own.
    if (!gone(*this)) become_floor();
}

void Mine::e_detonate() {
    if (gone(*this)) return;
    Map* map = get_map();
    const GridRef c = position;
    become(Damage_a);
    explode(map, c, 0);
}

// Carried bomb and mine.

void IBomb::e_explode() {
    if (!is_dead()) set_timer(get_map(), get_position().square(), fuse, 0);
}
void IBomb::e_timer() { go_off(*this); }
void IBomb::e_detonate() { go_off(*this); }
void IBomb::e_enter(Bullet& bullet) { shot_through(*this, bullet); }

void IMine::e_drop() {
    if (!is_dead()) become(Mine_a);
}

namespace {
struct Registration {
    // Tile, entity and item kinds are registered through separate functions; the hidden categories
    // mark kinds that come about only in play.
    Registration() {
        PBomb_a = register_tile<PBomb>("PBomb", PBomb_cat);
        TBomb_a = register_tile<TBomb>("TBomb", TBomb_cat);
        WBomb_a = register_tile<WBomb>("WBomb", WBomb_cat);
        OFloor_a = register_tile<OFloor>("OFloor", OFloor_cat);
        OFloorTail_a = register_tile<OFloorTail>("OFloorTail", OFloorTail_cat);
        BBomb_a = register_entity<BBomb>("BBomb", BBomb_cat);
        Mine_a = register_tile<Mine>("Mine", Mine_cat);
        IBomb_a = register_item<IBomb>("IBomb", IBomb_cat);
        IMine_a = register_item<IMine>("IMine", IMine_cat);
    }
} registration;
}  // namespace

}  // namespace qar::ent
