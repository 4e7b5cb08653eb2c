// The pack's shader programs build on llvmpipe and read only the uniforms
// their row names; reloading keeps every record and every uniform handle.
#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Entity.hpp"
#include "engine/Game.hpp"
#include "engine/GridMover.hpp"
#include "engine/Map.hpp"
#include "gfx/shader_entry.hpp"
#include "render/Compositor.hpp"
#include "render/TrackingCamera.hpp"
#include "render/ambience.hpp"
#include "render/draw.hpp"
#include "render/drawing_state.hpp"
#include "render/view_parts.hpp"
#include "render/view_state.hpp"
#include "tests/render/render_fixture.hpp"

namespace qar::test {
namespace {

using Shaders = RenderTest;

// The uniforms the solid family may read: the "solid" row adds u_i_color_mul to this list, and
// "solid_i" takes it unchanged.
const std::string solid_row =
    "u_common_v1 u_common_v2 u_gradients u_sun_color u_sun_dir u_side_color u_side_dir u_solid_flags u_solid_v1 "
    "u_solid_v2 texture1 texture2 texture3 texture4 texture5";

// Links one global program slot to its name and the uniforms it may read. The slot is held as a
// pointer to the pointer, so the tests read whatever record the global holds at that moment,
// including after a reload.
struct Row {
    ReloadableProgram** program;
    const char* name;
    std::string uniforms;  // the names its shaders may read
};

// The copy and glow passes are fed through "u_texture", so they read that.
const Row rows[] = {
    {&g_solid_program, "solid", solid_row + " u_i_color_mul"},
    {&g_solid_i_program, "solid_i", solid_row},
    {&g_post_program, "post", "u_texture"},
    {&g_screen_program, "screen", "u_common_v1 texture1 texture2"},
    {&g_screen_i_program, "screen_i", "u_common_v1 texture1 texture2"},
    {&g_unlit_program, "unlit", "u_common_v1 u_unlit_v1 u_i_color_mul texture1"},
    {&g_unlit_i_program, "unlit_i", "u_common_v1 u_unlit_v1 texture1"},
    {&g_particles_program, "particles", "texture1"},
    {&g_proximity_program, "proximity", "u_common_v1 texture1"},
    {&g_proximity_i_program, "proximity_i", "u_common_v1 texture1"},
    {&g_explodium_program, "explodium", ""},
    {&g_explodium_i_program, "explodium_i", ""},
    {&g_surface_program, "surface", "texture1 texture2 texture3 u_terrain_shape u_terrain_color_mul"},
    {&g_gem_program, "gem", "u_common_v1 texture1 u_gem_color u_gem_v1"},
    {&g_gem_i_program, "gem_i", "u_common_v1 texture1 u_gem_color u_gem_v1"},
    {&g_ground_program, "ground",
     "u_common_v1 u_common_v2 u_solid_v1 u_solid_v2 u_i_color_mul texture1 texture2 texture3 texture4 texture5"},
    {&g_path_program, "path", "texture1 u_path_v1"},
    {&g_diamond_counter_program, "diamond_counter", "texture1 u_counter_v1"},
    {&g_crystal_program, "crystal", "u_i_color_mul texture1"},
    {&g_crystal_i_program, "crystal_i", "texture1"},
    {&g_ice_program, "ice", "u_common_v1 texture1 texture2 texture3 texture4"},
    {&g_ice_i_program, "ice_i", "u_common_v1 texture1 texture2 texture3 texture4"},
    {&g_teleport_program, "teleport", "u_common_v1 u_teleport_flags u_teleport_color"},
    {&g_teleport_i_program, "teleport_i", "u_common_v1 u_teleport_flags u_teleport_color"},
    {&g_fade_program, "fade", "u_fade_color"},
    {&g_wipe_program, "wipe", "texture1 u_wipe_factor"},
    {&g_glow_program, "glow", "u_texture"},
    {&g_nebula_program, "nebula", "u_common_v1 texture1"},
    {&g_ui_sky_program, "ui_sky", "u_common_v1 texture1"},
    {&g_ui_sprite_program, "ui_sprite", "texture1"},
    {&g_sand_program, "sand", "u_common_v1 u_common_v2 u_solid_v1 u_i_color_mul texture1 texture2 texture3"},
    {&g_debug_draw_program, "debug_draw", ""},
    {&g_blur1_program, "blur1", "u_texture"},
    {&g_blur2_program, "blur2", "u_texture"},
};

// Splits on whitespace into a set, so repeated names collapse. An empty row gives an empty set,
// which means "explodium", "explodium_i" and "debug_draw" may read no uniform at all.
std::set<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::set<std::string> out;
    for (std::string w; in >> w;) out.insert(w);
    return out;
}

TEST_F(Shaders, EveryProgramLinksAndReadsOnlyTheUniformsOfItsRow) {
    // The streamed message is only evaluated when the expectation fails, so front() is reached
    // only when there is at least one fatal.
    EXPECT_TRUE(reports.fatals.empty()) << reports.fatals.front();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // An ASSERT inside the loop returns from the whole test, so a null or invalid record stops
        // the checks of every later row too.
        ASSERT_NE(*row.program, nullptr);
        ASSERT_TRUE(gfx::is_valid((*row.program)->handle));
        const std::set<std::string> allowed = words(row.uniforms);
        // Each uniform the linked program reports must appear in its row; the failure message
        // names the offending uniform.
        for (const std::string& name : gfx::get_program_uniforms((*row.program)->handle))
            EXPECT_TRUE(allowed.count(name)) << "reads \"" << name << "\"";
    }
    // The query sees what a shader reads: the default surface reads its flags and ramp.
    const auto solid = gfx::get_program_uniforms(g_solid_program->handle);
    // The check in the other direction: without it, a query that returned nothing would pass the
    // loop above trivially.
    EXPECT_NE(std::find(solid.begin(), solid.end(), "u_solid_flags"), solid.end());
    EXPECT_NE(std::find(solid.begin(), solid.end(), "u_gradients"), solid.end());
}

