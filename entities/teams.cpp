// Team switches and team doors. Registered with their bases; the team rules
// and counters arrive with their issue.
#include "entities/doors.hpp"
#include "entities/fixtures.hpp"
#include "entities/kinds.hpp"

namespace qar::ent {
namespace {
class Team : public BaseFloor {};
struct Registration {
    Registration() {
        register_plain_tile<Team, "Team1">("Misc");
        register_plain_tile<Team, "Team2">("Misc");
        register_plain_tile<BaseDoor, "Team1Lock">("Doors");
        register_plain_tile<BaseDoor, "Team2Lock">("Doors");
        register_plain_tile<ShootableWall, "TeamTurner">("Fixtures");
    }
} registration;
}  // namespace
}  // namespace qar::ent
