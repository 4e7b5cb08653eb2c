/*
 * Runs the game's view on the renderer. It opens an OpenGL context on the SDL window and starts
 * the renderer with callbacks that log, save screenshots and cache linked programs. The
 * constructor then builds programs, uniforms, materials, meshes, effects, terrain and the
 * compositor in a fixed order. do_step advances the game, fades, terrain, ambience and camera.
 * do_frame runs the frame as nested profiler sections and picks its scene from g_state, which the
 * show_* methods set. All state lives in program-wide variables shared with the drawing code.
 */
#include "render/BgfxView.hpp"

#include <SDL.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "audio/audio.hpp"
#include "engine/Archetype.hpp"
#include "engine/Entity.hpp"
#include "engine/Game.hpp"
#include "engine/Map.hpp"
#include "entities/bullet.hpp"
#include "entities/player.hpp"
#include "gfx/gfx.hpp"
#include "render/Compositor.hpp"
#include "render/Material.hpp"
#include "render/Mesh.hpp"
#include "render/RenderContext.hpp"
#include "render/Texture.hpp"
#include "render/TrackingCamera.hpp"
#include "render/ambience.hpp"
#include "render/draw.hpp"
#include "render/drawing_state.hpp"
#include "render/options.hpp"
#include "render/routines.hpp"
#include "render/shaders.hpp"
#include "render/ui_layer.hpp"
#include "render/view_hooks.hpp"
#include "render/view_parts.hpp"
#include "render/view_state.hpp"
#include "render/MeshMat.hpp"
#include "campaign/Overworld.hpp"
#include "shell/cache_store.hpp"
#include "shell/diagnostics.hpp"
#include "shell/log.hpp"
#include "shell/system.hpp"

