// Diamonds and diamond locks. The map's diamond counter counts the diamonds
// placed and falls only when the player collects one; the collection that
// finds it at 1 opens every diamond lock. Nothing else lowers it: a diamond
// replaced by a copier stays counted and the locks then never open, which
// stored replays rely on.
#include "engine/Archetype.hpp"
#include "engine/Map.hpp"
#include "engine/MapUtils.hpp"
#include "engine/signals.hpp"
#include "entities/diamonds.hpp"
#include "entities/fixtures.hpp"
#include "entities/kinds.hpp"
#include "entities/player.hpp"

namespace qar::ent {

Archetype* Diamond_a = nullptr;
Archetype* ExDiamond_a = nullptr;
Archetype* DiamondLock_a = nullptr;
Archetype* ExDiamondLock_a = nullptr;

namespace {

class Diamond : public Safe {
public:
    const Archetype* get_archetype() const override { return Diamond_a; }
    void on_add() override { ++get_map()->diamonds; }
    void e_arrive(GridMover& mover) override {
        if (mover.get_archetype() != Player_a) return;
        Map* map = get_map();
        if (map->diamonds == 1) {
            MapUtils::replace_one_per_cell(map, DiamondLock_a, ExDiamondLock_a);
            diamond_doors_opened.raise();
        }
        become(ExDiamond_a);
        --map->diamonds;
    }
};

struct Registration {
    Registration() {
        Diamond_a = register_tile<Diamond>("Diamond", "Doors");
        ExDiamond_a = register_plain_tile<BaseFloor, "ExDiamond">("Hidden");
        DiamondLock_a = register_plain_tile<Wall, "DiamondLock">("Doors");
        ExDiamondLock_a = register_plain_tile<BaseFloor, "ExDiamondLock">("Hidden");
    }
} registration;

}  // namespace
}  // namespace qar::ent
