// Doors, locks, keys and gems. A closed kind and its opened kind ("Door1"
// and "ExDoor1") have a routine each; together they show the change, timed
// from the cell's view time stamp. The colours differ only by materials and
// are made by one maker each.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/Entity.hpp"
#include "engine/Map.hpp"
#include "engine/MapUtils.hpp"
#include "entities/blocks.hpp"
#include "entities/doors.hpp"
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

// Rises from 0 at t = 0 to 1 at t = 1 through two damped swings.
float settle(float t) {
    if (t > 1) return 1;
    return (t - 1) * std::cos(static_cast<float>(12.56636 * t)) + 1;
}

// Whether a grid mover stands in the drawn entity's cell; an FBlock counts
// only when asked. Only with an entity in a drawn map.
bool mover_in_cell(bool fblocks_count) {
    if (!s_current_entity || !g_draw_map) return false;
    return MapUtils::has(g_draw_map, current_cell(), shy_present(fblocks_count));
}

const ent::Player* drawn_player() { return g_draw_map ? ent::Player::get_instance(g_draw_map) : nullptr; }

void set_rgb(float v) { g_color_mul.r = g_color_mul.g = g_color_mul.b = v; }

void def_counter_lock(const char* closed, const char* opened, MeshPartMat* base0, MeshPartMat* base1,
                      MeshPartMat* cover0, MeshPartMat* cover1) {
    def(closed, [=](const Entity*) {
        base0->draw();
        base1->draw();
        cover0->draw();
        cover1->draw();
        draw_shadow(shared.mm_floor_SquareShadow, 2.0f);
    });
    // The cover flips into the floor and brings the plain base up.
    def(opened, [=](const Entity*) {
        const float t = 3 * g_anim_time;
        if (t >= 1) {
            base0->draw();
            base1->draw();
            return;
        }
        const float a = (1 - t) * std::cos(6.28318f * t);
        s_transform_stack.push();
        rotate_x(-a * pi);
        base0->draw();
        base1->draw();
        s_transform_stack.pop();
        s_transform_stack.push();
        rotate_x((1 - a) * pi);
        cover0->draw();
        cover1->draw();
        s_transform_stack.pop();
    });
}

// A gem floating over a circular pit, bobbing out of phase by cell.
void def_colour_lock(const char* name, Mesh* base, Mesh* gem_mesh, const char* gem, const char* pit) {
    MeshPartMat* pit_part = part_of(base, 0, get_material(pit));
    MeshPartMat* rim = part_of(base, 1);
    MeshMat* gem_mm = with(gem_mesh, gem);
    def(name, [=](const Entity*) {
        const double phase = entity_noise() * (1.0 / 2147483648.0);
        const float bob = static_cast<float>(0.15 * std::sin((g_time * 0.5 + phase) * 6.282));
        pit_part->draw();
        rim->draw();
        lift(bob);
        gem_mm->draw();
    });
}

// A closed door rises out of its pit; the opened door sinks into it.
void def_colour_door(const char* closed, const char* opened, Mesh* door, MeshMat* plain_base, Mesh* base_mesh,
                     const char* gem, const char* pit) {
    MeshMat* base = with(base_mesh, pit);
    MeshPartMat* inner = part_of(door, 1, get_material(gem));
    MeshPartMat* shell = part_of(door, 0, get_material("Gem5"));
    def(closed, [=](const Entity*) {
        base->draw();
        const float k = settle(3 * g_anim_time);
        lift(mover_in_cell(true) ? -0.8f : (1 - k) * -0.8f);
        inner->draw();
        shell->draw();
    });
    def(opened, [=](const Entity*) {
        plain_base->draw();
        const float t = 3 * g_anim_time;
        float sink;
        if (t > 1)
            sink = -0.8f;
        else if (g_draw_map && MapUtils::has_item(g_draw_map, g_current_location))
            sink = -0.8f;  // an item lying in the door keeps it down
        else
            sink = settle(t) * -0.8f;
        lift(sink);
        inner->draw();
        shell->draw();
    });
}

}  // namespace

