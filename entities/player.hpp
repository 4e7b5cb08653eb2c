#pragma once
// The player: the avatar the user steers. A grid mover that carries at most
// one item (as its kind), picks up, drops, swaps and uses it, tells the cells
// around it that it approached, came near or left, and dies by explosions,
// bullets, lasers and squashing.
#include "engine/GridMover.hpp"
#include "engine/Signal.hpp"

namespace qar::ent {

extern Archetype* Player_a;
extern const char* const Player_cat;

class Player : public GridMover {
public:
    Direction intent = Direction::nowhere;
    const Archetype* inventory = nullptr;
    bool phased = false;
    bool invisible = false;
    bool item_use_allowed = true;

    Player();

    static Player* get_instance(Map* map);

    const Archetype* get_archetype() const override { return Player_a; }
    void save(std::ostream& os) const override;
    void load(std::istream& is, GridRef square) override;
    void e_variegate() override;
    bool e_can_detonate() const override;
    void e_detonate() override;
    bool e_can_enter(const Bullet&) const override { return true; }
    void e_enter(Bullet& bullet) override;
    void e_explode() override;
    bool e_can_clone(GridRef target) const override;
    bool e_can_enter(const GridMover&) const override { return !is_protected(); }
    void e_enter(GridMover& mover) override;
    void e_cross_into(GridMover& mover) override;
    bool e_is_transparent() const override { return !is_protected(); }
    void e_enter(LaserBeam& beam) override;
    void e_set_player_intent(Direction d) override { intent = d; }
    void e_pickup_drop() override;
    void e_use_item() override;
    const Archetype* e_get_inventory() const override { return inventory; }
    void on_add() override;
    void on_die() override;
    void on_change_square(GridRef from, GridRef to) override;
    void process() override;
    Force get_intent() const override;
    bool has_steady_answers() const override { return true; }
    bool pushable_by(const GridMover& mover) const override { return !mover.e_is_deadly(); }
    bool is_rigid() const override { return is_protected(); }
    void on_arrive() override;

    bool is_phased() const { return phased; }
    void set_phased(bool on);
    void set_invisible(bool on) { invisible = on; }
    bool is_protected() const;
    void set_inventory(const Archetype* kind);
    void clear_inventory();

    // The kinds a loaded player may carry: items, and the bomb wall "PBomb".
    static bool may_carry(const Archetype* kind);

    // Told after every arrival, once the nearby entities were: the endless
    // level (campaign/) may move the player back into its central room. The
    // campaign installs it at start-up; null: nothing.
    static void (*arrival_hook)(Player& player);
};

}  // namespace qar::ent
