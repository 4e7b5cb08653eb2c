#pragma once
// Diamonds and diamond locks: the last diamond the player collects opens
// every diamond lock of the map.
namespace qar {
class Archetype;
}

namespace qar::ent {

extern Archetype* Diamond_a;
extern Archetype* ExDiamond_a;
extern Archetype* DiamondLock_a;
extern Archetype* ExDiamondLock_a;

}  // namespace qar::ent