namespace qar {

namespace {

SDL_Window* g_window = nullptr;
SDL_GLContext g_context = nullptr;

// The game camera follows the controlled entity unless the editor suspended it.
bool g_following = true;

enum class Overlay { None, Stats, Text };
// Starts as Text to match the text overlay the constructor switches on.
Overlay g_overlay = Overlay::Text;

// Profiler sections are told apart by the address of their names.
const char section_gui[] = "Process GUI";
const char section_game[] = "Process game";
const char section_fx[] = "Update FX";
const char section_counters[] = "Update counters";
const char section_timers[] = "Process timers";
const char section_prelude[] = "Frame Prelude";
const char section_begin[] = "Compositor Begin Frame";
const char section_draw_game[] = "Draw Game";
const char section_swatch[] = "Draw Swatch to Screen";
const char section_draw_fx[] = "Draw FX";
const char section_fade[] = "Draw Fade";
const char section_end[] = "Compositor End Frame";
const char section_debug_text[] = "Draw Debug Text";
const char section_submit[] = "Submit Frame";
const char section_into_swatch[] = "Draw Into Swatch";

struct Section {
    // Opens a profiler section for the enclosing scope; the destructor closes it, so sections nest
    // with C++ scopes.
    explicit Section(const char* name) { profiler::begin(name); }
    ~Section() { profiler::end(); }
};

// The renderer's reports: failures end the program after the current frame;
// debug checks and traces are only logged.
class BgfxCallbacks final : public gfx::CallbackI {
public:
    void fatal(const char* file, std::uint16_t line, gfx::Fatal::Enum code, const char* text) override {
        log << "bgfx: " << file << ":" << line << "\n";
        log << "bgfx: err: " << text << "\n";
        if (code != gfx::Fatal::DebugCheck) system::quit_later();
    }
    void trace_vargs(const char*, std::uint16_t, const char* format, va_list args) override {
        char buffer[255];
        // Messages longer than the buffer are cut to 254 characters.
        std::vsnprintf(buffer, sizeof buffer, format, args);
        log << buffer;
    }
    void screen_shot(const char* path, std::uint32_t, std::uint32_t, std::uint32_t, const void* data,
                     std::uint32_t size, bool) override {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        // The bytes are written exactly as the renderer passes them; a file that cannot be opened
        // is skipped without a message.
        if (out) out.write(static_cast<const char*>(data), size);
    }
    // Linked programs, kept between runs so that a second start compiles no shader.
    std::uint32_t cache_read_size(std::uint64_t id) override {
        // Reading takes two calls. This one loads the entry into held_ and reports its size (0
        // without a store); cache_read then copies it out.
        if (!programs_) return 0;
        held_ = programs_->read(id);
        held_id_ = id;
        return std::uint32_t(held_.size());
    }
    bool cache_read(std::uint64_t id, void* data, std::uint32_t size) override {
        // The copy happens only for the id just sized and only at the matching size. held_ is
        // emptied either way, so the entry is not kept in memory.
        const bool ok = id == held_id_ && size == held_.size();
        if (ok) std::memcpy(data, held_.data(), size);
        held_.clear();
        return ok;
    }
    void cache_write(std::uint64_t id, const void* data, std::uint32_t size) override {
        if (programs_) programs_->write(id, std::string_view(static_cast<const char*>(data), size));
    }
    // Must be called before start_renderer, which reads keeps_programs() into the init settings.
    void keep_programs_in(const std::filesystem::path& dir) { programs_.emplace(dir); }
    bool keeps_programs() const { return programs_.has_value(); }

private:
    std::optional<CacheStore> programs_;
    std::string held_;
    std::uint64_t held_id_ = 0;
};

BgfxCallbacks g_callbacks;

bool start_renderer() {
    gfx::Init init;
    init.type = gfx::RendererType::OpenGL;
    init.callback = &g_callbacks;
    init.cache_programs = g_callbacks.keeps_programs();
    // A width or height of zero or less is raised to 1.
    init.resolution.width = std::uint32_t(g_bgfx_width > 0 ? g_bgfx_width : 1);
    init.resolution.height = std::uint32_t(g_bgfx_height > 0 ? g_bgfx_height : 1);
    if (g_window) {
        // A context made during a failed first start is reused by the retry.
        if (!g_context) g_context = SDL_GL_CreateContext(g_window);
        if (!g_context) {
            log << "Could not create the OpenGL context: " << SDL_GetError() << "\n";
            return false;
        }
        SDL_GL_MakeCurrent(g_window, g_context);
        init.platform_data.context = g_context;
        init.platform_data.swap_buffers = [] { SDL_GL_SwapWindow(g_window); };
        init.platform_data.set_swap_interval = [](int n) { SDL_GL_SetSwapInterval(n); };
    }
    return render::renderer_start(init);
}

std::uint32_t reset_flags(bool vsync) {
    // The back buffer is always sRGB; vsync only adds its own flag.
    return gfx::RESET_SRGB_BACKBUFFER | (vsync ? gfx::RESET_VSYNC : gfx::RESET_NONE);
}

void annotate_capabilities() {
    const gfx::Caps* caps = gfx::get_caps();
    BlackBox::set("API", g_render_cap_string);
    const bool instancing = (caps->supported & gfx::CAPS_INSTANCING) != 0;
    // Missing instancing shows the user an alert but does not stop startup.
    if (!instancing)
        system::alert(
            "Your graphics hardware does not support instancing. I am planning to drop support for such old "
            "computers in Dromquilex in the near future.");
    BlackBox::set("GPU Features", std::to_string(caps->supported));
    BlackBox::set("GPU Instancing", instancing ? "Yes" : "No");
    BlackBox::set("GPU limits.maxDrawCalls", std::to_string(caps->limits.max_draw_calls));
    BlackBox::set("GPU limits.maxTextureSize", std::to_string(caps->limits.max_texture_size));
    BlackBox::set("GPU limits.maxViews", std::to_string(caps->limits.max_views));
    BlackBox::set("GPU limits.maxFBAttachments", std::to_string(caps->limits.max_fb_attachments));
    BlackBox::set("GPU numGPUs", std::to_string(caps->num_gpus));
    BlackBox::set("GPU vendorId", std::to_string(caps->vendor_id));
    BlackBox::set("GPU deviceId", std::to_string(caps->device_id));
}

Map* game_map() { return g_game ? g_game->get_map() : nullptr; }

// The material of a name when the material table has it, else null (the
// table belongs to the entity visuals and may be absent).
Material* table_material(const char* name) { return materials.count(name) ? get_material(name) : nullptr; }

// The editor's grid square on an empty cell. The squares are queued with
// the mesh batcher, so the whole grid costs one instanced draw however many
// cells are empty.
void draw_edit_grid(GridRef cell) {
    // The mesh's parts name their materials: without the table there is no grid.
    static Material* grid_material = table_material("EditGrid64");
    // Both are looked up on the first call only. A missing material leaves grid null for the rest
    // of the run.
    static MeshPartMat* grid = grid_material ? MeshPartMat::get(get_mesh(669), 0, grid_material) : nullptr;
    if (!grid) return;
    s_current_entity = nullptr;
    // An identity matrix with the cell's x and y in elements 12 and 13, the translation slots.
    // Cell (3, -2) therefore places the square at (3, -2, 0).
    const float t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, float(cell.x), float(cell.y), 0, 1};
    s_transform_stack.push_and_transform(t);
    grid->draw();
    s_transform_stack.pop();
}

// A JSON string: the operating system's name may hold quotes.
std::string json_string(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + '"';
}

void draw_entity(const Entity& e) {
    const Archetype* a = e.get_archetype();
    // Entities whose archetype has no compiled routine are not drawn.
    if (a && a->compiled) (*a->compiled)(&e);
}

}  // namespace

