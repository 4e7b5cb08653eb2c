/*
 * Keeps one BGRA texture in step with the interface's CPU-drawn frame and draws it over the scene.
 * draw_ui_layer recreates the texture and uploads the whole image when there is no texture or the
 * image size differs from the recorded size. Otherwise it uploads only the changed rectangle.
 * cleanup_ui_layer frees the texture and zeroes the recorded size, so the next draw recreates it.
 */
#include "render/ui_layer.hpp"

#include <cstring>

#include "gfx/gfx.hpp"
#include "render/Compositor.hpp"
#include "render/RenderContext.hpp"
#include "render/shaders.hpp"
#include "render/view_parts.hpp"

namespace qar {

namespace {

gfx::TextureHandle g_ui_texture;
// The size the current texture was created with, compared against every frame's image.
int g_ui_width = 0;
int g_ui_height = 0;

// The interface's pixels are premultiplied and already encoded for display;
// the texture decodes them on sampling and the sRGB back buffer encodes again.
constexpr std::uint64_t ui_state = gfx::STATE_WRITE_RGB | gfx::STATE_WRITE_A |
                                   gfx::STATE_BLEND_FUNC(gfx::STATE_BLEND_ONE, gfx::STATE_BLEND_INV_SRC_ALPHA);

// Copies the rectangle row by row into tightly packed memory, because image rows lie stride bytes
// apart. With x = 5, y = 3, w = 10 and stride = 4096, row 0 is read as 40 bytes from offset 3 *
// 4096 + 20.
void upload(const vg::FrameImage& image, int x, int y, int w, int h) {
    const gfx::Memory* mem = gfx::alloc(std::uint32_t(w * h * 4));
    for (int row = 0; row < h; ++row)
        std::memcpy(mem->data + std::size_t(row) * std::size_t(w) * 4,
                    image.pixels + std::size_t(y + row) * std::size_t(image.stride) + std::size_t(x) * 4,
                    std::size_t(w) * 4);
    gfx::update_texture_2d(g_ui_texture, 0, 0, std::uint16_t(x), std::uint16_t(y), std::uint16_t(w),
                           std::uint16_t(h), mem);
}

}  // namespace

void draw_ui_layer() {
    const vg::FrameImage image = g_view_parts.ui->frame_image();
    // No pixels, or a zero size, means the interface has no frame yet.
    if (!image.pixels || image.width <= 0 || image.height <= 0) return;
    if (!gfx::is_valid(g_ui_texture) || image.width != g_ui_width || image.height != g_ui_height) {
        // Frees the old texture first; recreating also uploads the full image, so that frame's
        // changed rectangle is not needed.
        cleanup_ui_layer();
        g_ui_texture = gfx::create_texture_2d(std::uint16_t(image.width), std::uint16_t(image.height), false, 1,
                                              gfx::TextureFormat::BGRA8,
                                              gfx::TEXTURE_SRGB | gfx::SAMPLER_U_CLAMP | gfx::SAMPLER_V_CLAMP);
        g_ui_width = image.width;
        g_ui_height = image.height;
        upload(image, 0, 0, image.width, image.height);
    } else if (image.changed && image.dirty_w > 0 && image.dirty_h > 0) {
        // Only the changed rectangle is sent; a frame without changes uploads nothing and leaves
        // the texture as it was.
        upload(image, image.dirty_x, image.dirty_y, image.dirty_w, image.dirty_h);
    }
    // Row 0 of the image is its top; the screen quad puts v = 0 at the bottom.
    static const float flip[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The transform must be set before the quad is submitted.
    gfx::set_transform(flip);
    draw_screen_quad(gfx::ViewId(RenderContext::offset + Pass::NVGUI), g_post_program, g_u_texture_uniform,
                     g_ui_texture, ui_state, "NVGUI");
}

void cleanup_ui_layer() {
    if (gfx::is_valid(g_ui_texture)) gfx::destroy(g_ui_texture);
    g_ui_texture = {};
    g_ui_width = g_ui_height = 0;
}

}  // namespace qar
