#pragma once
// Remote control: a signal sent from a cell reaches the nearest receiver and
// excites the four cells around it, which sets off what stands there as if
// it had been shot. Buttons send one when anything arrives on them, the
// carried remote when the player uses it.
#include "engine/grid.hpp"

namespace qar {
class Archetype;
class Entity;
class Map;
}  // namespace qar

namespace qar::ent {

extern Archetype* Receiver_a;
extern Archetype* Button_a;
extern Archetype* RC_a;

// Sends a remote signal from a cell of the map.
void emit(Map* map, GridRef cell);

}  // namespace qar::ent
