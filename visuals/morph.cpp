/*
 * Runs morph programs: morph_match scans cases and rotations against a cell's neighbours,
 * get_morph_result applies it at the current entity's square unless morphing is off, and
 * make_joining_program builds the five-case joining table.
 */
#include "visuals/morph.hpp"

#include "engine/Entity.hpp"
#include "engine/MapUtils.hpp"
#include "render/drawing_state.hpp"
#include "render/view_state.hpp"

namespace qar {

// Cases are tried in list order, each at rotations from 0 upward, and the first pair whose
// conditions all hold is returned, so an earlier case always wins. A case with no conditions
// matches at rotation 0, and a condition with an empty any_of never holds.
void morph_match(const Map* map, GridRef cell, const CMorphProgram& program, int& morph_case, int& rotation) {
    for (int i = 0; i < static_cast<int>(program.cases.size()); ++i) {
        const CMorphCase& c = program.cases[i];
        for (int j = 0; j < c.rotations; ++j) {
            Direction turn(j);
            const int e = turn.x, f = turn.y;
            bool all = true;
            for (const CMorphCondition& cond : c.conditions) {
                const int dx = cond.offset.x, dy = cond.offset.y;
                GridRef tested{cell.x + dx * f + dy * e, cell.y + dy * f - dx * e};
                bool present = false;
                for (const Archetype* a : cond.any_of)
                    if (MapUtils::has(map, tested, a)) {
                        present = true;
                        break;
                    }
                if (!present) {
                    all = false;
                    break;
                }
            }
            if (all) {
                morph_case = i;
                rotation = j;
                return;
            }
        }
    }
    morph_case = morph_no_match;
}

void get_morph_result(const CMorphProgram& program, int& morph_case, int& rotation) {
    if (!g_enable_morphing || !s_current_entity) {
        morph_case = morph_off;
        rotation = 0;
        return;
    }
    morph_match(g_draw_map, s_current_entity->get_position().square(), program, morph_case, rotation);
}

CMorphProgram make_joining_program(const std::vector<const Archetype*>& kinds) {
    auto cond = [&](int dx, int dy) { return CMorphCondition{{dx, dy}, kinds}; };
    CMorphProgram p;
    // The cases run from most neighbours to fewest so a fuller case wins. For example, a cell with
    // neighbours only at (0,-1) and (0,1) fails cases 0 and 1 at every rotation, since they need
    // four and three neighbours, and then matches case 2 at rotation 0.
    p.cases.push_back({1, {cond(-1, 0), cond(1, 0), cond(0, -1), cond(0, 1)}});
    p.cases.push_back({4, {cond(0, -1), cond(-1, 0), cond(0, 1)}});
    p.cases.push_back({2, {cond(0, -1), cond(0, 1)}});
    p.cases.push_back({4, {cond(0, 1), cond(-1, 0)}});
    p.cases.push_back({4, {cond(0, 1)}});
    return p;
}

}  // namespace qar
