// The warp floor: only the player enters it, and arriving there leaves the
// level through a wormhole.
#include "engine/Archetype.hpp"
#include "engine/GridMover.hpp"
#include "engine/Map.hpp"
#include "engine/signals.hpp"
#include "entities/fixtures.hpp"
#include "entities/kinds.hpp"
#include "entities/player.hpp"
#include "entities/quest.hpp"

namespace qar::ent {

Archetype* Warp_a = nullptr;

namespace {

class Warp : public BaseFloor {
public:
    const Archetype* get_archetype() const override { return Warp_a; }
    bool e_can_enter(const GridMover& mover) const override { return mover.get_archetype() == Player_a; }
    void e_arrive(GridMover&) override {
        get_map()->wormhole_hooks.raise();
        warped.raise(*this);
    }
};

struct Registration {
    Registration() { Warp_a = register_tile<Warp>("Warp", "Hidden"); }
} registration;

}  // namespace
}  // namespace qar::ent
