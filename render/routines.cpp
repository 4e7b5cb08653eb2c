/*
 * Stores each archetype's drawing routine as a wrapper around its body, and calls it when asked.
 */
#include "render/routines.hpp"

#include "engine/Entity.hpp"
#include "render/draw.hpp"
#include "render/drawing_state.hpp"

namespace qar {

const Archetype* s_current_archetype = nullptr;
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
    // Identity with the translation in elements 12 and 13: an entity at x = 2 * subdiv draws at x
    // = 2.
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
    // The old routine is deleted only after its replacement exists.
    delete a->compiled;
    a->compiled = routine;
}

void draw_routine(const Archetype* a, const Entity* e) {
    if (a && a->compiled) (*a->compiled)(e);
}

}  // namespace qar
