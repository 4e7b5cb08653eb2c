#include "campaign/Rooms.hpp"

#include <array>
#include <cstdlib>
#include <string>

#include "engine/Archetype.hpp"
#include "engine/GridMover.hpp"
#include "engine/Map.hpp"
#include "engine/MapUtils.hpp"
#include "shell/log.hpp"

namespace qar {

namespace {

const Archetype* kind(const std::string& name) { return Archetype::get(name); }

Map* map() { return Map::current(); }

EntityRef place(const std::string& name, GridRef cell) { return kind(name)->spawn(map(), cell); }

void place_all(const std::string& name, std::initializer_list<GridRef> cells) {
    for (GridRef c : cells) place(name, c);
}

// A grid mover placed and then turned.
void place_facing(const std::string& name, GridRef cell, Direction facing) {
    EntityRef e = place(name, cell);
    if (GridMover* mover = e->e_as_gm()) mover->set_orientation(facing);
}

// The doors of colour k (1-4) for this build: open ("ExDoor" + k) once the
// map holds an open door of that colour, else closed ("Door" + k).
struct Doors {
    std::string kind[5];
    Doors() {
        for (int k = 1; k <= 4; ++k) {
            const std::string open = "ExDoor" + std::to_string(k);
            kind[k] = MapUtils::has(map(), qar::kind(open)) ? open : "Door" + std::to_string(k);
        }
    }
    const std::string& operator[](int k) const { return kind[k]; }
};

// Clears a cell, sparing entities of the player's kind when asked.
void clear(GridRef cell, bool spare_player) {
    const Archetype* player = spare_player ? kind("Player") : nullptr;
    Map::Cell& c = map()->get_cell(cell);
    if (c.has_tile()) {
        TileBinding tile(c.tile, cell);
        if (tile->get_archetype() != player) tile->die();
    }
    map()->walk_entities(c, [&](ListEntity& e) {
        if (e.get_archetype() != player) e.die();
    });
}

// The 9 x 9 room both plain rooms share: a floor of radius r in a wall ring
// with "Safe" doorways in its sides, and "Suction" corridors between walls
// from the doorways out to distance 4.
void walled_room(int r, bool spare_player) {
    build_top();
    const int ring = r + 1;
    for (int y = -4; y <= 4; ++y) {
        for (int x = -4; x <= 4; ++x) {
            clear({x, y}, spare_player);
            const int ax = std::abs(x), ay = std::abs(y);
            const char* piece = nullptr;
            if (ax <= r && ay <= r)
                piece = "Floor";
            else if (ax <= ring && ay <= ring)
                piece = x == 0 || y == 0 ? "Safe" : "Wall";
            else if (ax <= ring)  // the corridors above and below
                piece = ax == 1 ? "Wall" : x == 0 ? "Suction" : nullptr;
            else  // the corridors to the sides
                piece = ay == 1 ? "Wall" : y == 0 ? "Suction" : nullptr;
            if (piece) place(piece, {x, y});
        }
    }
}

// The number of draws in [0, n] out of `tries` that fall below `limit`.
int draws_below(int tries, int n, int limit) {
    int count = 0;
    for (int i = 0; i < tries; ++i)
        if (draw(n) < limit) ++count;
    return count;
}

void reseed(const Hypercoord& path) { rng.seed(path.hash()); }

}  // namespace

void erase(GridRef cell) { clear(cell, false); }

void build_top() {
    for (int y = 5; y <= 9; ++y) {
        place("Wall", {-1, y});
        place("Wall", {1, y});
        place("Suction", {0, y});
    }
}

void small() { walled_room(1, false); }

void big() { walled_room(2, true); }

void sealed_end() {
    small();
    MapUtils::replace_one_per_cell(map(), kind("Floor"), kind("AWall"));
}

void start_room() {
    big();
    const Doors d;
    place(d[2], {-2, 1});
    place(d[1], {-2, 2});
    place(d[2], {-1, 1});
    place(d[4], {-1, 2});
    place(d[1], {1, 1});
    place(d[4], {1, 2});
    place(d[3], {2, 1});
    place(d[3], {2, 2});
    place_all("Wall", {{0, 1}, {0, 2}});
    place_all("Entrance", {{2, -3}, {0, 4}});
    // The corridor above gives way to the way out through the top entrance.
    for (int y = 5; y <= 9; ++y)
        for (int x = -1; x <= 1; ++x) erase({x, y});
    for (int x = -2; x <= 2; ++x) place("Floor", {x, 3});
    place_all("Wall", {{-3, 4}, {-2, 4}, {-1, 4}, {1, 4}, {2, 4}, {3, 4}});
}

void mine_field() {
    big();
    reseed(g_superstructure.coord);
    for (int y = -2; y <= 2; ++y)
        for (int x = -2; x <= 2; ++x)
            if (draw(2) == 0) place("Mine", {x, y});
}

void lr_room(const Hypercoord& path) {
    big();
    reseed(path);
    const std::uint32_t r = rng();
    int k;
    if (path.len() == 15)
        k = 3;
    else if (path.last_dir() == Direction::left)
        k = 1;
    else if (path.last_dir() == Direction::up)
        k = 2;
    else if (path.last_dir() == Direction::right)
        k = 4;
    else
        k = std::array{1, 2, 4, 3}[r >> 30];
    const bool open = MapUtils::has(map(), kind("ExDoor" + std::to_string(k)));
    place("Lock" + std::to_string(k), {0, 0});
    if (open)
        place("SpentColourLock", {0, 0});
    else
        place("Gun1U", {0, -1});
    place_all("Safe", {{-2, -2}, {-2, 2}, {2, -2}, {2, 2}});
    // Closing the doorways above and below: the room is passed from left to right.
    place_all("Wall", {{0, -3}, {0, 3}});
}

void small_enemy(const Hypercoord& path) {
    reseed(path);
    const int e = draw(2);
    small();
    if (e == 0)
        place("Mimic", {0, 0});
    else
        place(e == 1 ? "Flyer" : "RRunner", {-1, 0});
    const int len = path.len();
    if (len >= 5) {
        for (int y = -1; y <= 1; ++y)
            for (int x = -1; x <= 1; ++x)
                if (draw(8) <= len) place("Evom", {x, y});
    }
    if (e != 0 && len >= 4 && draw(8) <= len - 4) {
        erase({0, 0});
        place("Grill", {0, 0});
    }
}

void mini_flyers(const Hypercoord& path) {
    small();
    const int len = path.len();
    const char* centre = len >= 10 ? "Grill" : len >= 8 ? "Evom" : len >= 6 ? "Pit" : len >= 4 ? "Wall" : nullptr;
    if (centre) place(centre, {0, 0});
    const int n = len < 5 ? 1 : len <= 6 ? 2 : len <= 14 ? 3 : 4;
    static constexpr struct {
        GridRef cell;
        Direction facing;
    } flyers[] = {{{-1, -1}, Direction::up}, {{-1, 1}, Direction::right}, {{1, -1}, Direction::left}, {{1, 1}, Direction::down}};
    for (int i = 0; i < n; ++i) place_facing("Flyer", flyers[i].cell, flyers[i].facing);
}

void chasm(const Hypercoord& path) {
    big();
    reseed(path);
    for (int y = -2; y <= 2; ++y) {
        for (int x = -2; x <= 2; ++x) {
            // Off the middle row and column one draw of 0 in [0, 2] makes a
            // pit; on them it takes two.
            bool pit = draw(2) == 0;
            if (pit && (x == 0 || y == 0)) pit = draw(2) == 0;
            if (!pit) continue;
            erase({x, y});
            place("Pit", {x, y});
        }
    }
    const int n = draws_below(4, 16, path.len());
    const GridRef oscillators[] = {{-2, -2}, {-1, -1}, {1, 1}, {2, 2}};
    for (int i = 0; i < n; ++i) place("Oscillator", oscillators[i]);
}

void guard_station(const Hypercoord& path) {
    big();
    reseed(path);
    const Doors d;
    // Each corner's walker is walled in by three doors of one colour.
    static constexpr GridRef corners[] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (int k = 1; k <= 4; ++k) {
        const GridRef c = corners[k - 1];
        place_all(d[k], {{2 * c.x, c.y}, {c.x, 2 * c.y}, c});
    }
    place_all("RWalker", {{-2, -2}, {-2, 2}, {2, -2}, {2, 2}});
}

}  // namespace qar
