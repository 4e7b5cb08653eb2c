#pragma once
// Explosions strike one cell at a time: the cell explodes as a whole or not
// at all. Kinds of explosion only reach the listeners of `exploded`:
// 0 single cell, 1 violent ring, 2 violent centre, 3 colour lock, 4 and 5
// the wave bomb's own cell and ring.
#include "engine/grid.hpp"

namespace qar {
class Map;
}

namespace qar::ent {

// Conditional: spared when the tile or any list entity refuses.
bool explode(Map* map, GridRef cell, int kind);
bool do_explode(Map* map, GridRef cell, int kind);
// Unconditional: tells the tile and every list entity, then raises `exploded`.
void force_explode(Map* map, GridRef cell, int kind);
// The 3x3 block around centre, column by column from the left, each column
// upward; cells outside the map are skipped.
void explode_violently(Map* map, GridRef centre);

}  // namespace qar::ent
