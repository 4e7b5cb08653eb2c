#pragma once
// Questions about a map's contents by archetype or by predicate. A cell's
// contents are its tile (bound to the cell for the question) and its list
// entities; entities that died have already left their cells. Whole-map
// questions visit the rows from the lowest index, each row from its first
// column.
#include <functional>

#include "engine/grid.hpp"

namespace qar {

class Archetype;
class Entity;
class Map;

namespace MapUtils {

int count(const Map* map, const Archetype* a);
bool has(const Map* map, GridRef cell, const Archetype* a);
bool has(const Map* map, const Archetype* a);
bool has_either(Map* map, GridRef cell, const Archetype* a, const Archetype* b);
bool has_floor(const Map* map, GridRef cell);
bool has_item(const Map* map, GridRef cell);
bool is_empty(const Map* map, GridRef cell);
bool has(const Map* map, GridRef cell, const std::function<bool(const Entity&)>& predicate);

// Turns at most one entity per cell of kind `from` into `to` (the tile
// first); returns how many it turned.
int replace_one_per_cell(Map* map, const Archetype* from, const Archetype* to);

// Every entity in whole-map order: per cell the tile, then the list in order.
void for_all_entities(Map* map, const std::function<void(Entity&)>& f);

}  // namespace MapUtils
}  // namespace qar
