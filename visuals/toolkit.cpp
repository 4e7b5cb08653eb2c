/*
 * Supplies the small transform and query helpers the drawing routines call while one entity is
 * drawn. The matrix helpers fill 16-float arrays, which turn, rotate and scale hand to
 * s_transform_stack.transform; lift, shift and draw_shadow edit the top's entries directly.
 * init_matrices has to run before turn, orient or quarter_turn_matrix, since the quarter-turn
 * matrices hold zeros until then. The entity queries read s_current_entity and g_draw_map, and
 * draw_pit combines the neighbour depths from get_pit_morph_result with the depth of
 * s_current_archetype.
 */
#include "visuals/toolkit.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "engine/Archetype.hpp"
#include "engine/Entity.hpp"
#include "engine/GridMover.hpp"
#include "engine/Map.hpp"
#include "engine/MapUtils.hpp"
#include "engine/SimpleTile.hpp"
#include "entities/blocks.hpp"
#include "render/Material.hpp"
#include "render/drawing_state.hpp"
#include "render/view_state.hpp"
#include "render/MeshMat.hpp"
#include "visuals/registry.hpp"
#include "visuals/resources.hpp"

namespace qar {

float s_quarter_turn_matrices[4][16];

namespace {
float s_m[16];  // the one scratch matrix of the in-place edits
}

void mtx_rotate_x(float* m, float angle) {
    const float s = std::sin(angle), c = std::cos(angle);
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = 1;
    m[5] = c;
    m[6] = -s;
    m[9] = s;
    m[10] = c;
    m[15] = 1;
}

void mtx_rotate_y(float* m, float angle) {
    const float s = std::sin(angle), c = std::cos(angle);
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = c;
    m[2] = s;
    m[5] = 1;
    m[8] = -s;
    m[10] = c;
    m[15] = 1;
}

void mtx_rotate_z(float* m, float angle) {
    const float s = std::sin(angle), c = std::cos(angle);
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = c;
    m[1] = -s;
    m[4] = s;
    m[5] = c;
    m[10] = 1;
    m[15] = 1;
}

void mtx_scale(float* m, float sx, float sy, float sz) {
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = sx;
    m[5] = sy;
    m[10] = sz;
    m[15] = 1;
}

void init_matrices() {
    // Entry k is -k quarter turns. For k = 1 the float cosine is nearly but not exactly 0 and the
    // sine is -1, so m[1] becomes 1 and m[4] becomes -1.
    const float angles[4] = {0.0f, -1.5707964f, -3.1415927f, -4.712389f};
    for (int k = 0; k < 4; ++k) mtx_rotate_z(s_quarter_turn_matrices[k], angles[k]);
}

const float* quarter_turn_matrix(int k) { return s_quarter_turn_matrices[k]; }

float get_warp_z() { return 0.0f; }

void turn(int quarter_turn) { s_transform_stack.transform(quarter_turn_matrix(quarter_turn)); }

void rotate_x(float angle) {
    // s_m is refilled on every call and consumed at once by transform, so its contents never
    // outlive one call.
    mtx_rotate_x(s_m, angle);
    s_transform_stack.transform(s_m);
}

void rotate_y(float angle) {
    mtx_rotate_y(s_m, angle);
    s_transform_stack.transform(s_m);
}

void rotate_z(float angle) {
    mtx_rotate_z(s_m, angle);
    s_transform_stack.transform(s_m);
}

void scale(float s) { scale(s, s, s); }

void scale(float sx, float sy, float sz) {
    mtx_scale(s_m, sx, sy, sz);
    s_transform_stack.transform(s_m);
}

void lift(float dz) { s_transform_stack.top()[14] += dz; }

void shift(float u, float v) {
    float* top = s_transform_stack.top();
    top[12] += u;
    top[13] += v;
}

void set_rgb(float r, float g, float b) {
    g_color_mul.r = r;
    g_color_mul.g = g;
    g_color_mul.b = b;
}

std::function<bool(const Entity&)> shy_present(bool include_fblocks) {
    return [include_fblocks](const Entity& e) {
        return e.e_as_gm() != nullptr && (include_fblocks || e.get_archetype() != ent::FBlock_a);
    };
}

float shy() {
    if (!s_current_entity || !g_draw_map) return 0;
    const GridRef cell = current_cell();
    if (MapUtils::has(g_draw_map, cell, shy_present(false))) return -1;
    const Coord p = s_current_entity->get_position();
    float m = 1;
    g_draw_map->get_cell(cell).incoming.for_each([&](const GridMover& mover) {
        if (mover.get_archetype() == ent::FBlock_a) return;
        const Coord q = mover.get_position();
        // Manhattan distance in sub-cell steps, divided by the subdivision to give cells. A mover
        // half a cell away along x gives d = 0.5, so m = 0.5 and the result is -0.5; with no
        // incoming mover m stays 1 and the result is 0.
        const float d = static_cast<float>(std::abs(q.x - p.x) + std::abs(q.y - p.y)) / EngineConfig::subdiv;
        m = std::min(m, d);
    });
    return m - 1;
}

GridRef current_cell() { return s_current_entity->get_position().square(); }

int entity_noise() { return s_current_entity ? cell_noise(current_cell()) : 0; }

void orient() {
    // Down is kept only when there is no current entity; an entity that is not a grid mover gets
    // nowhere and is left unturned.
    Direction facing = Direction::down;
    if (s_current_entity) {
        const GridMover* gm = s_current_entity->e_as_gm();
        facing = gm ? gm->orientation : Direction::nowhere;
    }
    if (facing == Direction::nowhere) return;
    turn(facing.angle());
}

void draw_shadow(MeshMat* decal, float scale) {
    if (!g_enable_shadows) return;
    float* top = s_transform_stack.top();
    // Entries 0-2, 4-6 and 8-10 form the 3x3 part; 12-14 hold the translation and 15 is untouched,
    // so the decal keeps its spot and only changes size.
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) top[i] *= scale;
    decal->draw();
}

