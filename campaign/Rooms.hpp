#pragma once
// The room builders of the endless level. Each works on the current map and
// places kinds by their registered names. Except for the sealed end, which
// walls up every floor of the map, they touch only the 9 x 9 square from
// (-4, -4) to (4, 4) and the corridor x -1 to 1, y 5 to 9 above it.
// Builders that draw random numbers reseed `rng` with the path's hash first,
// so their draws repeat the sequence that chose the room.
#include "campaign/Superstructure.hpp"

namespace qar {

// Clears a cell: its tile dies, then every entity of its list.
void erase(GridRef cell);

// Shared pieces.
void build_top();  // the corridor above: walls at x = -1 and 1, suction between
void small();      // a 3 x 3 floor in a wall ring, safe doorways, two-cell suction corridors
void big();        // a 5 x 5 floor in a wall ring, safe doorways; the player is spared

// Rooms, in the order of the room choice.
void sealed_end();
void start_room();
void mine_field();
void lr_room(const Hypercoord& path);
void small_enemy(const Hypercoord& path);
void mini_flyers(const Hypercoord& path);
void chasm(const Hypercoord& path);
void guard_station(const Hypercoord& path);

}  // namespace qar
