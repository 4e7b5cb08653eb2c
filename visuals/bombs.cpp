// Bombs and mines. A bomb looks the same from placing to exploding; its flash
// comes with the explosion time of its cell. The mine's light blinks.
#include <cmath>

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

bool carried(const Entity* e) { return e && e->get_archetype() == ent::Player_a; }

MeshMat* mm_Mine = nullptr;
MeshMat* mm_locklight = nullptr;
}  // namespace

void register_item_bomb() {
    MeshMat* bomb = load_model(615).mm;
    def("IBomb", [bomb](const Entity* e) {
        if (carried(e)) {
            scale(0.9f);
            bomb->draw();
            return;
        }
        bomb->draw();
        if (g_enable_shadows) shared.mm_floor_IBombShadow->draw();
    });
}

void register_tinted_bombs() {
    struct Tinted {
        const char* name;
        float r, g, b;
    };
    // The player's bomb in green or red.
    for (const Tinted& t : {Tinted{"TBomb", 0, 1, 0}, Tinted{"WBomb", 1, 0, 0}})
        def(t.name, [t](const Entity*) {
            g_color_mul.r = t.r;
            g_color_mul.g = t.g;
            g_color_mul.b = t.b;
            shared.PBomb.draw();
            g_color_mul.r = g_color_mul.g = g_color_mul.b = 1;
            shared.Floor.draw();
            draw_shadow(shared.mm_floor_BombShadow, 2.0f);
        });
}

void register_mines() {
    mm_Mine = load_model(547).mm;
    mm_locklight = MeshMat::get(shared.Floor.mesh, shared.mat_LockLight);
    // The light flashes once every 0.69 s for about 31 ms, each mine at its own phase.
    def("Mine", [](const Entity*) {
        shared.Floor.draw();
        mm_Mine->draw();
        const float phase = static_cast<float>(entity_noise() * (1.0 / 2147483648.0));
        const double v = std::sin(2.0 * static_cast<double>(1.2f * g_time + phase) * 3.7699113);
        if (v > 0.99) {
            lift(0.1f);
            mm_locklight->draw();
            lift(-0.1f);
        }
        draw_shadow(shared.mm_floor_RoundShadow, 0.45f);
    });
    def("IMine", [](const Entity* e) {
        if (!e) {
            shared.Floor.draw();
            mm_Mine->draw();
            draw_shadow(shared.mm_floor_RoundShadow, 0.45f);
            return;
        }
        mm_Mine->draw();
        draw_shadow(carried(e) ? shared.mm_floor_RoundShadowUnlit : shared.mm_floor_RoundShadow, 0.45f);
    });
}

}  // namespace qar::families