void register_gems() {
    MeshMat* diamond = load_model(670).mm;
    MeshMat* base = load_model(660).mm;
    MeshMat* glow = with(shared.Floor.mesh, "diamond-glow");
    def("Diamond", [=](const Entity*) {
        base->draw();
        diamond->draw();
        s_transform_stack.push();
        scale(1 + 0.02f * std::sin(8 * g_time));
        rotate_z(pi / 4);
        lift(0.01f);
        glow->draw();
        s_transform_stack.pop();
    });
    // The glow of a collected diamond doubles and fades in 0.2 s.
    def("ExDiamond", [=](const Entity*) {
        if (g_anim_time < 0.2f) {
            const float f = 5 * g_anim_time;
            s_transform_stack.push();
            scale(1 + f);
            rotate_z(pi / 4);
            lift(0.01f);
            set_rgb(1 - f);
            glow->draw();
            set_rgb(1);
            s_transform_stack.pop();
        }
        base->draw();
    });
}

void register_locks_and_doors() {
    Mesh* lock_base = load_model(608).mesh;
    Mesh* lock_cover = load_model(671).mesh;
    def_counter_lock("DiamondLock", "ExDiamondLock", part_of(lock_base, 0), part_of(lock_base, 1),
                     part_of(lock_cover, 0), part_of(lock_cover, 1));
    Material* enemy_counter = get_material("EnemyCounter");
    def_counter_lock("EnemyLock", "ExEnemyLock", part_of(lock_base, 0), part_of(lock_base, 1, enemy_counter),
                     part_of(lock_cover, 0, get_material("enemy-lock")), part_of(lock_cover, 1, enemy_counter));

    Model colour_lock_base = load_model(624);
    Model colour_lock = load_model(600);
    def("SpentColourLock", [mm = colour_lock_base.mm](const Entity*) { mm->draw(); });

    const char* const gems[4] = {"Gem1", "Gem2", "Gem3", "Gem4"};
    const char* const pits[4] = {"ColourBasePit1", "ColourBasePit2", "ColourBasePit3", "ColourBasePit4"};
    for (int c = 0; c < 4; ++c) {
        const std::string name = "Lock" + std::to_string(c + 1);
        def_colour_lock(name.c_str(), colour_lock_base.mesh, colour_lock.mesh, gems[c], pits[c]);
    }
    Model door = load_model(663);
    Model door_base = load_model(553);
    for (int c = 0; c < 4; ++c) {
        const std::string closed = "Door" + std::to_string(c + 1);
        const std::string opened = "Ex" + closed;
        def_colour_door(closed.c_str(), opened.c_str(), door.mesh, door_base.mm, door_base.mesh, gems[c], pits[c]);
    }
}

