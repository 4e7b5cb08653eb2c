// The pack's shader programs build on llvmpipe and read only the uniforms
// their row names; reloading keeps every record and every uniform handle.
#include <algorithm>
#include <set>
#include <sstream>
#include <string>

#include "tests/render/render_fixture.hpp"

namespace qar::test {
namespace {

using Shaders = RenderTest;

const std::string solid_row =
    "u_common_v1 u_common_v2 u_gradients u_sun_color u_sun_dir u_side_color u_side_dir u_solid_flags u_solid_v1 "
    "u_solid_v2 texture1 texture2 texture3 texture4 texture5";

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

std::set<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::set<std::string> out;
    for (std::string w; in >> w;) out.insert(w);
    return out;
}

TEST_F(Shaders, EveryProgramLinksAndReadsOnlyTheUniformsOfItsRow) {
    EXPECT_TRUE(reports.fatals.empty()) << reports.fatals.front();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(*row.program, nullptr);
        ASSERT_TRUE(gfx::is_valid((*row.program)->handle));
        const std::set<std::string> allowed = words(row.uniforms);
        for (const std::string& name : gfx::get_program_uniforms((*row.program)->handle))
            EXPECT_TRUE(allowed.count(name)) << "reads \"" << name << "\"";
    }
    // The query sees what a shader reads: the default surface reads its flags and ramp.
    const auto solid = gfx::get_program_uniforms(g_solid_program->handle);
    EXPECT_NE(std::find(solid.begin(), solid.end(), "u_solid_flags"), solid.end());
    EXPECT_NE(std::find(solid.begin(), solid.end(), "u_gradients"), solid.end());
}

TEST_F(Shaders, ProgramsAreDistinctRecordsAndTheBlursShareTheirVertexEntry) {
    std::set<ReloadableProgram*> records;
    for (const Row& row : rows) records.insert(*row.program);
    EXPECT_EQ(records.size(), std::size(rows));
    EXPECT_EQ(g_blur1_program->vs_resid, 740);
    EXPECT_EQ(g_blur2_program->vs_resid, 740);
    EXPECT_NE(g_blur1_program->handle.idx, g_blur2_program->handle.idx);
    EXPECT_STREQ(g_blur1_program->name, "blur_vertex");
}

TEST_F(Shaders, ReloadRebuildsEveryProgramInItsRecordAndUniformsKeepTheirHandles) {
    ReloadableProgram* const solid = g_solid_program;
    const gfx::UniformHandle common = g_u_common_v1_uniform;
    const gfx::UniformHandle path = g_u_path_v1_uniform;
    const gfx::UniformHandle sampler = g_texture5_uniform;

    testing::internal::CaptureStdout();
    init_programs();
    init_uniforms();
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(out.rfind("Using profile 688\n", 0), 0u) << out;
    std::size_t loads = 0;
    for (std::size_t at = out.find("load program; vs resid="); at != std::string::npos;
         at = out.find("load program; vs resid=", at + 1))
        ++loads;
    EXPECT_EQ(loads, std::size(rows));
    EXPECT_NE(out.find("load program; vs resid=740\n"), std::string::npos);

    EXPECT_EQ(g_solid_program, solid);
    for (const Row& row : rows) EXPECT_TRUE(gfx::is_valid((*row.program)->handle)) << row.name;
    // Materials keep uniform handles in their values: re-creation must give them back.
    EXPECT_EQ(g_u_common_v1_uniform.idx, common.idx);
    EXPECT_EQ(g_u_path_v1_uniform.idx, path.idx);
    EXPECT_EQ(g_texture5_uniform.idx, sampler.idx);
    EXPECT_TRUE(reports.fatals.empty());
}

}  // namespace
}  // namespace qar::test
