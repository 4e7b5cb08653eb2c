#pragma once
// A hash of everything a tick can change on a map: every cell's floor bits,
// its tile's kind, every list entity's kind and stored record, every grid
// mover's move in progress, the order of the map's active lists, the
// counters and the random generator. Two runs that hash alike after every
// tick played the same game.
#include <cstdint>
#include <sstream>
#include <string>
#include <unordered_map>

#include "engine/Archetype.hpp"
#include "engine/GridMover.hpp"
#include "engine/Map.hpp"
#include "engine/SimpleTile.hpp"

namespace qar::test {

class Fnv {
public:
    void mix(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) byte(static_cast<unsigned char>(v >> (8 * i)));
    }
    void mix(const std::string& s) {
        mix(s.size());
        for (unsigned char c : s) byte(c);
    }
    std::uint64_t value() const { return h_; }

private:
    void byte(unsigned char c) {
        h_ ^= c;
        h_ *= 1099511628211ull;
    }
    std::uint64_t h_ = 1469598103934665603ull;
};

inline std::uint64_t state_hash(Map& map) {
    MapScope scope(&map);
    // Stored records depend on the file version being written; hash them as
    // the newest version writes them.
    const int file_version = g_map_version;
    g_map_version = 17;
    Fnv h;
    auto mix_ref = [&](GridRef g) {
        h.mix(static_cast<std::uint32_t>(g.x));
        h.mix(static_cast<std::uint32_t>(g.y));
    };
    auto mix_coord = [&](Coord c) {
        h.mix(static_cast<std::uint64_t>(c.x));
        h.mix(static_cast<std::uint64_t>(c.y));
    };
    mix_ref(map.get_size());
    mix_ref(map.get_origin());
    h.mix(static_cast<std::uint64_t>(map.version));
    for (int v : {map.bullets, map.diamonds, map.team1_tiles, map.team2_tiles, map.enemies})
        h.mix(static_cast<std::uint64_t>(v));
    std::ostringstream record;
    record << map.rng;
    h.mix(record.str());

    std::unordered_map<const Entity*, std::uint64_t> index;
    std::uint64_t next = 0;
    for (int i = 0; i < map.cell_count(); ++i) {
        Map::Cell& cell = map.cell_at_index(i);
        h.mix(static_cast<std::uint64_t>(cell.affectors | (cell.force << 8)));
        if (cell.has_tile()) {
            TileBinding tile(cell.tile, map.get_cell_pos(cell));
            h.mix(tile->get_archetype()->name);
        } else {
            h.mix(std::uint64_t{0});
        }
        cell.entities.for_each([&](ListEntity& e) {
            index[&e] = ++next;
            h.mix(e.get_archetype() ? e.get_archetype()->name : std::string("?"));
            h.mix(static_cast<std::uint64_t>(e.is_dead()));
            record.str("");
            e.save(record);
            h.mix(record.str());
            mix_coord(e.get_position());
            mix_ref(e.get_last_location());
            if (const GridMover* m = e.e_as_gm()) {
                mix_coord(m->move_start);
                mix_coord(m->delta);
                h.mix(static_cast<std::uint64_t>(m->orientation == Direction::nowhere ? 4 : m->orientation.angle()));
                h.mix(static_cast<std::uint64_t>(m->moving | (m->arrived << 1) | (m->ice_suppressed << 2)));
                h.mix(static_cast<std::uint64_t>(m->ticks_remaining));
                h.mix(static_cast<std::uint64_t>(m->ticks_per_move));
            }
        });
    }
    auto place = [&](const Entity* e) {
        const auto found = index.find(e);
        h.mix(found == index.end() ? std::uint64_t{0} : found->second);
    };
    // The orders of the active lists decide who goes first.
    map.movers.active.for_each([&](GridMover& m) { place(&m); });
    map.active_actors().for_each([&](Actor& a) { place(dynamic_cast<const Entity*>(&a)); });
    for (int i = 0; i < map.cell_count(); ++i) {
        h.mix(std::uint64_t{0xfeed});
        map.cell_at_index(i).incoming.for_each([&](GridMover& m) { place(&m); });
    }
    g_map_version = file_version;
    return h.value();
}

}  // namespace qar::test