// Every row must point at its own record: if two slots shared one record, the set would be smaller
// than the row count.
TEST_F(Shaders, ProgramsAreDistinctRecordsAndTheBlursShareTheirVertexEntry) {
    std::set<ReloadableProgram*> records;
    for (const Row& row : rows) records.insert(*row.program);
    EXPECT_EQ(records.size(), std::size(rows));
    // Both blur records name the same vertex resource id yet link to different program handles,
    // and the first one is named after that vertex entry.
    EXPECT_EQ(g_blur1_program->vs_resid, 740);
    EXPECT_EQ(g_blur2_program->vs_resid, 740);
    EXPECT_NE(g_blur1_program->handle.idx, g_blur2_program->handle.idx);
    EXPECT_STREQ(g_blur1_program->name, "blur_vertex");
}

// The record pointer and three uniform handles are copied before the reload so they can be
// compared after it.
TEST_F(Shaders, ReloadRebuildsEveryProgramInItsRecordAndUniformsKeepTheirHandles) {
    ReloadableProgram* const solid = g_solid_program;
    const gfx::UniformHandle common = g_u_common_v1_uniform;
    const gfx::UniformHandle path = g_u_path_v1_uniform;
    const gfx::UniformHandle sampler = g_texture5_uniform;

    // The reload's console output is captured so its log lines can be counted.
    testing::internal::CaptureStdout();
    init_programs();
    init_uniforms();
    const std::string out = testing::internal::GetCapturedStdout();

    // rfind with position 0 matches only at the start, so the output must begin with the profile
    // line.
    EXPECT_EQ(out.rfind("Using profile 688\n", 0), 0u) << out;
    // Counts the load lines; each search resumes one character past the last hit, so the same hit
    // is never counted twice. The expected count is one load per row.
    std::size_t loads = 0;
    for (std::size_t at = out.find("load program; vs resid="); at != std::string::npos;
         at = out.find("load program; vs resid=", at + 1))
        ++loads;
    EXPECT_EQ(loads, std::size(rows));
    // At least one of the loads must name the shared blur vertex resource.
    EXPECT_NE(out.find("load program; vs resid=740\n"), std::string::npos);

    // The reload rebuilds the program inside the existing record rather than replacing the record,
    // so pointers held elsewhere stay valid.
    EXPECT_EQ(g_solid_program, solid);
    for (const Row& row : rows) EXPECT_TRUE(gfx::is_valid((*row.program)->handle)) << row.name;
    // Materials keep uniform handles in their values: re-creation must give them back.
    EXPECT_EQ(g_u_common_v1_uniform.idx, common.idx);
    EXPECT_EQ(g_u_path_v1_uniform.idx, path.idx);
    EXPECT_EQ(g_texture5_uniform.idx, sampler.idx);
    EXPECT_TRUE(reports.fatals.empty());
}

