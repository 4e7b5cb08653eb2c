/*
 * Reaches a cell's affector byte on the current map, by cell or by the square under an entity, and
 * sets or clears bits in it.
 */
#include "engine/affectors.hpp"

#include "engine/Map.hpp"

namespace qar {

std::uint8_t& affectors_at(GridRef cell) { return Map::current()->get_cell(cell).affectors; }

std::uint8_t& affectors_at(const Entity* entity) { return affectors_at(entity->get_position().square()); }

void add_affector(const Entity* entity, int bits) {
    if (bits != 0) affectors_at(entity) |= static_cast<std::uint8_t>(bits);
}

void remove_affector(const Entity* entity, int bits) {
    if (bits != 0) affectors_at(entity) &= static_cast<std::uint8_t>(~bits);
}

}  // namespace qar
