#pragma once
// One level being played or edited: a rectangle of cells around an origin,
// with the metadata, counters, random generator, lists and hook lists that
// the entity rules share. Entities find their map through the thread-local
// stack of current maps (Map::current), never through a pointer of their own.
#include <boost/random/taus88.hpp>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Entity.hpp"
#include "engine/List.hpp"
#include "engine/Signal.hpp"
#include "engine/grid.hpp"

namespace qar {

// The version of the map file being read or written (kinds whose record
// depends on it read this), and the play version: 1 in live play, the
// replay's version byte while a replay plays or is verified.
extern int g_map_version;
extern int g_play_version;

// The current-map stack: one per thread, holding a single null entry when
// nothing is pushed.
template <class T>
class Dynamic {
public:
    explicit Dynamic(T bottom) { stack_.push_back(bottom); }
    void push(T v) { stack_.push_back(v); }
    void pop() {
        if (stack_.size() > 1) stack_.pop_back();
    }
    T top() const { return stack_.back(); }
    std::size_t depth() const { return stack_.size() - 1; }

private:
    std::vector<T> stack_;
};

// The grid mover standing in a cell (the last one in the cell's list), marked
// when it is a drone, so that the resolver learns both from one small word.
class StandingMover {
public:
    StandingMover() = default;
    explicit StandingMover(GridMover* m);

    GridMover* get() const { return reinterpret_cast<GridMover*>(bits_ & ~drone_mark); }
    bool is_drone() const { return (bits_ & drone_mark) != 0; }

private:
    static constexpr std::uintptr_t drone_mark = 1;  // movers are aligned to more
    std::uintptr_t bits_ = 0;
};

// The part of the map that holds the active grid movers and runs the
// motion resolver over them once per tick (grid_motion.cpp).
class GridMapAspect {
public:
    SlotList<GridMover, hooks::Mover> active;
    // Set when a drone joins the map: without one the resolver looks for no
    // drone to follow a mover.
    bool has_drones = false;

    // Settles this tick's move requests of the active movers.
    void process_new_motion(Map* map);
    // Advances every active mover by one tick (guarded walk).
    void update_positions(Map* map);
};

class Map {
public:
    struct BadDimensions : std::range_error {
        BadDimensions() : std::range_error("Bad map") {}
    };

    static constexpr int max_side = 999;

    // What the rules keep per cell. Walks over `entities` that may change
    // it go through walk_entities (the cells share the map's walk guards).
    struct Cell {
        SharedList<ListEntity, hooks::Cell> entities;
        // Movers heading into this cell. Read with for_each only: a mover
        // leaves it by unlinking itself, which tells no walk guard.
        SharedList<GridMover, hooks::Incoming> incoming;
        std::uint8_t affectors = 0;  // affector bits
        std::uint8_t force = 0;      // force-floor direction index + 1, 0 for none
        std::uint8_t tile = 255;     // tile table index, 255 for none

        bool has_tile() const { return tile != 255; }
    };

    // What the view stamps on a cell for its animations. The engine never
    // reads it; it lives beside the cells, so that the cells the rules walk
    // stay small, and the map keeps it in step with its rectangle.
    struct CellView {
        float explosion_time = -10000.0f;  // when the cell last exploded
        float view_time = -10000.0f;       // when what it shows last changed
        std::uint8_t view_byte = 0;        // the block that fell in: 0, or 1 + its index
    };

    int bullets = 0;
    int diamonds = 0;
    int team1_tiles = 0;
    int team2_tiles = 0;
    int enemies = 0;
    GridMapAspect movers;
    Entity* player = nullptr;
    int version = 17;
    KeyVal keyval;

    Signal<Entity*> new_entity_hooks;
    Signal<Entity*> player_die_hooks;
    Signal<> expand_hooks;
    Signal<> win_hooks;
    Signal<> unrecorded_win_hooks;
    Signal<> wormhole_hooks;
    Signal<> leave_hooks;
    Signal<> save_hooks;
    Signal<int> quest_event_hooks;

    // Every random draw during play uses this generator, with uniform
    // integer draws; its three words are stored with the map.
    boost::random::taus88 rng{341};

    // Throws BadDimensions for a side below 1 or above 999, or an origin
    // outside the rectangle.
    Map(GridRef size, GridRef origin);
    ~Map();
    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;

    GridRef get_size() const { return size_; }
    GridRef get_origin() const { return origin_; }
    // Tells this map from every other made in the run, one made later at the
    // same address included, for what is kept of a map outside it.
    std::uint64_t serial() const { return serial_; }

    // The cell at a grid reference; the one shared outside cell for every
    // reference outside the rectangle.
    Cell& get_cell(GridRef g) {
        const int i = index_of(g);
        return i < 0 ? outside_ : cells_[i];
    }
    const Cell& get_cell(GridRef g) const { return const_cast<Map*>(this)->get_cell(g); }
    SharedList<ListEntity, hooks::Cell>& list_entities_at(GridRef g) { return get_cell(g).entities; }
    const SharedList<ListEntity, hooks::Cell>& list_entities_at(GridRef g) const { return get_cell(g).entities; }
    bool is_in_bounds(GridRef g) const { return &get_cell(g) != &outside_; }
    GridRef get_cell_pos(const Cell& cell) const;
    bool is_outside(const Cell& cell) const { return &cell == &outside_; }

