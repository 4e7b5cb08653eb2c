#pragma once
// The fixtures family: the stationary tiles that form the ground and the
// walls of a level, and the bases from which most other stationary kinds
// derive. Every kind is a flyweight tile without data: each change of state
// is a `become` into another registered kind.
#include "engine/SimpleTile.hpp"

namespace qar::ent {

extern Archetype* Floor_a;
extern Archetype* Damage_a;
extern Archetype* Wall_a;
extern Archetype* AWall_a;
extern Archetype* Frame_a;
extern Archetype* Safe_a;
extern Archetype* Grille_a;
extern Archetype* Evom_a;
extern const char* const Floor_cat;
extern const char* const Damage_cat;
extern const char* const Wall_cat;
extern const char* const AWall_cat;
extern const char* const Frame_cat;
extern const char* const Safe_cat;
extern const char* const Grille_cat;
extern const char* const Evom_cat;

// Walkable ground; a floor stays when something is cloned onto its cell.
class BaseFloor : public SimpleTile {
public:
    void e_replace_with(Entity&) override {}
    bool e_is_floor() const override { return true; }
    bool e_is_floor(const GridMover&) const override { return true; }
};

// Plain floor: takes items and cellmates, scorched by explosions.
class Floor : public BaseFloor {
public:
    const Archetype* get_archetype() const override { return Floor_a; }
    bool e_will_accept_cellmate(const Archetype*) const override { return true; }
    bool e_will_accept_item() const override { return true; }
    void e_explode() override { become(Damage_a); }
    void e_variegate() override;  // the marked floors' variant cycles
};

class Wall : public SimpleTile {
public:
    const Archetype* get_archetype() const override { return Wall_a; }
    bool e_can_enter(const Bullet&) const override { return false; }
    bool e_can_enter(const Diag&) const override { return false; }
    bool e_can_explode() const override { return false; }
    bool e_can_enter(const GridMover&) const override { return false; }
    bool e_is_transparent() const override { return false; }
    bool e_laser_abrupt() const override { return true; }
};

// A wall that bullets enter and that reacts to being shot or excited.
class ShootableWall : public Wall {
public:
    bool e_can_enter(const Bullet&) const override { return true; }
    void e_enter(Bullet& bullet) override;
    void e_excite() override { on_shot(); }
    // The bullet dies, then on_shot().
    virtual void on_shot(Bullet& bullet);
    virtual void on_shot() {}
};

// Floor for the player only.
class Safe : public BaseFloor {
public:
    const Archetype* get_archetype() const override { return Safe_a; }
    bool e_can_enter(const Bullet&) const override { return false; }
    bool e_can_enter(const Diag&) const override { return false; }
    bool e_can_explode() const override { return false; }
    bool e_can_enter(const GridMover& m) const override;
    bool e_is_transparent() const override { return false; }
    bool e_laser_abrupt() const override { return true; }
};

class Damage : public BaseFloor {
public:
    const Archetype* get_archetype() const override { return Damage_a; }
    bool e_will_accept_cellmate(const Archetype*) const override { return true; }
    bool e_will_accept_item() const override { return true; }
};

class AWall : public Wall {
public:
    const Archetype* get_archetype() const override { return AWall_a; }
    bool e_laser_abrupt() const override { return false; }
};

class Frame : public Wall {
public:
    const Archetype* get_archetype() const override { return Frame_a; }
    bool e_can_enter(const Bullet&) const override { return true; }
    bool e_is_transparent() const override { return true; }
};

class Grille : public Floor {
public:
    const Archetype* get_archetype() const override { return Grille_a; }
    void e_explode() override {}
};

// While the player stands on it, the player walks against the held direction.
class Evom : public BaseFloor {
public:
    const Archetype* get_archetype() const override { return Evom_a; }
    void e_explode() override { become(Damage_a); }
};

// Registers the 33 marked floors (marked_floors.cpp); called by the family's
// initialiser.
void register_marked_floors();
// The shootable and hidden walls (walls.cpp) and the copiers (copiers.cpp),
// registered in the family's order.
void register_hidden_walls();
void register_hit_walls();
void register_copiers();

}  // namespace qar::ent
