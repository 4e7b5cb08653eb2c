#pragma once
// Enemies: grid movers that walk by themselves and are deadly to meet. The
// base counts the live enemies of the map, opens the enemy locks when the
// last one dies, explodes its cell when a bullet, a beam or the player
// reaches it, and turns its per-tick decision into an intent. Eleven kinds
// are one rule-driven class (enemies.cpp); the Warg, the AI enemy and the
// drone have rules of their own (warg.cpp).
#include "engine/GridMover.hpp"
#include "entities/fixtures.hpp"

namespace qar {
class Entity;
}

namespace qar::ent {

extern Archetype* EnemyLock_a;
extern Archetype* ExEnemyLock_a;
extern Archetype* Warg_a;
extern Archetype* AI_a;
extern Archetype* Drone_a;
extern const char* const EnemyLock_cat;
extern const char* const ExEnemyLock_cat;
extern const char* const Warg_cat;
extern const char* const AI_cat;
extern const char* const Drone_cat;

// A plain wall until the last enemy dies, then an ExEnemyLock.
class EnemyLock : public Wall {
public:
    const Archetype* get_archetype() const override { return EnemyLock_a; }
};

class ExEnemyLock : public BaseFloor {
public:
    const Archetype* get_archetype() const override { return ExEnemyLock_a; }
};

class Enemy : public GridMover {
public:
    static constexpr int enemy_ticks_per_move = 11;
    static constexpr int intent_strength = 2;

    Enemy() { ticks_per_move = enemy_ticks_per_move; }

    bool e_can_push(const Block&) const override { return false; }
    bool e_can_enter(const Bullet&) const override { return true; }
    void e_enter(Bullet& bullet) override;
    void e_explode() override { die(); }
    bool e_can_enter(const GridMover& mover) const override;
    void e_cross_into(GridMover& mover) override;
    void e_enter(LaserBeam& beam) override;
    bool e_is_deadly() const override { return true; }
    void on_add() override;
    void on_die() override;
    Force get_intent() const override;

    // The way the enemy wants to walk this tick; nowhere to stand still.
    virtual Direction decide() const { return Direction::nowhere; }

    GridRef square() const { return position.square(); }
};

// Possessable: while it is the controlled entity it walks where the user
// steers it; using an item hands control back to the player.
class Warg : public Enemy {
public:
    Direction intent = Direction::nowhere;  // not saved

    const Archetype* get_archetype() const override { return Warg_a; }
    void e_set_player_intent(Direction d) override { intent = d; }
    void e_pickup_drop() override {}
    void e_use_item() override;
    void on_die() override;
    Direction decide() const override { return intent; }
    bool has_steady_answers() const override { return true; }
};

// Steered by the program-wide steering module; leaves a "Key" when it dies.
class AI : public Enemy {
public:
    const Archetype* get_archetype() const override { return AI_a; }
    bool e_can_clone(GridRef) const override { return false; }
    void on_add() override;
    void on_die() override;
    void process() override;
    Direction decide() const override;
};

// No will of its own: it follows a mover that leaves a neighbouring cell
// (the motion resolver opens it with strength 1) at that mover's pace.
class Drone : public Enemy {
public:
    const Archetype* get_archetype() const override { return Drone_a; }
    void on_depart() override;
    bool has_steady_answers() const override { return true; }
};

// The controlled entity of the game running the map (the player, or the
// Warg it possesses), and handing control to another entity.
Entity* controlled_entity(Map* map);
void hand_control_to(Map* map, Entity* e);

}  // namespace qar::ent
