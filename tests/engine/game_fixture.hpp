#pragma once
// Small levels for the running game, the controller, replay verification and
// enemy steering, made of test-only kinds that stand in for the catalogue's:
// a player that walks, carries one item and reports its death, floors that
// fire the map's hook lists when the player arrives, and the kinds the
// steering looks for by name.
//
// Maps are drawn as text, first row on top, one character per cell:
//   '.' floor     '#' wall      '@' player    'E' exit (win)
//   'C' cheat floor (unrecorded win)          'W' warp (wormhole)
//   'N' entrance (leave)        'S' save fixture (once)
//   'X' deadly floor (the player dies)        'H' ExHardball
//   'M' missile lying on a floor              'm' mine
//   'L' laser beam              'A' enemy (a plain mover)
//   'R' roller: walks in a direction drawn from the map's generator
//       whenever it stands still
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <boost/random/uniform_int_distribution.hpp>

#include "engine/Archetype.hpp"
#include "engine/GridMover.hpp"
#include "engine/Map.hpp"
#include "engine/MapFile.hpp"
#include "engine/SimpleTile.hpp"

namespace qar::test {

struct Kinds {
    const Archetype* floor = nullptr;
    const Archetype* wall = nullptr;
    const Archetype* player = nullptr;
    const Archetype* exit = nullptr;
    const Archetype* cheat = nullptr;
    const Archetype* warp = nullptr;
    const Archetype* entrance = nullptr;
    const Archetype* save = nullptr;
    const Archetype* deadly = nullptr;
    const Archetype* hardball = nullptr;
    const Archetype* missile = nullptr;
    const Archetype* mine = nullptr;
    const Archetype* laser = nullptr;
    const Archetype* bullet = nullptr;
    const Archetype* enemy = nullptr;
    const Archetype* roller = nullptr;
};

inline Kinds g_kinds;
void register_kinds();
inline const Kinds& kinds() {
    register_kinds();
    return g_kinds;
}

inline bool is_player(const Entity& e) { return e.get_archetype() == g_kinds.player; }

// Tiles carry no data; each kind is one class template instance.
template <const Archetype* Kinds::*K>
class Tile : public SimpleTile {
public:
    const Archetype* get_archetype() const override { return g_kinds.*K; }
};

template <const Archetype* Kinds::*K>
class FloorTile : public Tile<K> {
public:
    bool e_is_floor() const override { return true; }
    bool e_is_floor(const GridMover&) const override { return true; }
};

using Floor = FloorTile<&Kinds::floor>;

class Wall : public Tile<&Kinds::wall> {
public:
    bool e_can_enter(const GridMover&) const override { return false; }
};

// A floor that fires one of the map's hook lists when the player arrives.
template <const Archetype* Kinds::*K, Signal<> Map::*Hooks>
class HookFloor : public FloorTile<K> {
public:
    void e_arrive(GridMover& m) override {
        if (is_player(m)) (this->get_map()->*Hooks).raise();
    }
};

// A save fixture: used once, then a plain floor; takes the snapshot, which
// fires the save hooks.
class SaveFloor : public FloorTile<&Kinds::save> {
public:
    void e_after_arrive(GridMover& m) override {
        if (!is_player(m)) return;
        Map* map = get_map();
        become(g_kinds.floor);
        map->save_snapshot();
    }
};

class DeadlyFloor : public FloorTile<&Kinds::deadly> {
public:
    void e_arrive(GridMover& m) override {
        if (is_player(m)) m.die();
    }
};

// A list entity with a fixed cell: items, mines, beams and bullets.
class Thing : public StaticEntity {
public:
    const Archetype* kind = nullptr;
    Coord velocity{0, 0};

    const Archetype* get_archetype() const override { return kind; }
    Coord get_position() const override { return position_; }
    void set_location(GridRef g) override { position_ = g.center(); }
    void save(std::ostream& os) const override { write(os, velocity); }
    void load(std::istream& is, GridRef square) override {
        velocity = read_coord(is);
        set_location(square);
    }
    bool e_can_pickup() const override { return kind == g_kinds.missile; }
    Coord e_get_velocity() const override { return velocity; }

    template <const Archetype* Kinds::*K>
    static EntityRef make(Map* map, GridRef g) {
        EntityRef r = FatEntity::ctor<Thing>(map, g);
        static_cast<Thing&>(*r).kind = g_kinds.*K;
        return r;
    }

private:
    Coord position_{0, 0};
};

// The player stand-in: walks while a direction is held, carries one item,
// is the map's player while it lives and reports its death.
class Player : public GridMover {
public:
    Direction intent = Direction::nowhere;
    const Archetype* inventory = nullptr;

