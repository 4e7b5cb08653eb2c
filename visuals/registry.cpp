#include "visuals/registry.hpp"

#include "engine/Entity.hpp"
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
    for (const char* name : {"Block", "IBlock", "FBlock", "BBomb", "Heavy", "RedLego", "BlueLego", "BlockU",
                             "BlockD", "BlockL", "BlockR"})
        falling_block_archs.push_back(Archetype::get(name));
    families::register_blocks();
    families::register_floor_tiles();
    families::register_plain_floors();
    families::register_named_floors();
    families::register_half_walls();
    families::register_mirror_floors();
    families::register_walls();
    families::register_explosive_floors();
    families::register_force_floors();
}

}  // namespace qar
