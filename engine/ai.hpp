#pragma once
// Enemy steering. The "AI" enemy kind asks the steering module which way to
// walk: it charges at the player along the longer axis of their separation
// and runs away while its own cell is dangerous. Deterministic; it only
// reads the map.
#include "engine/grid.hpp"

namespace qar {

class Archetype;
class Entity;
class Map;

// The steering interface the enemy kind calls through (mod_ai).
class AI {
public:
    virtual ~AI() = default;
    // Takes note of the entity to steer for this tick.
    virtual void process(Entity& e) = 0;
    // The direction to walk; nowhere to stand still.
    virtual Direction decide() = 0;
    // Forgets the entity, the map and the player.
    virtual void reset() = 0;
};

namespace ai {

class AI : public qar::AI {
public:
    void process(Entity& e) override;
    Direction decide() override;
    void reset() override;

    // A cell holding a bullet, laser beam or mine, one a bullet is about to
    // enter, or one in the line of a missile the player holds; never the
    // player's own cell.
    bool dangerous(GridRef cell) const;
    bool incoming_bullets(GridRef cell) const;
    // A "Bullet" in the cell travelling in the given direction.
    bool incoming_bullets_at(GridRef cell, GridRef direction) const;
    // The steered entity's mover accepts the step and its target is safe.
    bool should_walk(Direction d) const;
    Direction run_away() const;
    Direction charge() const;

    Map* map = nullptr;
    Entity* entity = nullptr;
    Entity* player = nullptr;
};

}  // namespace ai

extern ai::AI g_ai;
extern AI* mod_ai;

}  // namespace qar