    // The grid mover standing in a cell. The movers standing in the cells are
    // kept in an array of their own, apart from the cells: the resolver asks
    // for the neighbours of every mover it examines, and on a large map a
    // dense array keeps far more of those answers in cache.
    StandingMover standing_at(GridRef g) const {
        // Unsigned arithmetic wraps every reference left of or below the
        // rectangle to beyond its far side.
        const std::uint32_t ax = std::uint32_t(g.x) + std::uint32_t(origin_.x);
        const std::uint32_t ay = std::uint32_t(g.y) + std::uint32_t(origin_.y);
        if (ax >= std::uint32_t(size_.x) || ay >= std::uint32_t(size_.y)) return outside_standing_;
        return standing_[ax + ay * std::uint32_t(size_.x)];
    }

    // Array access in row order, for whole-map scans.
    int cell_count() const { return size_.x * size_.y; }
    Cell& cell_at_index(int i) { return cells_[i]; }
    const Cell& cell_at_index(int i) const { return cells_[i]; }

    // The view's stamps of the cell at g; one shared outside entry for every
    // reference outside the rectangle. The table is made at the first call,
    // so maps that are never drawn carry none.
    CellView& cell_view(GridRef g) {
        const int i = index_of(g);
        return i < 0 ? outside_view_ : cell_view_at_index(i);
    }
    CellView& cell_view_at_index(int i) {
        if (views_.empty()) views_.resize(std::size_t(cell_count()));
        return views_[std::size_t(i)];
    }

    void add_entity(Entity* entity, bool loading);
    void entity_moved(Entity* entity);
    void entity_died(Entity* entity);
    void remove_entity(Entity* entity);
    void remove_dead_entities();
    std::size_t dead_count() const { return dead_.size(); }

    void activate_actor(Actor& actor);
    void deactivate_actor(Actor& actor);
    SlotList<Actor, hooks::Active>& active_actors() { return actors_; }

    // One tick: the motion resolver, the movers, the actors.
    void process();

    void begin();
    void end();
    static Map* current();
    static Dynamic<Map*>& current_stack();

    // Grows the map to include g; false (map unchanged) when it would need
    // more than 16384 cells or a side longer than the loader accepts.
    bool expand_to(GridRef g);

    void save_snapshot();

    Entity* find_one(const Archetype* archetype);

    // Calls f(Entity&) for the cell's tile, bound to the cell, and then for
    // every entity of its list with a guarded walk.
    template <class F>
    void for_entities_at(GridRef g, F&& f) {
        Cell& cell = get_cell(g);
        if (cell.has_tile()) {
            TileBinding tile(cell.tile, g);
            f(static_cast<Entity&>(*tile));
        }
        walk_entities(cell, [&](ListEntity& e) { f(static_cast<Entity&>(e)); });
    }

    // Calls f(ListEntity&) for every entity of the cell's list in order,
    // guarded: f may kill, move or add entities, the one it handles and the
    // next one included.
    template <class F>
    void walk_entities(Cell& cell, F&& f) {
        cell.entities.walk(std::forward<F>(f), cell_guards_);
    }

    // Calls f(GridRef) for every cell of the rectangle: rows from the lowest
    // y upwards, each row from the lowest x.
    template <class F>
    void for_each_cell_pos(F&& f) const {
        for (int y = -origin_.y; y < size_.y - origin_.y; ++y)
            for (int x = -origin_.x; x < size_.x - origin_.x; ++x) f(GridRef{x, y});
    }

    std::string get_debug_info() const;

private:
    // The index of g in the cell array, -1 outside the rectangle.
    int index_of(GridRef g) const {
        // A reference left of or below the rectangle wraps to beyond its far side.
        const std::uint64_t ax = std::uint64_t(std::int64_t(g.x) + origin_.x);
        const std::uint64_t ay = std::uint64_t(std::int64_t(g.y) + origin_.y);
        if (ax >= std::uint64_t(size_.x) || ay >= std::uint64_t(size_.y)) return -1;
        return int(ax + ay * std::uint64_t(size_.x));
    }

    // Takes a list entity out of its cell's list, keeping the standing mover.
    void unlist(Cell& cell, ListEntity& e);
    void list(Cell& cell, ListEntity& e);
    StandingMover& standing_of(const Cell& cell) {
        return is_outside(cell) ? outside_standing_ : standing_[&cell - cells_.get()];
    }

    GridRef size_;
    GridRef origin_;
    std::uint64_t serial_;
    std::unique_ptr<Cell[]> cells_;
    std::unique_ptr<StandingMover[]> standing_;  // in the order of cells_
    Cell outside_;
    StandingMover outside_standing_;
    WalkGuards cell_guards_;  // shared by every cell's entity list
    std::vector<CellView> views_;  // empty until the view asks
    CellView outside_view_;
    IList<ListEntity, hooks::Dead> dead_;
    SlotList<Actor, hooks::Active> actors_;
};

// The grid mover standing in a cell: the last one in the cell's list.
inline GridMover* gm_at(Map* map, GridRef c) { return map->standing_at(c).get(); }

// Pushes a map as the current map for the scope.
class MapScope {
public:
    explicit MapScope(Map* map) { Map::current_stack().push(map); }
    ~MapScope() { Map::current_stack().pop(); }
    MapScope(const MapScope&) = delete;
    MapScope& operator=(const MapScope&) = delete;
};

}  // namespace qar