// Compares each shared uniform with the value a test expects: one 8-pixel
// column per uniform, in the order of `names`, green where they agree.
const char* const probe_vs = R"(#version 330 core
in vec3 a_position;
void main() { gl_Position = vec4(a_position.xy, 0.0, 1.0); }
)";
// Only seven columns are compared; every pixel from x = 56 onward clamps to index 6. Each
// component must match within 1e-4 for the pixel to be green.
const char* const probe_fs = R"(#version 330 core
uniform vec4 u_common_v1, u_common_v2, u_sun_color, u_sun_dir, u_side_color, u_side_dir, u_i_color_mul;
uniform vec4 u_expect[7];
out vec4 o_color;
void main() {
    vec4 got[7] = vec4[](u_common_v1, u_common_v2, u_sun_color, u_sun_dir, u_side_color, u_side_dir, u_i_color_mul);
    int i = min(int(gl_FragCoord.x) / 8, 6);
    o_color = all(lessThan(abs(got[i] - u_expect[i]), vec4(1e-4))) ? vec4(0, 1, 0, 1) : vec4(1, 0, 0, 1);
}
)";

// The shared uniforms of one draw, read back through the probe above.
class CommonUniforms : public RenderTest {
protected:
    // The order must match both got[] in probe_fs and the rows of every expected array, because
    // the index of a name is also its column.
    static constexpr const char* names[] = {"u_common_v1", "u_common_v2", "u_sun_color", "u_sun_dir",
                                            "u_side_color", "u_side_dir", "u_i_color_mul"};
    // Seven uniforms of 8 pixels each make 56 columns, which fits in the 64-pixel view set in
    // SetUp.
    static constexpr int count = int(std::size(names));

    // Reports the picked point (4, 6, 10). In the palette case the light is expected at (4, 6, 2),
    // since 10 / 5 = 2.
    struct PaletteAt : Palette {
        void player_pos(float* out) const override { out[0] = 4, out[1] = 6, out[2] = 10; }
    } palette;
    // Something drawn, standing at a fine position.
    struct StandingAt : Entity {
        Coord at;
        EntityRef ref() override { return {}; }
        const Archetype* get_archetype() const override { return nullptr; }
        void save(std::ostream&) const override {}
        void load(std::istream&, GridRef) override {}
        Coord get_position() const override { return at; }
        GridRef get_last_location() const override { return at.square(); }
    };
    // These copies are taken when the fixture is constructed, before SetUp changes anything, and
    // TearDown writes them back.
    ViewParts saved_parts = g_view_parts;
    Lighting saved_lighting = lighting;
    std::unique_ptr<Game> game;
    ReloadableProgram probe;
    gfx::UniformHandle expect;

