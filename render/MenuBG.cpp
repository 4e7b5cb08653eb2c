/*
 * Builds and runs the menu background. The constructor fills a private 65 x 26 map with random
 * floor, pit and wall blocks. process() advances a scroll fraction, the camera and the default
 * headlight each step, and draw() renders the map's rows in a rotating order and then four screen
 * sprites. Each time the scroll passes a whole row, the scroll, camera and light drop back by one
 * row while row_offset moves every map row one slot nearer, so the unchanged map seems to stream
 * past without end.
 */
#include "render/MenuBG.hpp"

#include <cmath>
#include <cstdlib>

#include "engine/Archetype.hpp"
#include "engine/Entity.hpp"
#include "engine/MapUtils.hpp"
#include "engine/SimpleTile.hpp"
#include "render/Compositor.hpp"
#include "render/Material.hpp"
#include "render/RenderContext.hpp"
#include "render/Texture.hpp"
#include "render/draw.hpp"
#include "render/drawing_state.hpp"
#include "render/shaders.hpp"
#include "render/view_state.hpp"
#include "render/MeshMat.hpp"
#include "render/routines.hpp"

namespace qar {

gfx::TextureHandle g_ui_sky_texture;
gfx::TextureHandle g_ui_fire_texture;
gfx::TextureHandle g_ui_fog_texture;
gfx::TextureHandle g_ui_horizon_texture;

namespace {

// Looked up once, on the first call, and cached in a function-local static.
const Archetype* floor_kind() {
    static const Archetype* a = Archetype::get("Floor");
    return a;
}
const Archetype* wall_kind() {
    static const Archetype* a = Archetype::get("Wall");
    return a;
}
const Archetype* pit_kind() {
    static const Archetype* a = Archetype::get("Pit");
    return a;
}

// Draws one entity of the map with its row moved to the screen row.
void draw_shifted(const Entity& e, float shift) {
    // The push and pop keep the shift on this entity alone. Slot 13 is the same vertical
    // translation slot that the sprite matrices in draw() fill.
    s_transform_stack.push();
    s_transform_stack.top()[13] += shift;
    draw_routine(e.get_archetype(), &e);
    s_transform_stack.pop();
}

// Holds pointers rather than values, so each draw reads the handle and program current at that
// moment.
struct Sprite {
    gfx::TextureHandle* texture;
    ReloadableProgram** program;
    std::uint64_t state;
    float half;  // +0.5 the upper half of the target, -0.5 the lower
};

}  // namespace

// Spawning runs under a MapScope of the private map.
MenuBG::MenuBG() : map(GridRef{width, rows}, GridRef{0, 0}) {
    camera.height = 6;
    const Archetype* floor = floor_kind();
    const Archetype* wall = wall_kind();
    const Archetype* pit = pit_kind();
    MapScope scope(&map);
    // rand() % 3 is nonzero two times in three, giving floor, and zero once, giving pit.
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < rows; ++y) (std::rand() % 3 != 0 ? floor : pit)->spawn(&map, GridRef{x, y});
    // Walls go on top of the floor or pit already in the cell.
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < rows; ++y)
            if (std::rand() % 3 == 0) wall->spawn(&map, GridRef{x, y});
    // No wall stands alone: one without a wall along an edge becomes floor.
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < rows; ++y) {
            const GridRef cell{x, y};
            // Removing a lone wall cannot change another wall's test, since a lone wall has no
            // wall neighbour, so the scan order does not matter.
            if (!MapUtils::has(&map, cell, wall)) continue;
            bool joined = false;
            // At a corner such as (0,0), two of the four neighbours are out of bounds and are
            // skipped.
            for (const GridRef n : {GridRef{x - 1, y}, GridRef{x + 1, y}, GridRef{x, y - 1}, GridRef{x, y + 1}})
                if (map.is_in_bounds(n) && MapUtils::has(&map, n, wall)) joined = true;
            if (joined) continue;
            Entity* first = nullptr;
            // The first pointer ensures only one wall entity is removed from the cell.
            map.for_entities_at(cell, [&](Entity& e) {
                if (!first && e.get_archetype() == wall) {
                    first = &e;
                    map.remove_entity(&e);
                }
            });
            floor->spawn(&map, cell);
        }
    }
}

void MenuBG::enter() {
    // x = 32 is the middle of the 65-column width, matching track_x.
    g_default_headlight_pos[0] = 32;
    g_default_headlight_pos[1] = 10;
    g_default_headlight_pos[2] = 0;
}

