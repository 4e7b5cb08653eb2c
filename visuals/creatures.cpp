// Enemies and creatures: drones, rolling cube robots, screen robots,
// rollers, the fish, the aircraft, the blob, the onion and the reactor. They
// show their facing by orient() and their motion by the wrapper's
// translation, and roll, spin and bob by their position or the clock.
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>

#include "engine/GridMover.hpp"
#include "engine/Map.hpp"
#include "render/Material.hpp"
#include "render/drawing_state.hpp"
#include "render/fx.hpp"
#include "render/view_state.hpp"
#include "visuals/families.hpp"
#include "visuals/registry.hpp"
#include "visuals/resources.hpp"
#include "visuals/toolkit.hpp"

namespace qar::families {

namespace {

constexpr float pi = std::numbers::pi_v<float>;

// A shadow decal at the top's own size.
void plain_shadow(MeshMat* decal) {
    if (g_enable_shadows) decal->draw();
}

void def_drone(const char* name, MeshMat* body, float spin) {
    def(name, [=](const Entity*) {
        orient();
        body->draw();
        s_transform_stack.push();
        rotate_z(-pi * spin * g_time);
        scale(1.5f);
        lift(0.7368421f + 0.005f * std::sin(8 * g_time));
        shared.mm_dronelight->draw();
        s_transform_stack.pop();
        draw_shadow(shared.mm_floor_RoundShadow, 1.1578947f);
    });
}

// While the first half of a move lasts, the robot marks the cell it is in
// with an explosion time, as the view's explosion hook does (0.7 s rule).
void mark_floor(const Entity& e) {
    const GridMover* gm = e.e_as_gm();
    if (!gm || !gm->moving || !g_draw_map) return;
    const float f = static_cast<float>(gm->ticks_per_move - gm->ticks_remaining) / gm->ticks_per_move;
    if (f >= 0.5f) return;
    const float T = 0.016666668f * gm->ticks_per_move;
    const float v = g_time + (f - 0.5f) * T - 0.5f;
    Map::CellView& view = g_draw_map->cell_view(e.get_position().square());
    if (static_cast<double>(v) - 0.7 > static_cast<double>(view.explosion_time)) view.explosion_time = v;
}

void def_rolling_cube(const char* name, Material* material) {
    MeshMat* cube = MeshMat::get(shared.Cube.mesh, material);
    def(name, [cube](const Entity* e) {
        transform_rolling_cube();
        if (e) mark_floor(*e);
        cube->draw();
    });
}

void def_screen_robot(const char* name, Mesh* robot, const char* screen) {
    MeshPartMat* body = part_of(robot, 0);
    MeshPartMat* face = part_of(robot, 1, get_material(screen));
    def(name, [=](const Entity*) {
        const float a = static_cast<float>(std::sin(3.141 * g_time));
        s_transform_stack.push();
        lift(0.05f * a);
        body->draw();
        face->draw();
        s_transform_stack.pop();
        draw_shadow(shared.mm_floor_RobotShadow, 1.8552631f + 0.14473684f * a);
    });
}

}  // namespace

void register_onion() {
    MeshMat* onion = load_model(562).mm;
    MeshMat* floor = shared.Floor.mm;
    // Nine shots stand round the onion, each breathing with its own phase.
    def("Onion", [=](const Entity* e) {
        if (e) floor->draw();
        onion->draw();
        if (!g_drawing_swatch) {
            lift(0.3f);
            for (int i = 0; i < 9; ++i) {
                const float r = static_cast<float>(0.4 + 0.02 * std::sin((8.0 * g_time + i * 0.11111111) * 6.282));
                const float a = i * 0.698f;
                const float u = r * std::sin(a), v = r * std::cos(a);
                shift(u, v);
                shared.mm_shot->draw();
                shift(-u, -v);
            }
        }
        draw_shadow(shared.mm_floor_RoundShadow, 1.25f);
    });
}

void register_creatures() {
    MeshMat* roller = load_model(563).mm;
    def("Oscillator", [=](const Entity* e) {
        s_transform_stack.push();
        if (e) rotate_x(e->get_position().y / 4096.0f);  // a radian per cell along y
        lift(0.5f);
        roller->draw();
        s_transform_stack.pop();
        draw_shadow(shared.mm_floor_CylinderShadow, 3.0f);
    });
    def("Oscillatrix", [=](const Entity* e) {
        s_transform_stack.push();
        turn(1);
        s_transform_stack.push();
        if (e) rotate_x(-e->get_position().x / 4096.0f);
        lift(0.5f);
        roller->draw();
        s_transform_stack.pop();
        draw_shadow(shared.mm_floor_CylinderShadow, 3.0f);
        s_transform_stack.pop();
    });

    MeshMat* twirlybob = load_model(548).mm;
    def("Twirlybob", [=](const Entity*) {
        orient();
        twirlybob->draw();
        plain_shadow(shared.mm_floor_RoundShadow);
    });
    // A diagonal mover has no facing.
    def("Diag", [=](const Entity*) {
        twirlybob->draw();
        plain_shadow(shared.mm_floor_RoundShadow);
    });

    Model police = load_model(621);
    shared.mm_dronelight = MeshMat::get(shared.Floor.mesh, get_material("star"));
    // The Warg is the drone in other colours: its own object over the same mesh
    // (kept here; a renderer started again makes a new one).
    static std::unique_ptr<MeshMat> warg_body;
    warg_body = std::make_unique<MeshMat>(police.mesh, nullptr);
    MeshMat* police1 = warg_body.get();
    police1->replace_material(get_material("Gem4"), get_material("Gem1"));
    police1->replace_material(get_material("chequer1"), get_material("chequer2"));
    def_drone("Drone", police.mm, 1.0f);
    def_drone("Warg", police1, -1.0f);

    MeshMat* core = load_model(627).mm;
    MeshMat* pipe = load_model(607).mm;
    MeshMat* floor = shared.Floor.mm;
    def("Goal", [=](const Entity*) {
        floor->draw();
        core->draw();
        pipe->draw();
        plain_shadow(shared.mm_floor_RoundShadow);
    });

    MeshMat* fish = load_model(570).mm;
    MeshMat* propeller = load_model(576).mm;
    def("Follower", [=](const Entity* e) {
        orient();
        lift(static_cast<float>(0.3 + 0.05 * std::sin(3.141 * g_time)));
        s_transform_stack.push();
        fish->draw();
        if (e) {
            // A phase of its own from the entity's identity.
            const int k = static_cast<int>((reinterpret_cast<std::uintptr_t>(e) >> 8) & 0xff);
            rotate_y(2 * pi * (k * 0.125f - g_time));
        }
        propeller->draw();
        s_transform_stack.pop();
    });

    MeshMat* aircraft = load_model(605).mm;
    def("Flyer", [=](const Entity* e) {
        orient();
        const float b = 0.05f * static_cast<float>(std::sin(3.141 * g_time));
        s_transform_stack.push();
        lift(b);
        aircraft->draw();
        s_transform_stack.pop();
        draw_shadow(shared.mm_floor_AircraftShadow, b + 2);
        if (e && g_frame_number % 6 == 0) fx_ember(e->get_position(), b);
    });

    def_rolling_cube("RWalker", get_material("Lava"));
    def_rolling_cube("RRunner", get_material("BorgCube"));
}

void register_screen_robots() {
    Mesh* robot = load_model(651).mesh;
    def_screen_robot("Mimic", robot, "ScreenRobotMimic");
    def_screen_robot("Antimimic", robot, "ScreenRobotAntimimic");
    def_screen_robot("Shy", robot, "ScreenRobotShy");
}

void register_negotiator() {
    // A blob that pulses, eight times slower as a preview.
    def("Negotiator", [](const Entity* e) {
        lift(0.3f);
        set_rgb(0.5f, 1.0f, 50.7f);
        const double q = e ? 1.0 : 0.125;
        scale(static_cast<float>(2.5373135 + 0.36842105 * std::sin(41.328948 * g_time * q)));
        shared.mm_blob->draw();
        set_rgb(1, 1, 1);
        if (e && g_frame_number % 17 == 0) fx_neg_ember(e->get_position());
    });
}

}  // namespace qar::families
