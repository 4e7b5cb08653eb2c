/*
 * Carries out the editor's cell operations on the current map. Each change except variegate goes
 * through place, which records the cell in the undo buffer inside a MapScope and calls painted
 * afterwards; paint, fill and clear are built on place. Kinds looked up by name (Floor, Wall,
 * Entrance and the variant table) are fetched on first use and kept. The game's map-changed
 * listener reaches the editor through a shared pointer that the destructor nulls, so a
 * notification after destruction does nothing.
 */
#include "editor/Editor.hpp"

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "engine/Archetype.hpp"
#include "engine/Game.hpp"
#include "engine/Map.hpp"
#include "engine/MapUtils.hpp"
#include "shell/Storage.hpp"
#include "shell/log.hpp"

namespace qar {

namespace {

// Variants as (from, to) pairs, looked up by name the first time a variant
// is needed. Pairs swap; the four-way kinds turn L, U, R, D; "Floor4" enters
// the turning three-way floors at R2; "UsedSave" goes back to "Save", which
// has no row of its own.
constexpr const char* variegation_names[] = {
    "HappyDoor", "SadDoor",   "SadDoor",   "HappyDoor", "DiamondLock", "EnemyLock", "EnemyLock", "DiamondLock",
    "PegU",      "PegD",      "PegD",      "PegU",      "ContU",       "ContD",     "ContD",     "ContU",
    "Exit",      "Goal",      "Goal",      "Exit",      "Team1",       "Team2",     "Team2",     "Team1",
    "Team1Lock", "Team2Lock", "Team2Lock", "Team1Lock", "Missile",     "PGun",      "PGun",      "Missile",
    "PBomb",     "TBomb",     "TBomb",     "PBomb",     "Floor4",      "Floor3R2",  "Floor3R1",  "Floor3R2",
    "Floor3R2",  "Floor3R3",  "Floor3R3",  "Floor3R4",  "Floor3R4",    "Floor3R1",  "CopierL",   "CopierU",
    "CopierU",   "CopierR",   "CopierR",   "CopierD",   "CopierD",     "CopierL",   "ForceL",    "ForceU",
    "ForceU",    "ForceR",    "ForceR",    "ForceD",    "ForceD",      "ForceL",    "OneWayCL",  "OneWayCU",
    "OneWayCU",  "OneWayCR",  "OneWayCR",  "OneWayCD",  "OneWayCD",    "OneWayCL",  "UsedSave",  "Save",
    "Pit",       "Bridge",    "Bridge",    "Pit",
};

// Filled from variegation_names on the first variegate: even indices hold the kind to change from,
// the following odd index the kind to change to.
std::vector<const Archetype*> variegation_table;

void variegate_one(Entity& e) {
    if (variegation_table.empty())
        for (const char* name : variegation_names) variegation_table.push_back(Archetype::get(name));
    const Archetype* kind = e.get_archetype();
    // Steps by two so that only "from" entries are matched, and the first match wins. A kind with
    // no row falls back to the entity's own e_variegate.
    for (std::size_t i = 0; i < variegation_table.size(); i += 2)
        if (variegation_table[i] == kind) {
            e.become(variegation_table[i + 1]);
            return;
        }
    e.e_variegate();
}

// Fetched on the first non-eraser place and kept for later calls.
const Archetype* Floor_a = nullptr;

struct CompareGridRef {
    // Orders cells by x, then by y, so cells can be kept in a std::set.
    bool operator()(GridRef a, GridRef b) const { return a.x != b.x ? a.x < b.x : a.y < b.y; }
};

// fill's working containers, kept from call to call.
struct FillState {
    // Cells waiting to be visited, taken in breadth-first order.
    std::deque<GridRef> queue;
    // Cells already reached; they are filled once the search ends.
    std::set<GridRef, CompareGridRef> result;
    // The kinds in the starting cell; a neighbour joins the region only when its kinds equal these
    // exactly.
    std::set<const Archetype*> match;
    std::set<const Archetype*> test;
};
FillState& fill_state() {
    // One set of containers shared by every Editor; they keep their capacity from fill to fill.
    static FillState s;
    return s;
}

void imprint(Map* map, GridRef cell, std::set<const Archetype*>& kinds) {
    // A set, so counts are ignored: a cell holding two floors imprints the same as a cell holding
    // one.
    kinds.clear();
    map->for_entities_at(cell, [&](Entity& e) { kinds.insert(e.get_archetype()); });
}

}  // namespace

// self_ owns the only strong pointer; the subscription holds a weak one, so the game's listener
// does not keep the editor's slot alive.
Editor::Editor(Game* game) : game_(game), self_(std::make_shared<Editor*>(this)) {
    if (!game_) return;
    map_ = game_->get_map();
    std::weak_ptr<Editor*> self = self_;
    game_->map_changed.subscribe([self](Map* map) {
        // set_map is reached only while the slot still exists and has not been nulled by the
        // destructor.
        if (auto editor = self.lock(); editor && *editor) (*editor)->set_map(map);
    });
}

Editor::~Editor() { *self_ = nullptr; }

void Editor::set_map(Map* map) {
    // Undo records name cells of the map they were made on, so they are dropped when the map
    // changes.
    undo_buffer_.clear();
    map_ = map;
}

void Editor::select(const Archetype* a) {
    // Null passes the check, so the eraser can always be taken.
    if (!a || a->lock_state == Archetype::Available) brush_ = a;
}

void Editor::place(GridRef cell, const Archetype* a) {
    if (!map_) return;
    Map* map = map_;
    if (!a) {
        // The eraser never grows the map.
        if (!map->is_in_bounds(cell)) return;
        {
            MapScope scope(map);
            undo_buffer_.append(map, cell);
            // Only the occupants die; the cell stays within the map's bounds.
            map->for_entities_at(cell, [](Entity& e) { e.die(); });
        }
        painted(cell);
        return;
    }
    if (!Floor_a) Floor_a = Archetype::get("Floor");
    // When the map cannot grow to reach the cell, nothing is recorded and nothing changes.
    if (!map->is_in_bounds(cell) && !map->expand_to(cell)) return;
    {
        MapScope scope(map);
        undo_buffer_.append(map, cell);

        bool same = false, other = false;
        map->for_entities_at(cell, [&](Entity& e) {
            const Archetype* k = e.get_archetype();
            if (k == a) same = true;
            else if (k != Floor_a) other = true;
        });
        // Returns without spawning and without calling painted.
        if (same && !other) return;

        map->for_entities_at(cell, [&](Entity& e) {
            // Each occupant may turn the kind into a combined one, and the next occupant sees that
            // result; the last combination wins.
            if (const Archetype* combined = e.e_combine_with(a)) a = combined;
        });
        map->for_entities_at(cell, [&](Entity& e) {
            // Tested against the combined kind, so occupants that cannot share a cell with it are
            // removed.
            if (!e.e_will_accept_cellmate(a)) e.die();
        });
        // Laid before the new entity when no floor is left in the cell.
        if (!MapUtils::has_floor(map, cell)) Floor_a->spawn(map, cell);

        EntityRef made = a->spawn(map, cell);
        Entity& fresh = *made;
        fresh.e_place();
        // A new tile is the cell's tile: only the others hear of it.
        Map::Cell& c = map->get_cell(cell);
        // Tile occupants and list occupants are reached in two separate ways: the cell's tile
        // here, and the cell's list below.
        if (made.kind() != EntityRef::Tile && c.has_tile()) {
            TileBinding tile(c.tile, cell);
            tile->e_cellmate_placed(fresh);
        }
        map->walk_entities(c, [&](ListEntity& e) {
            if (&e != &fresh) e.e_cellmate_placed(fresh);
        });
    }
    painted(cell);
}

void Editor::paint(GridRef cell, const Archetype* a) {
    if (!map_) return;
    // Looked up once, on the first paint.
    static const Archetype* wall = Archetype::get("Wall");
    static const Archetype* entrance = Archetype::get("Entrance");
    // For (5,5) this walls every empty or out-of-bounds cell from (4,4) to (6,6), the centre
    // included, before place meets any wall there as a cellmate.
    if (a && a != wall && a != entrance)
        for (int y = cell.y - 1; y <= cell.y + 1; ++y)
            for (int x = cell.x - 1; x <= cell.x + 1; ++x) {
                const GridRef g{x, y};
                if (!map_->is_in_bounds(g) || MapUtils::is_empty(map_, g)) place(g, wall);
            }
    place(cell, a);
}

const Archetype* Editor::get(GridRef cell) {
    if (!map_) return nullptr;
    MapScope scope(map_);
    const Archetype* last = nullptr;
    const Archetype* last_solid = nullptr;
    map_->for_entities_at(cell, [&](Entity& e) {
        last = e.get_archetype();
        if (!e.e_is_floor()) last_solid = last;
    });
    // The last occupant in walking order; a floor counts only when nothing else is in the cell.
    return last_solid ? last_solid : last;
}

const Archetype* Editor::pickup(GridRef cell) {
    const Archetype* a = get(cell);
    select(a);
    return a;
}

void Editor::fill(GridRef cell) {
    if (!map_) return;
    FillState& s = fill_state();
    s.result.clear();
    s.queue.clear();
    s.queue.push_back(cell);
    {
        MapScope scope(map_);
        imprint(map_, cell, s.match);
        while (!s.queue.empty()) {
            const GridRef g = s.queue.front();
            s.queue.pop_front();
            // A cell can be queued more than once; only its first visit expands it.
            if (!s.result.insert(g).second) continue;
            for (GridRef step : {GridRef{-1, 0}, GridRef{0, -1}, GridRef{0, 1}, GridRef{1, 0}}) {
                const GridRef n = g + step;
                if (!map_->is_in_bounds(n)) {
                    // An empty region open to the map's edge is the outside.
                    if (s.match.empty()) return;
                    continue;
                }
                imprint(map_, n, s.test);
                if (s.test == s.match) s.queue.push_back(n);
            }
        }
    }
    // Runs after the scope closes; each cell gets its own place call, scope and undo record.
    for (GridRef g : s.result) place(g, brush_);
}

void Editor::clear() {
    if (!map_) return;
    map_->for_each_cell_pos([&](GridRef g) {
        // Cells that are already empty are skipped and leave no undo record.
        if (!MapUtils::is_empty(map_, g)) place(g, nullptr);
    });
    cleared();
}

void Editor::variegate(GridRef cell) {
    if (!map_) return;
    MapScope scope(map_);
    std::vector<EntityRef> occupants;
    // Occupants are collected first, so become and e_variegate run outside the walk over the cell.
    map_->for_entities_at(cell, [&](Entity& e) { occupants.push_back(e.ref()); });
    for (EntityRef& r : occupants) variegate_one(*r);
}

bool Editor::save() {
    log << "Saving\n";
    if (!game_) return false;
    Map* map = game_->get_map();
    if (!map) return false;
    // An existing ID is kept; IN gets a fresh name on every save.
    if (!map->keyval.count("ID")) map->keyval["ID"] = generate_random_name(16);
    const std::string instance = generate_random_name(16);
    map->keyval["IN"] = instance;
    log << "Save IN=" << instance << "\n";
    // Every save writes the map with version 17.
    map->version = 17;
    return game_->get_level().save(map);
}

}  // namespace qar
