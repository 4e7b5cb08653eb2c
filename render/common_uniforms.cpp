// The uniforms every draw shares: time, light position, edit flag, the
// drawn cell's explosion time, the colour multiplier and the lighting.
#include "engine/Entity.hpp"
#include "engine/Game.hpp"
#include "engine/Map.hpp"
#include "render/TrackingCamera.hpp"
#include "render/ambience.hpp"
#include "render/draw.hpp"
#include "render/drawing_state.hpp"
#include "render/shaders.hpp"
#include "render/view_parts.hpp"
#include "render/view_state.hpp"

namespace qar {

namespace {
float u_common_v1[4] = {0, 0, 0, 0};  // light x, y, z, renderer time
float u_common_v2[4] = {0, 0, 0, 0};  // 0, 0, explosion time, edit flag
}  // namespace

void set_common_uniforms(bool instanced) {
    Map* map = g_game ? g_game->get_map() : nullptr;
    gfx::set_texture(3, g_u_gradients_uniform, g_gradients_texture, gfx::SAMPLER_U_CLAMP);
    u_common_v1[3] = g_time;
    u_common_v2[3] = g_edit_mode && !g_menu ? 1.0f : 0.0f;

    if (g_overworld || (g_menu && g_game && g_game->is_paused())) {
        for (int i = 0; i < 3; ++i) u_common_v1[i] = g_default_headlight_pos[i];
    } else if (map && g_edit_mode) {
        float p[3] = {0, 0, 0};
        if (g_palette)
            g_view_parts.palette->player_pos(p);
        else
            g_camera.get_pos(p);
        u_common_v1[0] = p[0];
        u_common_v1[1] = p[1];
        u_common_v1[2] = float(double(p[2]) * 0.2);
    } else if (map && g_game->get_player()) {
        const Coord c = g_game->get_player()->get_position();
        u_common_v1[0] = float(c.x) / EngineConfig::subdiv;
        u_common_v1[1] = float(c.y) / EngineConfig::subdiv;
        u_common_v1[2] = 0;
    }

    if (!instanced) {
        // The entity belongs to the map being drawn, which is not the game's
        // map in thumbnails and the menu background.
        if (s_current_entity && g_draw_map)
            u_common_v2[2] = g_draw_map->cell_view(s_current_entity->get_position().square()).explosion_time;
        const float mul[4] = {g_color_mul.r, g_color_mul.g, g_color_mul.b, g_color_mul.a};
        gfx::set_uniform(g_u_i_color_mul_uniform, mul);
    }

    gfx::set_uniform(g_u_common_v1_uniform, u_common_v1);
    gfx::set_uniform(g_u_common_v2_uniform, u_common_v2);
    gfx::set_uniform(g_u_sun_color_uniform, lighting.sun_color);
    gfx::set_uniform(g_u_side_color_uniform, lighting.side_color);
    gfx::set_uniform(g_u_sun_dir_uniform, lighting.sun_dir);
    gfx::set_uniform(g_u_side_dir_uniform, lighting.side_dir);
}

}  // namespace qar
