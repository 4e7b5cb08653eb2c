#pragma once
// A small world for motion tests and benchmarks: maps drawn as text, with
// test-only kinds.
//
// Thing layer, one character per cell, first row on top:
//   '#' wall            '.' floor
//   'B' block (rigid, pushable, only drones pass under it)
//   'P' walker without intent; '^' '<' 'v' '>' walker with that intent
//       (strength 2, not rigid, pushable by anything not deadly: the player)
//   'U' 'L' 'D' 'R' gravity block (strength 3 toward that side, always active)
//   'Z' drone (11 ticks per move, deadly, rigid, no will of its own)
//   'G' group block (group 1, drags its own group)
// Floor layer (optional, same size): '.' nothing, '~' ice,
//   'u' 'l' 'd' 'r' force floor, 'U' 'L' 'D' 'R' force floor on ice.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Archetype.hpp"
#include "engine/GridMover.hpp"
#include "engine/Map.hpp"
#include "engine/SimpleTile.hpp"
#include "engine/affectors.hpp"

namespace qar::test {

using Rows = std::vector<std::string>;

// What the test kinds were told, in order, as text ("enter Floor [2 1]").
inline std::vector<std::string>& event_log() {
    static std::vector<std::string> log;
    return log;
}

// For tests: whether a bumped test wall reports that it changed the map,
// which makes the resolver ask its movers again.
inline bool& wall_bump_changes_map() {
    static bool changes = false;
    return changes;
}

// Benchmarks switch the log off: writing it would cost more than the moves.
inline bool& event_log_on() {
    static bool on = true;
    return on;
}

inline std::string cell_text(GridRef g) {
    return "[" + std::to_string(g.x) + " " + std::to_string(g.y) + "]";
}

class TestFloor : public SimpleTile {
public:
    const Archetype* get_archetype() const override;
    bool e_is_floor() const override { return true; }
    bool e_is_floor(const GridMover&) const override { return true; }
};

class TestWall : public SimpleTile {
public:
    const Archetype* get_archetype() const override;
    bool e_can_enter(const GridMover&) const override { return false; }
    bool e_bumped_by(GridMover&) override {
        if (event_log_on()) event_log().push_back("bumped Wall " + cell_text(get_last_location()));
        return wall_bump_changes_map();
    }
};

class TestMover : public GridMover {
public:
    int blocked_count = 0;
    int arrivals = 0;
    void on_blocked() override { ++blocked_count; }
    void on_arrive() override { ++arrivals; }
    bool has_steady_answers() const override { return true; }
};

bool is_test_drone(const GridMover& m);

class TestBlock : public TestMover {
public:
    const Archetype* get_archetype() const override;
    bool e_can_enter(const GridMover& m) const override { return is_test_drone(m); }
    bool pushable_by(const GridMover&) const override { return true; }
};

class TestWalker : public TestMover {
public:
    Direction intent = Direction::nowhere;
    mutable int asked = 0;  // calls of get_intent
    bool answers_steady = true;  // false: asked every time, like a random rule
    const Archetype* get_archetype() const override;
    Force get_intent() const override {
        ++asked;
        if (intent == Direction::nowhere) return {};
        return {2, intent};
    }
    bool has_steady_answers() const override { return answers_steady; }
    bool is_rigid() const override { return false; }
    bool pushable_by(const GridMover& m) const override { return !m.e_is_deadly(); }
    void on_add() override {
        TestMover::on_add();
        activate();  // like the player, always in the active mover list
    }
};

class TestGravity : public TestBlock {
public:
    Direction way = Direction::up;
    const Archetype* get_archetype() const override;
    void on_add() override {
        TestBlock::on_add();
        activate();
    }
    Force get_intent() const override { return {3, way}; }
};

class TestDrone : public TestMover {
public:
    TestDrone() { ticks_per_move = 11; }
    const Archetype* get_archetype() const override;
    bool e_is_deadly() const override { return true; }
    bool e_can_enter(const GridMover&) const override { return false; }
};

class TestGroupBlock : public TestBlock {
public:
    const Archetype* get_archetype() const override;
    int get_group() const override { return 1; }
};

// A list entity that writes down every mover event of its cell.
class Probe : public StaticEntity {
public:
    const Archetype* get_archetype() const override;
    void save(std::ostream&) const override {}
    void load(std::istream&, GridRef square) override { set_location(square); }
    Coord get_position() const override { return position_; }
    void set_location(GridRef g) override { position_ = g.center(); }
    void e_enter(GridMover&) override { note("enter"); }
    void e_leave(GridMover&) override { note("leave"); }
    void e_cross_into(GridMover&) override { note("cross_into"); }
    void e_cross_out_of(GridMover&) override { note("cross_out_of"); }
    void e_arrive(GridMover&) override { note("arrive"); }
    void e_after_arrive(GridMover&) override { note("after_arrive"); }
    bool e_bumped_by(GridMover&) override {
        note("bumped");
        return false;
    }
    void e_cellmate_died(Entity&) override { note("cellmate_died"); }

private:
    void note(const char* what) {
        event_log().push_back(std::string(what) + " " + cell_text(position_.square()));
    }
    Coord position_{0, 0};
};

// Registers the test kinds once per process.
void register_test_kinds();

struct Archetypes {
    const Archetype* floor;
    const Archetype* wall;
    const Archetype* block;
    const Archetype* walker;
    const Archetype* gravity;
    const Archetype* drone;
    const Archetype* group;
    const Archetype* probe;
};
const Archetypes& kinds();

inline bool is_test_drone(const GridMover& m) { return m.get_archetype() == kinds().drone; }

class World {
public:
    // rows: the thing layer; floors: the floor layer (empty for none).
    World(const std::vector<std::string>& rows, int version = 17,
          const std::vector<std::string>& floors = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Map& map() { return *map_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // One game tick: the map's tick, then the dead are removed.
    void tick(int n = 1);

    GridMover* at(GridRef g);
    template <class T>
    T* at_as(GridRef g) {
        return dynamic_cast<T*>(at(g));
    }
    // Every mover of the map in row order (lowest y first), list order in a cell.
    std::vector<GridMover*> movers();

    // The thing layer as it stands: movers drawn in the cell of their square,
    // '*' where several movers share a cell.
    std::vector<std::string> picture();

    // Hash of every mover's position, orientation and moving flag.
    std::uint64_t hash();

private:
    std::unique_ptr<Map> map_;
    int width_ = 0;
    int height_ = 0;
};

// ---------------------------------------------------------------------------

namespace detail {
inline Archetypes g_kinds{};

template <class T>
EntityRef make_mover(Map* map, GridRef g) {
    return FatEntity::ctor<T>(map, g);
}
}  // namespace detail

inline const Archetypes& kinds() {
    register_test_kinds();
    return detail::g_kinds;
}

inline const Archetype* TestFloor::get_archetype() const { return detail::g_kinds.floor; }
inline const Archetype* TestWall::get_archetype() const { return detail::g_kinds.wall; }
inline const Archetype* TestBlock::get_archetype() const { return detail::g_kinds.block; }
inline const Archetype* TestWalker::get_archetype() const { return detail::g_kinds.walker; }
inline const Archetype* TestGravity::get_archetype() const { return detail::g_kinds.gravity; }
inline const Archetype* TestDrone::get_archetype() const { return detail::g_kinds.drone; }
inline const Archetype* TestGroupBlock::get_archetype() const { return detail::g_kinds.group; }
inline const Archetype* Probe::get_archetype() const { return detail::g_kinds.probe; }

inline void register_test_kinds() {
    static bool done = false;
    if (done) return;
    done = true;
    auto& k = detail::g_kinds;
    k.floor = Archetype::create("Floor", "Floors", &SimpleTile::ctor<TestFloor>, nullptr, 0);
    k.wall = Archetype::create("Wall", "Fixtures", &SimpleTile::ctor<TestWall>, nullptr, 0);
    k.block = Archetype::create("Block", "Blocks", &detail::make_mover<TestBlock>, nullptr, 0);
    k.walker = Archetype::create("Walker", "Misc", &detail::make_mover<TestWalker>, nullptr, 0);
    k.gravity = Archetype::create("Gravity", "Blocks", &detail::make_mover<TestGravity>, nullptr, 0);
    k.drone = Archetype::create("Drone", "Enemies", &detail::make_mover<TestDrone>, nullptr, 0);
    k.group = Archetype::create("Group", "Blocks", &detail::make_mover<TestGroupBlock>, nullptr, 0);
    k.probe = Archetype::create("Probe", "Misc", &FatEntity::ctor<Probe>, nullptr, 0);
}

namespace detail {
inline Direction arrow(char c) {
    switch (c) {
    case '^': case 'U': case 'u': return Direction::up;
    case '<': case 'L': case 'l': return Direction::left;
    case 'v': case 'D': case 'd': return Direction::down;
    case '>': case 'R': case 'r': return Direction::right;
    default: return Direction::nowhere;
    }
}

inline char letter(GridMover& m) {
    const Archetypes& k = kinds();
    const Archetype* a = m.get_archetype();
    if (a == k.block) return 'B';
    if (a == k.drone) return 'Z';
    if (a == k.group) return 'G';
    if (a == k.gravity) {
        const Direction w = static_cast<TestGravity&>(m).way;
        return "ULDR"[w.angle()];
    }
    if (a == k.walker) {
        const Direction i = static_cast<TestWalker&>(m).intent;
        return i == Direction::nowhere ? 'P' : "^<v>"[i.angle()];
    }
    return '?';
}
}  // namespace detail

inline World::World(const std::vector<std::string>& rows, int version,
                    const std::vector<std::string>& floors) {
    const Archetypes& k = kinds();
    height_ = static_cast<int>(rows.size());
    width_ = static_cast<int>(rows.at(0).size());
    map_ = std::make_unique<Map>(GridRef(width_, height_), GridRef(0, 0));
    map_->version = version;
    map_->begin();  // the world's map stays current for the test
    auto cell_of = [&](int row, int col) { return GridRef(col, height_ - 1 - row); };
    // Floors and marks first, so that movers see their floor force when added.
    for (int r = 0; r < height_; ++r)
        for (int c = 0; c < width_; ++c) {
            const GridRef g = cell_of(r, c);
            if (rows[r][c] == '#') {
                k.wall->spawn(map_.get(), g);
                continue;
            }
            k.floor->spawn(map_.get(), g);
            if (floors.empty()) continue;
            const char f = floors.at(r).at(c);
            Map::Cell& cell = map_->get_cell(g);
            if (f == '~' || (f >= 'A' && f <= 'Z')) cell.affectors |= Affectors::Ice;
            if (f != '.' && f != '~') cell.force = static_cast<std::uint8_t>(detail::arrow(f).angle() + 1);
        }
    for (int r = 0; r < height_; ++r)
        for (int c = 0; c < width_; ++c) {
            const GridRef g = cell_of(r, c);
            const char t = rows[r][c];
            const Direction d = detail::arrow(t);
            if (t == 'B') {
                k.block->spawn(map_.get(), g);
            } else if (t == 'Z') {
                k.drone->spawn(map_.get(), g);
            } else if (t == 'G') {
                k.group->spawn(map_.get(), g);
            } else if (t == 'P' || t == '^' || t == '<' || t == 'v' || t == '>') {
                // The intent is set before insertion, as a player's would be.
                EntityRef ref = k.walker->factory(map_.get(), g);
                static_cast<TestWalker&>(*ref).intent = d;
                map_->add_entity(ref.get_entity_pointer(), false);
            } else if (t == 'U' || t == 'L' || t == 'D' || t == 'R') {
                EntityRef ref = k.gravity->factory(map_.get(), g);
                static_cast<TestGravity&>(*ref).way = d;
                map_->add_entity(ref.get_entity_pointer(), false);
            }
        }
}

inline World::~World() { map_->end(); }

inline void World::tick(int n) {
    for (int i = 0; i < n; ++i) {
        map_->process();
        map_->remove_dead_entities();
    }
}

inline GridMover* World::at(GridRef g) { return gm_at(map_.get(), g); }

inline std::vector<GridMover*> World::movers() {
    std::vector<GridMover*> all;
    for (int i = 0; i < map_->cell_count(); ++i)
        map_->cell_at_index(i).entities.for_each([&](ListEntity& e) {
            if (GridMover* m = e.e_as_gm()) all.push_back(m);
        });
    return all;
}

inline std::vector<std::string> World::picture() {
    std::vector<std::string> rows(height_, std::string(width_, '.'));
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            char& out = rows[height_ - 1 - y][x];
            const Map::Cell& cell = map_->get_cell(GridRef(x, y));
            if (cell.has_tile() && SimpleTile::get_ref(cell.tile)->get_archetype() == kinds().wall) out = '#';
            int n = 0;
            map_->get_cell(GridRef(x, y)).entities.for_each([&](ListEntity& e) {
                if (GridMover* m = e.e_as_gm()) {
                    out = n++ ? '*' : detail::letter(*m);
                }
            });
        }
    return rows;
}

inline std::uint64_t World::hash() {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&](std::int64_t v) {
        h ^= static_cast<std::uint64_t>(v);
        h *= 1099511628211ull;
    };
    for (GridMover* m : movers()) {
        mix(m->position.x);
        mix(m->position.y);
        mix(m->orientation.angle() + (m->orientation == Direction::nowhere ? 4 : 0));
        mix(m->moving);
    }
    return h;
}

}  // namespace qar::test
