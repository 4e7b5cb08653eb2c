/*
 * Owns the renderer's shader programs and uniforms as globals, each paired in a table with the
 * pack entries or the name it is made from. init_programs loads every program on its first call
 * and reloads them in place afterwards, so code holding a program pointer keeps it across restarts
 * of the renderer; cleanup_programs frees only the GPU handles. init_uniforms and cleanup_uniforms
 * create and destroy the uniforms from their table in the same way, using the first uniform's
 * validity to tell whether a set exists.
 */
#include "render/shaders.hpp"

#include "shell/Packfile.hpp"
#include "shell/log.hpp"
#include "shell/system.hpp"

namespace qar {

// Null until init_programs runs; after that, each points to a ReloadableProgram that nothing in
// this file deletes.
ReloadableProgram* g_solid_program = nullptr;
ReloadableProgram* g_solid_i_program = nullptr;
ReloadableProgram* g_post_program = nullptr;
ReloadableProgram* g_screen_program = nullptr;
ReloadableProgram* g_screen_i_program = nullptr;
ReloadableProgram* g_unlit_program = nullptr;
ReloadableProgram* g_unlit_i_program = nullptr;
ReloadableProgram* g_particles_program = nullptr;
ReloadableProgram* g_proximity_program = nullptr;
ReloadableProgram* g_proximity_i_program = nullptr;
ReloadableProgram* g_explodium_program = nullptr;
ReloadableProgram* g_explodium_i_program = nullptr;
ReloadableProgram* g_surface_program = nullptr;
ReloadableProgram* g_gem_program = nullptr;
ReloadableProgram* g_gem_i_program = nullptr;
ReloadableProgram* g_ground_program = nullptr;
ReloadableProgram* g_path_program = nullptr;
ReloadableProgram* g_diamond_counter_program = nullptr;
ReloadableProgram* g_crystal_program = nullptr;
ReloadableProgram* g_crystal_i_program = nullptr;
ReloadableProgram* g_ice_program = nullptr;
ReloadableProgram* g_ice_i_program = nullptr;
ReloadableProgram* g_teleport_program = nullptr;
ReloadableProgram* g_teleport_i_program = nullptr;
ReloadableProgram* g_fade_program = nullptr;
ReloadableProgram* g_wipe_program = nullptr;
ReloadableProgram* g_glow_program = nullptr;
ReloadableProgram* g_nebula_program = nullptr;
ReloadableProgram* g_ui_sky_program = nullptr;
ReloadableProgram* g_ui_sprite_program = nullptr;
ReloadableProgram* g_sand_program = nullptr;
ReloadableProgram* g_debug_draw_program = nullptr;
ReloadableProgram* g_blur1_program = nullptr;
ReloadableProgram* g_blur2_program = nullptr;

// Default-constructed until init_uniforms runs; cleanup_uniforms sets each back to a default
// handle.
gfx::UniformHandle g_u_common_v1_uniform;
gfx::UniformHandle g_u_common_v2_uniform;
gfx::UniformHandle g_u_gradients_uniform;
gfx::UniformHandle g_u_sun_color_uniform;
gfx::UniformHandle g_u_sun_dir_uniform;
gfx::UniformHandle g_u_side_color_uniform;
gfx::UniformHandle g_u_side_dir_uniform;
gfx::UniformHandle g_u_solid_flags_uniform;
gfx::UniformHandle g_u_solid_v1_uniform;
gfx::UniformHandle g_u_solid_v2_uniform;
gfx::UniformHandle g_u_unlit_v1_uniform;
gfx::UniformHandle g_u_i_color_mul_uniform;
gfx::UniformHandle g_texture1_uniform;
gfx::UniformHandle g_texture2_uniform;
gfx::UniformHandle g_texture3_uniform;
gfx::UniformHandle g_texture4_uniform;
gfx::UniformHandle g_texture5_uniform;
gfx::UniformHandle g_u_texture_uniform;
gfx::UniformHandle g_screen_texture_uniform;
gfx::UniformHandle g_screen_overlay_uniform;
gfx::UniformHandle g_u_terrain_shape_uniform;
gfx::UniformHandle g_u_terrain_color_mul_uniform;
gfx::UniformHandle g_u_gem_color_uniform;
gfx::UniformHandle g_u_gem_v1_uniform;
gfx::UniformHandle g_u_teleport_flags_uniform;
gfx::UniformHandle g_u_teleport_color_uniform;
gfx::UniformHandle g_u_fade_color_uniform;
gfx::UniformHandle g_u_wipe_factor_uniform;
gfx::UniformHandle g_u_counter_v1_uniform;
gfx::UniformHandle g_u_path_v1_uniform;

gfx::TextureHandle g_gradients_texture;
float g_default_headlight_pos[3] = {30, 10, 0};

namespace {

// The first asset-pack entry of the shader range.
constexpr int shader_profile = 688;

// slot is the global that receives the program; vs and fs are asset-pack entries; name labels both
// shaders. The two blur programs share vertex entry 740 and their name, and differ only in their
// fragment entry.
struct ProgramRow {
    ReloadableProgram** slot;
    int vs;
    int fs;
    const char* name;
};

// In the order of creation.
const ProgramRow program_rows[] = {
    {&g_solid_program, 721, 720, "solid_vertex"},
    {&g_solid_i_program, 723, 722, "solid_i_vertex"},
    {&g_post_program, 693, 692, "post_vertex"},
    {&g_screen_program, 746, 745, "screen_vertex"},
    {&g_screen_i_program, 748, 747, "screen_i_vertex"},
    {&g_unlit_program, 754, 753, "unlit_vertex"},
    {&g_unlit_i_program, 756, 755, "unlit_i_vertex"},
    {&g_particles_program, 725, 724, "particles_vertex"},
    {&g_proximity_program, 742, 741, "proximity_vertex"},
    {&g_proximity_i_program, 744, 743, "proximity_i_vertex"},
    {&g_explodium_program, 735, 734, "explodium_vertex"},
    {&g_explodium_i_program, 737, 736, "explodium_i_vertex"},
    {&g_surface_program, 719, 718, "surface_vertex"},
    {&g_gem_program, 758, 757, "gem_vertex"},
    {&g_gem_i_program, 760, 759, "gem_i_vertex"},
    {&g_ground_program, 697, 696, "ground_vertex"},
    {&g_path_program, 705, 704, "path_vertex"},
    {&g_diamond_counter_program, 701, 700, "diamond_counter_vertex"},
    {&g_crystal_program, 727, 726, "crystal_vertex"},
    {&g_crystal_i_program, 729, 728, "crystal_i_vertex"},
    {&g_ice_program, 711, 710, "ice_vertex"},
    {&g_ice_i_program, 713, 712, "ice_i_vertex"},
    {&g_teleport_program, 715, 714, "teleport_vertex"},
    {&g_teleport_i_program, 717, 716, "teleport_i_vertex"},
    {&g_fade_program, 709, 708, "fade_vertex"},
    {&g_wipe_program, 752, 751, "wipe_vertex"},
    {&g_glow_program, 750, 749, "glow_vertex"},
    {&g_nebula_program, 695, 694, "nebula_vertex"},
    {&g_ui_sky_program, 731, 730, "ui_sky_vertex"},
    {&g_ui_sprite_program, 689, 688, "ui_sprite_vertex"},
    {&g_sand_program, 762, 761, "sand_vertex"},
    {&g_debug_draw_program, 703, 702, "debug_draw_vertex"},
    {&g_blur1_program, 740, 739, "blur_vertex"},
    {&g_blur2_program, 740, 738, "blur_vertex"},
};

// One uniform per row, each created with a count of 1.
struct UniformRow {
    gfx::UniformHandle* slot;
    const char* name;
    gfx::UniformType::Enum type;
};

// Aliases that keep the uniform table's rows short.
constexpr auto Vec4 = gfx::UniformType::Vec4;
constexpr auto Sampler = gfx::UniformType::Sampler;

// In the order of creation.
const UniformRow uniform_rows[] = {
    {&g_u_common_v1_uniform, "u_common_v1", Vec4},
    {&g_u_common_v2_uniform, "u_common_v2", Vec4},
    {&g_u_gradients_uniform, "u_gradients", Sampler},
    {&g_u_sun_color_uniform, "u_sun_color", Vec4},
    {&g_u_sun_dir_uniform, "u_sun_dir", Vec4},
    {&g_u_side_color_uniform, "u_side_color", Vec4},
    {&g_u_side_dir_uniform, "u_side_dir", Vec4},
    {&g_u_solid_flags_uniform, "u_solid_flags", Vec4},
    {&g_u_solid_v1_uniform, "u_solid_v1", Vec4},
    {&g_u_solid_v2_uniform, "u_solid_v2", Vec4},
    {&g_u_unlit_v1_uniform, "u_unlit_v1", Vec4},
    {&g_u_i_color_mul_uniform, "u_i_color_mul", Vec4},
    {&g_texture1_uniform, "texture1", Sampler},
    {&g_texture2_uniform, "texture2", Sampler},
    {&g_texture3_uniform, "texture3", Sampler},
    {&g_texture4_uniform, "texture4", Sampler},
    {&g_texture5_uniform, "texture5", Sampler},
    {&g_u_texture_uniform, "u_texture", Sampler},
    {&g_screen_texture_uniform, "screen_texture", Sampler},
    {&g_screen_overlay_uniform, "screen_overlay", Sampler},
    {&g_u_terrain_shape_uniform, "u_terrain_shape", Vec4},
    {&g_u_terrain_color_mul_uniform, "u_terrain_color_mul", Vec4},
    {&g_u_gem_color_uniform, "u_gem_color", Vec4},
    {&g_u_gem_v1_uniform, "u_gem_v1", Vec4},
    {&g_u_teleport_flags_uniform, "u_teleport_flags", Vec4},
    {&g_u_teleport_color_uniform, "u_teleport_color", Vec4},
    {&g_u_fade_color_uniform, "u_fade_color", Vec4},
    {&g_u_wipe_factor_uniform, "u_wipe_factor", Vec4},
    {&g_u_counter_v1_uniform, "u_counter_v1", Vec4},
    {&g_u_path_v1_uniform, "u_path_v1", Vec4},
};

gfx::ShaderHandle create_shader_from_pack(int index, const char* name) {
    unsigned size = 0;
    const void* data = system::get_packfile().read(index, size);
    // The pack bytes go through gfx::copy before create_shader. Each shader is labelled with the
    // program's name, so a program's vertex and fragment shaders carry the same label.
    const gfx::ShaderHandle shader = gfx::create_shader(gfx::copy(data, size));
    gfx::set_name(shader, name);
    return shader;
}

}  // namespace

void init_programs() {
    // Logs the shader_profile constant on every call, whether loading or reloading.
    log << "Using profile " << shader_profile << "\n";
    // g_solid_program is the first row, and the loop below fills every row, so a non-null value
    // means every slot holds a program; reloading in place keeps the pointers that others hold.
    if (g_solid_program) {
        for (const ProgramRow& row : program_rows) reload_program(*row.slot);
        return;
    }
    // Programs are created in table order.
    for (const ProgramRow& row : program_rows) *row.slot = load_program(row.vs, row.fs, row.name);
}

ReloadableProgram* load_program(int vs, int fs, const char* name) {
    // The handle starts invalid, so reload_program skips its destroy step and only creates.
    auto* program = new ReloadableProgram{name, gfx::ProgramHandle{}, vs, fs};
    reload_program(program);
    return program;
}

void reload_program(ReloadableProgram* program) {
    log << "load program; vs resid=" << program->vs_resid << "\n";
    // The previous program is destroyed before its replacement is made, so each reload leaves one
    // live handle per program.
    if (gfx::is_valid(program->handle)) gfx::destroy(program->handle);
    const gfx::ShaderHandle vs = create_shader_from_pack(program->vs_resid, program->name);
    const gfx::ShaderHandle fs = create_shader_from_pack(program->fs_resid, program->name);
    program->handle = gfx::create_program(vs, fs, true);
}

void cleanup_programs() {
    // The ReloadableProgram objects and the global pointers survive, so the next init_programs
    // takes its reload path and rebuilds the handles inside the same objects.
    for (const ProgramRow& row : program_rows) {
        // Skips rows never loaded and programs already freed, so a second call destroys nothing
        // twice.
        if (!*row.slot || !gfx::is_valid((*row.slot)->handle)) continue;
        gfx::destroy((*row.slot)->handle);
        // Forgotten, so that a renderer started again never destroys a stranger's program.
        (*row.slot)->handle = gfx::ProgramHandle{};
    }
}

void init_uniforms() {
    // g_u_common_v1_uniform, the first row, stands for the whole set: if it is valid, every
    // uniform is destroyed and reset before the set is created again.
    if (gfx::is_valid(g_u_common_v1_uniform)) cleanup_uniforms();
    for (const UniformRow& row : uniform_rows) *row.slot = gfx::create_uniform(row.name, row.type, 1);
}

void cleanup_uniforms() {
    for (const UniformRow& row : uniform_rows) {
        // Every slot is reset, valid or not, so after this call init_uniforms finds an invalid
        // first handle.
        if (gfx::is_valid(*row.slot)) gfx::destroy(*row.slot);
        *row.slot = gfx::UniformHandle{};
    }
}

}  // namespace qar
