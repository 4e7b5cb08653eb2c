#pragma once
// Map files of crowds, written byte by byte: a map holds one player, and
// every player a loader adds kills the one before, so a file with many
// players cannot be saved from a map. Each cell of a square holds a tile,
// then the named list entities, whose records are empty, then the cell's
// share of the players (at rest, facing up, carrying nothing).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/MapFile.hpp"

namespace qar::test {

struct Crowd {
    int side = 1;                    // side x side cells, origin (0, 0)
    int players = 0;                 // spread evenly from the first cell on
    std::string tile = "Floor";      // in every cell
    std::string first;               // in the first cell instead, when not empty
    std::vector<std::string> extra;  // list kinds with empty records, in every cell
};

inline std::string crowd_bytes(const Crowd& c) {
    std::string b = "QARDQM";
    auto u8 = [&](unsigned v) { b.push_back(static_cast<char>(v & 0xff)); };
    auto u16 = [&](unsigned v) { u8(v), u8(v >> 8); };
    auto i32 = [&](std::int32_t v) {
        for (int i = 0; i < 4; ++i) u8(static_cast<std::uint32_t>(v) >> (8 * i));
    };
    auto text = [&](const std::string& s) { u8(static_cast<unsigned>(s.size())), b += s; };
    u8(current_map_version);
    u8(0);  // no metadata
    i32(c.side), i32(c.side), i32(0), i32(0);
    std::vector<std::string> names{c.tile, "Player"};
    if (!c.first.empty()) names.push_back(c.first);
    const unsigned first_extra = static_cast<unsigned>(names.size());
    names.insert(names.end(), c.extra.begin(), c.extra.end());
    u16(static_cast<unsigned>(names.size()));
    for (const std::string& n : names) text(n);
    const long long cells = static_cast<long long>(c.side) * c.side;
    long long placed = 0;
    for (long long i = 0; i < cells; ++i) {
        // The players left over the cells left (a cell holds at most 255
        // entries: the side must be large enough).
        const long long here = (c.players - placed + (cells - i) - 1) / (cells - i);
        placed += here;
        u8(static_cast<unsigned>(1 + here + static_cast<long long>(c.extra.size())));
        u16(i == 0 && !c.first.empty() ? 2 : 0);
        for (std::size_t k = 0; k < c.extra.size(); ++k) u16(first_extra + static_cast<unsigned>(k));
        for (long long p = 0; p < here; ++p) {
            u16(1);
            u8(0), u8(0);  // facing up, at rest
            i32(0), i32(0);  // no momentum
            u8(0), u8(0);  // carrying nothing, not phased
        }
    }
    text("341 341 341");
    return b;
}

}  // namespace qar::test
