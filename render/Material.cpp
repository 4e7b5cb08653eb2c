/*
 * Materials are taken from the fixed array mat_mem, counted by nmats, so their pointers stay put
 * until cleanup_materials; the materials map gives names to them for get_material. Each maker
 * starts from mkmat's defaults and then changes the program, textures, state, view, stencil or
 * uniform values. bind_uniform keeps one value per uniform handle, and use_material sets all of a
 * material's state before a draw. finalize_materials gives every material its instanced twin once
 * all exist.
 */
#include "render/Material.hpp"

#include <cstdio>
#include <stdexcept>

#include "render/shaders.hpp"

namespace qar {

Material mat_mem[MAX_MATERIALS];
int nmats = 0;
std::map<std::string, Material*> materials;

namespace {

Material* take_entry() {
    // Entries are never freed one by one; a full store throws rather than reusing one.
    if (nmats >= MAX_MATERIALS)
        throw std::runtime_error("Too many materials: the store holds " + std::to_string(MAX_MATERIALS));
    return &mat_mem[nmats++];
}

gfx::TextureHandle texture_or_none(int index) {
    // -1 stands for no texture and gives an invalid handle.
    return index == -1 ? gfx::TextureHandle{} : get_texture(index);
}

struct Twin {
    ReloadableProgram** program;
    ReloadableProgram** instanced;
};

// Program pointers are held by address and read at lookup time, so programs created after this
// table still match.
const Twin twins[] = {
    {&g_solid_program, &g_solid_i_program},         {&g_screen_program, &g_screen_i_program},
    {&g_proximity_program, &g_proximity_i_program}, {&g_explodium_program, &g_explodium_i_program},
    {&g_gem_program, &g_gem_i_program},             {&g_crystal_program, &g_crystal_i_program},
    {&g_ice_program, &g_ice_i_program},             {&g_teleport_program, &g_teleport_i_program},
    {&g_unlit_program, &g_unlit_i_program},
};

// Gives the material its program's instanced twin, when the program has one.
void set_twin(Material* m) {
    // A material without a program keeps whatever instanced program it has.
    if (!m->program) return;
    for (const Twin& t : twins) {
        if (*t.program == m->program) {
            m->instanced_program = *t.instanced;
            return;
        }
    }
}

}  // namespace

void cleanup_materials() {
    // Entries are reset to defaults so stale handles and uniform lists do not carry into materials
    // made later.
    for (int i = 0; i < nmats; ++i) mat_mem[i] = Material{};
    nmats = 0;
    materials.clear();
}

Material* mkmat() {
    Material* m = take_entry();
    m->program = g_solid_program;
    m->instanced_program = nullptr;
    m->texture1 = m->texture2 = m->texture3 = m->texture4 = m->texture5 = gfx::TextureHandle{};
    m->view = 0;
    m->depth = 0;
    m->state = default_state;
    m->stencil = obj_stencil;
    return m;
}

Material* texmat(int first, int second) {
    Material* m = mkmat();
    // The three solid uniforms get zero values so use_material sets them on every draw; floor
    // makers then override the flags.
    bind_uniform(m, g_u_solid_v1_uniform, 0, 0, 0, 0);
    bind_uniform(m, g_u_solid_v2_uniform, 0, 0, 0, 0);
    bind_uniform(m, g_u_solid_flags_uniform, 0, 0, 0, 0);
    m->texture1 = texture_or_none(first);
    m->texture2 = texture_or_none(second);
    return m;
}

Material* copy_material(const Material* source) {
    Material* m = take_entry();
    *m = *source;
    return m;
}

Material* screenmat(int first) {
    Material* m = mkmat();
    m->program = g_screen_program;
    m->texture1 = get_texture(first);
    m->texture2 = get_texture(447);
    return m;
}

Material* unlit(int first) {
    Material* m = mkmat();
    m->program = g_unlit_program;
    m->texture1 = get_texture(first);
    bind_uniform(m, g_u_unlit_v1_uniform, 0, 0, 0, 0);
    return m;
}

Material* shadowmat(int first) {
    // unlit has already bound the unlit uniform, so this call replaces its value rather than
    // adding a second binding.
    Material* m = unlit(first);
    m->state = shadow_state;
    m->view = 1;
    bind_uniform(m, g_u_unlit_v1_uniform, 0, 1, 0, 0);
    return m;
}

Material* floormat(int first, int second) {
    Material* m = texmat(first, second);
    m->stencil = floor_stencil;
    m->depth = 1;
    bind_uniform(m, g_u_solid_flags_uniform, 1, 1, 0, 0);
    return m;
}

Material* make_floor_material(int texture) {
    // Each floor texture has a second texture, looked up here, or this default; 267 gets 273.
    // Unlike floormat, depth stays 0.
    int second = 535;
    switch (texture) {
        case 262: second = 329; break;
        case 267: second = 273; break;
        case 280: second = 318; break;
        case 500: second = 471; break;
        default: break;
    }
    Material* m = texmat(texture, second);
    m->stencil = floor_stencil;
    bind_uniform(m, g_u_solid_flags_uniform, 1, 1, 0, 0);
    // The program is already set, so the twin can be found now instead of waiting for
    // finalize_materials.
    set_twin(m);
    return m;
}

Material* make_teleport_material(float a, float b, float r, float g, float bl) {
    Material* m = mkmat();
    m->program = g_teleport_program;
    m->view = 2;
    m->state = teleport_state;
    m->stencil = floor_stencil;
    bind_uniform(m, g_u_teleport_flags_uniform, a, b, 0, 0);
    bind_uniform(m, g_u_teleport_color_uniform, r, g, bl, 1);
    m->instanced_program = g_teleport_i_program;
    return m;
}

Material* make_item_material(int texture) {
    Material* m = texmat(texture, -1);
    m->state = alpha_blend_state;
    // A stencil of 0 leaves the stencil untouched, so items are not counted as floor for the
    // shadow pass.
    m->stencil = 0;
    m->view = 6;
    set_twin(m);
    return m;
}

void bind_uniform(Material* material, gfx::UniformHandle handle, float x, float y, float z, float w) {
    // An existing binding is updated in place, so each handle is set once per draw and keeps its
    // first position.
    for (UniformBinding& b : material->uniforms) {
        if (b.handle == handle) {
            b.value[0] = x;
            b.value[1] = y;
            b.value[2] = z;
            b.value[3] = w;
            return;
        }
    }
    material->uniforms.push_back(UniformBinding{handle, {x, y, z, w}});
}

Material* get_material(std::string name) {
    const auto it = materials.find(name);
    if (it != materials.end()) return it->second;
    std::printf("NOMAT %s\n", name.c_str());
    std::fflush(stdout);
    // An unknown name is printed and falls back to the "white" material; at throws
    // std::out_of_range if that is missing too.
    return materials.at("white");
}

void use_material(Material* material) {
    gfx::set_state(material->state, 0);
    gfx::set_stencil(material->stencil, gfx::STENCIL_NONE);
    gfx::set_texture(0, g_texture1_uniform, material->texture1, gfx::SAMPLER_FROM_TEXTURE);
    gfx::set_texture(1, g_texture2_uniform, material->texture2, gfx::SAMPLER_FROM_TEXTURE);
    gfx::set_texture(2, g_texture3_uniform, material->texture3, gfx::SAMPLER_FROM_TEXTURE);
    gfx::set_texture(4, g_texture4_uniform, material->texture4, gfx::SAMPLER_FROM_TEXTURE);
    gfx::set_texture(5, g_texture5_uniform, material->texture5, gfx::SAMPLER_FROM_TEXTURE);
    for (const UniformBinding& b : material->uniforms) gfx::set_uniform(b.handle, b.value, 1);
}

void finalize_materials() {
    // Covers materials whose program changed after they were made, and any made before their
    // program existed.
    for (int i = 0; i < nmats; ++i) set_twin(&mat_mem[i]);
}

}  // namespace qar
