#pragma once
// A headless game view for the developer tool, the scene tests and the
// renderer benchmark: the game, the renderer with its real material table,
// scene parts, drawing routines and shaders, linked as the game links them,
// drawing off screen (EGL on llvmpipe) and read back as pixels. What it
// draws is what a player sees in the window.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qar {
class BgfxView;
class Game;
class Map;
}  // namespace qar

namespace qar::snapshot {

// RGBA8 pixels, top row first.
struct Image {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;

    std::array<int, 4> at(int x, int y) const;
    // The mean colour of a rectangle (clipped to the image).
    std::array<float, 4> mean(int x, int y, int w, int h) const;
    bool write_png(const std::filesystem::path& path, std::string& error) const;
    // True when every pixel has nearly the same colour: nothing was drawn.
    bool blank() const;
};

// The map bytes of a level file: a text level (.txt) is compiled, anything
// else is read as a map file. Throws std::runtime_error with the reason.
std::string read_level_bytes(const std::filesystem::path& path);

// Every built-in level number, in order.
std::vector<int> builtin_levels();

class Scene {
public:
    // Starts the game and the renderer off screen at a back-buffer size.
    // Throws std::runtime_error when no renderer can start. One scene at a
    // time: the renderer's state is program-wide.
    Scene(int width, int height);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Shows a level from map bytes (a level of this process, not built in).
    void show_level(const std::string& name, const std::string& map_bytes);
    // Shows a built-in level by number, as the campaign starts it.
    void show_builtin(int number);
    void show_hub();
    void show_menu();
    // Lights the scene with a named ambience ("cavern", "sunny", "dank",
    // "deep", "space", "red"); false for a name it does not know.
    bool set_ambience(const std::string& name);

    // Plays a move string ("R R U w30 P X") through the view's steps; throws
    // std::runtime_error for a word it does not know.
    void play(const std::string& moves);
    // Advances game and view by fixed steps of 1/60 s.
    void step(int ticks);
    // Draws one frame and reads the back buffer.
    Image draw();
    // Draws only (for timing): one whole frame, nothing read back.
    void draw_frame();
    // A level thumbnail as the user interface makes it, read back.
    Image thumbnail(Map* map, int width, int height);

    Game& game() { return *game_; }
    BgfxView& view() { return *view_; }

private:
    std::unique_ptr<Game> game_;
    std::unique_ptr<BgfxView> view_;
    std::unique_ptr<struct LevelHolder> level_;
};

// A contact sheet: the thumbnail of each built-in level in a grid of cells,
// a few pixels apart, in the given order. Levels whose thumbnail came out
// blank (or could not be made) are added to `blank`.
Image contact_sheet(Scene& scene, const std::vector<int>& levels, int cell_width, int cell_height, int columns,
                    std::vector<int>& blank);

}  // namespace qar::snapshot
