/*
 * Keeps each cell's force byte and ice bit in step with the tiles on it: tiles write their mark
 * when added and clear it when they die while still on a map. ForceM reverses every force floor by
 * swapping kinds, and registration stores each direction's archetype in both the global pointer
 * and the template's static.
 */
#include "entities/force.hpp"

#include "engine/Archetype.hpp"
#include "engine/Map.hpp"
#include "engine/MapUtils.hpp"
#include "engine/affectors.hpp"
#include "engine/signals.hpp"
#include "entities/kinds.hpp"
#include "entities/teleport.hpp"

namespace qar::ent {

Archetype* Ice_a = nullptr;
Archetype* ForceU_a = nullptr;
Archetype* ForceL_a = nullptr;
Archetype* ForceR_a = nullptr;
Archetype* ForceD_a = nullptr;
Archetype* ForceM_a = nullptr;

namespace {
constexpr std::uint8_t ice_bit = Affectors::Ice;
}

const Archetype* Ice::e_combine_with(const Archetype* kind) const { return ice_version(kind); }

void Ice::on_add() { get_map()->get_cell(position).affectors |= ice_bit; }

void Ice::on_die() {
    // Only the ice bit goes: bits of cellmates stay.
    if (Map* map = get_map()) map->get_cell(position).affectors &= static_cast<std::uint8_t>(~ice_bit);
    BaseFloor::on_die();
}

void ForceFloor::e_cellmate_placed(Entity& e) {
    // Only an item reverts it to plain floor; other cellmates leave it as it is.
    if (e.e_is_item()) become(Floor_a);
}

// Stores angle plus one so that 0 keeps meaning no force: ForceU writes 1, ForceR writes 4.
void ForceFloor::on_add() { get_map()->get_cell(position).force = static_cast<std::uint8_t>(get_force().angle() + 1); }

void ForceFloor::on_die() {
    if (Map* map = get_map()) map->get_cell(position).force = 0;
    BaseFloor::on_die();
}

void ForceM::on_shot() {
    const Archetype* by_angle[4] = {ForceU_a, ForceL_a, ForceD_a, ForceR_a};
    MapUtils::for_all_entities(get_map(), [&](Entity& e) {
        const Archetype* a = e.get_archetype();
        for (int angle = 0; angle < 4; ++angle)
            if (a == by_angle[angle]) {
                // (angle + 2) % 4 is the opposite way: ForceL, angle 1, becomes by_angle[3],
                // ForceR.
                e.become(by_angle[(angle + 2) % 4]);
                return;
            }
    });
    // Raised once per shot, even when the map holds no force floor.
    force_floors_switched.raise();
}

namespace {
struct Registration {
    Registration() {
        Ice_a = register_tile<Ice>("Ice", "Misc");
        ForceU_a = ForceU::archetype = register_tile<ForceU>("ForceU", "Misc");
        ForceL_a = ForceL::archetype = register_tile<ForceL>("ForceL", "Misc");
        ForceR_a = ForceR::archetype = register_tile<ForceR>("ForceR", "Misc");
        ForceD_a = ForceD::archetype = register_tile<ForceD>("ForceD", "Misc");
        ForceM_a = register_tile<ForceM>("ForceM", "Fixtures");
    }
} registration;
}  // namespace

}  // namespace qar::ent
