// One-way gates, swapping pegs, teleport pads, the warp, the team floors and
// the machines that show the peg state. Gates, pegs and team floors move from
// their previous pose to the new one after the view stamps their cell.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/Entity.hpp"
#include "engine/MapUtils.hpp"
#include "entities/blocks.hpp"
#include "render/Material.hpp"
#include "render/drawing_state.hpp"
#include "render/shaders.hpp"
#include "render/view_state.hpp"
#include "visuals/families.hpp"
#include "visuals/registry.hpp"
#include "visuals/resources.hpp"
#include "visuals/toolkit.hpp"

namespace qar::families {

namespace {

constexpr float pi = std::numbers::pi_v<float>;
constexpr float path_depth = 0.32894737f;  // 5 / 15.2

struct Tint {
    float r, g, b;
};
constexpr Tint tint_cont{0.3f, 0.5f, 0.3f};
constexpr Tint tint_peg{0.2f, 0.2f, 0.4f};
constexpr Tint tint_tpeg{0.6f, 0.4f, 0.4f};

// A grid mover other than an FBlock in the drawn entity's cell holds a peg down.
bool peg_blocked() {
    if (!s_current_entity || !g_draw_map) return false;
    return MapUtils::has(g_draw_map, current_cell(), shy_present(false));
}

// The path of a gate sunk by `depth` (0 flush, 1 down) and darkened with it.
void draw_gate_path(MeshMat* path, float down) {
    const float drop = -path_depth * down;
    lift(drop);
    set_rgb(1 - 0.6f * down, 1 - 0.6f * down, 1 - 0.595f * down);
    path->draw();
    set_rgb(1, 1, 1);
    lift(-drop);
}

void def_one_way(const char* name, int k, bool open, MeshMat* ground, MeshMat* path) {
    def(name, [=](const Entity*) {
        const float t = g_anim_time;
        float down;
        if (open) {
            down = std::min(15.2f * t, 1.0f);
        } else {
            // Rises with a wobble that dies out over two cosine periods.
            const float a = 2.814815f * t;
            const float b = a > 1 ? 1 : (a - 1) * std::cos(static_cast<float>(static_cast<double>(a) * 12.56636)) + 1;
            down = 1 - b;
        }
        turn(k);
        ground->draw();
        draw_gate_path(path, down);
        if (!open) draw_shadow(shared.mm_floor_OneWayShadow, 2.0f);
    });
}

// The bounce of a peg's move, 1/3 s long.
float peg_bounce(float t, float rest) {
    if (3 * t > 1) return rest;
    return (0.45f - 1.3499999f * t) * std::cos(3 * t * 12.56636f) + rest;
}

void def_peg_pair(const char* up, const char* down, MeshMat* peg, Tint tint) {
    MeshMat* container = shared.PegContBase.mm;
    def(up, [=](const Entity*) {
        const float t = g_anim_time;
        const float s = peg_bounce(t, -0.45f);
        const float f = std::clamp(12 * t, 0.0f, 1.0f);
        container->draw();
        lift(peg_blocked() ? -0.55f : -0.55f - s);
        set_rgb(1 + (tint.r - 1) * (1 - f), 1 + (tint.g - 1) * (1 - f), 1 + (tint.b - 1) * (1 - f));
        peg->draw();
        set_rgb(1, 1, 1);
    });
    def(down, [=](const Entity*) {
        const float t = g_anim_time;
        const float s = peg_blocked() ? -0.55f : peg_bounce(t, -0.55f);
        const float f = std::clamp(12 * t, 0.0f, 1.0f);
        container->draw();
        lift(s);
        set_rgb(1 + (tint.r - 1) * f, 1 + (tint.g - 1) * f, 1 + (tint.b - 1) * f);
        peg->draw();
        set_rgb(1, 1, 1);
    });
}

// A machine housing with its screen, drawn at once.
void def_screen_machine(const char* name, MeshPartMat* (*screen)()) {
    MeshMat* floor = shared.Floor.mm;
    def(name, [=](const Entity*) {
        floor->draw();
        shared.m0->draw();
        screen()->draw_immediate();
        draw_shadow(shared.mm_floor_SquareShadow, 2.0f);
    });
}

}  // namespace

void register_one_ways() {
    MeshMat* ground = load_model(629).mm;
    MeshMat* path = load_model(578).mm;
    const char* const open[4] = {"OneWayOL", "OneWayOD", "OneWayOR", "OneWayOU"};
    const char* const closed[4] = {"OneWayCL", "OneWayCD", "OneWayCR", "OneWayCU"};
    for (int k = 0; k < 4; ++k) def_one_way(open[k], k, true, ground, path);
    for (int k = 0; k < 4; ++k) def_one_way(closed[k], k, false, ground, path);
}

void register_pegs() {
    shared.PegContBase = load_model(545);
    MeshMat* cont = load_model(604).mm;
    MeshMat* peg = load_model(619).mm;
    MeshMat* twall = load_model(577).mm;
    shared.HappyContPeg = load_model(674);
    def_peg_pair("ContU", "ContD", cont, tint_cont);
    def_peg_pair("PegU", "PegD", peg, tint_peg);
    def_peg_pair("TWall", "ExTWall", twall, tint_tpeg);
}

void register_teleports() {
    Material* ice = get_material("tiles.Ice");
    struct Pad {
        const char* name;
        const char* ice_name;
        float a, b, r, g, bl;
    };
    static const Pad pads[] = {
        {"T1In", "IceT1In", 0, 1, 0, 0.5f, 1},     {"T1Out", "IceT1Out", 0, -1, 0.2f, 0.5f, 1},
        {"T2In", "IceT2In", 1, 1, 0, 0.9f, 0.1f},  {"T2Out", "IceT2Out", 1, -1, 0, 0.9f, 0.1f},
        {"T3In", "IceT3In", 2, 1, 1, 0.4f, 0.1f},  {"T3Out", "IceT3Out", 2, -1, 1, 0.4f, 0.1f},
        {"TRR", "IceTRR", 3, 1, 0.9f, 0.9f, 0.9f},
    };
    for (const Pad& p : pads) {
        // A sender shows a steady dot in its middle, a receiver a steady rim:
        // the two ends of a pair tell themselves apart without the animation.
        Material* look = make_teleport_material(p.a, p.b, p.r, p.g, p.bl);
        bind_uniform(look, g_u_teleport_flags_uniform, p.a, p.b, p.b, 0);
        MeshMat* pad = MeshMat::get(shared.Floor.mesh, look);
        MeshMat* ice_floor = MeshMat::get(shared.Floor.mesh, ice);
        for (MeshMat* under : {shared.Floor.mm, ice_floor})
            def(under == ice_floor ? p.ice_name : p.name, [under, pad](const Entity*) {
                under->draw();
                lift(0.05f);
                pad->draw();
            });
    }
}

void register_switcher() {
    def_screen_machine("Switcher", [] { return g_pegs_swapped ? shared.screen_flip2 : shared.screen_flip; });
}

void register_team_turner() {
    def_screen_machine("TeamTurner", [] { return shared.screen_swap; });
}

void register_warp() {
    MeshMat* warp = load_model(584).mm;
    MeshMat* aura = with(shared.Floor.mesh, "WarpAura");
    def("Warp", [=](const Entity*) {
        warp->draw();
        lift(0.02f);
        aura->draw();
    });
}

void register_team_floors() {
    MeshMat* floor = load_model(565).mm;
    MeshMat* button = load_model(564).mm;
    // A Team1 button settles upright (a full turn), a Team2 button upside
    // down; turning into the other team flips it in 1/3 s. Team2 is tinted
    // orange, so the teams are told apart from above.
    for (float base : {pi, 0.0f}) {
        const bool team_1 = base != 0;
        def(team_1 ? "Team1" : "Team2", [=](const Entity* e) {
            if (!team_1) set_rgb(1.0f, 0.5f, 0.15f);
            s_transform_stack.push();
            if (e) turn(entity_noise() % 4);
            floor->draw();
            s_transform_stack.pop();
            const float angle = static_cast<float>(std::min(3 * g_anim_time, 1.0f) * std::numbers::pi + base);
            s_transform_stack.push();
            rotate_y(angle);
            button->draw();
            s_transform_stack.pop();
            set_rgb(1, 1, 1);
        });
    }
}

}  // namespace qar::families
