#pragma once
// The text level format: levels and test fixtures written by hand and
// compiled to "QARDQM" through the engine's own map writer. The format is
// described in assets/levels/README.md.
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Map.hpp"

namespace qar::levels {

// A fault in a text level, with the line it was found on (0 when it
// concerns the whole file).
struct LevelError : std::runtime_error {
    LevelError(int line, const std::string& what);
    int line;
};

struct TextLevel {
    std::unique_ptr<Map> map;
    std::string solution;  // the move string of the "solution" line, empty when none
    // For a built-in level the hub enters by a side: the solution from the
    // start that entering through each hub marker gives ("solution-from"
    // lines, by marker name).
    std::map<std::string, std::string> entrance_solutions;
};

// Builds the map a text level describes; throws LevelError.
TextLevel compile_level(const std::string& text);
// The "QARDQM" bytes of a text level.
std::string compile_level_bytes(const std::string& text);

// A text level that compiles back to the same map bytes.
std::string decompile_level(Map* map);

// One step of a move string: "R", "L", "U", "D" walk one move, "P" picks up
// or drops, "X" uses the carried item, "wN" waits N ticks.
struct Move {
    enum Kind { Up, Left, Down, Right, PickupDrop, UseItem, Wait } kind = Wait;
    int ticks = 0;  // for Wait
};
// Throws LevelError (line 0) for a word it does not know.
std::vector<Move> parse_moves(const std::string& moves);

}  // namespace qar::levels
