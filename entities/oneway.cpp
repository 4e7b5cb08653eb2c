// One-way gates. Registered with their bases; the gate rules arrive with
// their issue.
#include "entities/fixtures.hpp"
#include "entities/kinds.hpp"

namespace qar::ent {
namespace {
class OneWayJ : public BaseFloor {};
class OneWayC : public OneWayJ {};
class OneWayO : public OneWayJ {};
struct Registration {
    Registration() {
        register_plain_tile<OneWayC, "OneWayCU">("Floors");
        register_plain_tile<OneWayC, "OneWayCD">("Floors");
        register_plain_tile<OneWayC, "OneWayCL">("Floors");
        register_plain_tile<OneWayC, "OneWayCR">("Floors");
        register_plain_tile<OneWayO, "OneWayOU">("Floors");
        register_plain_tile<OneWayO, "OneWayOD">("Floors");
        register_plain_tile<OneWayO, "OneWayOL">("Floors");
        register_plain_tile<OneWayO, "OneWayOR">("Floors");
    }
} registration;
}  // namespace
}  // namespace qar::ent
