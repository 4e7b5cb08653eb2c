/*
 * Reads meshes from the asset pack and creates their vertex buffers. The stream holds a 16-bit
 * part count, then for each part a material name, an alternative name, a layout byte, a 16-bit
 * vertex count and the raw float vertices. init_mesh_loader must build both layouts before any
 * load, and the materials must already exist, since parts look them up by name. Mesh objects live
 * in a deque for the whole run, and cleanup_meshes destroys only their GPU buffers.
 */
#include "render/Mesh.hpp"

#include <cstdint>
#include <deque>
#include <istream>
#include <string>

#include "engine/MapFile.hpp"
#include "engine/membuf.hpp"
#include "render/Material.hpp"
#include "shell/Packfile.hpp"
#include "shell/log.hpp"
#include "shell/system.hpp"

namespace qar {

std::vector<Mesh*> all_meshes;

namespace {

// The meshes themselves: stable addresses, released only when the program ends.
std::deque<Mesh> mesh_store;

constexpr int layout_count = 2;
gfx::VertexLayout vertex_decls[layout_count];
// Vertex sizes in 4-byte floats.
constexpr std::uint32_t vdecl_sizes[layout_count] = {8, 9};

// A short read throws CorruptFile.
void need_bytes(std::istream& is, void* out, std::size_t n) {
    if (!is.read(static_cast<char*>(out), std::streamsize(n))) throw CorruptFile();
}

std::uint8_t need_u8(std::istream& is) {
    std::uint8_t b;
    need_bytes(is, &b, 1);
    return b;
}

std::uint16_t need_u16(std::istream& is) {
    std::uint8_t b[2];
    need_bytes(is, b, 2);
    // Little-endian: the bytes 0x34, 0x12 give 0x1234.
    return std::uint16_t(b[0] | b[1] << 8);
}

std::string need_short_string(std::istream& is) {
    std::size_t n = need_u8(is);
    // A length byte of 255 means a 16-bit length follows: FF 2C 01 reads 300 bytes.
    if (n == 255) n = need_u16(is);
    std::string s(n, '\0');
    need_bytes(is, s.data(), n);
    return s;
}

void release_buffers(Mesh& mesh) {
    for (MeshPart& part : mesh.parts) {
        if (gfx::is_valid(part.vertex_buffer)) gfx::destroy(part.vertex_buffer);
        // Resetting the handle means a second call destroys nothing.
        part.vertex_buffer = {};
    }
}

}  // namespace

void init_mesh_loader() {
    for (int i = 0; i < layout_count; ++i) {
        gfx::VertexLayout& l = vertex_decls[i];
        // Position, normal and texture coordinates come to 8 floats. Layout 1 adds one colour
        // float, for 9, matching vdecl_sizes.
        l.begin()
            .add(gfx::Attrib::Position, 3, gfx::AttribType::Float)
            .add(gfx::Attrib::Normal, 3, gfx::AttribType::Float)
            .add(gfx::Attrib::TexCoord0, 2, gfx::AttribType::Float);
        if (i == 1) l.add(gfx::Attrib::Color0, 1, gfx::AttribType::Float);
        l.end();
    }
}

Mesh* get_mesh(int index) {
    unsigned size = 0;
    const void* data = system::get_packfile().read(index, size);
    membuf buf(data, size);
    std::istream is(&buf);
    return load_mesh(is);
}

Mesh* load_mesh(std::istream& is) {
    Mesh* mesh = &mesh_store.emplace_back();
    all_meshes.push_back(mesh);
    try {
        mesh->parts.resize(need_u16(is));
        for (MeshPart& part : mesh->parts) load_part(part, is);
    } catch (...) {
        // Undoes only this mesh, the last entry in both containers, after destroying the buffers
        // of the parts already loaded.
        release_buffers(*mesh);
        all_meshes.pop_back();
        mesh_store.pop_back();
        throw;
    }
    return mesh;
}

void load_part(MeshPart& part, std::istream& is) {
    const std::string name = need_short_string(is);
    const std::string alternative = need_short_string(is);
    if (!name.empty())
        part.material = get_material(name);
    else if (!alternative.empty())
        part.material = get_material("!" + alternative);
    else
        part.material = nullptr;
    // Since get_material falls back to "white", this prints only when both names are empty.
    if (!part.material) log << "no material\n";

    const std::uint8_t layout = need_u8(is);
    // Checked before the index is used in vdecl_sizes and vertex_decls.
    if (layout >= layout_count) throw CorruptFile();
    const std::uint32_t count = need_u16(is);
    // For example, 100 vertices of layout 1 take 100 × 9 × 4 = 3600 bytes.
    const gfx::Memory* mem = gfx::alloc(count * vdecl_sizes[layout] * 4);
    if (!is.read(reinterpret_cast<char*>(mem->data), std::streamsize(mem->size))) {
        // A create call takes the block over; one that refuses it (no layout) frees it.
        gfx::create_vertex_buffer(mem, gfx::VertexLayout{});
        throw CorruptFile();
    }
    part.vertex_buffer = gfx::create_vertex_buffer(mem, vertex_decls[layout]);
}

void cleanup_meshes() {
    // The Mesh objects and their list remain, with invalid buffer handles.
    for (Mesh* mesh : all_meshes) release_buffers(*mesh);
}

}  // namespace qar
