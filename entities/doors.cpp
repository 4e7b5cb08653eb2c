#include "entities/doors.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/Archetype.hpp"
#include "engine/Map.hpp"
#include "engine/MapUtils.hpp"
#include "engine/signals.hpp"
#include "entities/bullet.hpp"
#include "entities/explosions.hpp"
#include "entities/item.hpp"
#include "entities/kinds.hpp"
#include "entities/player.hpp"
#include "entities/timer.hpp"

namespace qar::ent {

Archetype* Key_a = nullptr;
Archetype* Lock_a = nullptr;
Archetype* SpentColourLock_a = nullptr;
Archetype* Customs_a = nullptr;
Archetype* Safety_a = nullptr;
Archetype* PegU_a = nullptr;
Archetype* PegD_a = nullptr;
Archetype* Switcher_a = nullptr;
Archetype* ContU_a = nullptr;
Archetype* ContD_a = nullptr;
Archetype* Raiser_a = nullptr;
Archetype* Door_a[colour_count] = {};
Archetype* ExDoor_a[colour_count] = {};
Archetype* ColourLock_a[colour_count] = {};
Archetype* CLockdown_a = nullptr;
Archetype* HappyDoor_a = nullptr;
Archetype* SadDoor_a = nullptr;

void ping(Map* map, GridRef cell, Entity& changed) {
    // Only the kinds that answer pings react to one (laser beams, which
    // re-trace): ping_archetype visits only the door cells where one of them
    // stands. A kind that comes to override e_cellmate_transformed must join
    // them (answers_pings and the two listener hooks), or door pings miss it.
    map->for_entities_at(cell, [&](Entity& e) { e.e_cellmate_transformed(changed); });
}

namespace {

// Where the condition doors that are pinged across the map stand, where the
// entities that answer pings stand, and the cells holding both, so that a
// ping visits those alone: a player is pinged for as it is added, and a map
// loaded with many players would otherwise visit every door once for each.
// The cells are known for one map at a time, the last one pinged: a door or
// a listener added to or removed from that map updates them, a ping of
// another map (told apart by its serial, not its address) finds them anew.
// They may name cells that no longer hold the door or the listener (a tile
// cleared without dying), where a ping does nothing, but never miss one that
// holds both: every door and listener is placed through on_add and leaves
// through on_die.
struct SweepOrder {
    bool operator()(GridRef a, GridRef b) const { return a.y != b.y ? a.y < b.y : a.x < b.x; }
};
using Cells = std::set<GridRef, SweepOrder>;

struct DoorCells {
    Cells doors;  // every door of the kind
    Cells heard;  // those that share their cell with a listener
};

struct KnownDoors {
    std::uint64_t map = 0;  // its serial: a map freed and another made in its place are two
    DoorCells customs, safety;
    std::map<GridRef, int, SweepOrder> listeners;  // how many stand in a cell (beams cross)
    unsigned long changes = 0;                     // counts every change of the cells
};
thread_local KnownDoors known;

bool is_known(const Map* map) { return map && map->serial() == known.map; }

std::vector<const Archetype*>& listener_kinds() {
    static std::vector<const Archetype*> kinds;
    return kinds;
}

DoorCells* cells_of(const Archetype* kind) {
    if (kind == Customs_a) return &known.customs;
    if (kind == Safety_a) return &known.safety;
    return nullptr;
}

// The doors of both kinds on the map (they are tiles) and its listeners.
void find_doors(Map* map) {
    known = KnownDoors{map->serial(), {}, {}, {}, known.changes + 1};
    const unsigned char customs = Customs_a->tile_index, safety = Safety_a->tile_index;
    const auto& kinds = listener_kinds();
    for (int i = 0; i < map->cell_count(); ++i) {
        Map::Cell& cell = map->cell_at_index(i);
        const GridRef g = map->get_cell_pos(cell);
        if (cell.has_tile() && cell.tile == customs) known.customs.doors.insert(g);
        if (cell.has_tile() && cell.tile == safety) known.safety.doors.insert(g);
        map->walk_entities(cell, [&](ListEntity& e) {
            if (std::find(kinds.begin(), kinds.end(), e.get_archetype()) != kinds.end()) ++known.listeners[g];
        });
    }
    for (DoorCells* k : {&known.customs, &known.safety})
        for (const auto& [g, count] : known.listeners)
            if (k->doors.contains(g)) k->heard.insert(g);
}

// A pinged door of the map `known` holds came or went.
void door_added(const Map* map, const Archetype* kind, GridRef g) {
    if (!is_known(map)) return;
    DoorCells* k = cells_of(kind);
    k->doors.insert(g);
    if (known.listeners.contains(g)) k->heard.insert(g);
    ++known.changes;
}

void door_died(const Map* map, const Archetype* kind, GridRef g) {
    if (!is_known(map)) return;
    DoorCells* k = cells_of(kind);
    k->doors.erase(g);
    k->heard.erase(g);
    ++known.changes;
}

}  // namespace

void answers_pings(const Archetype* kind) {
    auto& kinds = listener_kinds();
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
    known.map = 0;  // found anew, with this kind
}

void ping_listener_added(const Map* map, GridRef g) {
    if (!is_known(map)) return;
    if (known.listeners[g]++ == 0)
        for (DoorCells* k : {&known.customs, &known.safety})
            if (k->doors.contains(g)) k->heard.insert(g);
    ++known.changes;
}

void ping_listener_died(const Map* map, GridRef g) {
    if (!is_known(map)) return;
    const auto it = known.listeners.find(g);
    if (it == known.listeners.end()) return;
    if (--it->second == 0) {
        known.listeners.erase(it);
        known.customs.heard.erase(g);
        known.safety.heard.erase(g);
    }
    ++known.changes;
}

void ping_archetype(const Archetype* kind) {
    Map* map = Map::current();
    if (!map) return;
    DoorCells* k = cells_of(kind);
    if (!k) {
        MapUtils::for_all_entities(map, [&](Entity& e) {
            if (e.get_archetype() == kind) ping(map, e.get_position().square(), e);
        });
        return;
    }
    if (!is_known(map)) find_doors(map);
    // Only the doors that share their cell with a listener are visited, in
    // sweep order: the doors the full sweep would reach besides them have no
    // one to answer. The answers may add or remove doors and listeners further
    // on (a beam extinguished or extended): after a change the next cell is
    // looked up again, as the sweep would reach it. A cell found without the
    // door is forgotten (nothing was pinged, so nothing changed).
    auto it = k->heard.begin();
    while (it != k->heard.end()) {
        const GridRef g = *it;
        const unsigned long changes = known.changes;
        bool found = false;
        if (map->is_in_bounds(g))
            map->for_entities_at(g, [&](Entity& e) {
                if (e.get_archetype() != kind) return;
                found = true;
                ping(map, g, e);
            });
        // A ping of another map from within this one would have taken the
        // cells over: they are found again.
        if (!is_known(map)) find_doors(map);
        if (known.changes != changes) {
            it = k->heard.upper_bound(g);
        } else if (found) {
            ++it;
        } else {
            k->doors.erase(g);
            it = k->heard.erase(it);
            ++known.changes;
        }
    }
}

namespace {

// Turns every entity of the map whose kind has a partner in the table into
// that partner, in sweep order; each entity changes at most once.
template <std::size_t N>
void rewrite(Map* map, const std::pair<const Archetype*, const Archetype*> (&table)[N]) {
    MapUtils::for_all_entities(map, [&](Entity& e) {
        for (const auto& [from, to] : table)
            if (e.get_archetype() == from) {
                e.become(to);
                return;
            }
    });
}

// --- keys and the keyhole lock -------------------------------------------

class Key : public Item {
public:
    const Archetype* get_archetype() const override { return Key_a; }
};

// A wall that only a player carrying a key enters; the key is used up and
// the lock becomes floor.
class Lock : public Wall {
public:
    const Archetype* get_archetype() const override { return Lock_a; }
    bool e_can_enter(const GridMover& mover) const override {
        const auto* player = dynamic_cast<const Player*>(&mover);
        return player && player->inventory == Key_a;
    }
    bool e_is_floor(const GridMover& mover) const override { return e_can_enter(mover); }
    void e_enter(GridMover& mover) override {
        if (auto* player = dynamic_cast<Player*>(&mover)) player->clear_inventory();
        become(Floor_a);
    }
};

// --- condition doors -------------------------------------------------------

// A condition door pinged across the map whenever its state may change:
// the map's pinged doors know its cell while it stands.
class PingedDoor : public BaseDoor {
public:
    void on_add() override { door_added(get_map(), get_archetype(), position); }
    void on_die() override {
        const Map* map = get_map();
        const GridRef cell = position;
        BaseDoor::on_die();
        door_died(map, get_archetype(), cell);
    }
};

class Customs : public PingedDoor {
public:
    const Archetype* get_archetype() const override { return Customs_a; }
    bool is_open() const override {
        const Player* player = Player::get_instance(get_map());
        return !player || !player->inventory;
    }
};

class Safety : public PingedDoor {
public:
    const Archetype* get_archetype() const override { return Safety_a; }
    bool is_open() const override { return count_bullets(get_map()) == 0; }
};

// Open while the player stands on it or on one of its eight neighbours.
class HappyDoor : public BaseDoor {
public:
    const Archetype* get_archetype() const override { return HappyDoor_a; }
    bool is_open() const override { return player_near(); }
    void e_player_near() override { changed(); }
    void e_player_not_near() override { changed(); }

protected:
    bool player_near() const {
        const Map* map = get_map();
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                const GridRef g{position.x + dx, position.y + dy};
                if (map->is_in_bounds(g) && MapUtils::has(map, g, Player_a)) return true;
            }
        return false;
    }

private:
    void changed() {
        ping(get_map(), position, *this);
        happy_door_transformed.raise(*this);
    }
};

class SadDoor : public HappyDoor {
public:
    const Archetype* get_archetype() const override { return SadDoor_a; }
    bool is_open() const override { return !player_near(); }
};

// --- colour doors and colour locks -----------------------------------------

class ColourDoor : public Wall {};

template <int N>
class DoorN : public ColourDoor {
public:
    const Archetype* get_archetype() const override { return Door_a[N]; }
};

// An open colour door: floor in every respect, except that from rules
// version 9 nothing can be dropped onto it.
class ExColourDoor : public Floor {
public:
    bool e_will_accept_item() const override { return get_map()->version < 9; }
};

template <int N>
class ExDoorN : public ExColourDoor {
public:
    const Archetype* get_archetype() const override { return ExDoor_a[N]; }
};

// Shot (or excited), a colour lock is spent and opens every closed door of
// its colour on the map.
class ColourLock : public ShootableWall {
public:
    virtual void get_target(const Archetype*& closed, const Archetype*& open) const = 0;