void MenuBG::update_core() {
    // Looked up once. The count check avoids get_material's fallback to "white", which this code
    // would otherwise recolour.
    static Material* core_mat = materials.count("Core") ? get_material("Core") : nullptr;
    if (!core_mat) return;
    // Ranges from 0.1 to 0.7, with one cycle about every 50 units of g_time (2π / 0.12564 ≈ 50).
    const float blue = float(0.4 - 0.3 * std::sin(0.12564 * double(g_time)));
    bind_uniform(core_mat, g_u_gem_color_uniform, 0.1f, 0.1f, blue, 0);
}

void MenuBG::process(float dt) {
    update_core();
    scroll += 5 * dt;
    g_default_headlight_pos[1] += 5 * dt;
    // Only one row is taken per call, so after a long step the scroll can stay above 1 and catch
    // up over later calls.
    if (scroll > 1) {
        scroll -= 1;
        g_default_headlight_pos[1] -= 1;
        // Together with the drops of 1 above, this leaves every block in the same place relative
        // to the camera. Each map row is drawn one row lower, and the track point and light move
        // one row lower too.
        row_offset += 1;
    }
    const float track[3] = {track_x, scroll + 55, 0};
    camera.set_track_point(track);
    camera.distance = 55;
}

void MenuBG::draw() {
    static const struct {
        gfx::TextureHandle* handle;
        int entry;
    } textures[] = {{&g_ui_sky_texture, 396}, {&g_ui_fire_texture, 378}, {&g_ui_fog_texture, 487},
                    {&g_ui_horizon_texture, 530}};
    for (const auto& t : textures)
        if (!gfx::is_valid(*t.handle)) *t.handle = get_texture(t.entry);

    g_draw_map = &map;
    g_anim_time = 10000;  // every event animation shows its finished state

    // Drops any state set before this frame's first submit.
    gfx::discard();
    const gfx::ViewId objects = gfx::ViewId(RenderContext::offset + Pass::Objects);
    gfx::set_view_clear(objects, gfx::CLEAR_COLOR | gfx::CLEAR_DEPTH | gfx::CLEAR_STENCIL, 0x000000ff, 1.0f, 0);
    // Makes sure the view is cleared even if nothing is submitted to it.
    gfx::touch(objects);
    camera.update_matrices();
    camera.apply_to_view_transforms();

    {
        MapScope scope(&map);
        for (int i = 0; i < rows; ++i) {
            for (int x = 0; x < width; ++x) {
                // For example, with row_offset 30: i = 0 gives f = 4 and shift 2, and i = 22 gives
                // f = 0 and shift 28. Both land at y = i + 6.
                const int f = (i + row_offset) % rows;
                const GridRef g{x, f};
                const float shift = float(i + 6 - f);  // map row f is drawn at y = i + 6
                Map::Cell& cell = map.get_cell(g);
                if (cell.has_tile()) {
                    TileBinding tile(cell.tile, g);
                    draw_shifted(*tile, shift);
                }
                map.walk_entities(cell, [&](ListEntity& e) { draw_shifted(static_cast<Entity&>(e), shift); });
            }
        }
    }
    // Flushes the part draws batched during the loop before the sprites follow.
    MeshPartMat::flush_drawing();
    // Clears the entity pointer so no later drawing sees the last map entity.
    s_current_entity = nullptr;

    static const Sprite sprites[] = {
        {&g_ui_sky_texture, &g_ui_sprite_program, gfx::STATE_WRITE_RGB, 0.5f},
        {&g_ui_fire_texture, &g_ui_sky_program, gfx::STATE_WRITE_RGB | gfx::STATE_BLEND_ALPHA, 0.5f},
        {&g_ui_fog_texture, &g_ui_sky_program, gfx::STATE_WRITE_RGB | gfx::STATE_BLEND_ALPHA, -0.5f},
        {&g_ui_horizon_texture, &g_ui_sprite_program, gfx::STATE_WRITE_RGB | gfx::STATE_BLEND_ALPHA, 0.5f},
    };
    set_common_uniforms(false);  // the sky's ripple reads the renderer clock
    // Order matters. The sky writes colour without blending, and the fire, fog and horizon then
    // blend over it.
    for (const Sprite& s : sprites) {
        // Column-major: y is halved, and s.half in slot 13 moves the result up or down by half.
        const float m[16] = {1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0, s.half, 0, 1};
        gfx::set_transform(m);
        gfx::set_texture(0, g_texture1_uniform, *s.texture);
        draw_screen_quad(gfx::ViewId(RenderContext::offset + Pass::Overlay), *s.program, gfx::UniformHandle{},
                         gfx::TextureHandle{}, s.state, "menu sprite");
    }
}

void MenuBG::ui_event(const char*) {}

}  // namespace qar
