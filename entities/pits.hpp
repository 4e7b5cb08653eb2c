#pragma once
// Pits, bridges, crumbling floor and suction: floors that change what may
// stand on a cell.
#include "entities/fixtures.hpp"

namespace qar::ent {

extern Archetype* Pit_a;
extern Archetype* Bridge_a;
extern Archetype* Floor1_a;
extern Archetype* Suction_a;

// The player, the Warg and the AI never enter; from rules version 13 a mover
// arriving is told it is over a pit.
class Pit : public BaseFloor {
public:
    const Archetype* get_archetype() const override { return Pit_a; }
    bool e_can_enter(const GridMover& m) const override;
    void e_arrive(GridMover& m) override;
    void e_variegate() override { become(Bridge_a); }
};

class Bridge : public BaseFloor {
public:
    const Archetype* get_archetype() const override { return Bridge_a; }
    bool e_will_accept_item() const override { return true; }
    void e_variegate() override { become(Pit_a); }
};

// Crumbles into a pit behind the player (behind any mover up to version 2).
class Floor1 : public BaseFloor {
public:
    const Archetype* get_archetype() const override { return Floor1_a; }
    void e_cross_out_of(GridMover& m) override;
};

// Bullets cross it at half speed; item blocks release their item on it.
class Suction : public BaseFloor {
public:
    const Archetype* get_archetype() const override { return Suction_a; }
    bool e_will_accept_cellmate(const Archetype*) const override { return true; }
    bool e_will_accept_item() const override { return true; }
    void on_add() override;
    void on_die() override;
};

}  // namespace qar::ent
