// The player, its computer-steered double, the items with a look of their
// own and the proximity bomb. The player shows its item by calling the
// item's own routine with itself as the entity, so every item routine is also
// the item's held look.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "engine/GridMover.hpp"
#include "engine/MapUtils.hpp"
#include "entities/doors.hpp"
#include "entities/lasers.hpp"
#include "entities/player.hpp"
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

// Replaces the top by the pure translation at which a carrier holds its
// item: 0.2 behind it against its facing, at height h. The item routine's
// wrapper adds the carrier's own translation.
void hold_behind(const Entity& carrier, float h) {
    const GridMover* gm = carrier.e_as_gm();
    const Direction facing = gm ? gm->orientation : Direction::nowhere;
    float* top = s_transform_stack.top();
    std::fill_n(top, 16, 0.0f);
    top[0] = top[5] = top[10] = top[15] = 1;
    top[12] = -0.2f * static_cast<float>(facing.x);
    top[13] = -0.2f * static_cast<float>(facing.y);
    top[14] = h;
}

// An item on an ammunition case: the case, its decoration, a small shadow.
template <class Decoration>
void def_ammo_item(const char* name, MeshMat* ammo_case, Decoration decoration) {
    def(name, [=](const Entity*) {
        ammo_case->draw();
        s_transform_stack.push();
        decoration();
        s_transform_stack.pop();
        draw_shadow(shared.mm_floor_RoundShadow, 0.45f);
    });
}

}  // namespace

void register_player() {
    Model player = load_model(628);
    MeshMat* aura = with(shared.Floor.mesh, "ProtectAura");
    MeshMat* phased = with(player.mesh, "player-phased");

    def("Player", [=, body = player.mm](const Entity* e) {
        const auto* p = dynamic_cast<const ent::Player*>(e);
        if (p && p->invisible) return;  // travelling through a tunnel
        if (p && p->is_protected()) {
            s_transform_stack.push();
            scale(1 + std::min(5 * (g_time - g_pickup_time), 1.0f));
            rotate_z(-pi * g_time);
            lift(0.1f);
            aura->draw();
            s_transform_stack.pop();
        }
        orient();
        ((p && p->is_phased()) ? phased : body)->draw();
        s_transform_stack.push();
        draw_shadow(shared.mm_floor_PlayerShadow, 2.0f);
        s_transform_stack.pop();
        if (!p || !p->inventory || !p->inventory->compiled) return;
        // The item hops during the 0.2 s after each pick-up or swap.
        const float d = g_time - g_pickup_time;
        const float h = 5 * d >= 1 ? 0.3f : 0.8f - 0.5f * (10 * d - 1) * (10 * d - 1);
        hold_behind(*p, h);
        draw_routine(p->inventory, p);
    });

    // The double always looks phased and always carries a key.
    def("AI", [=](const Entity* e) {
        orient();
        phased->draw();
        draw_shadow(shared.mm_floor_PlayerShadow, 2.0f);
        if (!e || !ent::Key_a || !ent::Key_a->compiled) return;
        hold_behind(*e, 0.3f);
        draw_routine(ent::Key_a, e);
    });

    MeshMat* ammo_case = load_model(566).mm;
    def_ammo_item("Missile", ammo_case, [] {
        scale(1 + 0.02f * std::sin(8 * g_time));
        lift(0.1f);
        shared.mm_shot->draw();
    });
    // Three shots circle the case about once a second.
    def_ammo_item("PGun", ammo_case, [] {
        scale(0.32894737f + 0.02f * std::sin(8 * g_time));
        lift(0.05263158f);
        for (float offset : {0.0f, 2.094f, 4.188f}) {
            const float a = 6.282f * g_time + offset;
            const float u = 0.078947365f * std::sin(a), v = 0.078947365f * std::cos(a);
            shift(u, v);
            shared.mm_shot->draw();
            shift(-u, -v);
        }
    });
    def_ammo_item("IWarg", ammo_case, [] {
        lift(0.1f);
        rotate_z(pi * g_time);
        shared.mm_dronelight->draw();
    });
}

void register_remote() {
    MeshMat* rc = load_model(560).mm;
    def("RC", [rc](const Entity*) {
        rc->draw();
        draw_shadow(shared.mm_floor_RoundShadow, 0.45f);
    });
}

void register_portable_mirrors() {
    MeshMat* base = load_model(552).mm;
    MeshMat* mirror = load_model(611).mm;
    // The backward mirror is the forward one a quarter turn round.
    for (int k : {0, 1}) {
        def(k == 0 ? "PMirFS" : "PMirBS", [=](const Entity*) {
            if (k != 0) turn(k);
            base->draw();
            mirror->draw();
            draw_shadow(shared.mm_floor_RoundShadow, 0.9160305f);
        });
    }
    MeshMat* rings = load_model(546).mm;
    MeshMat* rings_base = load_model(574).mm;
    def("PMirO", [=](const Entity*) {
        rings_base->draw();
        s_transform_stack.push();
        if (g_anim_time < 0.25f) {
            const double x = 8.0 * g_anim_time - 1;
            lift(static_cast<float>(0.25 * (1 - x * x)));
        }
        rings->draw();
        s_transform_stack.pop();
        draw_shadow(shared.mm_floor_RoundShadow, 0.9160305f);
    });
}

void register_manipulator() {
    shared.GunBody = load_model(572);
    shared.GunBarrel = load_model(637);
    MeshMat* manip = load_model(595).mm;
    shared.mat_gun1 = get_material("gun1");
    shared.mat_lasergun = get_material("lasergun");
    Material* joint = get_material("LaserJoint");
    Material* light_mat = get_material("PManipLight");
    shared.mm_laser_joint = MeshMat::get(shared.Floor.mesh, joint);
    MeshMat* light = MeshMat::get(shared.Floor.mesh, light_mat);
    // A laser through the cell shows two joints in place of the light.
    def("PManip", [=](const Entity*) {
        manip->draw();
        if (g_draw_map && MapUtils::has(g_draw_map, g_current_location, ent::LaserBeam_a)) {
            lift(0.35426008f);
            shared.mm_laser_joint->draw();
            lift(-0.26426008f);
            shared.mm_laser_joint->draw();
        } else {
            lift(0.09f);
            light->draw();
        }
        lift(-0.09f);
        draw_shadow(shared.mm_floor_PManipShadow, 2.0f);
    });
}

void register_proximity_bomb() {
    Material* lights_mat = get_material("PBombLights");
    shared.PBomb = load_model(596);
    MeshMat* bomb = shared.PBomb.mm;
    MeshMat* lights = MeshMat::get(shared.Floor.mesh, lights_mat);
    MeshMat* floor = shared.Floor.mm;
    // The lights show while the player is within reach: the 5 x 5 square
    // round the bomb less its corners.
    def("PBomb", [=](const Entity* e) {
        floor->draw();
        bomb->draw();
        const ent::Player* player = g_draw_map ? ent::Player::get_instance(g_draw_map) : nullptr;
        if (player && e) {
            const GridRef p = player->get_position().square();
            const GridRef k = current_cell();
            const int dx = std::abs(p.x - k.x), dy = std::abs(p.y - k.y);
            if (dx <= 2 && dy <= 2 && dx + dy <= 3) {
                lift(0.35f);
                lights->draw();
                lift(-0.35f);
            }
        }
        draw_shadow(shared.mm_floor_BombShadow, 2.0f);
    });
}

}  // namespace qar::families
