/*
 * Runs the game and its renderer with no window and reads the drawn frames back as RGBA images.
 * The Scene constructor resets program-wide renderer globals, makes a Game and then a BgfxView
 * over it. Each show_ call picks what the view shows and advances one step. step moves time,
 * effects and the view on in 1/60 s steps, and draw renders one frame and reads the back buffer.
 * thumbnail reads back a preview texture, and contact_sheet lays out the thumbnails of built-in
 * levels in a grid. Image provides pixel lookup, clipped means, a blank test and PNG output.
 */
#include "tools/qartool/scene_snapshot.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "campaign/Superstructure.hpp"
#include "engine/Game.hpp"
#include "engine/Level.hpp"
#include "engine/Map.hpp"
#include "engine/signals.hpp"
#include "entities/levels/PlayLevel.hpp"
#include "entities/levels/TextLevel.hpp"
#include "gfx/gfx.hpp"
#include "gfx/png.hpp"
#include "render/BgfxView.hpp"
#include "render/Compositor.hpp"
#include "render/TrackingCamera.hpp"
#include "render/ambience.hpp"
#include "render/options.hpp"
#include "render/view_parts.hpp"
#include "render/view_state.hpp"
#include "shell/system.hpp"
#include "visuals/registry.hpp"

namespace qar::snapshot {

namespace {
constexpr float step_seconds = 1.0f / 60.0f;
}  // namespace

// ------------------------------------------------------------ images

std::array<int, 4> Image::at(int x, int y) const {
    // A point outside the image reads as all zeros, so callers may probe past the edges.
    if (x < 0 || y < 0 || std::uint32_t(x) >= width || std::uint32_t(y) >= height) return {0, 0, 0, 0};
    // Four bytes per pixel, row by row. For example, (3,2) in a 10-wide image starts at (2*10+3)*4
    // = 92.
    const std::size_t i = (std::size_t(y) * width + std::size_t(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

std::array<float, 4> Image::mean(int x, int y, int w, int h) const {
    std::array<double, 4> sum{};
    int n = 0;
    // The loops cover only the part of the rectangle that lies inside the image. With x = -2 and w
    // = 4, only columns 0 and 1 count. If nothing lies inside, n stays 0 and every channel is 0.
    for (int yy = std::max(y, 0); yy < std::min(y + h, int(height)); ++yy)
        for (int xx = std::max(x, 0); xx < std::min(x + w, int(width)); ++xx) {
            const auto p = at(xx, yy);
            for (int c = 0; c < 4; ++c) sum[std::size_t(c)] += p[std::size_t(c)];
            ++n;
        }
    std::array<float, 4> out{};
    for (int c = 0; c < 4; ++c) out[std::size_t(c)] = n ? float(sum[std::size_t(c)] / n) : 0.0f;
    return out;
}

bool Image::write_png(const std::filesystem::path& path, std::string& error) const {
    // An empty image is reported as an error instead of being passed to the PNG writer.
    if (rgba.empty()) {
        error = "no image";
        return false;
    }
    return gfx::write_png(path, width, height, rgba.data(), error);
}

// Alpha is ignored. The image is blank when each of red, green and blue varies by at most 8. Reds
// from 100 to 108 still count as blank, but 100 to 109 do not. An empty image also counts as
// blank, because lo stays above hi.
bool Image::blank() const {
    std::array<int, 3> lo{255, 255, 255}, hi{0, 0, 0};
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
        for (std::size_t c = 0; c < 3; ++c) {
            lo[c] = std::min<int>(lo[c], rgba[i + c]);
            hi[c] = std::max<int>(hi[c], rgba[i + c]);
        }
    for (std::size_t c = 0; c < 3; ++c)
        if (hi[c] - lo[c] > 8) return false;
    return true;
}

// Unlike qartool::read_level_bytes, this version throws instead of printing and returning false.
std::string read_level_bytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot open " + path.string());
    std::stringstream content;
    content << file.rdbuf();
    if (path.extension() == ".txt") return levels::compile_level_bytes(content.str());
    return content.str();
}

std::vector<int> builtin_levels() {
    std::vector<int> out;
    // Only numbers 1 to 999 are scanned.
    for (int n = 1; n < 1000; ++n)
        if (Level::is_builtin_number(n)) out.push_back(n);
    return out;
}

// ------------------------------------------------------------ the scene

struct LevelHolder {
    levels::BytesLevel level;
};

Scene::Scene(int width, int height) {
    // Every machine draws alike on the software rasteriser, with no window.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    // A view made earlier in this process left its listeners and scene
    // behind: start from a clean renderer state, as a new game does.
    ent::clear_all_signals();
    g_superstructure.listeners.clear();
    compositor = Compositor();
    g_wipe = Wipe();
    g_fade = Fade();
    // The fade alpha is set to 0, so nothing covers the scene.
    g_fade.current[3] = 0;  // as after the fade-in that starts every scene
    g_state = 0;
    g_menu = true;
    g_overworld = g_edit_mode = g_palette = false;
    g_time = 0;
    g_frame_number = 0;
    g_window_width = width;
    g_window_height = height;
    g_window_aspect_ratio = float(width) / float(height);
    // The view is made after the game because it takes the game's pointer.
    game_ = std::make_unique<Game>();
    install_routines();  // the game's own drawing routines, as the program installs them
    view_ = std::make_unique<BgfxView>(game_.get());
    // Snapshots show the full resolution, though llvmpipe would start a
    // player at "Low" (a stored choice still holds).
    default_resolution_for_renderer(false);
    configure_compositor();
    g_vsync = false;
    render::reset(width, height, false);
}

Scene::~Scene() {
    // The view is stopped and freed before the game it was given.
    if (view_) view_->stop();
    view_.reset();
    game_.reset();
}

void Scene::show_level(const std::string& name, const std::string& map_bytes) {
    // The BytesLevel lives on the heap in level_, because the game is handed its address.
    level_ = std::make_unique<LevelHolder>(LevelHolder{levels::BytesLevel(name, map_bytes)});
    game_->set_level(Level::object(&level_->level), false);
    view_->show_game();
    // One step runs before control returns, so the next draw shows a stepped view.
    step(1);
}

void Scene::show_builtin(int number) {
    game_->set_level(Level::make(Level::BuiltIn, number), false);
    view_->show_game();
    step(1);
}

void Scene::show_hub() {
    view_->show_overworld();
    step(1);
}

void Scene::show_menu() {
    // The menu background shows while the game under the menu is paused.
    game_->pause();
    view_->show_menu("");
    step(1);
}

bool Scene::set_ambience(const std::string& name) { return apply_ambience(name); }

void Scene::play(const std::string& moves) {
    // The whole string is parsed first, so an unknown word throws before any move is played. Each
    // move then advances one step through the callback.
    const auto steps = levels::parse_moves(moves);
    levels::play_moves(*game_, steps, [this] { step(1); });
}

void Scene::step(int ticks) {
    for (int i = 0; i < ticks; ++i) {
        // What a window frame of one step does, without the drawing.
        g_time += step_seconds;
        g_view_parts.fx->update(step_seconds);
        view_->do_step(step_seconds);
    }
    // The picture is taken once the camera has reached the player.
    if (Entity* player = game_->get_player(); player && g_state == 1) {
        const Coord p = player->get_position();
        // Coordinates are divided by 4096. A player at x = 8192 tracks at 2.0.
        const float track[3] = {float(p.x) / 4096.0f, float(p.y) / 4096.0f, 0};
        g_camera.set_track_point(track);
    }
}

void Scene::draw_frame() { view_->do_frame(0); }

Image Scene::draw() {
    draw_frame();
    Image image;
    gfx::read_back_buffer(image.rgba, image.width, image.height);
    // The window shows the picture opaque; the back buffer's alpha only
    // marks what glows.
    for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
    return image;
}

Image Scene::thumbnail(Map* map, int width, int height) {
    void* bits;
    // Every byte of bits starts as 0xff. The texture handle is then read from its leading bytes,
    // and is_valid decides whether a preview was made.
    std::memset(&bits, 0xff, sizeof bits);
    view_->draw_preview(map, width, height, &bits, nullptr);
    gfx::TextureHandle texture;
    std::memcpy(&texture.idx, &bits, sizeof texture.idx);
    Image image;
    if (!gfx::is_valid(texture)) return image;
    gfx::frame(false);
    image.width = std::uint32_t(width);
    image.height = std::uint32_t(height);
    image.rgba.resize(std::size_t(width) * std::size_t(height) * 4);
    // If the read fails, an empty image is returned. The texture is destroyed in both cases.
    if (!gfx::read_texture(texture, image.rgba.data())) image = Image{};
    gfx::destroy(texture);
    return image;
}

Image contact_sheet(Scene& scene, const std::vector<int>& levels, int cell_width, int cell_height, int columns,
                    std::vector<int>& blank) {
    constexpr int gap = 4;
    const int count = int(levels.size());
    // The row count is rounded up. For example, 10 levels in 4 columns take 3 rows. With 64-pixel
    // cells and a 4-pixel gap, the sheet is 4*68+4 = 276 pixels wide.
    const int rows = (count + columns - 1) / columns;
    Image sheet;
    sheet.width = std::uint32_t(columns * (cell_width + gap) + gap);
    sheet.height = std::uint32_t(rows * (cell_height + gap) + gap);
    sheet.rgba.assign(std::size_t(sheet.width) * sheet.height * 4, 0);
    // The background is opaque black.
    for (std::size_t i = 3; i < sheet.rgba.size(); i += 4) sheet.rgba[i] = 255;
    for (int i = 0; i < count; ++i) {
        const int level = levels[std::size_t(i)];
        const std::unique_ptr<Map> map = Level::make(Level::BuiltIn, level).load();
        const Image cell = map ? scene.thumbnail(map.get(), cell_width, cell_height) : Image{};
        // A level with no map, a failed read or a blank thumbnail is recorded in `blank`. Its cell
        // is left black but keeps its place in the grid.
        if (cell.rgba.empty() || cell.blank()) {
            blank.push_back(level);
            continue;
        }
        // The cell position comes from the index. With 4 columns and 64-pixel cells, i = 5 starts
        // at x0 = 4+1*68 = 72 in row 1.
        const int x0 = gap + (i % columns) * (cell_width + gap), y0 = gap + (i / columns) * (cell_height + gap);
        for (std::uint32_t y = 0; y < cell.height; ++y)
            std::memcpy(&sheet.rgba[((std::size_t(y0) + y) * sheet.width + std::size_t(x0)) * 4],
                        &cell.rgba[std::size_t(y) * cell.width * 4], std::size_t(cell.width) * 4);
    }
    return sheet;
}

}  // namespace qar::snapshot
