/*
 * Builds two-vertex line lists in the frame's transient vertex memory and submits them on the
 * current context's Objects view, using the top of s_transform_stack as the model transform. init
 * must run first so vertex_decl describes the seven floats each vertex holds.
 */
#include "render/DebugDraw.hpp"

#include <cstring>

#include "render/RenderContext.hpp"
#include "render/draw.hpp"
#include "render/shaders.hpp"

namespace qar {

gfx::VertexLayout DebugDraw::vertex_decl;

void DebugDraw::init() {
    vertex_decl.begin()
        .add(gfx::Attrib::Position, 3, gfx::AttribType::Float)
        .add(gfx::Attrib::Color0, 4, gfx::AttribType::Float)
        .end();
}

void DebugDraw::line(float* from, float* to, float* rgba) {
    // Space is checked before allocating, so a full transient buffer skips the segment instead of
    // failing the allocation.
    if (!g_debug_draw_program || gfx::get_avail_transient_vertex_buffer(2, vertex_decl) < 2) return;
    gfx::TransientVertexBuffer tvb;
    gfx::alloc_transient_vertex_buffer(&tvb, 2, vertex_decl);
    // Seven floats per vertex, matching vertex_decl: position xyz, then colour rgba.
    float vertices[2][7];
    std::memcpy(vertices[0], from, 3 * sizeof(float));
    std::memcpy(vertices[0] + 3, rgba, 4 * sizeof(float));
    std::memcpy(vertices[1], to, 3 * sizeof(float));
    std::memcpy(vertices[1] + 3, rgba, 4 * sizeof(float));
    std::memcpy(tvb.data, vertices, sizeof vertices);

    gfx::set_state(gfx::STATE_DEFAULT | gfx::STATE_PT_LINES);
    gfx::set_vertex_buffer(0, &tvb);
    gfx::set_transform(s_transform_stack.top());
    gfx::set_marker("DebugDraw::line");
    gfx::submit(gfx::ViewId(RenderContext::offset + Pass::Objects), g_debug_draw_program->handle, 0);
}

void DebugDraw::rectz(float* centre, float* half_size, float* rgba) {
    const float x = centre[0], y = centre[1], z = centre[2], h = half_size[0];
    float corners[4][3] = {{x - h, y - h, z}, {x - h, y + h, z}, {x + h, y + h, z}, {x + h, y - h, z}};
    // Corner i joins corner (i + 1) % 4, so the fourth line closes back to the first corner.
    for (int i = 0; i < 4; ++i) line(corners[i], corners[(i + 1) % 4], rgba);
}

}  // namespace qar
