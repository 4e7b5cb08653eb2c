#pragma once
// Morph programs: a small auto-tiling language. A program's cases are tried
// in order, each at up to four quarter turns; a case matches when every one
// of its conditions finds one of its kinds in the neighbouring cell at the
// turned offset. Walls, bridges and force floors pick a mesh variant and a
// quarter turn from the result.
#include <vector>

#include "engine/grid.hpp"

namespace qar {

class Archetype;
class Map;

struct CMorphCondition {
    GridRef offset;
    std::vector<const Archetype*> any_of;
};

struct CMorphCase {
    int rotations = 1;  // tried at quarter turns 0 .. rotations - 1
    std::vector<CMorphCondition> conditions;
};

struct CMorphProgram {
    std::vector<CMorphCase> cases;
};

// Morph results: a case of 0 or more with its rotation (0-3); no case matched
// (rotation left as it was); morphing off or nothing to look around (rotation 0).
constexpr int morph_no_match = -1;
constexpr int morph_off = -2;

// Runs the program at a cell of the map. Offsets turn counter-clockwise with
// the rotation, as the quarter-turn matrices turn models: rotation 1 reads
// offset (dx, dy) at (-dy, dx).
void morph_match(const Map* map, GridRef cell, const CMorphProgram& program, int& morph_case, int& rotation);

// The program's result at the current entity's cell of g_draw_map; morph_off
// when morphing is switched off or there is no current entity.
void get_morph_result(const CMorphProgram& program, int& morph_case, int& rotation);

// The five-case program of the auto-tiled pieces, every condition listing
// `kinds`: all four neighbours (case 0, one rotation), three (case 1), a
// straight run (case 2, two rotations), a corner (case 3), an end (case 4).
CMorphProgram make_joining_program(const std::vector<const Archetype*>& kinds);

}  // namespace qar