    // The globals are reset before clear_explosion_time runs, and the screen quad is created
    // before any probe draw, because differing() draws with it.
    void SetUp() override {
        RenderTest::SetUp();
        game = std::make_unique<Game>();
        g_game = game.get();
        g_view_parts.palette = &palette;
        s_current_entity = nullptr;
        g_color_mul = RGBA{};
        g_time = 0;
        g_menu = true;
        g_overworld = g_edit_mode = g_palette = false;
        g_camera = TrackingCamera();
        clear_explosion_time();
        create_screen_quad();
        // Wraps GLSL source into a shader entry for the given stage and copies its bytes into
        // renderer memory.
        auto shader = [](gfx::ShaderStage::Enum stage, const std::string& source) {
            const std::string bytes = gfx::make_shader_entry(stage, source);
            return gfx::create_shader(gfx::copy(bytes.data(), std::uint32_t(bytes.size())));
        };
        probe.handle = gfx::create_program(shader(gfx::ShaderStage::Vertex, probe_vs),
                                           shader(gfx::ShaderStage::Fragment, probe_fs), true);
        // One vec4 per compared uniform, filled by differing() before each probe draw.
        expect = gfx::create_uniform("u_expect", gfx::UniformType::Vec4, count);
        gfx::set_view_rect(0, 0, 0, 64, 64);
    }
    // Resets the headlight to (30, 10, 0), the same value the second test sets explicitly.
    void TearDown() override {
        gfx::destroy(expect);
        gfx::destroy(probe.handle);
        destroy_screen_quad();
        s_current_entity = nullptr;
        g_draw_map = nullptr;
        g_game = nullptr;
        game.reset();
        g_view_parts = saved_parts;
        lighting = saved_lighting;
        g_menu = true;
        g_overworld = g_edit_mode = g_palette = false;
        g_camera = TrackingCamera();
        g_default_headlight_pos[0] = 30, g_default_headlight_pos[1] = 10, g_default_headlight_pos[2] = 0;
        g_color_mul = RGBA{};
        g_time = 0;
        RenderTest::TearDown();
    }

    // The shared explosion time lives from one draw to the next: put it back
    // to 0, as a fresh program has it, with a draw on a cell that exploded at 0.
    static void clear_explosion_time() {
        // Drawing an entity on a one-cell map whose explosion time is 0 leaves the shared value at
        // 0. The map and the entity are locals, so both globals must be cleared before returning.
        Map fresh(GridRef{1, 1}, GridRef{0, 0});
        fresh.cell_view({0, 0}).explosion_time = 0;
        StandingAt drawn;
        s_current_entity = &drawn;
        g_draw_map = &fresh;
        set_common_uniforms(false);
        s_current_entity = nullptr;
        g_draw_map = nullptr;
    }

    // The names of the uniforms whose value differs from the expected one
    // after set_common_uniforms(instanced).
    std::string differing(const std::array<std::array<float, 4>, count>& expected, bool instanced = false) {
        // The uniforms are set as the code under test sets them, the expected values are uploaded,
        // and one probe quad is drawn and read back. An empty result means all seven agree.
        set_common_uniforms(instanced);
        gfx::set_uniform(expect, expected.data(), count);
        draw_screen_quad(0, &probe, gfx::UniformHandle{}, gfx::TextureHandle{}, rgba_state, "probe");
        gfx::frame();
        std::vector<std::uint8_t> px;
        std::uint32_t w = 0, h = 0;
        // A failed readback returns a non-empty string, so the caller's comparison with "" fails.
        if (!gfx::read_back_buffer(px, w, h)) return "no frame";
        std::string out;
        for (int i = 0; i < count; ++i) {
            // Samples the middle row at the centre of column i: for example, i = 2 gives x = 20.
            const std::size_t at = (std::size_t(h / 2) * w + std::size_t(i * 8 + 4)) * 4;
            // A column counts as agreeing only when it is bright green and has little red;
            // otherwise its name is appended, space-separated.
            if (px[at + 1] < 200 || px[at] > 50) out += std::string(out.empty() ? "" : " ") + names[i];
        }
        return out;
    }
};