MeshMat* make_way_arrow() { return MeshMat::get(shared.Floor.mesh, make_item_material(270)); }

void draw_way_arrow(MeshMat* arrow, float z, float size) {
    s_transform_stack.push();
    lift(z);
    scale(size);
    arrow->draw();
    s_transform_stack.pop();
}

void def_floor(const char* name, Mesh* mesh, int texture_entry, int quarter_turn) {
    MeshMat* tile = MeshMat::get(mesh, make_floor_material(texture_entry));
    def(name, [quarter_turn, tile](const Entity*) {
        turn(quarter_turn);
        tile->draw();
    });
}

void get_pit_morph_result(float depths[4]) {
    for (int i = 0; i < 4; ++i) depths[i] = 0;
    if (!g_enable_morphing || !s_current_entity) return;
    const Map* map = g_draw_map;
    if (!map) return;
    const GridRef cell = current_cell();
    for (int i = 0; i < 4; ++i) {
        const GridRef n = cell + Direction(i);
        const Map::Cell& c = map->get_cell(n);
        // The tile is read before the entity list, and a later non-zero depth overwrites an
        // earlier one: a tile of depth 1 under an entity of depth 2 gives 2.
        if (c.has_tile()) {
            TileBinding tile(c.tile, n);
            float d = tile->get_archetype()->pit_depth;
            if (d != 0) depths[i] = d;
        }
        c.entities.for_each([&](const Entity& e) {
            float d = e.get_archetype()->pit_depth;
            if (d != 0) depths[i] = d;
        });
    }
}

void draw_pit(MeshMat* wall, MeshMat* floor) {
    const float own = s_current_archetype ? s_current_archetype->pit_depth : 0.0f;
    float depths[4];
    get_pit_morph_result(depths);
    for (int i = 0; i < 4; ++i) {
        // A bridge (own depth 2) next to plain floor (depth 0) gets a wall at lift 0 on that side;
        // next to another depth-2 piece it gets none.
        if (depths[i] == own) continue;
        s_transform_stack.push();
        lift(-depths[i]);
        turn(i);
        wall->draw();
        s_transform_stack.pop();
    }
    // The floor is lowered by the cell's own depth and lifted back, so the top's translation ends
    // where it began.
    lift(-own);
    floor->draw();
    lift(own);
}

// For a = -1 and b = 4, floor(-0.25) = -1, so the result is -1 + 4 = 3.
float good_fmod(float a, float b) { return a - std::floor(a / b) * b; }

void transform_rolling_cube() {
    if (!s_current_entity) return;
    const Coord p = s_current_entity->get_position();
    const float inv = 1.0f / EngineConfig::subdiv;
    const float fx = p.x * inv, fy = p.y * inv;
    const float u = fx - std::floor(fx), v = fy - std::floor(fy);
    const float w = u + v - 0.5f;
    const float sq = w * w;
    // u and v are the fraction of a cell moved. At u = v = 0, w = -0.5 and the lift is sqrt(0.25)
    // = 0.5; at u = 0.5, v = 0, w = 0 and the lift is sqrt(0.5), about 0.707.
    lift(static_cast<float>(std::sqrt(0.5 - static_cast<double>(sq))));
    // u = 0.5 gives a rotation of -pi/4 about y.
    rotate_y(static_cast<float>(static_cast<double>(u * -0.5f) * std::numbers::pi));
    rotate_x(static_cast<float>(static_cast<double>(v * 0.5f) * std::numbers::pi));
}

}  // namespace qar
