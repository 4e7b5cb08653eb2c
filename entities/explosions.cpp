/*
 * Decides whether a cell may explode by asking its tile and every list entity, then explodes it
 * through each entity's e_explode and the exploded signal.
 */
#include "entities/explosions.hpp"

#include "engine/Map.hpp"
#include "engine/signals.hpp"

namespace qar::ent {

bool explode(Map* map, GridRef cell, int kind) { return do_explode(map, cell, kind); }

bool do_explode(Map* map, GridRef cell, int kind) {
    Map::Cell& c = map->get_cell(cell);
    // One refusal spares the whole cell; later entities are still walked but cannot clear the
    // flag.
    bool refused = false;
    if (c.has_tile()) {
        TileBinding tile(c.tile, cell);
        refused = !tile->e_can_explode();
    }
    map->walk_entities(c, [&](ListEntity& e) {
        if (!refused && !e.e_can_explode()) refused = true;
    });
    if (refused) return false;
    force_explode(map, cell, kind);
    return true;
}

void force_explode(Map* map, GridRef cell, int kind) {
    MapScope scope(map);
    map->for_entities_at(cell, [](Entity& e) { e.e_explode(); });
    exploded.raise(cell, kind);
}

void explode_violently(Map* map, GridRef centre) {
    for (int x = centre.x - 1; x <= centre.x + 1; ++x)
        for (int y = centre.y - 1; y <= centre.y + 1; ++y) {
            const GridRef g{x, y};
            if (!map->is_in_bounds(g)) continue;
            // Example: centre (5,5) visits (4,4) through (6,6) with x outermost; only (5,5) gets
            // kind 2, the other eight kind 1.
            explode(map, g, g == centre ? 2 : 1);
        }
}

}  // namespace qar::ent
