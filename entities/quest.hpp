#pragma once
// The level side of the campaign's progress: hard balls and coins to
// collect, pedestals to fill, a machine to shoot, and the warp floor that
// leaves a level through a wormhole. They report to the running game through
// the map's quest-event and wormhole hook lists. Hidden kinds: built-in
// levels hold them and the campaign's scripts swap them by name.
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

}  // namespace qar::ent
