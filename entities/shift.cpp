// Phase: the floors that put the player into and out of phase, the item that
// makes its cell shift the phase of passing bullets, and the mirrors that
// turn only phased bullets.
#include "engine/GridMover.hpp"
#include "engine/Map.hpp"
#include "entities/item.hpp"
#include "entities/kinds.hpp"
#include "entities/mirrors.hpp"
#include "entities/player.hpp"

namespace qar::ent {

// A floor that sets the player's phase to value() on every arrival; other
// movers are ignored.
class Shift : public BaseFloor {
public:
    virtual bool value() const = 0;
    void e_arrive(GridMover& mover) override {
        Player* player = Player::get_instance(get_map());
        if (player && static_cast<Entity*>(player) == static_cast<Entity*>(&mover)) player->set_phased(value());
    }
};

namespace {

template <bool On>
class ShiftKind : public Shift {
public:
    bool value() const override { return On; }
};

constexpr int phase_bound = Affectors::PhaseMatch;

struct Registration {
    Registration() {
        register_plain_item<"Sw">("Misc", nullptr, Affectors::Phase);
        register_plain_tile<ShiftKind<true>, "ShiftOn">("Fixtures");
        register_plain_tile<ShiftKind<false>, "ShiftOff">("Fixtures");
        register_plain_tile<Mirror<phase_bound | Affectors::MirrorF>, "MirFSS">("Mirrors");
        register_plain_tile<Mirror<phase_bound | Affectors::MirrorB>, "MirBSS">("Mirrors");
        register_plain_tile<Mirror<phase_bound | Affectors::Round>, "MirOS">("Mirrors");
    }
} registration;

}  // namespace
}  // namespace qar::ent
