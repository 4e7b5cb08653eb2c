#pragma once
// The menu background: an endless field of floor, pit and wall blocks that
// scrolls slowly toward the viewer under a low camera, with a painted sky,
// rippling fire and fog and a horizon over it, and the glowing core parts of
// the walls pulsing in a colour of their own. Its private map is made once;
// scrolling draws the map's rows in a rotating order and never changes it.
#include "engine/Map.hpp"
#include "gfx/gfx.hpp"
#include "render/TrackingCamera.hpp"

namespace qar {

// The sprites over the background, pack entries 396, 378, 487 and 530,
// loaded the first time the background is drawn.
extern gfx::TextureHandle g_ui_sky_texture;
extern gfx::TextureHandle g_ui_fire_texture;
extern gfx::TextureHandle g_ui_fog_texture;
extern gfx::TextureHandle g_ui_horizon_texture;

class MenuBG {
public:
    static constexpr int width = 65;
    static constexpr int rows = 26;

    TrackingCamera camera;
    float track_x = 32;   // the middle of the map's width
    float scroll = 0;     // the part of a row travelled since the last row change
    int row_offset = 0;   // rows advanced; the row drawn first is row_offset mod 26
    Map map;

    // Two thirds floor and one third pit, with walls on a third of the
    // cells, none of them alone: from rand(), in that order.
    MenuBG();

    // Sets the paused menu's light position.
    void enter();
    // One step: the core pulse, the scroll (5 rows a second) with the light
    // travelling along, and the camera.
    void process(float dt);
    // Into the Main context, over a black clear: the rows, then the sprites.
    void draw();
    void ui_event(const char* name);
    void update_core();
};

}  // namespace qar
