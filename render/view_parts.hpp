#pragma once
// The parts of the scene that the view drives but that are built elsewhere:
// particle effects, the terrain around levels, the menu background, the
// unlocked-piece turntable, the editor's swatch and palette and level
// thumbnails, and the layers above the view: the drawing routines of the
// visible kinds and the user interface.
// Each is reached through a small interface whose default does nothing, so
// that the view runs (and draws nothing for a missing part) until the part
// is installed into g_view_parts, before the view is built.
#include "engine/grid.hpp"
#include "shell/Controls.hpp"
#include "vg/vg.hpp"

namespace qar {

class Archetype;
class Entity;
class Map;

// Particle effects started by game events.
class Effects {
public:
    virtual ~Effects() = default;
    virtual void init() {}
    virtual void update(float dt) {}
    virtual void draw() {}
    virtual void explode(GridRef cell, int kind) {}
    virtual void copy(GridRef cell) {}
    virtual void shoot(GridRef cell, Direction dir) {}
    virtual void bullet_die(Coord position, Direction dir) {}
    virtual void save(GridRef cell) {}
    virtual void win(GridRef cell) {}
    virtual void lock(GridRef cell, int colour) {}
};

// The terrain surface around sealed levels.
class Terrain {
public:
    virtual ~Terrain() = default;
    virtual void init() {}
    // Builds the surface of a map in a style (preview: a level thumbnail).
    virtual void build(Map* map, int style, bool preview) {}
    virtual void set_101_range(int a, int b) {}
    virtual void process(float dt) {}
    virtual void draw() {}
    virtual void cleanup() {}
};

// The scene behind the menus.
class MenuBackground {
public:
    virtual ~MenuBackground() = default;
    virtual void enter() {}
    virtual void process(float dt) {}
    virtual void draw() {}
    virtual void ui_event(const char* name) {}
};

// The unlocked-piece turntable, the editor's swatch and level thumbnails.
class OffscreenViews {
public:
    virtual ~OffscreenViews() = default;
    // The turntable shows the archetype from the start of its turn.
    virtual void show_unlocked(const Archetype* archetype) {}
    virtual void process_unlocked(float dt) {}
    virtual void draw_unlocked() {}
    virtual void set_swatch_visible(bool on) {}
    virtual void set_swatch_rect(int x, int y, int w, int h) {}
    // The swatch's last image onto the screen, and its next image.
    virtual void draw_swatch_to_screen() {}
    virtual void draw_into_swatch() {}
    // A level thumbnail; out pixels and size stay untouched when none is made.
    virtual void draw_preview(Map* map, int width, int height, void** pixels, unsigned long* size) {}
};

// The editor's palette and camera.
class Palette {
public:
    virtual ~Palette() = default;
    virtual void draw() {}
    virtual void reload() {}
    virtual void track(float scroll) {}
    // The ground point last picked on the palette: the editor's light.
    virtual void player_pos(float* out) const {}
    // The height of the editor camera.
    virtual float camera_height() const { return 7.61f; }
    // The editor's brush, which the swatch shows; null: the eraser.
    virtual const Archetype* brush() const { return nullptr; }
};

// The drawing routines of the visible kinds (render/routines.hpp), attached
// when the view starts, after its programs, materials and mesh loader.
class Routines {
public:
    virtual ~Routines() = default;
    virtual void register_all() {}
};

// The user interface: processed at the start of every frame, told the new
// window size when the view resets, and its last frame drawn over the scene.
class Interface {
public:
    virtual ~Interface() = default;
    virtual void process(float dt) {}
    virtual void resize(int width, int height) {}
    virtual vg::FrameImage frame_image() { return {}; }
};

struct ViewParts {
    Effects* fx;
    Terrain* terrain;
    MenuBackground* menu;
    OffscreenViews* offscreen;
    Palette* palette;
    Routines* routines;
    Interface* ui;
};

// Every member points at an object that does nothing until replaced.
extern ViewParts g_view_parts;

}  // namespace qar
