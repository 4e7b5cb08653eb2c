#include "entities/pits.hpp"

#include "engine/GridMover.hpp"
#include "engine/Map.hpp"
#include "engine/affectors.hpp"
#include "entities/kinds.hpp"
#include "entities/player.hpp"

namespace qar::ent {

Archetype* Pit_a = nullptr;
Archetype* Bridge_a = nullptr;
Archetype* Floor1_a = nullptr;
Archetype* Suction_a = nullptr;

bool Pit::e_can_enter(const GridMover& m) const {
    return !is_kind(m, Player_a) && !is_kind(m, kind<"Warg">()) && !is_kind(m, kind<"AI">());
}

void Pit::e_arrive(GridMover& m) {
    // Older maps let blocks stand on pits and be pushed on from there.
    if (get_map()->version >= 13) m.e_over_pit();
}

void Floor1::e_cross_out_of(GridMover& m) {
    // In the oldest maps any mover crumbles it.
    if (is_kind(m, Player_a) || get_map()->version <= 2) become(Pit_a);
}

void Suction::on_add() { add_affector(this, Affectors::Slow); }

void Suction::on_die() {
    if (get_map()) remove_affector(this, Affectors::Slow);
    BaseFloor::on_die();
}

}  // namespace qar::ent
