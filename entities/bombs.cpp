// Bombs and mines. Registered with their bases; their fuses and blasts
// arrive with the bombs issue.
#include "entities/blocks.hpp"
#include "entities/fixtures.hpp"
#include "entities/item.hpp"
#include "entities/kinds.hpp"

namespace qar::ent {
namespace {
struct Registration {
    Registration() {
        register_plain_tile<ShootableWall, "PBomb">("Bombs");
        register_plain_tile<ShootableWall, "TBomb">("Bombs");
        register_plain_tile<ShootableWall, "WBomb">("Bombs");
        register_plain_tile<Floor, "OFloor">("Bombs");
        register_plain_tile<Floor, "OFloorTail">("Hidden");
        register_plain_entity<Block, "BBomb">("Bombs");
        register_plain_tile<BaseFloor, "Mine">("Bombs");
        register_plain_item<"IBomb">("Bombs");
        register_plain_item<"IMine">("Hidden");
    }
} registration;
}  // namespace
}  // namespace qar::ent
