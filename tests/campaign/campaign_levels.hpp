#pragma once
// Small text levels for the quest, unlock and endless-level tests, made of
// the catalogue's own kinds, and what a test reads back from them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Archetype.hpp"
#include "engine/Map.hpp"
#include "entities/levels/TextLevel.hpp"

namespace qar::test {

inline std::unique_ptr<Map> make_map(const std::string& text) { return levels::compile_level(text).map; }

// The kinds in a cell, tile first: "Floor Player"; "" for an empty cell.
inline std::string cell(Map* map, GridRef g) {
    std::string out;
    map->for_entities_at(g, [&](Entity& e) {
        if (!out.empty()) out += ' ';
        out += e.get_archetype()->name;
    });
    return out;
}

// Every cell from (x0, y1) on the top row to (x1, y0) on the bottom row, one
// line per row, cells separated by " | ".
inline std::string picture(Map* map, int x0, int y0, int x1, int y1) {
    std::string out;
    for (int y = y1; y >= y0; --y) {
        for (int x = x0; x <= x1; ++x) out += (x > x0 ? " | " : "") + cell(map, {x, y});
        out += "\n";
    }
    return out;
}

// Stdout captured for one scope: the log writes there too.
struct Captured {
    Captured() { testing::internal::CaptureStdout(); }
    std::string text() {
        if (!done_) out_ = testing::internal::GetCapturedStdout();
        done_ = true;
        return out_;
    }
    ~Captured() { text(); }

private:
    bool done_ = false;
    std::string out_;
};

}  // namespace qar::test