void register_gates() {
    MeshMat* lock = load_model(597).mm;
    Model light = load_model(592);
    shared.LockLight = light;
    shared.mat_LockLight = get_material("LockLight");
    MeshMat* light_closed = MeshMat::get(light.mesh, shared.mat_LockLight);
    MeshMat* light_open = MeshMat::get(light.mesh, get_material("LockLightOpen"));
    MeshMat* floor = shared.Floor.mm;
    def("Lock", [=](const Entity*) {
        const ent::Player* player = drawn_player();
        MeshMat* shown = (player && player->inventory == ent::Key_a) ? light_open : light_closed;
        floor->draw();
        lock->draw();
        shown->draw();
        draw_shadow(shared.mm_floor_RoundShadow, 1.1315789f);
    });

    // Two trapdoor halves swing up into a barrier while the player carries
    // an item; a mover on the gate keeps it flat. Drawn at once, past the
    // instance queues.
    Mesh* half_up = load_model(675).mesh;
    Mesh* half_down = load_model(662).mesh;
    MeshMat* hinge = load_model(602).mm;
    Material* open_top = get_material("claptrap-open");
    Material* floor_top = get_material("ClaptrapOpenFloor");
    struct Half {
        MeshPartMat* box;
        MeshPartMat* top_open;
        MeshPartMat* top_floor;
        float sign;
    };
    const Half halves[2] = {
        {part_of(half_up, 0), part_of(half_up, 1, open_top), part_of(half_up, 1, floor_top), -1},
        {part_of(half_down, 0), part_of(half_down, 1, open_top), part_of(half_down, 1, floor_top), 1},
    };
    def("Customs", [=](const Entity*) {
        const float d = g_time - g_customs_time;
        const ent::Player* player = drawn_player();
        float k = (player && player->inventory) ? std::min(6 * d, 1.0f) : 1 - std::min(4.8f * d, 1.0f);
        if (mover_in_cell(true)) k = 0;
        for (const Half& h : halves) {
            s_transform_stack.push();
            rotate_x(h.sign * k * pi / 2);
            h.box->draw_immediate();
            (k < 0.5f ? h.top_floor : h.top_open)->draw_immediate();
            s_transform_stack.pop();
        }
        if (k != 1) hinge->draw();
        if (k > 0.5f) draw_shadow(shared.mm_floor_SquareShadow, 1 + k);
    });

    // A barrier that stands while any bullet exists.
    MeshMat* barrier = load_model(558).mm;
    MeshMat* barrier_base = load_model(654).mm;
    def("Safety", [=](const Entity*) {
        lift(0.01f);
        barrier_base->draw();
        const float p = std::min((g_time - g_safety_time) * 8.4210529f, 1.0f) * -0.5f;
        lift(g_safety_state ? -0.5f - p : p);
        barrier->draw();
    });
}

void register_item_icons() {
    struct Icon {
        const char* name;
        int texture;
        float carried_scale, lift;
    };
    for (const Icon& icon : {Icon{"Key", 456, 1.0f, 0.05f}, Icon{"PProtect", 425, 0.6f, 0.05f}}) {
        MeshMat* mm = MeshMat::get(shared.Floor.mesh, make_item_material(icon.texture));
        def(icon.name, [mm, icon](const Entity* e) {
            lift(icon.lift);
            // Held by the player it is drawn at its carried size.
            if (e && e->get_archetype() == ent::Player_a) scale(icon.carried_scale, icon.carried_scale, 1);
            mm->draw();
        });
    }
}

void register_team_locks() {
    Model door = load_model(613);
    MeshMat* base = load_model(640).mm;
    MeshMat* door2 = with(door.mesh, "team-door-2");
    struct Team {
        const char* name;
        MeshMat* door;
        const float* since;  // the moment this team's doors last moved
        int Map::*other_tiles;  // they stay closed while the other team has tiles
    };
    for (const Team& team : {Team{"Team1Lock", door.mm, &g_team_1_time, &Map::team2_tiles},
                             Team{"Team2Lock", door2, &g_team_2_time, &Map::team1_tiles}}) {
        def(team.name, [team, base](const Entity*) {
            const bool closed = !g_draw_map || g_draw_map->*team.other_tiles != 0;
            const float k = settle(4 * (g_time - *team.since));
            const float dz = closed ? 0.4f * k - 0.4f : -0.4f * k;
            lift(dz);
            team.door->draw();
            lift(-dz);
            base->draw();
            if (closed) draw_shadow(shared.mm_floor_TeamDoorShadow, 2.0f);
        });
    }
}

void register_happy_doors() {
    for (bool happy : {true, false}) {
        MeshMat* container = shared.PegContBase.mm;
        MeshMat* peg = shared.HappyContPeg.mm;
        def(happy ? "HappyDoor" : "SadDoor", [=](const Entity* e) {
            const auto* door = dynamic_cast<const ent::BaseDoor*>(e);
            const bool open = door ? door->is_open() : !happy;
            float k = settle(3 * g_anim_time);
            if (mover_in_cell(false)) k = 1;
            const float v = open ? k : 1 - k;
            container->draw();
            lift(v * -0.45f - 0.1f);
            peg->draw();
        });
    }
}

}  // namespace qar::families
