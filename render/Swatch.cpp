/*
 * Keeps the swatch's frame buffer sized to its rectangle. On each update it draws the palette
 * brush into that buffer through the Swatch render context, and draw pastes the result into the
 * window. Both do nothing unless shown(), and a rectangle change only marks the buffer dirty, so
 * update rebuilds it before drawing.
 */
#include "render/Swatch.hpp"

#include "render/Compositor.hpp"
#include "render/RenderContext.hpp"
#include "render/draw.hpp"
#include "render/drawing_state.hpp"
#include "render/shaders.hpp"
#include "render/view_parts.hpp"
#include "render/view_state.hpp"
#include "render/MeshMat.hpp"
#include "render/routines.hpp"

namespace qar {

namespace {

// Orthographic over x and y from -0.5 to 0.5, near 10 and far -10, depth 0
// to 1, left-handed: the piece seen from straight above.
constexpr float unit_ortho[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -0.05f, 0, 0, 0, 0.5f, 1};

}  // namespace

void Swatch::set_rect(int nx, int ny, int nw, int nh) {
    if (nx == x && ny == y && nw == w && nh == h) return;
    x = nx;
    y = ny;
    w = nw;
    h = nh;
    dirty = true;
}

void Swatch::create_framebuffer() {
    if (gfx::is_valid(framebuffer)) gfx::destroy(framebuffer);
    framebuffer = gfx::FrameBufferHandle{};
    // Leaves the handle invalid, so update skips the brush and draw pastes an invalid texture.
    if (w <= 0 || h <= 0) return;  // nothing to draw into until a size is given
    const gfx::TextureHandle attachments[2] = {
        gfx::create_texture_2d(std::uint16_t(w), std::uint16_t(h), false, 1, gfx::TextureFormat::BGRA8,
                               gfx::TEXTURE_RT | gfx::SAMPLER_U_CLAMP | gfx::SAMPLER_V_CLAMP),
        gfx::create_texture_2d(std::uint16_t(w), std::uint16_t(h), false, 1, gfx::TextureFormat::D16,
                               gfx::TEXTURE_RT_WRITE_ONLY),
    };
    framebuffer = gfx::create_frame_buffer(2, attachments, true);
}

bool Swatch::shown() const { return g_edit_mode && visible && !g_palette; }

void Swatch::update() {
    if (!shown()) return;
    if (dirty) {
        create_framebuffer();
        dirty = false;
    }
    const Archetype* brush = g_view_parts.palette->brush();  // null: the eraser

    const bool instancing = g_enable_instancing;
    // Instanced draws would be queued and flushed later into whatever context is current then.
    // Turning instancing off makes every part submit now into the Swatch views; the old setting is
    // restored at the end.
    g_enable_instancing = false;
    RenderContext::select(RenderContext::Swatch);
    const int o = RenderContext::offset;
    // Only the first pass clears. touch keeps the view submitted even when the eraser draws
    // nothing, so the image still clears.
    gfx::set_view_clear(o + Pass::Objects, gfx::CLEAR_COLOR | gfx::CLEAR_DEPTH, 0, 1.0f, 0);
    for (int pass : {Pass::Objects, Pass::TransparentObjects}) {
        gfx::set_view_frame_buffer(gfx::ViewId(o + pass), framebuffer);
        gfx::set_view_rect(gfx::ViewId(o + pass), 0, 0, std::uint16_t(w), std::uint16_t(h));
        gfx::set_view_transform(gfx::ViewId(o + pass), nullptr, unit_ortho);
    }
    gfx::touch(gfx::ViewId(o + Pass::Objects));
    if (brush && gfx::is_valid(framebuffer)) {
        s_transform_stack.push();
        s_current_entity = nullptr;
        s_current_archetype = brush;
        g_draw_map = nullptr;
        draw_routine(brush, nullptr);
        s_transform_stack.pop();
    }
    g_enable_instancing = instancing;
    // Leaves Main current, so draw below and all later drawing address the Main block of views.
    RenderContext::select(RenderContext::Main);
}

void Swatch::draw() {
    if (!shown()) return;
    const float W = float(g_bgfx_width), H = float(g_bgfx_height);
    if (W <= 0 || H <= 0) return;
    // The square's corners (+-1, +-1) onto the swatch's pixels.
    const float m[16] = {float(w) / W, 0, 0, 0, 0, float(h) / H, 0, 0, 0, 0, 1, 0,
                         2 * float(x) / W - 1, 2 * (H - 1 - float(y)) / H - 1, 0, 1};
    gfx::set_transform(m);
    const gfx::TextureHandle colour = gfx::is_valid(framebuffer) ? gfx::get_texture(framebuffer, 0) : gfx::TextureHandle{};
    // Submitted in the Swatch pass of the current context, which is Main after update.
    draw_screen_quad(gfx::ViewId(RenderContext::offset + Pass::Swatch), g_post_program, g_u_texture_uniform, colour,
                     rgba_state, "Swatch");
}

}  // namespace qar
