#pragma once
// Guns: gun tiles that fire in a fixed direction whenever a mover arrives on
// them, a timer they started runs out or they are excited (the single-shot
// ones then turn into floor), and the missile and hand-gun items.
#include "engine/grid.hpp"
#include "entities/fixtures.hpp"
#include "entities/item.hpp"

namespace qar::ent {

class Gun : public BaseFloor {
public:
    virtual Direction dir() const = 0;
    virtual bool single() const = 0;

    // One shot: gun_fired, or misfired then gun_misfired at the bullet
    // limit; a single-shot gun then becomes Floor either way.
    void fire();

    void e_arrive(GridMover&) override { fire(); }
    void e_timer() override { fire(); }
    void e_excite() override { fire(); }
    // A bullet passing over the gun (re)starts its cell's 6-tick timer.
    void e_enter(Bullet&) override;
};

extern Archetype* Missile_a;
extern Archetype* PGun_a;

// One shot along the user's facing, with the user's phase; used up even
// when it misfires.
class Missile : public Item {
public:
    const Archetype* get_archetype() const override { return Missile_a; }
    static void use(Map* map, Entity* user);
};

// Fires along the user's facing every time it is used and stays carried.
class PGun : public Item {
public:
    const Archetype* get_archetype() const override { return PGun_a; }
    static void use(Map* map, Entity* user);
};

}  // namespace qar::ent
