/*
 * Raises map hooks when the player arrives on an Exit, enters or leaves an Entrance, or steps onto
 * a Save, and when a Goal explodes; Goal and Save then change kind.
 */
#include "entities/exits.hpp"

#include "engine/Map.hpp"
#include "engine/MapUtils.hpp"
#include "engine/signals.hpp"
#include "entities/kinds.hpp"
#include "entities/player.hpp"

namespace qar::ent {

Archetype* Exit_a = nullptr;
Archetype* Entrance_a = nullptr;
Archetype* Tunnel_a = nullptr;
Archetype* Goal_a = nullptr;
Archetype* Save_a = nullptr;
Archetype* UsedSave_a = nullptr;

void Exit::e_arrive(GridMover& m) {
    if (is_kind(m, Player_a)) get_map()->win_hooks.raise();
}

bool Entrance::e_can_enter(const GridMover& m) const { return is_kind(m, Player_a); }

void Entrance::e_enter(GridMover& m) {
    if (!is_kind(m, Player_a)) return;
    Map* map = get_map();
    static constexpr GridRef around[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    // At most one raise: the loop stops at the first empty orthogonal neighbour, and with none
    // empty nothing happens.
    for (GridRef d : around)
        if (MapUtils::is_empty(map, position + d)) {
            map->leave_hooks.raise();
            return;
        }
}

void Entrance::e_leave(GridMover& m) {
    if (!is_kind(m, Player_a)) return;
    // The cell ahead is the Entrance's position plus the mover's orientation.
    if (MapUtils::has(get_map(), position + m.orientation, Tunnel_a)) static_cast<Player&>(m).set_invisible(true);
}

void Entrance::e_arrive(GridMover& m) {
    if (is_kind(m, Player_a)) static_cast<Player&>(m).set_invisible(false);
}

void Goal::e_explode() {
    goal_exploded.raise(*this);
    Map* map = get_map();
    become(Floor_a);
    map->win_hooks.raise();
}

void Save::e_after_arrive(GridMover& m) {
    // A player that is already dead does not save.
    if (!is_kind(m, Player_a) || m.is_dead()) return;
    saved.raise(*this);
    Map* map = get_map();
    // Changing kind first means the snapshot records UsedSave, not Save.
    become(UsedSave_a);
    map->save_snapshot();
}

}  // namespace qar::ent
