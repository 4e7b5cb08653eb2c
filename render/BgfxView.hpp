#pragma once
// The renderer's view: the one implementation of the engine's View. It
// starts the renderer and builds what the renderer needs, drives the game's
// fixed steps from the window frame, and draws each frame through the
// compositor with one of five scenes (nothing, the level, the menu
// background, the unlocked-piece turntable, the hub), with effects, fade
// and wipe on top and the user interface last. The object holds no state:
// everything lives in program-wide variables (render/view_state.hpp) that
// drawing routines, pages and off-screen views read directly.
#include <filesystem>
#include <string>

#include "engine/View.hpp"

struct SDL_Window;

namespace qar {

namespace gfx {
struct Init;
}

class Game;
class Map;
struct Material;

namespace render {
// The window the renderer draws into; given by the shell before the view
// exists. Without one the renderer draws off screen (tests, tools).
void set_platform_window(SDL_Window* window);
// Resizes the back buffer and sets vertical sync.
void reset(int width, int height, bool vsync);
// Keeps linked programs in this folder from one start to the next; given by
// the shell before the view exists. Tools and tests keep none.
void set_program_cache_dir(const std::filesystem::path& dir);
// Starts the renderer with the view's settings (gfx::init); tests put a
// start that fails in its place.
extern bool (*renderer_start)(const gfx::Init& init);
}  // namespace render

class BgfxView : public View {
public:
    // Starts the renderer and builds everything it needs; throws
    // std::runtime_error("Could not create renderer") when it cannot start.
    explicit BgfxView(Game* game);

    std::string get_name() const override { return "bgfx"; }
    std::string get_caps() const override;
    void* get_window_handle() const override { return nullptr; }
    void start() override;
    void stop() override;
    void show_game() override;
    void show_menu(const std::string& name) override;
    void show_overworld() override;
    void do_step(float dt) override;
    void interpolate(float) override {}
    void do_frame(float dt) override;
    void enable_tracking() override;
    void disable_tracking() override;
    void set_edit_mode(bool on) override;
    void set_palette(bool on) override;
    void scroll_palette(float position) override;
    Map* get_map() const override;
    void retrack_all() override;
    void debug_key_pressed(int key) override;
    void fade_in(float seconds) override;
    void fade_out(float seconds) override;
    void ui_event(const char* name) override;
    void set_swatch_visible(bool on) override;
    void set_swatch_rect(int x, int y, int w, int h) override;
    void handle_input_direction(Direction d) override;
    void handle_input_control(Control::Enum c) override;
    void draw_preview(Map* map, int width, int height, void** pixels, unsigned long* size) override;

    // A debugging query: "vf" answers "w" and the wipe factor; anything else "v?".
    std::string debug_command(const std::string& command) const;

private:
    // Whether the last step's lighting was chosen for a menu: the view's own,
    // so a new view chooses again.
    bool was_menu_ = false;
};

// Draws the cells of a map around the game camera into the current render context.
void draw_game(Map* map);
// Refreshes the two counter materials from the game's map.
void update_counters();
// Shows a value capped at 99 on a counter material (tens and units in tenths).
void update_counter(Material* material, int value);

// Platform hooks around the renderer's life; nothing to do on this platform.
void bgfx_win_start();
void bgfx_win_stop();

}  // namespace qar
