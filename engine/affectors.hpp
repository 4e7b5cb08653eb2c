#pragma once
// The affector byte of a cell: bits that tell passing bullets, light and
// movers how the cell bends or changes them. A plain union of bits with no
// count per bit: when two entities in a cell set the same bit, the death of
// either clears it. All four functions act on the current map.
#include <cstdint>

#include "engine/grid.hpp"

namespace qar {

class Entity;

struct Affectors {
    enum Affector : std::uint8_t {
        MirrorF = 0x01,     // diagonal mirror of the first kind
        MirrorB = 0x02,     // diagonal mirror of the second kind; both together split
        Round = 0x04,       // round deflector
        Slow = 0x08,        // bullets at half speed
        Fast = 0x10,        // bullets at double speed
        Phase = 0x20,       // phase shift for passing bullets
        Ice = 0x40,         // an arriving grid mover keeps sliding
        PhaseMatch = 0x80,  // mirror bits act only on bullets of the matching phase
    };
};

std::uint8_t& affectors_at(GridRef cell);
std::uint8_t& affectors_at(const Entity* entity);  // the cell under the entity
void add_affector(const Entity* entity, int bits);
void remove_affector(const Entity* entity, int bits);

}  // namespace qar
