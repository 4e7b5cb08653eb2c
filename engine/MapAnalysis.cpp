/*
 * Measures a whole map by scanning every cell of its rectangle in row order. is_sealed makes the
 * map current and checks each empty or tunnel cell against its in-bounds neighbours; the space
 * counts tally cells that MapUtils reports as floored or non-empty.
 */
#include "engine/MapAnalysis.hpp"

#include "engine/Archetype.hpp"
#include "engine/Map.hpp"
#include "engine/MapUtils.hpp"
#include "shell/log.hpp"

namespace qar {

bool MapAnalysis::is_sealed(Map* map) {
    static const Archetype* wall = Archetype::get("Wall");
    static const Archetype* entrance = Archetype::get("Entrance");
    static const Archetype* tunnel = Archetype::get("Tunnel");
    if (map->get_size().y == 0) return true;
    MapScope scope(map);
    bool sealed = true;
    map->for_each_cell_pos([&](GridRef cell) {
        // Once sealing fails, later cells are skipped, but the failing cell's remaining neighbours
        // are still checked and logged.
        if (!sealed) return;
        if (!MapUtils::is_empty(map, cell) && !MapUtils::has(map, cell, tunnel)) return;
        for (GridRef step : {GridRef{-1, 0}, GridRef{0, -1}, GridRef{0, 1}, GridRef{1, 0}}) {
            const GridRef n = cell + step;
            if (!map->is_in_bounds(n)) continue;
            // A neighbour without a tile starts open. Its occupants decide, tile first: a tunnel
            // opens it, a wall or entrance closes it for good, and anything else leaves it not
            // open unless a later tunnel reopens it.
            bool open = !map->get_cell(n).has_tile();
            bool closed = false;
            map->for_entities_at(n, [&](Entity& e) {
                const Archetype* a = e.get_archetype();
                if (a == tunnel) {
                    open = true;
                } else if (a == wall || a == entrance) {
                    closed = true;
                    open = false;
                } else {
                    open = false;
                }
            });
            if (open || closed) continue;
            log << "NOT SEALED " << n << "\n";
            map->for_entities_at(n, [&](Entity& e) { log << e << n << "\n"; });
            sealed = false;
        }
    });
    return sealed;
}

int MapAnalysis::floor_space(Map* map) {
    int n = 0;
    map->for_each_cell_pos([&](GridRef cell) { n += MapUtils::has_floor(map, cell) ? 1 : 0; });
    return n;
}

int MapAnalysis::used_space(Map* map) {
    int n = 0;
    map->for_each_cell_pos([&](GridRef cell) { n += MapUtils::is_empty(map, cell) ? 0 : 1; });
    return n;
}

// Example: 30 non-empty cells on a 10 x 10 map give 0.3.
float MapAnalysis::density(Map* map) {
    const GridRef size = map->get_size();
    return float(used_space(map)) / float(size.x * size.y);
}

}  // namespace qar
