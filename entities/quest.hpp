#pragma once
// The level side of the campaign's progress: hard balls and coins to
// collect, pedestals to fill, a machine to shoot, and the warp floor that
// leaves a level through a wormhole. They report to the running game through
// the map's quest-event and wormhole hook lists. Hidden kinds: built-in
// levels hold them and the campaign's scripts swap them by name.
#include <cstdint>

namespace qar {
class Archetype;
}

namespace qar::ent {

extern Archetype* Hardball_a;
extern Archetype* ExHardball_a;
extern Archetype* Pedestal_a;
extern Archetype* ExPedestal_a;
extern Archetype* CPU_a;
extern Archetype* Machine0_a;
extern Archetype* QComp_a;
extern Archetype* Coin_a;
extern Archetype* ExCoin_a;
extern Archetype* Warp_a;

// The quest's hard-ball count, which the pedestals read: the byte of the
// running game's quest record. Whoever makes the program-wide game points
// this at it; without a game (tools, tests) it is null and reads as 0.
extern const std::uint8_t* g_hardball_count;

}  // namespace qar::ent