    void on_shot() override {
        Map* map = get_map();
        const GridRef cell = position;
        const Archetype *closed = nullptr, *open = nullptr;
        get_target(closed, open);
        become(SpentColourLock_a);
        explode(map, cell, 3);
        colour_doors_opened.raise();
        const std::pair<const Archetype*, const Archetype*> table[] = {{closed, open}};
        rewrite(map, table);
    }
};

template <int N>
class LockN : public ColourLock {
public:
    const Archetype* get_archetype() const override { return ColourLock_a[N]; }
    void get_target(const Archetype*& closed, const Archetype*& open) const override {
        closed = Door_a[N];
        open = ExDoor_a[N];
    }
};

class SpentColourLock : public BaseFloor {
public:
    const Archetype* get_archetype() const override { return SpentColourLock_a; }
};

// Shot, closes every open colour door of every colour; it stays.
class CLockdown : public ShootableWall {
public:
    const Archetype* get_archetype() const override { return CLockdown_a; }
    void on_shot() override {
        doors_locked.raise();
        const std::pair<const Archetype*, const Archetype*> table[] = {
            {ExDoor_a[0], Door_a[0]}, {ExDoor_a[1], Door_a[1]}, {ExDoor_a[2], Door_a[2]}, {ExDoor_a[3], Door_a[3]}};
        rewrite(get_map(), table);
    }
};

// --- pegs and the switcher -------------------------------------------------

class PegU : public Wall {
public:
    const Archetype* get_archetype() const override { return PegU_a; }
    bool e_laser_abrupt() const override { return false; }
};

class PegD : public BaseFloor {
public:
    const Archetype* get_archetype() const override { return PegD_a; }
};

class Switcher : public ShootableWall {
public:
    const Archetype* get_archetype() const override { return Switcher_a; }
    void on_shot() override {
        pegs_swapped.raise();
        const std::pair<const Archetype*, const Archetype*> table[] = {{PegU_a, PegD_a}, {PegD_a, PegU_a}};
        rewrite(get_map(), table);
    }
};

// --- containers and the raiser ---------------------------------------------

// A container wall that bullets enter: the hit wall collapses at once and
// its standing orthogonal neighbours 2 ticks later each, so a collapse runs
// through every connected container wall. It is no shootable wall: a remote
// signal does not collapse it.
class ContU : public Wall {
public:
    const Archetype* get_archetype() const override { return ContU_a; }
    bool e_can_enter(const Bullet&) const override { return true; }
    void e_enter(Bullet& bullet) override {
        bullet.die();
        e_timer();
    }
    bool e_laser_abrupt() const override { return false; }

