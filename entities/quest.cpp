#include "entities/quest.hpp"

#include "engine/Archetype.hpp"
#include "engine/Game.hpp"
#include "engine/GridMover.hpp"
#include "engine/Map.hpp"
#include "engine/MapUtils.hpp"
#include "entities/fixtures.hpp"
#include "entities/kinds.hpp"
#include "entities/player.hpp"

namespace qar::ent {

Archetype* Hardball_a = nullptr;
Archetype* ExHardball_a = nullptr;
Archetype* Pedestal_a = nullptr;
Archetype* ExPedestal_a = nullptr;
Archetype* CPU_a = nullptr;
Archetype* Machine0_a = nullptr;
Archetype* QComp_a = nullptr;
Archetype* Coin_a = nullptr;
Archetype* ExCoin_a = nullptr;

namespace {

// A safe floor that the player collects by arriving on it.
template <Archetype** Self, Archetype** Collected>
class Collectable : public Safe {
public:
    const Archetype* get_archetype() const override { return *Self; }
    void e_arrive(GridMover& mover) override {
        if (mover.get_archetype() == Player_a) become(*Collected);
    }
};

using Hardball = Collectable<&Hardball_a, &ExHardball_a>;
using Coin = Collectable<&Coin_a, &ExCoin_a>;

// Fills when the player comes near, as long as fewer pedestals are filled
// than the running game's quest holds hard balls (none without a game); the last one filled turns every frame of
// the map into wall.
class Pedestal : public Wall {
public:
    const Archetype* get_archetype() const override { return Pedestal_a; }
    void e_player_approach(Player&) override {
        Map* map = get_map();
        const Game* game = Game::current();
        const int balls = game ? game->campaign().hard_balls() : 0;
        if (MapUtils::count(map, ExPedestal_a) >= balls) return;
        become(ExPedestal_a);
        if (!MapUtils::has(map, Pedestal_a)) MapUtils::replace_one_per_cell(map, Frame_a, Wall_a);
    }
};

// Shot (or excited), the machine stops and reports quest event 0.
class CPU : public ShootableWall {
public:
    const Archetype* get_archetype() const override { return CPU_a; }
    void on_shot() override {
        Map* map = get_map();
        become(Machine0_a);
        map->quest_event_hooks.raise(0);
    }
};

struct Registration {
    Registration() {
        Hardball_a = register_tile<Hardball>("Hardball", "Hidden");
        ExHardball_a = register_plain_tile<BaseFloor, "ExHardball">("Hidden");
        Pedestal_a = register_tile<Pedestal>("Pedestal", "Hidden");
        ExPedestal_a = register_plain_tile<Wall, "ExPedestal">("Hidden");
        CPU_a = register_tile<CPU>("CPU", "Hidden");
        Machine0_a = register_plain_tile<Wall, "Machine0">("Hidden");
        QComp_a = register_plain_tile<Wall, "QComp">("Hidden");
        Coin_a = register_tile<Coin>("Coin", "Hidden");
        ExCoin_a = register_plain_tile<BaseFloor, "ExCoin">("Hidden");
    }
} registration;

}  // namespace
}  // namespace qar::ent
