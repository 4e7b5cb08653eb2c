// Diamonds and diamond locks. Registered with their bases; their counting
// rules arrive with their issue.
#include "entities/fixtures.hpp"
#include "entities/kinds.hpp"

namespace qar::ent {
namespace {
struct Registration {
    Registration() {
        register_plain_tile<Safe, "Diamond">("Doors");
        register_plain_tile<BaseFloor, "ExDiamond">("Hidden");
        register_plain_tile<Wall, "DiamondLock">("Doors");
        register_plain_tile<BaseFloor, "ExDiamondLock">("Hidden");
    }
} registration;
}  // namespace
}  // namespace qar::ent
