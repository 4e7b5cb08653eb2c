/*
 * Sets up the renderer tests. ViewTest resets the renderer's globals and hooks in recorders for
 * effects, terrain, hub and offscreen views through RecordingParts. It then builds a Game and a
 * BgfxView on software GL. RecordingParts saves g_view_parts and mod_overworld when it is built
 * and puts them back when it is destroyed, so the recorders are unhooked at each test's end.
 * Archetype routines are stripped once the view has started. A test that wants level drawing calls
 * give_every_kind_a_routine, and the RecordingVisuals routines then log each cell and kind drawn,
 * while pixel reads one back-buffer pixel after a frame.
 */
#pragma once
// A headless view with recording scene parts: the view under test starts its
// own renderer off screen on llvmpipe with the real programs from the pack.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Archetype.hpp"
#include "engine/Entity.hpp"
#include "engine/Game.hpp"
#include "engine/signals.hpp"
#include "campaign/Overworld.hpp"
#include "campaign/Superstructure.hpp"
#include "visuals/registry.hpp"
#include "render/BgfxView.hpp"
#include "render/Compositor.hpp"
#include "render/RenderContext.hpp"
#include "render/TrackingCamera.hpp"
#include "render/ambience.hpp"
#include "render/drawing_state.hpp"
#include "render/options.hpp"
#include "render/shaders.hpp"
#include "render/view_parts.hpp"
#include "render/view_state.hpp"
#include "shell/system.hpp"

namespace qar::test {

// Routines for every kind that draw a flat green square on the entity's
// cell and record what they drew.
class RecordingVisuals {
public:
    // Filled in draw order, one pair per drawing call, with g_current_location giving the cell.
    std::vector<std::pair<GridRef, std::string>> drawn;  // cell and archetype name

    // Replaces every archetype's routine with one that calls draw on this object, so the recorder
    // has to outlive the frames that use it; the old routine is deleted first.
    void install() {
        for (Archetype* a : Archetype::get_all()) {
            delete a->compiled;
            a->compiled = new Archetype::Compiled([this, a](const Entity* e) { draw(*a, e); });
        }
    }
    // Static so SetUp and the RecordingParts destructor can strip routines without a recorder;
    // every compiled pointer ends null.
    static void uninstall() {
        for (Archetype* a : Archetype::get_all()) {
            delete a->compiled;
            a->compiled = nullptr;
        }
    }

private:
    void draw(const Archetype& a, const Entity* e) {
        drawn.emplace_back(g_current_location, a.name);
        const Coord p = e->get_position();
        // Column-major matrix: x and y are scaled by half and the quad is moved to the entity's
        // position divided by 4096.
        const float m[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, float(p.x) / 4096, float(p.y) / 4096, 0, 1};
        gfx::set_transform(m);
        const float green[4] = {0, 1, 0, 1};
        gfx::set_uniform(g_u_fade_color_uniform, green);
        // Drawn into the Objects pass shifted by RenderContext::offset, writing colour and alpha
        // only.
        draw_screen_quad(gfx::ViewId(RenderContext::offset + Pass::Objects), g_fade_program, gfx::UniformHandle{},
                         gfx::TextureHandle{}, gfx::STATE_WRITE_RGB | gfx::STATE_WRITE_A, "entity");
    }
};

class RecordingEffects : public Effects {
public:
    std::vector<std::string> calls;
    void explode(GridRef g, int kind) override { add("explode", g, kind); }
    void copy(GridRef g) override { add("copy", g); }
    // The direction is packed into one number as d.x*10+d.y; for example (1,0) gives 10 and (0,1)
    // gives 1.
    void shoot(GridRef g, Direction d) override { add("shoot", g, d.x * 10 + d.y); }
    // The position goes in unchanged, and the two direction parts are joined with no space between
    // them.
    void bullet_die(Coord p, Direction d) override { calls.push_back("bullet_die " + std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(d.x) + std::to_string(d.y)); }
    void save(GridRef g) override { add("save", g); }
    void win(GridRef g) override { add("win", g); }
    void lock(GridRef g, int n) override { add("lock", g, n); }

private:
    // Each other call is recorded as "name x y n", with n zero when the hook has no number; a copy
    // at (5,5) gives "copy 5 5 0".
    void add(const char* what, GridRef g, int n = 0) {
        calls.push_back(std::string(what) + " " + std::to_string(g.x) + " " + std::to_string(g.y) + " " +
                        std::to_string(n));
    }
};

class RecordingTerrain : public Terrain {
public:
    std::vector<std::string> calls;
    // A preview build is marked by a trailing " preview".
    void build(Map*, int style, bool preview) override {
        calls.push_back("build " + std::to_string(style) + (preview ? " preview" : ""));
    }
    void set_101_range(int a, int b) override { calls.push_back("range " + std::to_string(a) + " " + std::to_string(b)); }
};

// Counts the view's calls into the hub.
class RecordingHub : public overworld::IOverworld {
public:
    int enters = 0;
    void process(float) override {}
    void draw() override {}
    void handle_input_direction(Direction) override {}
    bool handle_input_control(Control::Enum) override { return false; }
    void debug_key(int) override {}
    void enter() override { ++enters; }
    void level_ended(const LevelResult&) override {}
    overworld::EntranceInfo* get_entrance_info() override { return nullptr; }
};

class RecordingOffscreen : public OffscreenViews {
public:
    const Archetype* unlocked = nullptr;
    void show_unlocked(const Archetype* a) override { unlocked = a; }
};

// Installs the recorders for the test's lifetime and restores the defaults after.
struct RecordingParts {
    RecordingVisuals visuals;
    RecordingEffects fx;
    RecordingTerrain terrain;
    RecordingHub hub;
    RecordingOffscreen offscreen;
    // Default member initializers run before the constructor body, so these copies hold the
    // globals as they were before the recorders went in.
    ViewParts saved = g_view_parts;
    overworld::IOverworld* saved_hub = mod_overworld;

