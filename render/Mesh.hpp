#pragma once
// Meshes from the asset pack (entries 542-675, and meshes embedded in other
// entries): a list of parts, each a static vertex buffer of a plain triangle
// list with the material its names choose.
//
// Mesh record, little-endian: part count (u16), then per part the material
// name and the alternative name (each a short string: a u8 length, or 255
// and a u16 length, then the bytes), the layout byte (0: position, normal,
// uv; 1: the same and one colour float), the vertex count (u16) and the
// vertices as 32-bit floats.
#include <iosfwd>
#include <vector>

#include "gfx/gfx.hpp"

namespace qar {

struct Material;

struct MeshPart {
    // From the part's names; null when it names none, and then only a
    // drawer's material override can draw it.
    Material* material = nullptr;
    gfx::VertexBufferHandle vertex_buffer;
};

struct Mesh {
    std::vector<MeshPart> parts;  // in file order
};

// Every mesh loaded, in load order. Meshes are never deleted: callers keep
// their pointers for the whole run.
extern std::vector<Mesh*> all_meshes;

// Fills the two vertex layouts; runs once, after the material table is built
// and before the first mesh is loaded.
void init_mesh_loader();

// A new mesh from pack entry `index`; every call loads again, so callers load
// each mesh once and keep it.
Mesh* get_mesh(int index);

// Reads exactly one mesh record from the stream's position and leaves the
// stream just after it (the hub scene reads the meshes embedded in its own
// entry this way). The mesh is listed in all_meshes. A record that ends early
// or names an unknown layout throws CorruptFile and leaves nothing behind.
Mesh* load_mesh(std::istream& is);
void load_part(MeshPart& part, std::istream& is);

// Destroys every mesh part's vertex buffer; the meshes stay listed. The view
// calls it when it stops.
void cleanup_meshes();

}  // namespace qar
