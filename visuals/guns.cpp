// Guns, laser pads, turrets and copiers (one maker each, by quarter turn),
// the bullets, the laser beam's pieces, the fixed mirrors and the phase
// shift item.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/Map.hpp"
#include "engine/SimpleTile.hpp"
#include "entities/bullet.hpp"
#include "entities/lasers.hpp"
#include "render/Material.hpp"
#include "render/drawing_state.hpp"
#include "render/view_state.hpp"
#include "visuals/families.hpp"
#include "visuals/registry.hpp"
#include "visuals/resources.hpp"
#include "visuals/toolkit.hpp"

namespace qar::families {

namespace {

constexpr float pi = std::numbers::pi_v<float>;

void set_rgb(float v) { g_color_mul.r = g_color_mul.g = g_color_mul.b = v; }

// The floor, the piece turned toward its direction, and its shadow. A
// recoiling gun kicks its barrel back along its axis for 0.3 s after a shot.
// A gun shows its way arrow on its body (`arrow` null: none).
template <class Piece>
void def_turned_piece(const char* name, int i, Piece* body, Piece* barrel, bool recoils, MeshMat* shadow,
                      MeshMat* arrow = nullptr) {
    MeshMat* floor = shared.Floor.mm;
    def(name, [=](const Entity*) {
        floor->draw();
        turn(i);
        body->draw();
        if (arrow) draw_way_arrow(arrow, 0.115f, 0.7f);
        if (recoils && g_anim_time < 0.3f) {
            const float r = 0.1f * std::sin(-3.3333333f * pi * g_anim_time);
            const Direction d(i);
            shift(d.x * r, d.y * r);
            barrel->draw();
            shift(-d.x * r, -d.y * r);
        } else {
            barrel->draw();
        }
        draw_shadow(shadow, 2.0f);
    });
}

void def_gun_family(const char* const names[4], MeshMat* body, MeshMat* barrel, bool recoils) {
    for (int i = 0; i < 4; ++i)
        def_turned_piece(names[i], i, body, barrel, recoils, shared.mm_floor_GunShadow, shared.mm_way_arrow);
}

// The corner piece's turn for (back, out), by 4 angle(back) + angle(out);
// -1 where the two directions make no corner.
constexpr int corner_turn[16] = {-1, 2, -1, 1, 2, -1, 3, -1, -1, 3, -1, 0, 1, -1, 0, -1};

// Whether something in the beam's last cell stops it at the cell's face.
bool stops_at_face(GridRef cell) {
    if (!g_draw_map) return false;
    const Map::Cell& c = g_draw_map->get_cell(cell);
    if (c.has_tile()) {
        TileBinding tile(c.tile, cell);
        if (tile->e_laser_abrupt()) return true;
    }
    bool abrupt = false;
    c.entities.for_each([&](const Entity& e) { abrupt = abrupt || e.e_laser_abrupt(); });
    return abrupt;
}

}  // namespace

void register_shots() {
    // One pulsing sprite 0.3 above the floor; phased bullets in their own material.
    for (const char* name : {"Bullet", "CrazyBullet"})
        def(name, [](const Entity* e) {
            scale(1 + 0.2f * std::sin(16 * g_time));
            lift(0.3f);
            const auto* bullet = dynamic_cast<const ent::Bullet*>(e);
            (bullet && bullet->is_phased() ? shared.mm_shot_s : shared.mm_shot)->draw();
        });
}

void register_fixed_mirrors() {
    MeshMat* bezel = load_model(557).mm;
    MeshMat* kernel = load_model(583).mm;
    def("Sw", [=](const Entity*) {
        bezel->draw();
        s_transform_stack.push();
        rotate_z(-pi * g_time);
        kernel->draw();
        s_transform_stack.pop();
        draw_shadow(shared.mm_floor_RoundShadow, 0.68421054f);
    });

    Model mirror = load_model(632);
    MeshMat* base = load_model(609).mm;
    MeshMat* silvered = with(mirror.mesh, "Mirror-s");
    MeshMat* floor = shared.Floor.mm;
    struct Mirror {
        const char* name;
        int quarter_turn;
        MeshMat* glass;
    };
    // The mirror sinks to let a mover through.
    for (const Mirror& m : {Mirror{"MirFS", 0, mirror.mm}, Mirror{"MirBS", 1, mirror.mm},
                            Mirror{"MirFSS", 0, silvered}, Mirror{"MirBSS", 1, silvered}}) {
        def(m.name, [m, base, floor](const Entity*) {
            floor->draw();
            if (m.quarter_turn) turn(m.quarter_turn);
            base->draw();
            lift(shy());
            m.glass->draw();
        });
    }
}

void register_guns() {
    static const char* const guns[4] = {"GunU", "GunL", "GunD", "GunR"};
    def_gun_family(guns, shared.GunBody.mm, shared.GunBarrel.mm, true);
    static const char* const single[4] = {"Gun1U", "Gun1L", "Gun1D", "Gun1R"};
    def_gun_family(single, MeshMat::get(shared.GunBody.mesh, shared.mat_gun1),
                   MeshMat::get(shared.GunBarrel.mesh, shared.mat_gun1), false);
    static const char* const pads[4] = {"LasU", "LasL", "LasD", "LasR"};
    def_gun_family(pads, MeshMat::get(shared.GunBody.mesh, shared.mat_lasergun),
                   MeshMat::get(shared.GunBarrel.mesh, shared.mat_lasergun), false);

    shared.mat_LaserWave = get_material("LaserWave");
    MeshMat* wave = MeshMat::get(shared.Floor.mesh, shared.mat_LaserWave);
    MeshMat* turret = load_model(664).mm;
    MeshMat* floor = shared.Floor.mm;
    // Rings grow out of the front face and fade over the last fifth of their life.
    static const char* const turrets[4] = {"TurU", "TurL", "TurD", "TurR"};
    for (int i = 0; i < 4; ++i)
        def(turrets[i], [=](const Entity*) {
            floor->draw();
            s_transform_stack.push();
            turn(i);
            rotate_x(pi / 2);
            const Direction d(i);
            shift(0.5f * d.x, 0.5f * d.y);
            lift(0.24f);
            for (int j = 0; j < 3; ++j) {
                const double x = 0.92105263f * g_time + j / 3.0;
                const float f = static_cast<float>(x - std::floor(x));
                s_transform_stack.push();
                scale(0.64473683f * f);
                set_rgb(5 * std::min(std::max(1 - f, 0.0f), 0.2f));
                wave->draw();
                s_transform_stack.pop();
            }
            set_rgb(1);
            s_transform_stack.pop();
            s_transform_stack.push();
            turn(i);
            turret->draw();
            s_transform_stack.pop();
            draw_shadow(shared.mm_floor_TurretShadow, 2.0f);
        });

    MeshMat* straight = load_model(556).mm;
    MeshMat* end = load_model(587).mm;
    MeshMat* corner = load_model(631).mm;
    def("LaserBeam", [=](const Entity* e) {
        const auto* beam = dynamic_cast<const ent::LaserBeam*>(e);
        if (!g_enable_morphing || !beam) {
            straight->draw();
            return;
        }
        if (beam->out == Direction::nowhere) {
            if (stops_at_face(beam->location)) return;
            turn(beam->back.angle());
            end->draw();
        } else if (beam->out == -beam->back) {
            turn(beam->out.x != 0 ? 1 : 0);
            straight->draw();
        } else {
            const int t = corner_turn[4 * beam->back.angle() + beam->out.angle()];
            if (t < 0) return;  // a beam leaving toward its own source
            turn(t);
            corner->draw();
        }
    });
}

void register_copiers() {
    static const char* const copiers[4] = {"CopierR", "CopierD", "CopierL", "CopierU"};
    for (int i = 0; i < 4; ++i)
        def_turned_piece(copiers[i], i, shared.m0, shared.m1_ScreenCopy, false, shared.mm_floor_SquareShadow);
}

}  // namespace qar::families