void bgfx_win_start() {}
void bgfx_win_stop() {}

bool (*render::renderer_start)(const gfx::Init&) = gfx::init;

void render::set_platform_window(SDL_Window* window) { g_window = window; }

void render::set_program_cache_dir(const std::filesystem::path& dir) { g_callbacks.keep_programs_in(dir); }

void render::reset(int width, int height, bool vsync) {
    // Storing the applied values lets the prelude in do_frame see that the window and the renderer
    // agree.
    g_bgfx_width = width;
    g_bgfx_height = height;
    g_bgfx_vsync = vsync;
    gfx::reset(std::uint32_t(width), std::uint32_t(height), reset_flags(vsync));
}

// ------------------------------------------------------------ construction

BgfxView::BgfxView(Game* game) {
    g_game = game;
    RenderContext::select(RenderContext::Main);
    // Any argument equal to --trivial-textures turns trivial textures on.
    for (int i = 1; i < g_argc; ++i)
        if (g_argv[i] && std::strcmp(g_argv[i], "--trivial-textures") == 0) g_trivial_textures = true;
    g_camera.distance = 0;
    g_camera.height = 7.61f;
    subscribe_view_hooks(game);
    g_bgfx_width = g_window_width;
    g_bgfx_height = g_window_height;
    init_bgfx_options_pre_init();

    // Retries once; the second start reuses any context the first one made.
    if (!start_renderer()) {
        log << "BGFX init failed. Trying OpenGL...\n";
        if (!start_renderer()) throw std::runtime_error("Could not create renderer");
    }
    g_directx = false;  // the layer renders with OpenGL only
    default_resolution_for_renderer(gfx::is_software_renderer(gfx::get_driver_info()->renderer));
    g_render_cap_string = gfx::get_renderer_type() == gfx::RendererType::OpenGL ? "OpenGL" : "Unknown";
    annotate_capabilities();

    // Resets with vsync on whatever g_vsync holds. If g_vsync differs, the first frame's prelude
    // resets the renderer again.
    g_bgfx_vsync = true;
    gfx::reset(std::uint32_t(g_bgfx_width), std::uint32_t(g_bgfx_height), reset_flags(true));
    init_programs();
    init_uniforms();
    for (int& n : g_noisebuf) n = std::rand();

    init_materials();
    init_mesh_loader();
    g_view_parts.fx->init();
    global_init_ambience();
    g_view_parts.terrain->init();
    create_screen_quad();

    // The compositor is configured before its framebuffers and views are created.
    configure_compositor();
    compositor.create_framebuffers();
    compositor.init_views();

    // The routines draw with the material table's materials: without the
    // table no kind gets a routine and levels show only their terrain.
    if (materials.count("white"))
        g_view_parts.routines->register_all();
    else
        log << "No material table: entities are not drawn\n";
    MeshMat::done_loading();
    init_bgfx_options_post_init();
    g_wipe.texture = get_texture(312);
    gfx::set_debug(gfx::DEBUG_TEXT);
    g_overlay = Overlay::Text;
}

void BgfxView::start() { bgfx_win_start(); }

void BgfxView::stop() {
    cleanup_textures();
    cleanup_uniforms();
    cleanup_programs();
    cleanup_meshes();
    cleanup_materials();
    g_view_parts.terrain->cleanup();
    cleanup_ui_layer();
    destroy_screen_quad();
    compositor.cleanup();
    gfx::shutdown();
    // The context is deleted only after the renderer shuts down. It is cleared so that a later
    // start creates a new one.
    if (g_context) SDL_GL_DeleteContext(g_context);
    g_context = nullptr;
    bgfx_win_stop();
}

// ------------------------------------------------------------ the frame

