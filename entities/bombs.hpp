#pragma once
// The bomb family: wall bombs that go off when shot, struck or approached, a
// timed wall bomb, a wall that fires a ring of explosions and stays, floors
// that burn one after another, a pushable bomb block, mines, and a bomb and
// a mine the player carries. Every blast goes through the explosion
// functions; every delay through the cell timer.
#include "entities/blocks.hpp"
#include "entities/fixtures.hpp"
#include "entities/item.hpp"

namespace qar::ent {

extern Archetype* PBomb_a;
extern Archetype* TBomb_a;
extern Archetype* WBomb_a;
extern Archetype* OFloor_a;
extern Archetype* OFloorTail_a;
extern Archetype* BBomb_a;
extern Archetype* Mine_a;
extern Archetype* IBomb_a;
extern Archetype* IMine_a;
extern const char* const PBomb_cat;
extern const char* const TBomb_cat;
extern const char* const WBomb_cat;
extern const char* const OFloor_cat;
extern const char* const OFloorTail_cat;
extern const char* const BBomb_cat;
extern const char* const Mine_cat;
extern const char* const IBomb_cat;
extern const char* const IMine_cat;

// Goes off when shot, approached by the player or detonated; a blast lights
// a 7-tick fuse, which every further blast restarts.
class PBomb : public ShootableWall {
public:
    const Archetype* get_archetype() const override { return PBomb_a; }
    bool e_can_explode() const override { return true; }
    void e_explode() override;
    void e_timer() override;
    bool e_can_detonate() const override { return true; }
    void e_detonate() override;
    void e_player_approach(Player&) override;
    bool e_can_clone(GridRef) const override { return true; }
    void on_shot() override;
};

// Shot or struck: goes off 20 ticks later; a second hit does not restart it.
class TBomb : public ShootableWall {
public:
    const Archetype* get_archetype() const override { return TBomb_a; }
    bool e_can_explode() const override { return true; }
    void e_explode() override;
    void e_timer() override;
    bool e_can_detonate() const override { return true; }
    void e_detonate() override;
    bool e_can_clone(GridRef) const override { return true; }
    void on_shot() override;
};

// Fires a ring of explosions around itself each time, and stays.
class WBomb : public ShootableWall {
public:
    const Archetype* get_archetype() const override { return WBomb_a; }
    bool e_can_detonate() const override { return true; }
    void e_detonate() override { fire(); }
    void on_shot() override { fire(); }

private:
    void fire();
};

// Burns some ticks after a blast and lights its orthogonal neighbours.
class OFloor : public Floor {
public:
    const Archetype* get_archetype() const override { return OFloor_a; }
    void e_explode() override;
    void e_timer() override { burn(); }
    bool e_can_detonate() const override { return true; }
    void e_detonate() override { burn(); }

private:
    void burn();
};

// What a burning floor leaves for 7 ticks: it strikes a mover crossing in.
class OFloorTail : public Floor {
public:
    const Archetype* get_archetype() const override { return OFloorTail_a; }
    void e_explode() override {}
    void e_timer() override;
    void e_cross_into(GridMover& m) override;
};

class BBomb : public Block {
public:
    const Archetype* get_archetype() const override { return BBomb_a; }
    bool e_can_explode() const override { return true; }
    void e_explode() override;
    void e_timer() override;
    bool e_can_detonate() const override { return true; }
    void e_detonate() override;
    bool e_can_enter(const Bullet&) const override { return true; }
    void e_enter(Bullet& bullet) override;
};

// Blows up what arrives; a blast defuses it.
class Mine : public BaseFloor {
public:
    const Archetype* get_archetype() const override { return Mine_a; }
    void e_arrive(GridMover& m) override;
    void e_explode() override;
    bool e_can_detonate() const override { return true; }
    void e_detonate() override;
};

class IBomb : public Item {
public:
    const Archetype* get_archetype() const override { return IBomb_a; }
    void e_explode() override;
    void e_timer() override;
    bool e_can_detonate() const override { return true; }
    void e_detonate() override;
    void e_enter(Bullet& bullet) override;
};

// Dropped, it becomes a "Mine" tile on its square.
class IMine : public Item {
public:
    const Archetype* get_archetype() const override { return IMine_a; }
    void e_drop() override;
};

}  // namespace qar::ent
