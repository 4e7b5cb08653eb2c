#pragma once
// What is being drawn, set by whoever calls a drawing routine and read by
// mesh batching: the entity (null for previews) and the map it belongs to.
namespace qar {

class Entity;
class Map;

extern const Entity* s_current_entity;
extern Map* g_draw_map;

}  // namespace qar