void BgfxView::do_frame(float dt) {
    // Time advances before any section, so all of this frame's work sees the new time.
    g_time += dt;
    {
        Section s(section_gui);
        g_view_parts.ui->process(dt);
        draw_ui_layer();
    }
    {
        Section s(section_game);
        process(dt);
    }
    {
        Section s(section_fx);
        g_view_parts.fx->update(dt);
    }
    {
        Section s(section_counters);
        update_counters();
    }
    {
        Section s(section_timers);
        process_timers(dt);
    }
    {
        Section s(section_prelude);
        // Any difference in size or vsync between the window and the last applied values resets
        // the renderer and resizes the interface.
        if (g_window_width != g_bgfx_width || g_window_height != g_bgfx_height || g_vsync != g_bgfx_vsync) {
            render::reset(g_window_width, g_window_height, g_vsync);
            log << "Reset. Size is " << g_window_width << "x" << g_window_height << "\n";
            log << "Ratio is " << g_window_aspect_ratio << "\n";
            g_view_parts.ui->resize(g_window_width, g_window_height);
        }
    }
    {
        Section s(section_begin);
        compositor.begin_frame();
    }
    // The camera's matrices are applied after the compositor begins the frame and before any scene
    // draws.
    g_camera.update_matrices();
    g_camera.apply_to_view_transforms();
    const bool menu_over_paused_game = g_menu && g_game && g_game->is_paused();
    {
        Section s(section_draw_game);
        // At most one scene draws. In state 4 it is the hub. Behind a menu over a paused game it
        // is the turntable in state 3, the menu background in state 2, and nothing in other
        // states. Otherwise it is the palette, or else the level when a map exists.
        if (g_state == 4) {
            Overworld::draw();
        } else if (menu_over_paused_game) {
            if (g_state == 3)
                g_view_parts.offscreen->draw_unlocked();
            else if (g_state == 2)
                g_view_parts.menu->draw();
        } else if (g_palette) {
            g_view_parts.palette->draw();
        } else if (Map* map = game_map()) {
            draw_game(map);
        }
        // Shadows and glow are drawn whatever the scene.
        draw_shadows_and_glow();
    }
    {
        Section s(section_swatch);
        if (g_edit_mode && !g_palette) g_view_parts.offscreen->draw_swatch_to_screen();
    }
    {
        Section s(section_draw_fx);
        // Effects are left out behind a menu over a paused game and while the palette shows.
        if (!menu_over_paused_game && !g_palette) g_view_parts.fx->draw();
    }
    {
        Section s(section_fade);
        g_fade.draw();
        g_wipe.draw();
    }
    {
        Section s(section_end);
        compositor.end_frame();
    }
    { Section s(section_debug_text); }
    {
        Section s(section_submit);
        gfx::frame(false);
    }
    {
        Section s(section_into_swatch);
        // The swatch is drawn after the frame is submitted, with g_drawing_swatch set only for the
        // duration.
        g_drawing_swatch = true;
        g_view_parts.offscreen->draw_into_swatch();
        g_drawing_swatch = false;
    }
    ++g_frame_number;
}

void BgfxView::do_step(float dt) {
    if (g_game) g_game->process(dt);
    g_fade.step(dt);
    g_wipe.step(dt);
    g_view_parts.terrain->process(dt);
    process_ambience(dt);

    Map* map = game_map();
    const bool bullets = map && ent::count_bullets(map) != 0;
    // g_safety_time records when the map last switched between having bullets and having none, for
    // example the moment the last bullet disappears.
    if (bullets != g_safety_state) {
        g_safety_state = bullets;
        g_safety_time = g_time;
    }

    const Entity* controlled = g_game ? g_game->get_player() : nullptr;
    Coord position{0, 0};
    if (controlled) position = controlled->get_position();
    // The camera follows only while tracking is on and a map exists. With no player it gets no
    // position.
    step_game_camera(dt, g_following && map, controlled ? &position : nullptr);

    if (g_edit_mode) {
        g_camera.height = g_view_parts.palette->camera_height();
    } else if ((g_state == 1 || g_state == 2) && g_menu != was_menu_) {
        was_menu_ = g_menu;
        if (g_menu)
            init_ambience_menu();
        else if (g_game)
            init_ambience(g_game->get_level(), map);
    }

    switch (g_state) {
        // In state 0 the objects view is touched so it still takes part in the frame.
        case 0: gfx::touch(gfx::ViewId(RenderContext::offset + Pass::Objects)); break;
        case 2: g_view_parts.menu->process(dt); break;
        case 3: g_view_parts.offscreen->process_unlocked(dt); break;
        case 4: Overworld::process(dt); break;
        default: break;
    }
}