TEST_F(CommonUniforms, EveryDrawCarriesTheLightingAndALightThatFollowsTheScene) {
    EXPECT_TRUE(reports.fatals.empty()) << reports.fatals.front();
    ASSERT_NE(game->get_player(), nullptr);
    // The static_cast assumes the player is a GridMover, so that its position can be written
    // directly.
    auto& player = static_cast<GridMover&>(*game->get_player());
    const Coord start = player.position;
    // At 4096 units per cell, this is cell (3.5, 5), the light expected in the playing,
    // menu-over-game and no-player cases.
    player.position = Coord{3 * 4096 + 2048, 5 * 4096};
    const float at_camera[3] = {1, 2, 0};
    // Track point (1, 2) with height 5 gives the editor's light (1, 2, 1): a fifth of the height.
    g_camera.set_track_point(at_camera);
    g_camera.height = 5;
    lighting = Lighting{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    // The time appears as the w component of u_common_v1.
    g_time = 2.5f;
    g_color_mul = RGBA{0.5f, 0.25f, 1, 0.75f};

    enum Scene { Hub, MenuOverPausedEditor, Editor, MenuOverRunningGame, EditorPalette, Playing, NoPlayer };
    using Point = std::array<float, 3>;
    // The headlight is set far from any expected light in the cases that must not use it, so
    // taking it by mistake would show.
    const Point elsewhere{-1, -1, -1};
    const struct {
        const char* what;
        Scene scene;
        Point headlight;
        Point light;
        float edit_flag;
    } cases[] = {
        {"the hub: the headlight", Hub, {31, 11, 2}, {31, 11, 2}, 0},
        {"a menu over the paused game, editor on: the headlight, no edit flag", MenuOverPausedEditor, {32, 10, 0},
         {32, 10, 0}, 0},
        {"the editor: the camera, a fifth as high", Editor, elsewhere, {1, 2, 1}, 1},
        {"a menu over the running game: the player's cell", MenuOverRunningGame, elsewhere, {3.5f, 5, 0}, 0},
        {"the editor's palette: its picked point, a fifth as high", EditorPalette, elsewhere, {4, 6, 2}, 1},
        {"playing: the player's cell", Playing, elsewhere, {3.5f, 5, 0}, 0},
        {"no player outside the editor: where it was", NoPlayer, elsewhere, {3.5f, 5, 0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each flag is derived from the case: only the hub sets the overworld flag, and only the
        // two menu cases set the menu flag.
        g_overworld = c.scene == Hub;
        g_menu = c.scene == MenuOverPausedEditor || c.scene == MenuOverRunningGame;
        g_edit_mode = c.scene == MenuOverPausedEditor || c.scene == Editor || c.scene == EditorPalette;
        g_palette = c.scene == EditorPalette;
        if (c.scene == MenuOverPausedEditor)
            game->pause();
        else
            game->unpause();
        // Clearing the player stays in effect afterwards, so the no-player case is placed last.
        if (c.scene == NoPlayer) game->set_player(nullptr);
        std::copy(c.headlight.begin(), c.headlight.end(), g_default_headlight_pos);
        // The lighting's four vectors go to sun colour, sun direction, side
        // colour and side direction.
        EXPECT_EQ(differing({{{c.light[0], c.light[1], c.light[2], 2.5f},
                              {0, 0, 0, c.edit_flag},
                              {1, 2, 3, 4},
                              {5, 6, 7, 8},
                              {9, 10, 11, 12},
                              {13, 14, 15, 16},
                              {0.5f, 0.25f, 1, 0.75f}}}),
                  "");
    }
    // Puts the player back at its starting position.
    player.position = start;
}

// An immediate draw of an entity carries the explosion time of the cell it
// stands nearest to, in the map being drawn; a batch's instances carry their
// own, so a batch leaves the explosion time and the colour multiplier as the
// last immediate draw set them, and still updates everything else.
TEST_F(CommonUniforms, ABatchKeepsTheLastDrawsExplosionTimeAndColourMultiplier) {
    // An 8 x 8 map with different explosion times at (2, 5), (3, 5) and (4, 5), so the chosen cell
    // can be told from the value alone.
    Map drawn(GridRef{8, 8}, GridRef{0, 0});
    drawn.cell_view({3, 5}).explosion_time = 1.5f;  // where the position truncates to
    // The cell's first field is the explosion time, which the expected u_common_v2 carries in z as
    // 7.25.
    drawn.cell_view({4, 5}) = Map::CellView{7.25f, 9.0f, 0};
    drawn.cell_view({2, 5}).explosion_time = 4.0f;
    StandingAt entity;
    g_draw_map = &drawn;
    s_current_entity = &entity;
    g_overworld = true;  // the hub: the light is the headlight
    g_menu = false;
    g_default_headlight_pos[0] = 30, g_default_headlight_pos[1] = 10, g_default_headlight_pos[2] = 0;
    lighting = Lighting{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    g_time = 1;
    g_color_mul = RGBA{0.5f, 0.25f, 1, 0.75f};

    // 3 + 3000 / 4096 ≈ 3.73, so truncation gives cell 3 (time 1.5) but the nearest cell is 4
    // (time 7.25); the expectation requires the nearest.
    entity.at = Coord{3 * 4096 + 3000, 5 * 4096};  // nearest to (4, 5)
    EXPECT_EQ(differing({{{30, 10, 0, 1},
                          {0, 0, 7.25f, 0},
                          {1, 2, 3, 4},
                          {5, 6, 7, 8},
                          {9, 10, 11, 12},
                          {13, 14, 15, 16},
                          {0.5f, 0.25f, 1, 0.75f}}}),
              "");

    // A batch in the editor, drawn while the entity stands elsewhere.
    entity.at = Coord{2 * 4096, 5 * 4096};
    // The editor light comes from the camera: (1, 2) with height 5 / 5 = 1, and the edit flag
    // becomes 1.
    g_overworld = false;
    g_edit_mode = true;
    const float at_camera[3] = {1, 2, 0};
    g_camera.set_track_point(at_camera);
    g_camera.height = 5;
    lighting = Lighting{{2, 3, 4, 5}, {6, 7, 8, 9}, {10, 11, 12, 13}, {14, 15, 16, 17}};
    g_time = 3;
    g_color_mul = RGBA{1, 0, 0.5f, 1};
    // Instanced: the explosion time stays 7.25 rather than the 4.0 at (2, 5), and the colour
    // multiplier keeps the earlier value, while the light, time and lighting take their new
    // values.
    EXPECT_EQ(differing({{{1, 2, 1, 3},
                          {0, 0, 7.25f, 1},
                          {2, 3, 4, 5},
                          {6, 7, 8, 9},
                          {10, 11, 12, 13},
                          {14, 15, 16, 17},
                          {0.5f, 0.25f, 1, 0.75f}}},
                        true),
              "");

    // An immediate draw of no entity keeps the explosion time, and takes the
    // colour multiplier again.
    s_current_entity = nullptr;
    // With no entity, the explosion time still stays 7.25, while the colour multiplier now takes
    // the current (1, 0, 0.5, 1).
    EXPECT_EQ(differing({{{1, 2, 1, 3},
                          {0, 0, 7.25f, 1},
                          {2, 3, 4, 5},
                          {6, 7, 8, 9},
                          {10, 11, 12, 13},
                          {14, 15, 16, 17},
                          {1, 0, 0.5f, 1}}}),
              "");
}

}  // namespace
}  // namespace qar::test
