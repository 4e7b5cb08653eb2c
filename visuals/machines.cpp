// Machines that react when shot and their inert sibling, the receiver, the
// gas floor and the collectibles with the places they leave.
#include <cmath>
#include <numbers>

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

constexpr double two_pi = 2 * std::numbers::pi;

// A phase in [0, 1) from the cell noise, in steps of 1/256; 0 without an entity.
float noise_phase(int steps) { return static_cast<float>(entity_noise() % steps) / static_cast<float>(steps); }

// The housing and its screen, drawn at once past the instance queues.
void def_machine(const char* name, MeshPartMat* screen) {
    def(name, [screen](const Entity*) {
        shared.Floor.draw();
        shared.m0->draw();
        screen->draw_immediate();
        draw_shadow(shared.mm_floor_SquareShadow, 2.0f);
    });
}

MeshMat* mm_hardball = nullptr;

// A ball circling above the floor, its colour cycling with it, one level
// sheet and four tumbling ones.
void draw_hardball() {
    const float a = static_cast<float>(static_cast<double>(2 * g_time) * 0.7853981633974483);
    const float sa = std::sin(a), ca = std::cos(a);
    scale(0.8f);
    lift(static_cast<float>(0.55 + 0.05 * sa));
    shift(static_cast<float>(0.05 * sa), static_cast<float>(0.05 * ca));
    set_rgb(0.2f, 0.7f + 0.3f * sa, 0.7f + 0.3f * ca);
    mm_hardball->draw();
    rotate_z(std::numbers::pi_v<float> * g_time);
    rotate_x(static_cast<float>(3.3615041393410787 * g_time));
    rotate_y(static_cast<float>(3.4871678454846706 * g_time));
    const float quarter = std::numbers::pi_v<float> / 2;
    for (int i = 0; i < 4; ++i) {
        s_transform_stack.push();
        if (i < 2)
            rotate_y(i == 0 ? quarter : -quarter);
        else
            rotate_x(i == 2 ? quarter : -quarter);
        mm_hardball->draw();
        s_transform_stack.pop();
    }
    g_color_mul = RGBA{};
}

}  // namespace

void register_machines_shot() {
    def_machine("Raiser", shared.screen_cont);
    def_machine("GrillM", shared.screen_grill);
    def_machine("CLockdown", shared.screen_clockdown);
    def_machine("ForceM", shared.screen_force);
}

void register_devices() {
    def_machine("CPU", part_of(shared.Machine.mesh, 1, get_material("ScreenRobotMimic")));
    def_machine("Machine0", shared.screen_blank);

    Material* coin_floor_mat = make_floor_material(496);
    MeshMat* coin_floor = MeshMat::get(shared.Floor.mesh, coin_floor_mat);
    MeshMat* coin = load_model(625).mm;
    MeshMat* coin_top = load_model(618).mm;
    // Each coin turns once a second, bobbing once per turn, at its own phase.
    def("Coin", [=](const Entity*) {
        coin_floor->draw();
        coin->draw();
        const double a = (noise_phase(256) + g_time) * two_pi;
        const float sa = static_cast<float>(std::sin(a));
        s_transform_stack.push();
        rotate_z(static_cast<float>(a));
        lift(0.05f * sa);
        coin_top->draw();
        s_transform_stack.pop();
        draw_shadow(shared.mm_floor_CoinShadow, 1.5f + 0.1f * sa);
    });
    def("ExCoin", [=](const Entity*) { coin_floor->draw(); });

    Model qcomp = load_model(655);
    part_of(qcomp.mesh, 0);  // its place in the flush order
    get_material("qcomp");
    def("QComp", [mm = qcomp.mm](const Entity*) { mm->draw(); });

    MeshMat* pea = load_model(616).mm;
    MeshMat* aura = with(shared.Floor.mesh, "PeaAura");
    MeshMat::get(shared.Floor.mesh, shared.mat_LaserWave);  // its place in the flush order
    // The aura rocks, smaller while the player carries the pea.
    def("Pea", [=](const Entity* e) {
        pea->draw();
        const float t2 = 2 * (noise_phase(256) + g_time);
        const float b = static_cast<float>(0.08267349149990744 * std::sin(t2 * 1.364112639006834));
        const float k = (e && e->get_archetype() == ent::Player_a) ? 0.38f : 0.87f;
        float m[16];
        mtx_rotate_z(m, b);
        for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) m[i] *= k;
        lift(0.02f);
        s_transform_stack.transform(m);
        aura->draw();
    });
}

void register_receiver() {
    MeshMat* receiver = load_model(555).mm;  // a mesh without parts
    def("Receiver", [receiver](const Entity*) {
        receiver->draw();
        shared.Floor.draw();
        draw_shadow(shared.mm_floor_SquareShadow, 2.0f);
    });
}

void register_collectibles() {
    mm_hardball = with(shared.Floor.mesh, "Hardball");
    def("ExHardball", [](const Entity*) { shared.Floor.draw(); });
    for (const char* name : {"Hardball", "ExPedestal"})
        def(name, [](const Entity*) {
            shared.Floor.draw();
            draw_hardball();
        });
    def("Pedestal", [](const Entity*) {
        shared.Floor.draw();
        lift(0.1f);
        shared.LockLight.draw();
    });
}

void register_gas() {
    MeshMat* smoke = with(shared.Floor.mesh, "Gas");
    // Two greenish layers sway slowly against each other.
    def("Evom", [smoke](const Entity* e) {
        shared.Floor.draw();
        float d = 0, e2 = 0, t = g_time;
        if (e) {
            const int n = entity_noise();
            d = static_cast<float>(n % 256) / 256;
            e2 = static_cast<float>(n % 512) / 512;
            t = g_time + d;
        }
        set_rgb(0.5f, 1.0f, 0.7f);
        scale(2.2f);
        const float t2 = 2 * t;
        rotate_z(static_cast<float>((0.01 * std::sin(t2 * 0.6283185307179586) + d) * two_pi));
        lift(0.25f);
        smoke->draw();
        rotate_z(static_cast<float>((0.009 * std::sin(t2 * -0.5340707511102649) + 0.5 * e2) * two_pi));
        shift(-0.1f + 0.2f * d, -0.1f + 0.2f * e2);
        lift(0.25f);
        smoke->draw();
        set_rgb(1, 1, 1);
    });
}

}  // namespace qar::families
