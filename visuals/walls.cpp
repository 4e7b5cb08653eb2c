// Walls and the pieces that join their neighbours: walls, pipe walls and
// bridges pick a mesh variant and a turn from a morph program; the entrance
// turns toward a floor; the force floors join into belts along their own
// direction over a pit; the half walls differ only by material.
#include <array>
#include <numbers>
#include <string>

#include "engine/Entity.hpp"
#include "engine/MapUtils.hpp"
#include "render/Material.hpp"
#include "render/drawing_state.hpp"
#include "render/view_state.hpp"
#include "visuals/families.hpp"
#include "visuals/morph.hpp"
#include "visuals/registry.hpp"
#include "visuals/resources.hpp"
#include "visuals/toolkit.hpp"

namespace qar::families {

namespace {

constexpr float pi = std::numbers::pi_v<float>;

const Archetype* kind(const char* name) { return Archetype::get(name); }

}  // namespace

void register_half_walls() {
    // Each of HWall1 to HWall5 gets its own MeshMat with material hwall-1 to hwall-5, and the
    // lambda captures that iteration's pointer.
    for (int i = 1; i <= 5; ++i) {
        const std::string name = "HWall" + std::to_string(i);
        MeshMat* half = with(shared.HalfCube.mesh, ("hwall-" + std::to_string(i)).c_str());
        def(name.c_str(), [half](const Entity*) {
            half->draw();
            draw_shadow(shared.mm_floor_SquareShadow, 2.0f);
        });
    }
}

void register_walls() {
    // Variants by the joining program's cases 0-4: four, three, two opposite,
    // two adjacent and one neighbour.
    MeshMat* wall[5];
    // Model ids are listed in case order, so wall[c] is the piece for case c.
    for (int c = 0; c < 5; ++c) wall[c] = load_model(std::array{544, 644, 646, 668, 661}[c]).mm;
    MeshMat* wall_end_1 = load_model(641).mm;
    MeshMat* wall_end_2 = load_model(647).mm;
    MeshMat* wall_alone = load_model(642).mm;
    MeshMat* pipe[5];
    for (int c = 0; c < 5; ++c) pipe[c] = load_model(std::array{645, 648, 636, 653, 672}[c]).mm;
    MeshMat* entrance = load_model(614).mm;
    MeshMat* vent = load_model(656).mm;
    // Walls also join entrances; AWall pipes join both pipes and plain walls.
    const CMorphProgram wall_morph = make_joining_program({kind("Wall"), kind("Entrance")});
    const CMorphProgram awall_morph = make_joining_program({kind("AWall"), kind("Wall")});

    MeshMat* floor = shared.Floor.mm;
    MeshMat* propeller = shared.VentPropellor.mm;
    MeshMat* square_shadow = shared.mm_floor_SquareShadow;
    MeshMat* round_shadow = shared.mm_floor_RoundShadow;

    def("Wall", [=](const Entity*) {
        int c = 0, j = 0;
        // c receives the case, and j is used below as the quarter turn for it.
        get_morph_result(wall_morph, c, j);
        if (c == morph_no_match) {
            // A wall on its own is a vent with a spinning fan.
            floor->draw();
            vent->draw();
            s_transform_stack.push();
            // pi * g_time spins the fan half a turn per second of g_time; the push and pop keep
            // the spin off the shadow.
            rotate_z(pi * g_time);
            propeller->draw();
            s_transform_stack.pop();
            draw_shadow(round_shadow, 1.25f);
            return;
        }
        if (c == morph_off) {
            wall_alone->draw();
        } else if (c == 0) {
            wall[0]->draw();
        } else {
            turn(j);
            if (c < 4) {
                wall[c]->draw();
            } else {
                // Wall ends come in three variants; two stand on floor.
                switch (entity_noise() % 3) {
                case 0: wall[4]->draw(); break;
                case 1: wall_end_1->draw(); floor->draw(); break;
                default: wall_end_2->draw(); floor->draw(); break;
                }
            }
        }
        draw_shadow(square_shadow, 2.0f);
    });

    const Archetype* floor_kind = kind("Floor");
    def("Entrance", [=](const Entity*) {
        floor->draw();
        if (g_draw_map) {
            // The three sides are tried in the order x+1, y-1, x-1, and the first with floor
            // decides: floor only at x-1 gives turn(1). With none of them floored, the entrance is
            // drawn unturned.
            const GridRef at = g_current_location;
            const struct {
                GridRef cell;
                int quarter_turn;
            } sides[] = {{{at.x + 1, at.y}, 3}, {{at.x, at.y - 1}, 2}, {{at.x - 1, at.y}, 1}};
            for (const auto& side : sides)
                if (MapUtils::has(g_draw_map, side.cell, floor_kind)) {
                    turn(side.quarter_turn);
                    break;
                }
        }
        entrance->draw();
    });

    def("AWall", [=](const Entity*) {
        int c = 0, j = 0;
        get_morph_result(awall_morph, c, j);
        floor->draw();
        // Unlike Wall, a negative case here draws the fan without spinning it, over the floor
        // already drawn.
        if (c < 0) {
            vent->draw();
            propeller->draw();
            draw_shadow(round_shadow, 1.25f);
            return;
        }
        // Case 0 stays unturned; pipe[c] is indexed directly, so c is 0 to 4 here.
        if (c > 0) turn(j);
        pipe[c]->draw();
    });

    MeshMat* frame = load_model(606).mm;
    def("Frame", [=](const Entity*) {
        floor->draw();
        frame->draw();
        draw_shadow(shared.mm_floor_FrameShadow, 2.0f);
    });

    MeshMat* crystal = MeshMat::get(shared.Wall.mesh, get_material("Crystal"));
    // The invisible wall shows only in the editor.
    def("IWall", [=](const Entity*) {
        floor->draw();
        if (g_edit_mode) crystal->draw();
    });
    def("VWall", [=](const Entity*) {
        floor->draw();
        crystal->draw();
    });
    def("Tunnel", [=](const Entity*) {
        // Outside the editor a tunnel draws nothing; inside it shows as a half-size floor.
        if (!g_edit_mode) return;
        scale(0.5f);
        floor->draw();
    });

    // Bridges: by cases as the walls; a crossing and straight runs vary by
    // cell noise.
    MeshMat* bridge_0 = load_model(543).mm;
    MeshMat* bridge_1 = load_model(549).mm;
    MeshMat* bridge_3 = load_model(551).mm;
    MeshMat* bridge_5 = load_model(571).mm;
    MeshMat* bridge_7 = load_model(567).mm;
    MeshMat* bridge_15 = load_model(639).mm;
    MeshMat* bridge_5_1 = load_model(620).mm;
    MeshMat* bridge_5_2 = load_model(630).mm;
    const CMorphProgram bridge_morph = make_joining_program({kind("Bridge")});
    // Set at registration, so draw_pit sees depth 2 both for a bridge itself and for a bridge as
    // the neighbour of another pit.
    Archetype::get("Bridge")->pit_depth = 2.0f;
    MeshMat* pit_wall = shared.PitWall.mm;
    MeshMat* pit_floor = shared.PitFloor.mm;
    def("Bridge", [=](const Entity*) {
        // The pit goes first; draw_pit ends with the top's translation restored, so the bridge
        // mesh sits at the cell's level.
        draw_pit(pit_wall, pit_floor);
        int c = 0, j = 0;
        get_morph_result(bridge_morph, c, j);
        switch (c) {
        case 0:
            // A crossing picks turn 0 or 1 from the noise parity.
            turn(entity_noise() % 2);
            bridge_15->draw();
            break;
        case 1:
            turn(j % 4);
            bridge_7->draw();
            break;
        case 2:
            // Noise mod 6 weights the straight runs: 0-1 give bridge_5, 2-3 give bridge_5_1, 5
            // gives bridge_5_2 at j, and 4 gives bridge_5_2 a half turn further. For example, j =
            // 1 with noise 10 gives 4 and turn 3.
            switch (entity_noise() % 6) {
            case 0:
            case 1: turn(j); bridge_5->draw(); break;
            case 2:
            case 3: turn(j); bridge_5_1->draw(); break;
            case 4: turn((j + 2) % 4); bridge_5_2->draw(); break;
            default: turn(j); bridge_5_2->draw(); break;
            }
            break;
        case 3:
            turn(j);
            bridge_3->draw();
            break;
        case 4:
            turn(j);
            bridge_1->draw();
            break;
        default: bridge_0->draw(); break;
        }
    });
}

void register_force_floors() {
    MeshMat* start = load_model(569).mm;
    MeshMat* mid = load_model(598).mm;
    MeshMat* end = load_model(650).mm;
    MeshMat* single = load_model(626).mm;
    MeshMat::get(shared.PitFloor.mesh, get_material("tiles.Suction"));  // its place in the flush order
    MeshMat* pit_wall = shared.PitWall.mm;
    MeshMat* pit_floor = shared.PitFloor.mm;

    const char* names[4] = {"ForceU", "ForceL", "ForceD", "ForceR"};
    for (int d = 0; d < 4; ++d) {
        Archetype* self = Archetype::get(names[d]);
        // Depth 2 matches Bridge, so a force floor next to a bridge gets no pit wall on that side,
        // while plain floor at depth 0 does.
        self->pit_depth = 2.0f;
        // A belt along the floor's own direction: the middle, the tail (the
        // run goes on ahead) and the head (it goes on behind).
        const Direction D(d);
        const GridRef ahead = D.to_gridref();
        const GridRef behind = (-D).to_gridref();
        const std::vector<const Archetype*> same{self};
        CMorphProgram program;
        // The case needing matches on both sides is listed first; a middle cell also meets each
        // one-sided case.
        program.cases.push_back({1, {{behind, same}, {ahead, same}}});
        program.cases.push_back({1, {{ahead, same}}});
        program.cases.push_back({1, {{behind, same}}});
        // Indexed by case: 0 is the middle, 1 the tail (start) and 2 the head (end).
        MeshMat* pieces[3] = {mid, start, end};
        def(names[d], [=](const Entity* e) {
            int c = 0, j = 0;
            get_morph_result(program, c, j);
            // The turn by d is popped before the pit, so the pit walls keep their own turns.
            s_transform_stack.push();
            turn(d);
            (c >= 0 ? pieces[c] : single)->draw();
            s_transform_stack.pop();
            // Without an entity the belt is drawn alone, without the pit.
            if (e) draw_pit(pit_wall, pit_floor);
        });
    }
}

}  // namespace qar::families
