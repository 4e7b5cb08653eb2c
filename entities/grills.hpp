#pragma once
// Grills: deadly floors of the fixtures family. An armed grill destroys
// what arrives on it or flies into it, with a small explosion; a grill
// switch toggles every switchable grill of the map at once. "Unsafe" is an
// armed grill that no switch changes. The fixtures family registers them.
#include "entities/fixtures.hpp"

namespace qar::ent {

extern Archetype* Grill_a;
extern Archetype* ExGrill_a;
extern Archetype* GrillM_a;
extern Archetype* Unsafe_a;

// Walkable, but no floor to the cell queries: nothing is copied onto it.
class Grill : public BaseFloor {
public:
    const Archetype* get_archetype() const override { return Grill_a; }
    bool e_is_floor() const override { return false; }
    bool e_can_enter(const Bullet&) const override { return true; }
    void e_enter(Bullet& bullet) override;
    void e_arrive(GridMover& m) override;
};

class ExGrill : public BaseFloor {
public:
    const Archetype* get_archetype() const override { return ExGrill_a; }
    bool e_is_floor() const override { return false; }
};

class GrillM : public ShootableWall {
public:
    const Archetype* get_archetype() const override { return GrillM_a; }
    void on_shot() override;
};

class Unsafe : public Grill {
public:
    const Archetype* get_archetype() const override { return Unsafe_a; }
};

// What a grill does to one thing: a player raises `player_grilled`; what can
// detonate goes off its own way; anything else dies with a plain explosion
// at its square.
void grill(Map* map, Entity& e);

}  // namespace qar::ent