    Player() { set_orientation(Direction::up); }
    const Archetype* get_archetype() const override { return g_kinds.player; }
    const Archetype* e_get_inventory() const override { return inventory; }
    void e_set_player_intent(Direction d) override { intent = d; }
    Force get_intent() const override {
        if (intent == Direction::nowhere) return {};
        return {2, intent};
    }
    bool is_rigid() const override { return false; }
    void e_pickup_drop() override {
        if (moving) return;
        Map* map = get_map();
        const GridRef cell = position.square();
        const Archetype* taken = nullptr;
        map->walk_entities(map->get_cell(cell), [&](ListEntity& e) {
            if (!taken && &e != this && e.e_can_pickup()) {
                taken = e.get_archetype();
                e.die();
            }
        });
        if (inventory) inventory->spawn(map, cell);
        inventory = taken;
    }
    void save(std::ostream& os) const override {
        GridMover::save(os);
        write_short_string(os, inventory ? inventory->name : "");
    }
    void load(std::istream& is, GridRef square) override {
        GridMover::load(is, square);
        const std::string name = read_short_string(is);
        inventory = name.empty() ? nullptr : Archetype::get(name);
    }
    void on_add() override {
        GridMover::on_add();
        Map* map = get_map();
        if (map->player && map->player != this) map->player->die();
        map->player = this;
        activate();
    }
    void on_die() override {
        Map* map = get_map();
        if (map->player == this) map->player = nullptr;
        GridMover::on_die();
        map->player_die_hooks.raise(this);
    }
};

// An enemy for the steering tests: a mover with no will of its own.
class Enemy : public GridMover {
public:
    const Archetype* get_archetype() const override { return g_kinds.enemy; }
};

// Uses the map's random generator every time it stands still, so that
// replays depend on the generator's state.
class Roller : public GridMover {
public:
    const Archetype* get_archetype() const override { return g_kinds.roller; }
    void on_add() override {
        GridMover::on_add();
        activate();
    }
    void process() override {
        GridMover::process();
        if (moving) return;
        const int d = boost::random::uniform_int_distribution<int>(0, 3)(get_map()->rng);
        if (can_walk(position.square() + Direction(d))) walk(Direction(d));
    }
};

inline void register_kinds() {
    static bool done = false;
    if (done) return;
    done = true;
    Kinds& k = g_kinds;
    auto tile = [](const char* name, auto ctor) { return Archetype::create(name, "Test", ctor, nullptr, 0); };
    k.floor = tile("Floor", &SimpleTile::ctor<Floor>);
    k.wall = tile("Wall", &SimpleTile::ctor<Wall>);
    k.exit = tile("Exit", &SimpleTile::ctor<HookFloor<&Kinds::exit, &Map::win_hooks>>);
    k.cheat = tile("Cheat", &SimpleTile::ctor<HookFloor<&Kinds::cheat, &Map::unrecorded_win_hooks>>);
    k.warp = tile("Warp", &SimpleTile::ctor<HookFloor<&Kinds::warp, &Map::wormhole_hooks>>);
    k.entrance = tile("Entrance", &SimpleTile::ctor<HookFloor<&Kinds::entrance, &Map::leave_hooks>>);
    k.save = tile("Save", &SimpleTile::ctor<SaveFloor>);
    k.deadly = tile("Deadly", &SimpleTile::ctor<DeadlyFloor>);
    k.hardball = tile("ExHardball", &SimpleTile::ctor<FloorTile<&Kinds::hardball>>);
    k.player = tile("Player", &FatEntity::ctor<Player>);
    k.enemy = tile("Enemy", &FatEntity::ctor<Enemy>);
    k.missile = tile("Missile", &Thing::make<&Kinds::missile>);
    k.mine = tile("Mine", &Thing::make<&Kinds::mine>);
    k.laser = tile("LaserBeam", &Thing::make<&Kinds::laser>);
    k.bullet = tile("Bullet", &Thing::make<&Kinds::bullet>);
    k.roller = tile("Roller", &FatEntity::ctor<Roller>);
}

using Rows = std::vector<std::string>;

// A new map drawn from rows (first row on top, origin (0, 0)).
inline std::unique_ptr<Map> draw(const Rows& rows, int version = 17) {
    const Kinds& k = kinds();
    const int h = static_cast<int>(rows.size());
    const int w = static_cast<int>(rows.at(0).size());
    auto map = std::make_unique<Map>(GridRef(w, h), GridRef(0, 0));
    map->version = version;
    MapScope scope(map.get());
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const GridRef g(c, h - 1 - r);
            const char ch = rows[r].at(c);
            const Archetype* tile = k.floor;
            switch (ch) {
            case '#': tile = k.wall; break;
            case 'E': tile = k.exit; break;
            case 'C': tile = k.cheat; break;
            case 'W': tile = k.warp; break;
            case 'N': tile = k.entrance; break;
            case 'S': tile = k.save; break;
            case 'X': tile = k.deadly; break;
            case 'H': tile = k.hardball; break;
            default: break;
            }
            tile->spawn(map.get(), g);
            switch (ch) {
            case '@': k.player->spawn(map.get(), g); break;
            case 'M': k.missile->spawn(map.get(), g); break;
            case 'm': k.mine->spawn(map.get(), g); break;
            case 'L': k.laser->spawn(map.get(), g); break;
            case 'A': k.enemy->spawn(map.get(), g); break;
            case 'R': k.roller->spawn(map.get(), g); break;
            default: break;
            }
        }
    return map;
}

// The map file of a drawn map.
inline std::string map_bytes(const Rows& rows, int version = 17) {
    auto map = draw(rows, version);
    MapScope scope(map.get());
    return save_map_bytes(map.get());
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream os(path, std::ios::binary | std::ios::trunc);
    os << bytes;
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream is(path, std::ios::binary);
    std::ostringstream s;
    s << is.rdbuf();
    return s.str();
}

// Hash of every mover's position, orientation and moving flag, in row
// order, and of the map's random generator.
inline std::uint64_t state_hash(Map& map) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&](std::int64_t v) {
        h ^= static_cast<std::uint64_t>(v);
        h *= 1099511628211ull;
    };
    for (int i = 0; i < map.cell_count(); ++i)
        map.cell_at_index(i).entities.for_each([&](ListEntity& e) {
            if (GridMover* m = e.e_as_gm()) {
                mix(m->position.x);
                mix(m->position.y);
                mix(m->orientation == Direction::nowhere ? 4 : m->orientation.angle());
                mix(m->moving);
            }
        });
    std::ostringstream rng;
    rng << map.rng;
    for (char c : rng.str()) mix(c);
    return h;
}

}  // namespace qar::test