    RecordingParts() {
        install_routines();  // the game's own drawing routines, as the program installs them
        g_view_parts.fx = &fx;
        g_view_parts.terrain = &terrain;
        g_view_parts.offscreen = &offscreen;
        mod_overworld = &hub;
    }
    // Restores the saved parts and hub, then strips every archetype routine, including those
    // install_routines put in.
    ~RecordingParts() {
        g_view_parts = saved;
        mod_overworld = saved_hub;
        RecordingVisuals::uninstall();
    }
};

class ViewTest : public ::testing::Test {
protected:
    std::unique_ptr<RecordingParts> parts;
    std::unique_ptr<Game> game;
    std::unique_ptr<BgfxView> view;

    // Resets every global the view reads to fixed values: a 64×48 window, menu state, zero clocks,
    // a default camera, normal lighting and all effects switched on.
    void SetUp() override {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        ent::clear_all_signals();
        g_superstructure.listeners.clear();
        compositor = Compositor();
        g_fade = Fade();
        g_wipe = Wipe();
        g_state = 0;
        g_menu = true;
        g_overworld = g_edit_mode = g_palette = false;
        g_time = 0;
        g_anim_time = 0;
        g_draw_map = nullptr;
        g_frame_number = 0;
        g_window_width = 64;
        g_window_height = 48;
        g_window_aspect_ratio = 64.0f / 48.0f;
        g_skew = 0.3f;
        g_camera = TrackingCamera();
        g_follow_distance = 0;
        camera_target[0] = camera_target[1] = camera_target[2] = 0;
        g_default_headlight_pos[0] = 30;
        g_default_headlight_pos[1] = 10;
        g_default_headlight_pos[2] = 0;
        lighting = lights::normal;
        for (float* core : {core0, core1}) core[0] = core[1] = core[2] = 1, core[3] = 0;
        g_enable_glow = g_enable_shadows = g_enable_instancing = g_enable_morphing = true;
        // The recorders go in before the game, and the game before the view, which is built on it.
        parts = std::make_unique<RecordingParts>();
        game = std::make_unique<Game>();
        view = std::make_unique<BgfxView>(game.get());
        // The view registers the game's own routines; a test's kinds draw
        // only when the test gives them a routine.
        RecordingVisuals::uninstall();
    }
    // The view is stopped and freed before the game it was built on, and the parts go last so the
    // globals are restored after both are gone.
    void TearDown() override {
        if (view) view->stop();
        view.reset();
        game.reset();
        parts.reset();
    }

    // Gives every archetype a recording routine.
    void give_every_kind_a_routine() { parts->visuals.install(); }

    // The back buffer's pixel (x right, y down), RGBA.
    std::vector<std::uint8_t> pixel(int x, int y) {
        std::vector<std::uint8_t> px;
        std::uint32_t w = 0, h = 0;
        // An empty vector means the read-back failed; otherwise the result is the four bytes at
        // row y, column x of a buffer w pixels wide.
        if (!gfx::read_back_buffer(px, w, h)) return {};
        const std::size_t i = (std::size_t(y) * w + std::size_t(x)) * 4;
        return {px[i], px[i + 1], px[i + 2], px[i + 3]};
    }
};

}  // namespace qar::test
