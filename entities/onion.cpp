// Onion walls and the crazy bullet. Registered with their bases; their rules
// arrive with their issue.
#include "entities/bullet.hpp"
#include "entities/fixtures.hpp"
#include "entities/kinds.hpp"

namespace qar::ent {
namespace {
class CrazyBullet : public Bullet {
public:
    static inline Archetype* archetype = nullptr;
    const Archetype* get_archetype() const override { return archetype; }
};
struct Registration {
    Registration() {
        register_plain_tile<ShootableWall, "Onion">("Fixtures");
        CrazyBullet::archetype = register_entity<CrazyBullet>("CrazyBullet", "Hidden");
    }
} registration;
}  // namespace
}  // namespace qar::ent
