/*
 * Answers questions about a map's contents by running predicates over its cells. any_in_cell tests
 * one cell, first its tile bound to the cell for the test and then its list entities, and
 * for_each_cell visits every cell by index until its callback returns false. count, has and the
 * other queries are predicates fed to these two. replace_one_per_cell and for_all_entities walk
 * the cells themselves because they change entities or hand them out as non-const.
 */
#include "engine/MapUtils.hpp"

#include "engine/Map.hpp"

namespace qar::MapUtils {

namespace {

// True when the tile or a list entity of the cell satisfies pred; stops at
// the first that does.
template <class Pred>
bool any_in_cell(const Map* map, GridRef g, Pred&& pred) {
    // The map is cast to non-const because binding the tile writes the shared prototype's
    // position, and walk_entities passes entities as non-const ListEntity&.
    Map& m = const_cast<Map&>(*map);
    Map::Cell& cell = m.get_cell(g);
    if (cell.has_tile()) {
        // The binding restores the prototype's previous position when it leaves scope, after pred
        // has run.
        TileBinding tile(cell.tile, g);
        if (pred(static_cast<const Entity&>(*tile))) return true;
    }
    bool found = false;
    // The walk has no early exit, so found keeps pred from being called again after the first
    // match.
    m.walk_entities(cell, [&](ListEntity& e) {
        if (!found && pred(static_cast<const Entity&>(e))) found = true;
    });
    return found;
}

template <class F>
void for_each_cell(const Map* map, F&& f) {
    for (int i = 0; i < map->cell_count(); ++i) {
        const Map::Cell& cell = map->cell_at_index(i);
        // A false return from f ends the whole-map walk at this cell.
        if (!f(map->get_cell_pos(cell))) return;
    }
}

}  // namespace

int count(const Map* map, const Archetype* a) {
    int n = 0;
    for_each_cell(map, [&](GridRef g) {
        // The predicate always returns false, so every entity of every cell is visited; a cell
        // with a matching tile and two matching list entities adds 3 to n.
        any_in_cell(map, g, [&](const Entity& e) {
            if (e.get_archetype() == a) ++n;
            return false;
        });
        return true;
    });
    return n;
}

bool has(const Map* map, GridRef cell, const Archetype* a) {
    return any_in_cell(map, cell, [&](const Entity& e) { return e.get_archetype() == a; });
}

bool has(const Map* map, const Archetype* a) {
    bool found = false;
    for_each_cell(map, [&](GridRef g) {
        // The walk stops at the first cell where the archetype is found.
        found = has(map, g, a);
        return !found;
    });
    return found;
}

bool has_either(Map* map, GridRef cell, const Archetype* a, const Archetype* b) {
    return any_in_cell(map, cell, [&](const Entity& e) {
        const Archetype* k = e.get_archetype();
        return k == a || k == b;
    });
}

bool has_floor(const Map* map, GridRef cell) {
    return any_in_cell(map, cell, [](const Entity& e) { return e.e_is_floor(); });
}

bool has_item(const Map* map, GridRef cell) {
    return any_in_cell(map, cell, [](const Entity& e) { return e.e_can_pickup(); });
}

// The cell is read directly, with no tile binding: it is empty only when it has no tile and no
// list entities.
bool is_empty(const Map* map, GridRef cell) {
    const Map::Cell& c = map->get_cell(cell);
    return !c.has_tile() && c.entities.empty();
}

bool has(const Map* map, GridRef cell, const std::function<bool(const Entity&)>& predicate) {
    return any_in_cell(map, cell, predicate);
}

int replace_one_per_cell(Map* map, const Archetype* from, const Archetype* to) {
    MapScope scope(map);  // become() works on the current map
    int n = 0;
    for (int i = 0; i < map->cell_count(); ++i) {
        Map::Cell& cell = map->cell_at_index(i);
        const GridRef g = map->get_cell_pos(cell);
        if (cell.has_tile()) {
            TileBinding tile(cell.tile, g);
            // A matching tile takes the cell's one turn, and continue skips its list. A cell with
            // a `from` tile and two `from` list entities turns only the tile, adding 1 to n.
            if (tile->get_archetype() == from) {
                tile->become(to);
                ++n;
                continue;
            }
        }
        bool done = false;
        // done makes only the first matching list entity turn; later ones are passed over.
        map->walk_entities(cell, [&](ListEntity& e) {
            if (done || e.get_archetype() != from) return;
            e.become(to);
            done = true;
            ++n;
        });
    }
    return n;
}

void for_all_entities(Map* map, const std::function<void(Entity&)>& f) {
    for (int i = 0; i < map->cell_count(); ++i) {
        const GridRef g = map->get_cell_pos(map->cell_at_index(i));
        // Per cell, for_entities_at gives the order stated in the header: the tile, then the list.
        map->for_entities_at(g, f);
    }
}

}  // namespace qar::MapUtils
