// Phase floors, the shift switch and the phase-bound mirrors. Registered with
// their bases; the mirrors set their bits; the phase rules arrive with their
// issue.
#include "entities/item.hpp"
#include "entities/kinds.hpp"
#include "entities/mirrors.hpp"

namespace qar::ent {
namespace {
class Shift : public BaseFloor {};
constexpr int phase_bound = Affectors::PhaseMatch;
struct Registration {
    Registration() {
        register_plain_item<"Sw">("Misc", nullptr, Affectors::Phase);
        register_plain_tile<Shift, "ShiftOn">("Fixtures");
        register_plain_tile<Shift, "ShiftOff">("Fixtures");
        register_plain_tile<Mirror<phase_bound | Affectors::MirrorF>, "MirFSS">("Mirrors");
        register_plain_tile<Mirror<phase_bound | Affectors::MirrorB>, "MirBSS">("Mirrors");
        register_plain_tile<Mirror<phase_bound | Affectors::Round>, "MirOS">("Mirrors");
    }
} registration;
}  // namespace
}  // namespace qar::ent
