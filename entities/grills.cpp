/*
 * Grilling rules: grill() destroys one entity, Grill passes every bullet entering it and every
 * mover arriving on it to grill(), and shooting a GrillM swaps every Grill and ExGrill of the map
 * in one walk.
 */
#include "entities/grills.hpp"

#include "engine/Archetype.hpp"
#include "engine/Map.hpp"
#include "engine/MapUtils.hpp"
#include "engine/signals.hpp"
#include "entities/bullet.hpp"
#include "entities/explosions.hpp"
#include "entities/kinds.hpp"
#include "entities/player.hpp"

namespace qar::ent {

Archetype* Grill_a = nullptr;
Archetype* ExGrill_a = nullptr;
Archetype* GrillM_a = nullptr;
Archetype* Unsafe_a = nullptr;

void grill(Map* map, Entity& e) {
    if (is_kind(e, Player_a)) player_grilled.raise();
    if (e.e_can_detonate()) {
        e.e_detonate();
        return;
    }
    // The square is read while the entity is still alive, before die().
    const GridRef at = e.get_position().square();
    e.die();
    explode(map, at, 0);
}

void Grill::e_enter(Bullet& bullet) { grill(get_map(), bullet); }

void Grill::e_arrive(GridMover& m) { grill(get_map(), m); }

void GrillM::on_shot() {
    Map* map = get_map();
    // From rules version 5 arming a grill destroys what stands on it.
    const bool kills = map->version >= 5;
    MapUtils::for_all_entities(map, [&](Entity& e) {
        // is_kind matches exact archetypes, so an Unsafe, whose archetype is Unsafe_a, is never
        // swapped.
        if (is_kind(e, Grill_a)) {
            e.become(ExGrill_a);
        } else if (is_kind(e, ExGrill_a)) {
            if (kills) {
                const GridRef at = e.get_position().square();
                map->walk_entities(map->get_cell(at), [&](ListEntity& x) {
                    // Only the swapping grill and laser beams in that cell are spared.
                    if (!is_kind(x, ExGrill_a) && !is_kind(x, kind<"LaserBeam">())) grill(map, x);
                });
            }
            e.become(Grill_a);
        }
    });
}

}  // namespace qar::ent
