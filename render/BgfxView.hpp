#pragma once
// The renderer's view.
// Stand-in until the renderer lands: it runs the frame's order (user
// interface, game steps, view timers, resize check) and clears the window.
#include "engine/View.hpp"

struct SDL_Window;

namespace qar {

class Game;

namespace render {
// The window the renderer draws into; given by the shell before the view exists.
void set_platform_window(SDL_Window* window);
// Resizes the back buffer and sets vertical sync.
void reset(int width, int height, bool vsync);
}  // namespace render

class BgfxView : public View {
public:
    // Starts the renderer on the platform window; raises an error when it cannot.
    explicit BgfxView(Game* game);

    std::string get_name() const override { return "bgfx"; }
    std::string get_caps() const override { return {}; }
    void* get_window_handle() const override { return nullptr; }
    void start() override {}
    void stop() override;
    void show_game() override {}
    void show_menu(const std::string&) override {}
    void show_overworld() override {}
    void do_step(float) override {}
    void interpolate(float) override {}
    void do_frame(float dt) override;
    void enable_tracking() override {}
    void disable_tracking() override {}
    Map* get_map() const override { return nullptr; }

private:
    Game* game_;
};

}  // namespace qar
