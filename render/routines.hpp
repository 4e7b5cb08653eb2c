#pragma once
// The drawing-routine registry: every visible archetype carries, in its
// `compiled` slot, a routine that draws one entity of its kind, or a preview
// of the kind when given no entity. The routines themselves are written
// above the view (visuals/), which fills the registry when the view starts
// (render/view_parts.hpp, Routines).
#include <functional>
#include <vector>

#include "engine/Archetype.hpp"
#include "engine/grid.hpp"
#include "render/view_state.hpp"  // g_current_location, g_anim_time

namespace qar {

class Entity;
class Map;

// A drawing routine: the body wrapped so that, given an entity, it draws at
// the entity's position (see def).
struct Archetype::Compiled : std::function<void(const Entity*)> {
    using std::function<void(const Entity*)>::function;
};

// The body of a routine; `e` is the entity drawn, null for a preview.
using RoutineBody = std::function<void(const Entity* e)>;

// Drawing state besides render/drawing_state.hpp (s_current_entity, g_draw_map).
extern const Archetype* s_current_archetype;  // set by the wrapper, the swatch and the palette

// The block kinds that can fall into a pit, in the order the fallen-block
// byte of a cell counts them (byte = 1 + index).
extern std::vector<const Archetype*> falling_block_archs;

// Wraps body and stores it as the routine of the named archetype, replacing
// any routine there. An unknown name raises Archetype::Missing.
//
// The wrapper sets s_current_entity to its argument. With an entity it sets
// s_current_archetype to the entity's kind and runs the body one transform
// level up, translated to the entity's position (fine units / subdiv, z 0).
// With none it runs the body at the caller's top, which keeps whatever the
// body does to it.
void def(const char* name, RoutineBody body);

// Calls the archetype's routine with e, when it has one.
void draw_routine(const Archetype* a, const Entity* e);

}  // namespace qar
