#include "render/DrawPreview.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/Entity.hpp"
#include "engine/Map.hpp"
#include "engine/MapUtils.hpp"
#include "entities/fixtures.hpp"
#include "entities/player.hpp"
#include "render/BgfxView.hpp"
#include "render/Compositor.hpp"
#include "render/RenderContext.hpp"
#include "render/TrackingCamera.hpp"
#include "render/ambience.hpp"
#include "render/drawing_state.hpp"
#include "shell/log.hpp"
#include "render/MeshMat.hpp"

namespace qar {

gfx::FrameBufferHandle preview_framebuffer;

float ScoreView(Map* map, GridRef centre) {
    float score = 0;
    for (int x = centre.x - 6; x <= centre.x + 6; ++x)
        for (int y = centre.y - 3; y <= centre.y + 3; ++y) {
            const GridRef cell{x, y};
            if (MapUtils::is_empty(map, cell))
                score -= 1;
            else if (MapUtils::has(map, cell, ent::Wall_a))
                score -= 0.2f;
        }
    return score;
}

void FindNiceView(Map* map, float* out) {
    out[0] = out[1] = out[2] = 0;
    const Entity* player = map->find_one(ent::Player_a);
    if (!player) return;
    const GridRef p = player->get_position().square();
    GridRef best{0, 0};
    float best_value = 0;
    bool first = true;
    for (int a = -1; a <= 1; ++a)
        for (int b = -1; b <= 1; ++b) {
            const GridRef k{p.x + 6 * a, p.y + 3 * b};
            const float value = float(double(ScoreView(map, k)) - 0.5 * (std::abs(a) + std::abs(b)));
            if (first || value > best_value) {  // ties keep the earlier candidate
                best = k;
                best_value = value;
                first = false;
            }
        }
    out[0] = float(best.x);
    out[1] = float(best.y);
}

void DrawPreview(Map* map, int width, int height, void* texture_out, unsigned long* size_out) {
    log << "DrawPreview\n";
    RenderContext::select(RenderContext::Preview);
    init_ambience_preview(map);
    gfx::discard();

    // Encoded like the back buffer, so that the thumbnail shows the floor as
    // bright as the game does.
    const gfx::TextureHandle texture = gfx::create_texture_2d(std::uint16_t(width), std::uint16_t(height), false, 1,
                                                              gfx::TextureFormat::BGRA8,
                                                              gfx::TEXTURE_RT | gfx::TEXTURE_SRGB);
    gfx::set_name(texture, "Preview RGBA");
    if (gfx::is_valid(preview_framebuffer)) gfx::destroy(preview_framebuffer);
    preview_framebuffer = gfx::create_frame_buffer(1, &texture, false);
    gfx::set_name(preview_framebuffer, "Preview FB");

    compositor.begin_frame();
    gfx::set_marker("pv touch");
    const int o = RenderContext::offset;
    gfx::touch(gfx::ViewId(o + Pass::Objects));

    float centre[3];
    FindNiceView(map, centre);
    // The game drawer visits the cells around the game camera: it is left here.
    g_camera.set_track_point(centre);

    // Straight down without perspective or skew: 14.93 x 8.4 cells (16:9).
    const float l = centre[0] - 7.466666f, r = centre[0] + 7.466666f;
    const float b = centre[1] - 4.2f, t = centre[1] + 4.2f;
    const float proj[16] = {2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, -0.05f, 0,
                            (l + r) / (l - r), (t + b) / (b - t), 0.5f, 1};
    for (int pass : {Pass::Objects, Pass::Shadows, Pass::GlowingTransparent, Pass::TransparentObjects})
        gfx::set_view_transform(gfx::ViewId(o + pass), nullptr, proj);
    gfx::set_view_frame_buffer(gfx::ViewId(o + Pass::CompToBackBuf), preview_framebuffer);
    gfx::set_view_rect(gfx::ViewId(o + Pass::CompToBackBuf), 0, 0, std::uint16_t(width), std::uint16_t(height));

    const bool instancing = g_enable_instancing;
    g_enable_instancing = false;
    draw_game(map);
    draw_shadows_and_glow();
    // The interface draws the thumbnail with its alpha: glowing parts (light
    // bars, pads, the player) would show the page through them.
    compositor.end_frame(true);
    g_enable_instancing = instancing;
    g_draw_map = nullptr;  // the caller deletes the map right after

    // The user interface's preview cache reads no size and passes none.
    if (size_out) *size_out = static_cast<unsigned long>(width) * static_cast<unsigned long>(height) * 4;
    if (texture_out) std::memcpy(texture_out, &texture.idx, sizeof texture.idx);
    RenderContext::select(RenderContext::Main);
}

}  // namespace qar
