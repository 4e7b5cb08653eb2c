#pragma once
// Blocks: the grid movers that others push around. The rules of pushing are
// the motion resolver's; a block kind only answers its questions (who may
// push it, whether it moves by itself, whom it drags) and reacts to
// arriving, departing, pits, bullets and explosions.
#include "engine/GridMover.hpp"

namespace qar::ent {

extern Archetype* Block_a;
extern Archetype* FBlock_a;
extern Archetype* ItemBlock_a;
extern Archetype* Heavy_a;
extern Archetype* BlockU_a;
extern Archetype* BlockD_a;
extern Archetype* BlockL_a;
extern Archetype* BlockR_a;
extern Archetype* IBlock_a;
extern Archetype* MagicBlockA_a;
extern Archetype* MagicBlockB_a;
extern Archetype* MagicBlockC_a;
extern Archetype* MagicBlockD_a;

class Block : public GridMover {
public:
    const Archetype* get_archetype() const override { return Block_a; }
    bool e_can_enter(const GridMover& m) const override;  // drones pass under
    bool pushable_by(const GridMover& m) const override;  // all but a "Warg"
    bool e_can_enter(const Bullet&) const override { return false; }
    bool e_is_transparent() const override { return false; }
    bool e_can_explode() const override { return false; }
    void e_over_pit() override;  // falls
    // Block kinds want what their cell and their last move say.
    bool has_steady_answers() const override { return true; }
};

class FBlock : public Block {
public:
    const Archetype* get_archetype() const override { return FBlock_a; }
    bool e_can_enter(const Bullet&) const override { return true; }
    bool e_is_transparent() const override { return true; }
};

// Carries one item kind: absorbs items it arrives on, releases its item on
// "Suction", explodes when it carries an "IBomb".
class ItemBlock : public Block {
public:
    const Archetype* item = nullptr;

    const Archetype* get_archetype() const override { return ItemBlock_a; }
    void save(std::ostream& os) const override;
    void load(std::istream& is, GridRef square) override;
    bool e_can_detonate() const override { return carries_bomb(); }
    void e_detonate() override { blow_up(); }
    bool e_can_enter(const Bullet&) const override;
    void e_enter(Bullet& bullet) override;
    bool e_can_explode() const override { return carries_bomb(); }
    void e_explode() override { blow_up(); }
    bool e_is_transparent() const override { return true; }
    void e_timer() override;
    void on_add() override;
    void on_arrive() override;
    void on_depart() override;

private:
    bool carries_bomb() const;
    void blow_up();
    void mark_cell();
};

class Heavy : public Block {
public:
    const Archetype* get_archetype() const override { return Heavy_a; }
    bool pushable_by(const GridMover& m) const override;  // the player only
};

// A block that keeps moving one way with strength 3.
class GravityBlock : public Block {
public:
    void on_add() override;
    Force get_intent() const override { return {3, get_direction()}; }
    virtual Direction get_direction() const = 0;
};

template <int Angle>
class GravityBlockOf : public GravityBlock {
public:
    static inline Archetype* archetype = nullptr;
    const Archetype* get_archetype() const override { return archetype; }
    Direction get_direction() const override { return Direction(Angle); }
};
using BlockU = GravityBlockOf<0>;
using BlockL = GravityBlockOf<1>;
using BlockD = GravityBlockOf<2>;
using BlockR = GravityBlockOf<3>;

// Slides the way it was last moved until a move is refused.
class IBlock : public Block {
public:
    const Archetype* get_archetype() const override { return IBlock_a; }
    void on_add() override;
    Force get_intent() const override;
    void on_blocked() override { clear_momentum(); }
};

class MagicBlock : public Block {
public:
    bool e_can_enter(const Bullet&) const override { return true; }
    void e_enter(Bullet& bullet) override;
    void on_arrive() override;
};

class MagicBlockA : public MagicBlock {
public:
    const Archetype* get_archetype() const override { return MagicBlockA_a; }
};

// The player pushes it only sideways, everyone else only up or down.
class MagicBlockB : public MagicBlock {
public:
    const Archetype* get_archetype() const override { return MagicBlockB_a; }
    bool pushable_by(const GridMover& m) const override;
};

// Group 3: drags every magic block.
class MagicBlockC : public MagicBlock {
public:
    const Archetype* get_archetype() const override { return MagicBlockC_a; }
    int get_group() const override { return 3; }
    bool drags(const GridMover& m) const override;
};

// Explodes when a neighbouring player has it cornered; a phased bullet turns
// it into a "Follower".
class MagicBlockD : public MagicBlock {
public:
    const Archetype* get_archetype() const override { return MagicBlockD_a; }
    void e_enter(Bullet& bullet) override;
    void on_add() override;
    void process() override;
};

// Lego blocks: same-colour orthogonal sets move as one and fall as one.
class Lego : public Block {
public:
    void e_over_pit() override;
};

template <int Group>
class LegoOf : public Lego {
public:
    static inline Archetype* archetype = nullptr;
    const Archetype* get_archetype() const override { return archetype; }
    int get_group() const override { return Group; }
};
using RedLego = LegoOf<1>;
using BlueLego = LegoOf<2>;

}  // namespace qar::ent
