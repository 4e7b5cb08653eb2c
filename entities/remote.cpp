#include "entities/remote.hpp"

#include <algorithm>

#include "engine/Archetype.hpp"
#include "engine/GridMover.hpp"
#include "engine/Map.hpp"
#include "engine/MapUtils.hpp"
#include "entities/fixtures.hpp"
#include "entities/item.hpp"
#include "entities/kinds.hpp"

namespace qar::ent {

Archetype* Receiver_a = nullptr;
Archetype* Button_a = nullptr;
Archetype* RC_a = nullptr;

namespace {

bool has_receiver(Map* map, GridRef g) { return map->is_in_bounds(g) && MapUtils::has(map, g, Receiver_a); }

// The nearest receiver around c: square rings of growing distance; in ring i
// the side offsets 0, -1, 1, ..., -(i - 1), i - 1, -i, each tried on the
// right, top, left and bottom side in turn (the offset (i, g) turned counter-
// clockwise by 0, 90, 180 and 270 degrees; y grows upwards). The first
// receiver found wins.
GridRef nearest_receiver(Map* map, GridRef c) {
    const int rings = std::max(map->get_size().x, map->get_size().y);
    for (int i = 1; i <= rings; ++i)
        for (int k = 0; k < 2 * i; ++k) {
            const int g = (k % 2 != 0) ? -(k + 1) / 2 : k / 2;
            for (const GridRef t : {GridRef{c.x + i, c.y + g}, GridRef{c.x - g, c.y + i}, GridRef{c.x - i, c.y - g},
                                    GridRef{c.x + g, c.y - i}})
                if (has_receiver(map, t)) return t;
        }
    return GridRef::invalid;
}

class Receiver : public Wall {
public:
    const Archetype* get_archetype() const override { return Receiver_a; }
};

// Anything that arrives on a button sends a signal from its cell.
class Button : public BaseFloor {
public:
    const Archetype* get_archetype() const override { return Button_a; }
    void e_arrive(GridMover& mover) override { emit(Map::current(), mover.get_position().square()); }
};

// Using the carried remote sends a signal from the user's cell; the remote
// is not used up.
class RC : public Item {
public:
    const Archetype* get_archetype() const override { return RC_a; }
    static void use(Map* map, Entity* user) { emit(map, user->get_position().square()); }
};

struct Registration {
    Registration() {
        Receiver_a = register_tile<Receiver>("Receiver", "Fixtures");
        Button_a = register_tile<Button>("Button", "Misc");
        RC_a = register_item<RC>("RC", "Misc", &RC::use);
    }
} registration;

}  // namespace

void emit(Map* map, GridRef cell) {
    MapScope scope(map);  // the excited kinds work on the current map
    const GridRef t = nearest_receiver(map, cell);
    if (t == GridRef::invalid) return;
    for (const GridRef n : {GridRef{t.x - 1, t.y}, GridRef{t.x, t.y - 1}, GridRef{t.x, t.y + 1}, GridRef{t.x + 1, t.y}}) {
        if (!map->is_in_bounds(n)) continue;
        map->for_entities_at(n, [](Entity& e) { e.e_excite(); });
    }
}

}  // namespace qar::ent
