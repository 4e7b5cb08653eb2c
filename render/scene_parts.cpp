/*
 * Adapts the renderer's effect functions, BgfxSurface's static members and three singleton objects
 * to the view's part interfaces. One static adapter of each kind forwards every call unchanged,
 * and install_scene_parts writes their addresses into g_view_parts.
 */
#include "render/scene_parts.hpp"

#include <cstdint>

#include "render/DrawPreview.hpp"
#include "render/MenuBG.hpp"
#include "render/Swatch.hpp"
#include "render/UnlockedView.hpp"
#include "render/fx.hpp"
#include "render/surface.hpp"
#include "render/view_parts.hpp"

namespace qar {

namespace {

class FxPart final : public Effects {
public:
    void init() override { init_fx(); }
    void update(float dt) override { update_fx(dt); }
    void draw() override { draw_fx(); }
    void explode(GridRef cell, int kind) override { fx_explode(cell, kind); }
    void copy(GridRef cell) override { fx_copy(cell); }
    void shoot(GridRef cell, Direction d) override { fx_shoot(cell, d); }
    void bullet_die(Coord at, Direction d) override { fx_bullet_die(at, d); }
    void save(GridRef cell) override { fx_save(cell); }
    void win(GridRef cell) override { fx_win(cell); }
    void lock(GridRef cell, int colour) override { fx_lock(cell, colour); }
};

class TerrainPart final : public Terrain {
public:
    void init() override { BgfxSurface::init(); }
    void build(Map* map, int style, bool preview) override { BgfxSurface::init(map, style, preview); }
    // The interface takes ints; they are passed to BgfxSurface::set101Range as floats.
    void set_101_range(int a, int b) override { BgfxSurface::set101Range(float(a), float(b)); }
    void process(float dt) override { BgfxSurface::process(dt); }
    void draw() override { BgfxSurface::draw(); }
    void cleanup() override { BgfxSurface::cleanup(); }
};

class MenuPart final : public MenuBackground {
public:
    void enter() override { menu_bg().enter(); }
    void process(float dt) override { menu_bg().process(dt); }
    void draw() override { menu_bg().draw(); }
    void ui_event(const char* name) override { menu_bg().ui_event(name); }
};

class OffscreenPart final : public OffscreenViews {
public:
    // set_arch runs before trigger, so the trigger sees the new archetype.
    void show_unlocked(const Archetype* a) override {
        unlocked_view().set_arch(a);
        unlocked_view().trigger();
    }
    void process_unlocked(float dt) override { unlocked_view().process(dt); }
    void draw_unlocked() override { unlocked_view().draw(); }
    void set_swatch_visible(bool on) override { swatch().set_visible(on); }
    void set_swatch_rect(int x, int y, int w, int h) override { swatch().set_rect(x, y, w, h); }
    void draw_swatch_to_screen() override { swatch().draw(); }
    void draw_into_swatch() override { swatch().update(); }
    void draw_preview(Map* map, int width, int height, void** texture, unsigned long* size) override {
        // A null map or a non-positive size draws nothing and leaves *texture and *size untouched.
        if (map && width > 0 && height > 0) DrawPreview(map, width, height, texture, size);
    }
};

FxPart fx_part;
TerrainPart terrain_part;
MenuPart menu_part;
OffscreenPart offscreen_part;

// Dynamic initialisation of this namespace-scope flag runs install_scene_parts before main; the
// adapters are defined earlier in this file, so they are initialised first.
const bool installed = [] {
    install_scene_parts();
    return true;
}();

}  // namespace

MenuBG& menu_bg() {
    static auto* m = new MenuBG;  // lives until the process ends, as the view's scenery does
    return *m;
}

Swatch& swatch() {
    // Unlike the menu background, this is constructed on first call and destroyed at exit, like
    // any function-local static.
    static Swatch s;
    return s;
}

UnlockedView& unlocked_view() {
    static UnlockedView v;
    return v;
}

void install_scene_parts() {
    // Overwrites whatever parts were installed before; a second call writes the same pointers
    // again.
    g_view_parts.fx = &fx_part;
    g_view_parts.terrain = &terrain_part;
    g_view_parts.menu = &menu_part;
    g_view_parts.offscreen = &offscreen_part;
}

}  // namespace qar