    void e_timer() override {
        Map* map = get_map();
        const GridRef c = position;
        for (const GridRef n : {GridRef{c.x - 1, c.y}, GridRef{c.x, c.y - 1}, GridRef{c.x, c.y + 1}, GridRef{c.x + 1, c.y}}) {
            if (!map->is_in_bounds(n)) continue;
            map->for_entities_at(n, [&](Entity& e) {
                if (e.get_archetype() == ContU_a) set_timer(map, n, 2, 0);
            });
        }
        become(ContD_a);
    }
};

class ContD : public BaseFloor {
public:
    const Archetype* get_archetype() const override { return ContD_a; }
};

// Shot, stands every collapsed container up again; collapses already armed
// still run their course.
class Raiser : public ShootableWall {
public:
    const Archetype* get_archetype() const override { return Raiser_a; }
    void on_shot() override {
        doors_locked.raise();
        const std::pair<const Archetype*, const Archetype*> table[] = {{ContD_a, ContU_a}};
        rewrite(get_map(), table);
    }
};

// --- registration ----------------------------------------------------------

template <template <int> class K, int... I>
void register_colours(Archetype* (&slots)[colour_count], const std::string& stem, const char* category,
                      std::integer_sequence<int, I...>) {
    ((slots[I] = register_tile<K<I>>((stem + std::to_string(I + 1)).c_str(), category)), ...);
}

struct Registration {
    Registration() {
        Key_a = register_item<Key>("Key", "Doors");
        Lock_a = register_tile<Lock>("Lock", "Doors");
        SpentColourLock_a = register_tile<SpentColourLock>("SpentColourLock", "Hidden");
        // The family's listeners are the first of both rule signals, and no
        // clearing of the signals drops them.
        get_inventory_changed_signal().subscribe_rule([](Player&) { ping_archetype(Customs_a); });
        get_bullet_safety_signal().subscribe_rule([](Map*, bool) { ping_archetype(Safety_a); });
        Customs_a = register_tile<Customs>("Customs", "Doors");
        Safety_a = register_tile<Safety>("Safety", "Doors");
        PegU_a = register_tile<PegU>("PegU", "Doors");
        PegD_a = register_tile<PegD>("PegD", "Doors");
        Switcher_a = register_tile<Switcher>("Switcher", "Doors");
        ContU_a = register_tile<ContU>("ContU", "Doors");
        ContD_a = register_tile<ContD>("ContD", "Hidden");
        Raiser_a = register_tile<Raiser>("Raiser", "Doors");
        const auto colours = std::make_integer_sequence<int, colour_count>{};
        register_colours<DoorN>(Door_a, "Door", "Doors", colours);
        register_colours<ExDoorN>(ExDoor_a, "ExDoor", "Hidden", colours);
        register_colours<LockN>(ColourLock_a, "Lock", "Doors", colours);
        CLockdown_a = register_tile<CLockdown>("CLockdown", "Doors");
        HappyDoor_a = register_tile<HappyDoor>("HappyDoor", "Doors");
        SadDoor_a = register_tile<SadDoor>("SadDoor", "Doors");
    }
} registration;

}  // namespace
}  // namespace qar::ent
