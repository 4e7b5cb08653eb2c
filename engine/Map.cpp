/*
 * Keeps a level's grid and the bookkeeping for entity arrival, movement, death and removal. Each
 * list entity sits in its cell's list, and a parallel array records the last grid mover of each
 * cell; list and unlist keep that array in step. Dying entities go to a dead list and are freed
 * later by remove_dead_entities rather than during the walk that killed them. The actors list
 * fixes the order in which process runs actors each tick, and the thread-local map stack answers
 * Map::current.
 */
#include "engine/Map.hpp"

#include <sstream>

#include "engine/Archetype.hpp"
#include "engine/GridMover.hpp"

namespace qar {

int g_map_version = 17;
int g_play_version = 1;

namespace {

// "LaserBeam" actors go first in maps older than version 11; looked up once
// it exists and kept.
const Archetype* laser_beam_archetype() {
    static const Archetype* laser = nullptr;
    if (!laser) laser = Archetype::find("LaserBeam");
    return laser;
}

}  // namespace

// The serial is taken before the checks, so a map that throws still uses one up. Both arrays hold
// one entry per cell in row order, counted from the rectangle's corner rather than from the
// origin.
Map::Map(GridRef size, GridRef origin) : size_(size), origin_(origin) {
    static std::uint64_t made = 0;
    serial_ = ++made;
    if (size.x < 1 || size.x > max_side || size.y < 1 || size.y > max_side) throw BadDimensions();
    if (origin.x < 0 || origin.x >= size.x || origin.y < 0 || origin.y >= size.y) throw BadDimensions();
    cells_.reset(new Cell[std::size_t(size.x) * std::size_t(size.y)]);
    standing_.reset(new StandingMover[std::size_t(size.x) * std::size_t(size.y)]);
}

Map::~Map() {
    // Runs no entity handlers: entities are deleted and their hooks unlink
    // themselves.
    auto delete_all = [](SharedList<ListEntity, hooks::Cell>& list) {
        while (ListEntity* e = list.front()) delete e;
    };
    for (int i = 0; i < cell_count(); ++i) delete_all(cells_[i].entities);
    delete_all(outside_.entities);
    // Entities that died since the last tick would otherwise never be freed.
    while (ListEntity* e = dead_.front()) delete e;
}

// The low bit is set only for a non-null drone; the static_assert keeps that bit clear in every
// mover's address, so get() recovers the pointer by masking it off.
StandingMover::StandingMover(GridMover* m)
    : bits_(reinterpret_cast<std::uintptr_t>(m) | (m != nullptr && is_drone_kind(*m) ? drone_mark : 0)) {
    static_assert(alignof(GridMover) > drone_mark);
}

// Turns the cell's offset in the array back into a reference: with width 5 and origin (2, 1),
// index 7 is column 2, row 1, giving (0, 0). The cell must be one of cells_.
GridRef Map::get_cell_pos(const Cell& cell) const {
    const std::ptrdiff_t i = &cell - cells_.get();
    return {static_cast<std::int32_t>(i % size_.x) - origin_.x, static_cast<std::int32_t>(i / size_.x) - origin_.y};
}

void Map::list(Cell& cell, ListEntity& e) {
    cell.entities.push_back(e);
    if (GridMover* m = e.e_as_gm()) standing_of(cell) = StandingMover(m);
}

// The list is rescanned only when the leaving entity was the standing mover; the walk leaves the
// last mover still listed in place, or nothing when none remains.
void Map::unlist(Cell& cell, ListEntity& e) {
    cell.entities.remove(e, cell_guards_);
    StandingMover& standing = standing_of(cell);
    if (standing.get() == nullptr || standing.get() != e.e_as_gm()) return;
    standing = StandingMover();
    cell.entities.for_each([&](ListEntity& other) {
        if (GridMover* m = other.e_as_gm()) standing = StandingMover(m);
    });
}

// Listing comes before new_entity_hooks and on_add, so they find the entity in its cell. Outside
// loading, the same square passed twice tells the entity it has arrived.
void Map::add_entity(Entity* entity, bool loading) {
    const GridRef square = entity->get_position().square();
    if (ListEntity* le = entity->as_list_entity()) list(get_cell(square), *le);
    new_entity_hooks.raise(entity);
    entity->on_add();
    if (!loading) entity->on_change_square(square, square);
}

void Map::entity_moved(Entity* entity) {
    const GridRef old = entity->get_last_location();
    const GridRef now = entity->get_position().square();
    if (now == old || old == GridRef::invalid) return;
    if (ListEntity* le = entity->as_list_entity()) {
        unlist(get_cell(old), *le);
        list(get_cell(now), *le);
    }
    entity->on_change_square(old, now);
}

// The entity moves from its cell list to dead_ instead of being deleted, so a walk that killed it
// can go on. Being unlisted first, it is not among the cellmates told of its death; the tile hears
// first, bound to the square.
void Map::entity_died(Entity* entity) {
    const GridRef square = entity->get_position().square();
    Cell& cell = get_cell(square);
    if (ListEntity* le = entity->as_list_entity()) {
        unlist(cell, *le);
        dead_.push_back(*le);
    }
    if (cell.has_tile()) {
        TileBinding tile(cell.tile, square);
        tile->e_cellmate_died(*entity);
    }
    walk_entities(cell, [&](ListEntity& e) { e.e_cellmate_died(*entity); });
}

// An entity without a list entity is the cell's tile: removing it only clears the tile index.
void Map::remove_entity(Entity* entity) {
    if (ListEntity* le = entity->as_list_entity()) {
        // An entity deleted while listed leaves its cell's list as it goes;
        // the cell must not keep it as the mover standing there.
        Cell& cell = get_cell(entity->get_position().square());
        if (GridMover* m = standing_of(cell).get(); m != nullptr && m == le->e_as_gm()) unlist(cell, *le);
        delete le;
    } else
        get_cell(entity->get_position().square()).tile = 255;
}

void Map::remove_dead_entities() {
    while (ListEntity* e = dead_.front()) {
        dead_.remove(*e);
        remove_entity(e);
    }
}

void Map::activate_actor(Actor& actor) {
    if (version >= 11) {
        actors_.push_front(actor);
        return;
    }
    const auto* e = dynamic_cast<const Entity*>(&actor);
    const Archetype* laser = laser_beam_archetype();
    if (e && laser && e->get_archetype() == laser)
        actors_.push_front(actor);
    else
        actors_.push_back(actor);
}

void Map::deactivate_actor(Actor& actor) { actors_.remove(actor); }

// The map stays current for the whole tick, so entities reach it through Map::current. Play
// version 0 runs the resolver after the actors; any later version runs it before positions update.
void Map::process() {
    MapScope scope(this);
    if (g_play_version > 0) movers.process_new_motion(this);
    movers.update_positions(this);
    actors_.walk([](Actor& a) { a.process(); });
    if (g_play_version == 0) movers.process_new_motion(this);
}

// An end without a begin changes nothing, because pop keeps the bottom null entry and current then
// returns nullptr.
void Map::begin() { current_stack().push(this); }
void Map::end() { current_stack().pop(); }

Dynamic<Map*>& Map::current_stack() {
    thread_local Dynamic<Map*> stack(nullptr);
    return stack;
}

Map* Map::current() { return current_stack().top(); }

// A negative absolute coordinate grows the map left or down and shifts the origin by the same
// amount. Example: size 5 x 4, origin (2, 1), g = (-4, 0) gives ax = -2, so grow_x = 2 and the
// width becomes 7. The old cells move two columns right and the origin becomes (4, 1). A g already
// inside still rebuilds the arrays and raises expand_hooks.
bool Map::expand_to(GridRef g) {
    MapScope scope(this);
    const std::int64_t ax = std::int64_t(g.x) + origin_.x;
    const std::int64_t ay = std::int64_t(g.y) + origin_.y;
    const std::int64_t grow_x = ax < 0 ? -ax : 0;
    const std::int64_t grow_y = ay < 0 ? -ay : 0;
    const std::int64_t width = ax < 0 ? size_.x + grow_x : std::max<std::int64_t>(size_.x, ax + 1);
    const std::int64_t height = ay < 0 ? size_.y + grow_y : std::max<std::int64_t>(size_.y, ay + 1);
    // A side above 999 would save a file that the loader refuses.
    if (width * height > EngineConfig::mapsize || width > max_side || height > max_side) return false;

    std::unique_ptr<Cell[]> fresh(new Cell[std::size_t(width * height)]);
    std::unique_ptr<StandingMover[]> standing(new StandingMover[std::size_t(width * height)]);
    // Lists are spliced rather than copied, so entities keep their links into the new cells.
    for (int y = 0; y < size_.y; ++y)
        for (int x = 0; x < size_.x; ++x) {
            Cell& from = cells_[x + y * size_.x];
            Cell& to = fresh[(x + grow_x) + (y + grow_y) * width];
            to.entities.splice_back(from.entities);
            to.incoming.splice_back(from.incoming);
            standing[(x + grow_x) + (y + grow_y) * width] = standing_[x + y * size_.x];
            to.affectors = from.affectors;
            to.force = from.force;
            to.tile = from.tile;
        }
    if (!views_.empty()) {
        std::vector<CellView> views(std::size_t(width * height));
        for (int y = 0; y < size_.y; ++y)
            for (int x = 0; x < size_.x; ++x)
                views[std::size_t((x + grow_x) + (y + grow_y) * width)] = views_[std::size_t(x + y * size_.x)];
        views_ = std::move(views);
    }
    cells_ = std::move(fresh);
    standing_ = std::move(standing);
    size_ = {static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
    origin_ = origin_ + GridRef{static_cast<std::int32_t>(grow_x), static_cast<std::int32_t>(grow_y)};
    expand_hooks.raise();
    return true;
}

// Rebuilds the actor list from the cell lists in row order, keeping only actors with a nonzero
// activation count; the dead are removed first so that none re-enter it.
void Map::save_snapshot() {
    remove_dead_entities();
    actors_.clear();
    for (int i = 0; i < cell_count(); ++i)
        cells_[i].entities.for_each([&](ListEntity& e) {
            if (auto* a = dynamic_cast<Actor*>(&e); a && a->activation_count() != 0) actors_.push_back(*a);
        });
    save_hooks.raise();
}

// The first cell in row order with a living match wins. Within that cell, a matching list entity
// beats the tile, and the last match in the list is the one kept.
Entity* Map::find_one(const Archetype* archetype) {
    for (int i = 0; i < cell_count(); ++i) {
        Cell& cell = cells_[i];
        Entity* candidate = nullptr;
        if (cell.has_tile()) {
            SimpleTile* tile = SimpleTile::get_ref(cell.tile);
            TileBinding bound(cell.tile, get_cell_pos(cell));
            if (!tile->is_dead() && tile->get_archetype() == archetype) candidate = tile;
        }
        walk_entities(cell, [&](ListEntity& e) {
            if (!e.is_dead() && e.get_archetype() == archetype) candidate = &e;
        });
        if (candidate) return candidate;
    }
    return nullptr;
}

std::string Map::get_debug_info() const {
    std::ostringstream s;
    s << " A=" << actors_.size() << " AG=" << movers.active.size() << " D=" << dead_.size()
      << " T1=" << team1_tiles << " T2=" << team2_tiles;
    return s.str();
}

}  // namespace qar
