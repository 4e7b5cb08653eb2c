// Enemies: grid movers that walk by themselves and are deadly to meet. The
// base keeps the live-enemy counter and its deadliness; steering, the rule
// lists and the Warg, AI and drone behaviours arrive with the enemies issue,
// and until then an enemy has no will of its own.
#include "engine/GridMover.hpp"
#include "engine/Map.hpp"
#include "engine/MapUtils.hpp"
#include "engine/signals.hpp"
#include "entities/fixtures.hpp"
#include "entities/kinds.hpp"

namespace qar::ent {
namespace {

constexpr int enemy_ticks_per_move = 11;

class Enemy : public GridMover {
public:
    Enemy() { ticks_per_move = enemy_ticks_per_move; }
    bool e_is_deadly() const override { return true; }
    void e_explode() override { die(); }
    bool e_can_push(const Block&) const override { return false; }
    void on_add() override {
        if (!is_drone()) activate();
        GridMover::on_add();
        ++get_map()->enemies;
    }
    void on_die() override {
        Map* map = get_map();
        if (!is_drone()) deactivate();
        enemy_died.raise(*this);
        GridMover::on_die();
        if (map && --map->enemies == 0) {
            MapUtils::replace_one_per_cell(map, kind<"EnemyLock">(), kind<"ExEnemyLock">());
            enemy_doors_opened.raise();
        }
    }

private:
    bool is_drone() const { return is_kind(*this, kind<"Drone">()); }
};

struct Registration {
    Registration() {
        register_plain_tile<Wall, "EnemyLock">("Doors");
        register_plain_tile<BaseFloor, "ExEnemyLock">("Hidden");
        register_plain_entity<Enemy, "Warg">("Enemies");
        register_plain_entity<Enemy, "AI">("Enemies");
        register_plain_entity<Enemy, "Drone">("Enemies");
        register_plain_entity<Enemy, "Oscillator">("Enemies");
        register_plain_entity<Enemy, "Oscillatrix">("Enemies");
        register_plain_entity<Enemy, "Twirlybob">("Enemies");
        register_plain_entity<Enemy, "Flyer">("Enemies");
        register_plain_entity<Enemy, "RWalker">("Enemies");
        register_plain_entity<Enemy, "RRunner">("Enemies");
        register_plain_entity<Enemy, "Negotiator">("Enemies");
        register_plain_entity<Enemy, "Follower">("Enemies");
        register_plain_entity<Enemy, "Shy">("Enemies");
        register_plain_entity<Enemy, "Mimic">("Enemies");
        register_plain_entity<Enemy, "Antimimic">("Enemies");
    }
} registration;

}  // namespace
}  // namespace qar::ent
