#pragma once
// Force floors and ice. Neither moves anything itself: each marks its cell
// while it is present (the force-floor byte, or the ice bit of the affector
// byte) and the grid mover turns the mark into a floor force of strength 4.
// "ForceM", a shootable fixture, reverses every force floor of the map.
#include "entities/fixtures.hpp"

namespace qar::ent {

extern Archetype* Ice_a;
extern Archetype* ForceU_a;
extern Archetype* ForceL_a;
extern Archetype* ForceR_a;
extern Archetype* ForceD_a;
extern Archetype* ForceM_a;

class Ice : public BaseFloor {
public:
    const Archetype* get_archetype() const override { return Ice_a; }
    bool e_will_accept_cellmate(const Archetype*) const override { return true; }
    // A teleport pad placed on ice becomes its ice variant.
    const Archetype* e_combine_with(const Archetype* kind) const override;
    bool e_will_accept_item() const override { return true; }
    void on_add() override;
    void on_die() override;
};

class ForceFloor : public BaseFloor {
public:
    virtual Direction get_force() const = 0;
    // An item placed on a force floor in the editor turns it into "Floor".
    void e_cellmate_placed(Entity& e) override;
    bool e_will_accept_cellmate(const Archetype*) const override { return true; }
    void on_add() override;
    void on_die() override;
};

// A force floor of one direction (by angle: up 0, left 1, down 2, right 3).
template <int Angle>
class ForceFloorOf : public ForceFloor {
public:
    static inline Archetype* archetype = nullptr;
    const Archetype* get_archetype() const override { return archetype; }
    Direction get_force() const override { return Direction(Angle); }
};
using ForceU = ForceFloorOf<0>;
using ForceL = ForceFloorOf<1>;
using ForceD = ForceFloorOf<2>;
using ForceR = ForceFloorOf<3>;

// Shot or excited: every force floor of the map turns round.
class ForceM : public ShootableWall {
public:
    const Archetype* get_archetype() const override { return ForceM_a; }
    void on_shot() override;
};

}  // namespace qar::ent
