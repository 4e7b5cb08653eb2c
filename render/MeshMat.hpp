#pragma once
// Mesh batching: a mesh paired with an optional material override
// (MeshMat) draws each of its parts through a MeshPartMat, which queues the
// part as an 80-byte instance when instancing applies and otherwise submits
// it at once. Both kinds of object exist once per key, are made when the
// drawing routines are registered and live for the run, so routines keep
// plain pointers to them.
//
// A draw recorder, when one is installed, takes every part draw in place of
// the renderer: tests look at what the drawing routines draw without pixels.
#include <cstdint>
#include <vector>

#include "render/draw.hpp"
#include "render/view_state.hpp"  // g_enable_instancing, g_directx

namespace qar {

struct Mesh;
struct Material;


class MeshPartMat {
public:
    static constexpr int instance_size = 80;

    Mesh* mesh;
    int part;
    Material* material;  // override, or null: the part's own material
    int queued = 0;
    std::vector<std::uint8_t> instance_bytes;

    MeshPartMat(Mesh* mesh, int part, Material* material);

    // The one object of the key, made (and listed for flushing) on first use.
    static MeshPartMat* get(Mesh* mesh, int part, Material* material);
    // Every object in creation order: the order queues are flushed in.
    static const std::vector<MeshPartMat*>& get_all();

    Material* get_effective_material() const;

    // Draws the part at the top of the transform stack with g_color_mul.
    void draw();
    // Submits the part at once, whatever instancing says.
    void draw_immediate();

    // Submits every queued instance, one instanced draw per object.
    static void flush_drawing();
    // Frees every queue's bytes; the view calls it when the map changes.
    static void reclaim_memory();

private:
    void submit(const float* transform);
};

class MeshMat {
public:
    Mesh* mesh;
    Material* material;  // override, or null
    std::vector<MeshPartMat*> parts;

    MeshMat(Mesh* mesh, Material* material);

    // The shared object of the pair, made on first use.
    static MeshMat* get(Mesh* mesh, Material* material);

    void draw();

    // Every slot whose mesh part names `old` in the mesh file (whatever
    // override the slot has) draws with `replacement` instead.
    void replace_material(Material* old, Material* replacement);

    // Logs the memory the part objects take; called once after registration.
    static void done_loading();
};

// Receives every part draw while installed (g_draw_recorder), with the top
// transform and colour multiplier of the moment; nothing reaches the renderer.
class DrawRecorder {
public:
    virtual ~DrawRecorder() = default;
    virtual void record(const MeshPartMat& part, const float* transform, const RGBA& color, bool immediate) = 0;
};

extern DrawRecorder* g_draw_recorder;

}  // namespace qar
