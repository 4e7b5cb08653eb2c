// Guns and the firing items. Registered with their bases; firing arrives with
// the guns issue.
#include "entities/fixtures.hpp"
#include "entities/item.hpp"
#include "entities/kinds.hpp"

namespace qar::ent {
namespace {
class Gun : public BaseFloor {};
struct Registration {
    Registration() {
        register_plain_tile<Gun, "GunU">("Guns");
        register_plain_tile<Gun, "GunD">("Guns");
        register_plain_tile<Gun, "GunL">("Guns");
        register_plain_tile<Gun, "GunR">("Guns");
        register_plain_tile<Gun, "Gun1U">("Guns");
        register_plain_tile<Gun, "Gun1D">("Guns");
        register_plain_tile<Gun, "Gun1L">("Guns");
        register_plain_tile<Gun, "Gun1R">("Guns");
        register_plain_item<"Missile">("Guns");
        register_plain_item<"PGun">("Guns");
    }
} registration;
}  // namespace
}  // namespace qar::ent