// ------------------------------------------------------------ drawing a level

void draw_game(Map* map) {
    MapScope scope(map);
    g_draw_map = map;
    gfx::discard();
    const gfx::ViewId objects = gfx::ViewId(RenderContext::offset + Pass::Objects);
    gfx::set_view_clear(objects, gfx::CLEAR_COLOR | gfx::CLEAR_DEPTH | gfx::CLEAR_STENCIL,
                        g_edit_mode ? 0x001217ff : 0, 1.0f, 0);
    gfx::touch(objects);

    float eye[3];
    g_camera.get_pos(eye);
    audio::set_listener_pos(eye);

    // The window spans 2*rows+1 by 2*columns+1 cells: 21 by 41 (861 cells) in play, and 33 by 49
    // (1617 cells) in the editor.
    const int rows = g_edit_mode ? 16 : 10;
    const int columns = g_edit_mode ? 24 : 20;
    const int ex = int(eye[0]);  // truncated toward zero
    const int ey = int(eye[1]);
    for (int y = ey - rows; y <= ey + rows; ++y) {
        for (int x = ex - columns; x <= ex + columns; ++x) {
            const GridRef g{x, y};
            Map::Cell& cell = map->get_cell(g);
            g_current_location = g;
            // Animations are timed per cell, relative to that cell's view_time.
            g_anim_time = g_time - map->cell_view(g).view_time;
            // Drops any state left by the previous cell before this one draws.
            gfx::discard();
            if (cell.has_tile()) {
                TileBinding tile(cell.tile, g);
                draw_entity(*tile);
            }
            map->walk_entities(cell, [](ListEntity& e) { draw_entity(static_cast<Entity&>(e)); });
            // In the editor, a cell with no tile and no entities gets a grid square.
            if (!cell.has_tile() && cell.entities.empty() && g_edit_mode) draw_edit_grid(g);
            s_current_entity = nullptr;
        }
    }
    // Sends the batched mesh parts, including the queued grid squares, once every cell has been
    // visited.
    MeshPartMat::flush_drawing();
    if (!g_edit_mode) g_view_parts.terrain->draw();
}

// ------------------------------------------------------------ counters

void update_counter(Material* material, int value) {
    if (!material) return;
    if (value > 99) value = 99;
    // For example, 47 gives 0.4 and 0.7, while 120 is capped to 99 and gives 0.9 and 0.9.
    bind_uniform(material, g_u_counter_v1_uniform, float(value / 10) * 0.1f, float(value % 10) * 0.1f, 0, 0);
}

void update_counters() {
    Map* map = game_map();
    if (!map) return;
    // Looked up on the first call that has a map, then kept for the run.
    static Material* diamonds = table_material("DiamondCounter");
    static Material* enemies = table_material("EnemyCounter");
    update_counter(diamonds, map->diamonds);
    update_counter(enemies, map->enemies);
}

// ------------------------------------------------------------ scene changes

void BgfxView::show_game() {
    log << "show game\n";
    g_state = 1;
    g_menu = false;
    g_overworld = false;
}

void BgfxView::show_menu(const std::string& name) {
    log << "show menu " << name << "\n";
    g_menu = true;
    g_overworld = false;
    // A name such as "u.X" shows the unlocked turntable for archetype "X". The bare "u." falls
    // through to state 2.
    if (name.size() > 2 && name.compare(0, 2, "u.") == 0) {
        g_state = 3;
        g_view_parts.offscreen->show_unlocked(Archetype::get(name.substr(2)));
    } else if (name == "unlocked" || name == "gorvale" || name == "downloading") {
        g_state = 0;
    } else {
        g_state = 2;
    }
    // Every menu name ends in the menu's enter(), whatever state it selected.
    g_view_parts.menu->enter();
}

void BgfxView::show_overworld() {
    log << "show ov\n";
    init_ambience_overworld();
    g_state = 4;
    g_menu = false;
    // Overworld::enter() runs only on the first call after show_game or show_menu, which clear
    // g_overworld. Repeated calls just keep state 4.
    if (!g_overworld) {
        g_overworld = true;
        Overworld::enter();
    }
}

void BgfxView::enable_tracking() { g_following = true; }
void BgfxView::disable_tracking() { g_following = false; }

