#pragma once
// The renderer's shader programs, its shader uniforms and the uniforms every
// draw shares. Programs come from the asset pack's shader entries; the
// shaders bind their uniforms by name, so the names here are the contract
// with the pack.
#include <cstdint>

#include "gfx/gfx.hpp"

namespace qar {

// One record per program, allocated once and kept for the run; materials and
// other modules keep the record, so a reload reaches every user at once.
struct ReloadableProgram {
    const char* name = nullptr;  // debug name of both shaders
    gfx::ProgramHandle handle;   // invalid until the first load
    std::int32_t vs_resid = 0;
    std::int32_t fs_resid = 0;
};

// The 34 programs, null until init_programs runs.
extern ReloadableProgram* g_solid_program;
extern ReloadableProgram* g_solid_i_program;
extern ReloadableProgram* g_post_program;
extern ReloadableProgram* g_screen_program;
extern ReloadableProgram* g_screen_i_program;
extern ReloadableProgram* g_unlit_program;
extern ReloadableProgram* g_unlit_i_program;
extern ReloadableProgram* g_particles_program;
extern ReloadableProgram* g_proximity_program;
extern ReloadableProgram* g_proximity_i_program;
extern ReloadableProgram* g_explodium_program;
extern ReloadableProgram* g_explodium_i_program;
extern ReloadableProgram* g_surface_program;
extern ReloadableProgram* g_gem_program;
extern ReloadableProgram* g_gem_i_program;
extern ReloadableProgram* g_ground_program;
extern ReloadableProgram* g_path_program;
extern ReloadableProgram* g_diamond_counter_program;
extern ReloadableProgram* g_crystal_program;
extern ReloadableProgram* g_crystal_i_program;
extern ReloadableProgram* g_ice_program;
extern ReloadableProgram* g_ice_i_program;
extern ReloadableProgram* g_teleport_program;
extern ReloadableProgram* g_teleport_i_program;
extern ReloadableProgram* g_fade_program;
extern ReloadableProgram* g_wipe_program;
extern ReloadableProgram* g_glow_program;
extern ReloadableProgram* g_nebula_program;
extern ReloadableProgram* g_ui_sky_program;
extern ReloadableProgram* g_ui_sprite_program;
extern ReloadableProgram* g_sand_program;
extern ReloadableProgram* g_debug_draw_program;
extern ReloadableProgram* g_blur1_program;
extern ReloadableProgram* g_blur2_program;

// The 30 uniforms, invalid until init_uniforms runs.
extern gfx::UniformHandle g_u_common_v1_uniform;
extern gfx::UniformHandle g_u_common_v2_uniform;
extern gfx::UniformHandle g_u_gradients_uniform;
extern gfx::UniformHandle g_u_sun_color_uniform;
extern gfx::UniformHandle g_u_sun_dir_uniform;
extern gfx::UniformHandle g_u_side_color_uniform;
extern gfx::UniformHandle g_u_side_dir_uniform;
extern gfx::UniformHandle g_u_solid_flags_uniform;
extern gfx::UniformHandle g_u_solid_v1_uniform;
extern gfx::UniformHandle g_u_solid_v2_uniform;
extern gfx::UniformHandle g_u_unlit_v1_uniform;
extern gfx::UniformHandle g_u_i_color_mul_uniform;
extern gfx::UniformHandle g_texture1_uniform;
extern gfx::UniformHandle g_texture2_uniform;
extern gfx::UniformHandle g_texture3_uniform;
extern gfx::UniformHandle g_texture4_uniform;
extern gfx::UniformHandle g_texture5_uniform;
extern gfx::UniformHandle g_u_texture_uniform;
extern gfx::UniformHandle g_screen_texture_uniform;
extern gfx::UniformHandle g_screen_overlay_uniform;
extern gfx::UniformHandle g_u_terrain_shape_uniform;
extern gfx::UniformHandle g_u_terrain_color_mul_uniform;
extern gfx::UniformHandle g_u_gem_color_uniform;
extern gfx::UniformHandle g_u_gem_v1_uniform;
extern gfx::UniformHandle g_u_teleport_flags_uniform;
extern gfx::UniformHandle g_u_teleport_color_uniform;
extern gfx::UniformHandle g_u_fade_color_uniform;
extern gfx::UniformHandle g_u_wipe_factor_uniform;
extern gfx::UniformHandle g_u_counter_v1_uniform;
extern gfx::UniformHandle g_u_path_v1_uniform;

// Creates the 34 programs in place of null pointers, or reloads each record
// in place when they exist.
void init_programs();
// A new record for the two pack entries, loaded at once.
ReloadableProgram* load_program(int vs, int fs, const char* name);
// Builds (or rebuilds) the record's program from its two pack entries.
void reload_program(ReloadableProgram* program);
// Destroys each record's program; the records and pointers stay.
void cleanup_programs();

// Creates the 30 uniforms; when they exist, destroys them first. The layer
// gives a name its handle back, so handles kept in materials stay valid.
void init_uniforms();
void cleanup_uniforms();

// The texture of pack entry 431, bound on stage 3 before every draw; set by
// the material table builder.
extern gfx::TextureHandle g_gradients_texture;
// The light position where no player or camera gives one: the hub, the
// unlocked-piece view and the menu background set it. (30, 10, 0) at start.
extern float g_default_headlight_pos[3];

// Sets the uniforms every draw shares, just before the material is applied.
// `instanced` is true only for a batch of queued instances, whose records
// carry their own colour multiplier and cell explosion time.
void set_common_uniforms(bool instanced);

}  // namespace qar
