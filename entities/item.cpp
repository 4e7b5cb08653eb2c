/*
 * Shared Item rules and three item kinds. An item gives up its cell to an ItemBlock placed there,
 * handing the block its kind. From rules version 16 it clones only onto a cell that accepts items
 * and holds nothing that blocks them. Its archetype's item affectors are added in on_add and
 * removed when it dies on a map. Registered item kinds are kept in one process-wide set; IWarg
 * hands control to the nearest Warg, and Pea admits only the player.
 */
#include "entities/item.hpp"

#include <algorithm>
#include <unordered_set>

#include "engine/Map.hpp"
#include "engine/MapUtils.hpp"
#include "engine/affectors.hpp"
#include "engine/signals.hpp"
#include "entities/blocks.hpp"
#include "entities/enemies.hpp"
#include "entities/player.hpp"

namespace qar {

void Item::e_cellmate_placed(Entity& placed) {
    if (!ent::is_kind(placed, ent::ItemBlock_a)) return;
    static_cast<ent::ItemBlock&>(placed).item = get_archetype();
    die();
}

bool Item::e_will_accept_cellmate(const Archetype* a) const { return a == ent::ItemBlock_a; }

bool Item::e_can_clone(GridRef target) const {
    Map* map = get_map();
    // Items were cloned anywhere before rules version 16.
    if (map->version < 16) return true;
    bool accepts = false, blocks = false;
    // One accepting entity is needed and a single blocking entity vetoes; an empty cell gives
    // false.
    map->for_entities_at(target, [&](Entity& e) {
        accepts = accepts || e.e_will_accept_item();
        blocks = blocks || e.e_blocks_item();
    });
    return accepts && !blocks;
}

void Item::on_add() { add_affector(this, get_archetype()->item_affectors); }

void Item::on_die() {
    StaticEntity::on_die();
    if (get_map()) remove_affector(this, get_archetype()->item_affectors);
}

namespace ent {

Archetype* IWarg_a = nullptr;
Archetype* PProtect_a = nullptr;
Archetype* Pea_a = nullptr;
const char* const IWarg_cat = "Misc";
const char* const PProtect_cat = "Hidden";
const char* const Pea_cat = "Powerups";

namespace {
std::unordered_set<const Archetype*>& item_kinds() {
    // Built on first use and never destroyed, so registrations in static initialisers of other
    // files reach it whatever their order.
    static auto* kinds = new std::unordered_set<const Archetype*>;
    return *kinds;
}
}  // namespace

bool is_item_kind(const Archetype* a) { return item_kinds().count(a) != 0; }
void add_item_kind(const Archetype* a) { item_kinds().insert(a); }

bool Pea::e_can_enter(const GridMover& m) const { return is_kind(m, Player_a); }

namespace {

// The cell of the nearest "Warg" around u: rings of growing distance; in a
// ring the offsets 0, -1, 1, -2, 2, ... and for each the four sides in the
// order up, left, down, right.
GridRef nearest_warg(Map* map, GridRef u) {
    const Archetype* warg = kind<"Warg">();
    const int rings = std::max(map->get_size().x, map->get_size().y);
    for (int i = 1; i <= rings; ++i)
        for (int k = 0; k < 2 * i; ++k) {
            // k runs from 0 to 2i-1 and m alternates: for ring 2, k = 0, 1, 2, 3 gives m = 0, -1,
            // 1, -2.
            const int m = (k % 2 == 0) ? k / 2 : -(k + 1) / 2;
            for (int angle = 0; angle < 4; ++angle) {
                const Direction d(angle);
                // The cell lies i steps along (d.y, -d.x) and m steps along d from u.
                const GridRef cell{u.x + d.x * m + d.y * i, u.y + d.y * m - d.x * i};
                if (MapUtils::has(map, cell, warg)) return cell;
            }
        }
    return GridRef::invalid;
}

}  // namespace

void IWarg::use(Map* map, Entity* user) {
    const Archetype* warg = kind<"Warg">();
    const GridRef u = user->get_position().square();
    // Nothing happens on a map with no cells or when the user already stands on a Warg's cell.
    if (std::max(map->get_size().x, map->get_size().y) < 1 || MapUtils::has(map, u, warg)) return;
    const GridRef target = nearest_warg(map, u);
    if (target == GridRef::invalid) return;
    Entity* taken = nullptr;
    map->for_entities_at(target, [&](Entity& e) {
        if (!taken && is_kind(e, warg)) taken = &e;
    });
    if (!taken) return;
    hand_control_to(map, taken);
    possessed.raise();
}

namespace {
struct Registration {
    Registration() {
        IWarg_a = register_item<IWarg>("IWarg", IWarg_cat, &IWarg::use);
        PProtect_a = register_item<PProtect>("PProtect", PProtect_cat);
        Pea_a = register_item<Pea>("Pea", Pea_cat);
    }
} registration;
}  // namespace

}  // namespace ent
}  // namespace qar
