#include "visuals/registry.hpp"

#include "engine/Entity.hpp"
#include "render/Material.hpp"
#include "render/drawing_state.hpp"
#include "visuals/families.hpp"
#include "visuals/resources.hpp"
#include "visuals/toolkit.hpp"

namespace qar {

const Archetype* s_current_archetype = nullptr;
GridRef g_current_location{0, 0};
float g_anim_time = 0;
std::vector<const Archetype*> falling_block_archs;

namespace {

void run_wrapped(const RoutineBody& body, const Entity* e) {
    s_current_entity = e;
    if (!e) {
        body(nullptr);
        return;
    }
    s_current_archetype = e->get_archetype();
    const Coord p = e->get_position();
    const float inv = 1.0f / EngineConfig::subdiv;
    float t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    t[12] = p.x * inv;
    t[13] = p.y * inv;
    s_transform_stack.push_and_transform(t);
    body(e);
    s_transform_stack.pop();
}

}  // namespace

void def(const char* name, RoutineBody body) {
    Archetype* a = Archetype::get(name);
    auto* routine = new Archetype::Compiled([body = std::move(body)](const Entity* e) { run_wrapped(body, e); });
    delete a->compiled;
    a->compiled = routine;
}

void draw_routine(const Archetype* a, const Entity* e) {
    if (a && a->compiled) (*a->compiled)(e);
}

void register_compiled() {
    make_shared_statics();
    init_matrices();

    // The registration order is fixed: every mesh part object joins the flush
    // order when it is made, so the steps make their statics in this order.
    using namespace families;
    make_shot_statics();
    for (const char* name : {"Block", "IBlock", "FBlock", "BBomb", "Heavy", "RedLego", "BlueLego", "BlockU",
                             "BlockD", "BlockL", "BlockR"})
        falling_block_archs.push_back(Archetype::get(name));
    register_blocks();
    register_floor_tiles();
    register_plain_floors();
    register_named_floors();
    register_half_walls();
    register_mirror_floors();
    register_gems();
    register_locks_and_doors();
    register_walls();
    register_one_ways();
    register_pegs();
    register_gates();
    shared.mm_dronelight = MeshMat::get(shared.Floor.mesh, get_material("star"));
    register_player();
    register_remote();
    register_item_icons();
    register_teleports();
    register_portable_mirrors();
    register_manipulator();
    register_proximity_bomb();
    register_explosive_floors();
    register_force_floors();
    make_machine_statics();
    register_switcher();
    register_team_turner();
    register_warp();
    register_team_floors();
    register_team_locks();
    register_happy_doors();
}

}  // namespace qar
