// Quest fixtures and the warp floor. Registered with their bases; their
// rules arrive with the campaign's issue.
#include "entities/fixtures.hpp"
#include "entities/kinds.hpp"

namespace qar::ent {
namespace {
struct Registration {
    Registration() {
        register_plain_tile<Safe, "Hardball">("Hidden");
        register_plain_tile<BaseFloor, "ExHardball">("Hidden");
        register_plain_tile<Safe, "Coin">("Hidden");
        register_plain_tile<BaseFloor, "ExCoin">("Hidden");
        register_plain_tile<Wall, "Pedestal">("Hidden");
        register_plain_tile<Wall, "ExPedestal">("Hidden");
        register_plain_tile<ShootableWall, "CPU">("Hidden");
        register_plain_tile<Wall, "Machine0">("Hidden");
        register_plain_tile<Wall, "QComp">("Hidden");
        register_plain_tile<BaseFloor, "Warp">("Hidden");
    }
} registration;
}  // namespace
}  // namespace qar::ent
