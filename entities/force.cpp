// Force floors and ice: each marks its cell while present (the force-floor
// byte, the ice bit); the grid mover turns the marks into floor forces.
#include "engine/Map.hpp"
#include "engine/affectors.hpp"
#include "entities/fixtures.hpp"
#include "entities/kinds.hpp"

namespace qar::ent {
namespace {

class Ice : public BaseFloor {
public:
    static inline Archetype* archetype = nullptr;
    const Archetype* get_archetype() const override { return archetype; }
    bool e_will_accept_cellmate(const Archetype*) const override { return true; }
    bool e_will_accept_item() const override { return true; }
    void on_add() override { add_affector(this, Affectors::Ice); }
    void on_die() override {
        if (get_map()) remove_affector(this, Affectors::Ice);
        BaseFloor::on_die();
    }
};

class ForceFloor : public BaseFloor {
public:
    virtual Direction get_force() const = 0;
    bool e_will_accept_cellmate(const Archetype*) const override { return true; }
    void on_add() override { get_map()->get_cell(position).force = static_cast<std::uint8_t>(get_force().angle() + 1); }
    void on_die() override {
        if (Map* map = get_map()) map->get_cell(position).force = 0;
        BaseFloor::on_die();
    }
};

template <int Angle>
class ForceOf : public ForceFloor {
public:
    static inline Archetype* archetype = nullptr;
    const Archetype* get_archetype() const override { return archetype; }
    Direction get_force() const override { return Direction(Angle); }
};

struct Registration {
    Registration() {
        Ice::archetype = register_tile<Ice>("Ice", "Misc");
        ForceOf<0>::archetype = register_tile<ForceOf<0>>("ForceU", "Misc");
        ForceOf<1>::archetype = register_tile<ForceOf<1>>("ForceL", "Misc");
        ForceOf<3>::archetype = register_tile<ForceOf<3>>("ForceR", "Misc");
        ForceOf<2>::archetype = register_tile<ForceOf<2>>("ForceD", "Misc");
        register_plain_tile<ShootableWall, "ForceM">("Fixtures");
    }
} registration;

}  // namespace
}  // namespace qar::ent
