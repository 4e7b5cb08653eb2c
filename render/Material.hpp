#pragma once
// Render materials: program, textures, pass, sort depth, render state,
// stencil and the per-material uniform values. They live in one fixed store
// of 256 entries that is never freed or reused, so a Material* stays valid
// for the whole run and other modules may key caches on it.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gfx/gfx.hpp"

namespace qar {

struct ReloadableProgram;

struct UniformBinding {
    gfx::UniformHandle handle;
    float value[4] = {0, 0, 0, 0};
};

struct Material {
    ReloadableProgram* program = nullptr;
    ReloadableProgram* instanced_program = nullptr;  // null: always drawn at once
    // Stages 0, 1, 2, 4 and 5 (stage 3 belongs to the shared gradients).
    gfx::TextureHandle texture1, texture2, texture3, texture4, texture5;
    std::int32_t view = 0;   // pass inside a render context
    std::int32_t depth = 0;  // sort depth of every submit
    std::uint64_t state = 0;
    std::uint32_t stencil = 0;  // front faces; back faces get none
    std::vector<UniformBinding> uniforms;  // at most one binding per handle
};

constexpr int MAX_MATERIALS = 256;

extern Material mat_mem[MAX_MATERIALS];
extern int nmats;
// Every named material; several names may share one material.
extern std::map<std::string, Material*> materials;

// Every object that passes the depth test writes 0 into the stencil and every
// floor writes 1, so the stencil is 1 exactly where a floor is nearest.
constexpr std::uint32_t obj_stencil = 0x2118ff00;
constexpr std::uint32_t floor_stencil = 0x2118ff01;

// Render states of the makers.
constexpr std::uint64_t default_state = gfx::STATE_DEFAULT;                  // 0x10000500000001f
constexpr std::uint64_t shadow_state = 0x3222200f;    // colour keeps the minimum, alpha adds
constexpr std::uint64_t teleport_state = 0x122201f;   // colour adds, alpha is the source's
constexpr std::uint64_t alpha_blend_state = 0x6565017;

// The texture cache of the loader: the texture of asset-pack entry `index`,
// created on the first request.
gfx::TextureHandle get_texture(int index);

// Makers: each takes the next entry of the store. Texture arguments are
// asset-pack entries; -1 means no texture where a maker accepts it. A full
// store raises std::runtime_error.
Material* mkmat();
Material* texmat(int first, int second);
Material* copy_material(const Material* source);
Material* screenmat(int first);
Material* unlit(int first);
Material* shadowmat(int first);
Material* floormat(int first, int second);
Material* make_floor_material(int texture);
Material* make_teleport_material(float a, float b, float r, float g, float bl);
Material* make_item_material(int texture);

// Replaces the material's value for the uniform in place, or appends it.
void bind_uniform(Material* material, gfx::UniformHandle handle, float x, float y, float z, float w);

// The named material; an unknown name prints "NOMAT <name>" on standard
// output and gives the material named "white".
Material* get_material(std::string name);

// Applies state, stencil, the five textures and the stored uniform values
// to the next submit.
void use_material(Material* material);

// Gives every material of the store whose program has an instanced twin its twin.
void finalize_materials();

// Empties the store and the names when the renderer stops, since their
// programs and textures go with it; a renderer started again builds the
// table again, in the same order and so into the same entries.
void cleanup_materials();

// Builds every named material of the game (the material table) and loads the
// shared gradients texture. Runs once, after the programs and uniforms.
void init_materials();

}  // namespace qar