void BgfxView::set_edit_mode(bool on) {
    g_edit_mode = on;
    if (!on) return;
    if (const Entity* player = ent::Player::get_instance(game_map())) {
        const Coord p = player->get_position();
        // Player positions are in subdivisions of a cell; dividing by EngineConfig::subdiv gives
        // the camera's cell coordinates.
        const float track[3] = {float(p.x) / EngineConfig::subdiv, float(p.y) / EngineConfig::subdiv, 0};
        g_camera.set_track_point(track);
        g_camera.height = 7.61f;
    }
}

void BgfxView::set_palette(bool on) {
    // Reloads only when the flag actually changes.
    if (on != g_palette) g_view_parts.palette->reload();
    g_palette = on;
}

void BgfxView::scroll_palette(float position) {
    g_palette_scroll = position;
    g_view_parts.palette->track(position);
}

Map* BgfxView::get_map() const { return game_map(); }

void BgfxView::retrack_all() {
    init_programs();
    init_uniforms();
}

void BgfxView::fade_in(float seconds) { start_fade_in(seconds); }
void BgfxView::fade_out(float seconds) { start_fade_out(seconds); }
void BgfxView::ui_event(const char* name) { g_view_parts.menu->ui_event(name); }
void BgfxView::set_swatch_visible(bool on) { g_view_parts.offscreen->set_swatch_visible(on); }
void BgfxView::set_swatch_rect(int x, int y, int w, int h) { g_view_parts.offscreen->set_swatch_rect(x, y, w, h); }

void BgfxView::handle_input_direction(Direction d) {
    // Input reaches the hub only in state 4; in other states the view drops it.
    if (g_state == 4) Overworld::handle_input_direction(d);
}

void BgfxView::handle_input_control(Control::Enum c) {
    if (g_state == 4) Overworld::handle_input_control(c);
}

void BgfxView::draw_preview(Map* map, int width, int height, void** pixels, unsigned long* size) {
    g_view_parts.offscreen->draw_preview(map, width, height, pixels, size);
}

// ------------------------------------------------------------ caps and debugging

std::string BgfxView::get_caps() const {
    const gfx::Caps* caps = gfx::get_caps();
    std::ostringstream os;
    // The platform field is fixed text. The renderer name and OS version go through json_string
    // because they may hold quotes.
    os << "{\"renderer\": " << json_string(g_render_cap_string) << ", \"platform\": \"linux\", \"platform-ver\": "
       << json_string(system::get_os_version()) << ", \"supported\": " << caps->supported
       << ", \"instancing\": " << ((caps->supported & gfx::CAPS_INSTANCING) ? "true" : "false")
       << ", \"maxTexSize\": " << caps->limits.max_texture_size
       << ", \"max-fb-attach\": " << std::int32_t(caps->limits.max_fb_attachments) << "}";
    return os.str();
}

void BgfxView::debug_key_pressed(int key) {
    switch (key) {
        case 1:
            // Stats and text share g_overlay, so turning one on turns the other off. Pressing the
            // same key again clears the overlay.
            g_overlay = g_overlay == Overlay::Stats ? Overlay::None : Overlay::Stats;
            gfx::set_debug(g_overlay == Overlay::Stats ? gfx::DEBUG_STATS : gfx::DEBUG_NONE);
            break;
        case 2:
            g_overlay = g_overlay == Overlay::Text ? Overlay::None : Overlay::Text;
            gfx::set_debug(g_overlay == Overlay::Text ? gfx::DEBUG_TEXT : gfx::DEBUG_NONE);
            break;
        // Keys 4 and 5 move g_skew by 0.05 per press.
        case 4: g_skew -= 0.05f; break;
        case 5: g_skew += 0.05f; break;
        case 6: Overworld::debug_key(0); break;
        case 9:
            g_overlay = Overlay::None;
            gfx::set_debug(gfx::DEBUG_NONE);
            // Key 9 returns to a baseline: no overlay, shadows, glow, instancing and morphing all
            // on, and programs and uniforms rebuilt.
            g_enable_shadows = g_enable_glow = g_enable_instancing = g_enable_morphing = true;
            retrack_all();
            break;
        default: break;
    }
}

std::string BgfxView::debug_command(const std::string& command) const {
    if (command != "vf") return "v?";
    std::ostringstream os;
    os << "w" << g_wipe.factor;
    return os.str();
}

}  // namespace qar
