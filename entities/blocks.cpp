/*
 * Implements the behaviour of the block kinds and registers each kind at static initialisation,
 * filling the archetype pointers that other code compares against. Item blocks hold one carried
 * kind: they save its name, absorb pickable things from the cell they arrive on, release their
 * item onto "Suction", and copy the carried kind's affector bits into their cell through mark_cell
 * and on_depart. Magic blocks destroy themselves together with a same-kind orthogonal neighbour
 * when they arrive, and the D kind checks each tick whether a neighbouring player has it cornered.
 */
#include "entities/blocks.hpp"

#include <istream>
#include <ostream>

#include "engine/Archetype.hpp"
#include "engine/Map.hpp"
#include "engine/MapFile.hpp"
#include "engine/MapUtils.hpp"
#include "engine/affectors.hpp"
#include "engine/signals.hpp"
#include "entities/bullet.hpp"
#include "entities/explosions.hpp"
#include "entities/item.hpp"
#include "entities/kinds.hpp"
#include "entities/pits.hpp"
#include "entities/player.hpp"

namespace qar::ent {

// Null until the Registration object at the end of this file is constructed.
Archetype* Block_a = nullptr;
Archetype* FBlock_a = nullptr;
Archetype* ItemBlock_a = nullptr;
Archetype* Heavy_a = nullptr;
Archetype* BlockU_a = nullptr;
Archetype* BlockD_a = nullptr;
Archetype* BlockL_a = nullptr;
Archetype* BlockR_a = nullptr;
Archetype* IBlock_a = nullptr;
Archetype* MagicBlockA_a = nullptr;
Archetype* MagicBlockB_a = nullptr;
Archetype* MagicBlockC_a = nullptr;
Archetype* MagicBlockD_a = nullptr;

namespace {

// The orthogonal neighbours in the order the magic blocks look at them.
constexpr Direction magic_order[4] = {Direction::left, Direction::down, Direction::up, Direction::right};

// Clears the bullet-speed and ice bits before an item's own bits go on.
constexpr std::uint8_t item_block_mask = 0xa7;

// Negates both components, so a bullet moving (5, 0) leaves moving (-5, 0) along the path it came
// in on.
void reverse(Bullet& b) {
    b.velocity = Coord{-b.velocity.x, -b.velocity.y};
    bullet_deflected.raise(b);
}

}  // namespace

// Only a "Drone" may share a block's cell; every other mover is refused.
bool Block::e_can_enter(const GridMover& m) const { return is_kind(m, kind<"Drone">()); }

bool Block::pushable_by(const GridMover& m) const { return !is_kind(m, kind<"Warg">()); }

// The signal is raised before die(), so listeners still see a live block.
void Block::e_over_pit() {
    fell.raise(*this);
    die();
}

// Item block.

void ItemBlock::save(std::ostream& os) const {
    // Base mover state comes first, then the carried kind's name, or an empty string when nothing
    // is carried; load reads them back in the same order.
    GridMover::save(os);
    write_short_string(os, item ? item->name : std::string());
}

void ItemBlock::load(std::istream& is, GridRef square) {
    GridMover::load(is, square);
    const std::string name = read_short_string(is);
    // An empty name leaves item null, meaning the block carries nothing.
    if (name.empty()) return;
    const Archetype* kind = Archetype::get(name);
    // The carried kind is spawned when released: only item kinds may come
    // from a file.
    if (!is_item_kind(kind)) throw CorruptFile();
    item = kind;
}

// True only when the carried kind is exactly the "IBomb" archetype.
bool ItemBlock::carries_bomb() const { return item && item == kind<"IBomb">(); }

// Map and square are taken before die(), so both are in hand when the blast is set off on the
// block's cell.
void ItemBlock::blow_up() {
    Map* map = get_map();
    const GridRef cell = position.square();
    die();
    explode_violently(map, cell);
}

// A block carrying a "Pea" refuses bullets; any other block lets them in, and e_enter decides what
// follows.
bool ItemBlock::e_can_enter(const Bullet&) const { return !(item && item == Pea_a); }

void ItemBlock::e_enter(Bullet& bullet) {
    // Only a bomb-carrying block reacts; it consumes the bullet, and any other block lets the
    // bullet pass through.
    if (!carries_bomb()) return;
    bullet.die();
    blow_up();
}

void ItemBlock::e_timer() {
    if (carries_bomb()) blow_up();
}

void ItemBlock::mark_cell() {
    // An empty block or a kind with no affector bits leaves the cell untouched; otherwise masking
    // first makes the carried bits replace those groups rather than add to them.
    if (!item || item->item_affectors == 0) return;
    affectors_at(this) &= item_block_mask;
    add_affector(this, item->item_affectors);
}

void ItemBlock::on_add() {
    GridMover::on_add();
    mark_cell();
}

void ItemBlock::on_depart() {
    if (!item || item->item_affectors == 0) return;
    // The carried bits are cleared outright, then each remaining entity's item_affectors are OR-ed
    // back in.
    remove_affector(this, item->item_affectors);
    // Bits that cellmates also set survive.
    get_map()->for_entities_at(position.square(), [&](Entity& e) {
        if (&e != this) add_affector(this, e.get_archetype()->item_affectors);
    });
}

void ItemBlock::on_arrive() {
    Map* map = get_map();
    const GridRef sq = position.square();
    // With an item on "Suction" it is released; with no item off "Suction", things are absorbed;
    // the other two cases change nothing but the cell bits.
    const bool suction = MapUtils::has(map, sq, Suction_a);
    if (item && suction) {
        // A release is skipped while the square already holds an item, and the block keeps
        // carrying.
        if (!MapUtils::has_item(map, sq)) {
            EntityRef released = item->spawn(map, sq);
            item = nullptr;
            Entity& fresh = *released;
            map->for_entities_at(sq, [&](Entity& e) { e.e_dropped_onto(fresh); });
            // Cellmates hear of the drop first, then the new item gets its own e_drop.
            fresh.e_drop();
        }
    } else if (!item && !suction) {
        // Every pickable thing is absorbed in turn: the block ends with the
        // kind of the last one.
        Map::Cell& c = map->get_cell(sq);
        auto absorb = [&](Entity& e) {
            if (&e == this || !e.e_can_pickup()) return;
            item = e.get_archetype();
            e.die();
            map->for_entities_at(sq, [&](Entity& other) {
                if (&other != &e) other.e_picked_up_from(e);
            });
        };
        // The tile is tried before the listed entities, so when both can be picked up the listed
        // one's kind is what stays.
        if (c.has_tile()) {
            TileBinding tile(c.tile, sq);
            absorb(*tile);
        }
        map->walk_entities(c, [&](ListEntity& e) { absorb(e); });
    }
    // Runs in every branch, so the bits of a freshly absorbed kind go onto the new cell.
    mark_cell();
}

bool Heavy::pushable_by(const GridMover& m) const { return is_kind(m, Player_a); }

void GravityBlock::on_add() {
    Block::on_add();
    activate();  // for good
}

void IBlock::on_add() {
    Block::on_add();
    activate();  // for good
}

// With no momentum there is no intent; otherwise strength 3 along the momentum, until on_blocked
// clears it.
Force IBlock::get_intent() const {
    const Direction d = get_momentum();
    if (d == Direction::nowhere) return {};
    return {3, d};
}

// Magic blocks.

void MagicBlock::e_enter(Bullet& bullet) { reverse(bullet); }

void MagicBlock::on_arrive() {
    Map* map = get_map();
    const GridRef sq = position.square();
    const Archetype* mine = get_archetype();
    // Squares off the map are skipped; any neighbour of this exact archetype dies with this block,
    // and the blast is centred on this block's square.
    for (Direction d : magic_order) {
        const GridRef n = sq + d;
        if (!map->is_in_bounds(n)) continue;
        map->for_entities_at(n, [&](Entity& e) {
            if (e.get_archetype() != mine) return;
            e.die();
            die();
            explode_violently(map, sq);
        });
    }
}

bool MagicBlockB::pushable_by(const GridMover& m) const {
    const GridRef mine = position.square(), theirs = m.get_position().square();
    // The player must stand on the same row: a block at (4, 2) moves for a player at (3, 2) but
    // not for one at (4, 3).
    if (is_kind(m, Player_a)) return mine.y == theirs.y;
    return mine.x == theirs.x && !is_kind(m, kind<"Warg">());
}

bool MagicBlockC::drags(const GridMover& m) const {
    // Covers all four magic kinds, this one included.
    return is_kind(m, MagicBlockA_a) || is_kind(m, MagicBlockB_a) || is_kind(m, MagicBlockC_a) ||
           is_kind(m, MagicBlockD_a);
}

void MagicBlockD::e_enter(Bullet& bullet) {
    // The first hit phases the bullet and sends it back; a bullet that comes in already phased is
    // consumed and the block turns into a "Follower".
    if (bullet.is_phased()) {
        bullet.die();
        become(kind<"Follower">());
        return;
    }
    bullet.set_phased(true);
    reverse(bullet);
}

void MagicBlockD::on_add() {
    MagicBlock::on_add();
    activate();  // for good
}

void MagicBlockD::process() {
    GridMover::process();
    Map* map = get_map();
    const GridRef sq = position.square();
    for (Direction d : magic_order) {
        const GridRef n = sq + d;
        // For each neighbour holding a player, the square on the opposite side is tested: with the
        // player on the left, the right square. If the block cannot walk there it explodes, and it
        // returns at once.
        if (!map->is_in_bounds(n) || !MapUtils::has(map, n, Player_a)) continue;
        if (!can_walk(sq - d)) {
            die();
            explode_violently(map, sq);
            return;
        }
    }
}

namespace {
struct Registration {
    // The gravity blocks also receive their template's static archetype, which their get_archetype
    // returns.
    Registration() {
        Block_a = register_entity<Block>("Block", "Blocks");
        FBlock_a = register_entity<FBlock>("FBlock", "Blocks");
        ItemBlock_a = register_entity<ItemBlock>("ItemBlock", "Blocks");
        Heavy_a = register_entity<Heavy>("Heavy", "Blocks");
        BlockU_a = BlockU::archetype = register_entity<BlockU>("BlockU", "Blocks");
        BlockD_a = BlockD::archetype = register_entity<BlockD>("BlockD", "Blocks");
        BlockL_a = BlockL::archetype = register_entity<BlockL>("BlockL", "Blocks");
        BlockR_a = BlockR::archetype = register_entity<BlockR>("BlockR", "Blocks");
        IBlock_a = register_entity<IBlock>("IBlock", "Blocks");
        MagicBlockA_a = register_entity<MagicBlockA>("MagicBlockA", "Hidden");
        MagicBlockB_a = register_entity<MagicBlockB>("MagicBlockB", "Hidden");
        MagicBlockC_a = register_entity<MagicBlockC>("MagicBlockC", "Hidden");
        MagicBlockD_a = register_entity<MagicBlockD>("MagicBlockD", "Hidden");
    }
} registration;
}  // namespace

}  // namespace qar::ent
