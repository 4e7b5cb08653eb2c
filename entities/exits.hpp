#pragma once
// The tiles through which a level is won, left or saved. None of them ends
// anything itself: each fires one of the map's hook lists, to which the
// running game subscribes.
#include "entities/fixtures.hpp"

namespace qar::ent {

extern Archetype* Exit_a;
extern Archetype* Entrance_a;
extern Archetype* Tunnel_a;
extern Archetype* Goal_a;
extern Archetype* Save_a;
extern Archetype* UsedSave_a;

class Exit : public BaseFloor {
public:
    const Archetype* get_archetype() const override { return Exit_a; }
    void e_arrive(GridMover& m) override;  // a player arriving wins
};

// The way the player came in: only the player enters; starting a move onto
// it next to an empty cell leaves the level; leaving it toward a "Tunnel"
// hides the player until it arrives on an entrance again.
class Entrance : public BaseFloor {
public:
    const Archetype* get_archetype() const override { return Entrance_a; }
    bool e_can_enter(const GridMover& m) const override;
    void e_enter(GridMover& m) override;
    void e_leave(GridMover& m) override;
    void e_arrive(GridMover& m) override;
};

class Tunnel : public BaseFloor {
public:
    const Archetype* get_archetype() const override { return Tunnel_a; }
};

// A wall that explosions reach: exploding it wins.
class Goal : public Wall {
public:
    const Archetype* get_archetype() const override { return Goal_a; }
    bool e_can_explode() const override { return true; }
    void e_explode() override;
};

// Saves once: turns into "UsedSave" before the snapshot is taken.
class Save : public BaseFloor {
public:
    const Archetype* get_archetype() const override { return Save_a; }
    void e_after_arrive(GridMover& m) override;
};

class UsedSave : public BaseFloor {
public:
    const Archetype* get_archetype() const override { return UsedSave_a; }
};

}  // namespace qar::ent
