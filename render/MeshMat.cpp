/*
 * Batches mesh part draws. MeshMat::get gives one shared object per mesh and override, holding one
 * MeshPartMat per part. MeshPartMat::get gives one object per mesh, part and override, listed in
 * creation order. A draw goes to the installed recorder, is submitted at once, or appends an
 * 80-byte instance (the 4 x 4 transform, then the colour multiplier) to its part object's queue.
 * flush_drawing turns each queue into instanced submits and empties it.
 */
#include "render/MeshMat.hpp"

#include <cstring>
#include <map>
#include <tuple>

#include "engine/Entity.hpp"
#include "engine/Map.hpp"
#include "render/Material.hpp"
#include "render/Mesh.hpp"
#include "render/RenderContext.hpp"
#include "render/drawing_state.hpp"
#include "render/shaders.hpp"
#include "shell/log.hpp"

namespace qar {

DrawRecorder* g_draw_recorder = nullptr;

namespace {

std::map<std::pair<Mesh*, Material*>, MeshMat*>& mesh_mat_registry() {
    static auto* r = new std::map<std::pair<Mesh*, Material*>, MeshMat*>;  // kept for the run
    return *r;
}

std::map<std::tuple<Mesh*, int, Material*>, MeshPartMat*>& registry() {
    static auto* r = new std::map<std::tuple<Mesh*, int, Material*>, MeshPartMat*>;
    return *r;
}

std::vector<MeshPartMat*>& all() {
    static auto* a = new std::vector<MeshPartMat*>;
    return *a;
}

// The explosion time of the drawn entity's cell rides in float 15 of its
// instance, where the instanced programs read the start of the explosion tint.
void stamp_explosion_time(float* record) {
    // The cell belongs to the map being drawn (the menu background and
    // thumbnails draw maps of their own), not to the game's.
    if (!s_current_entity || !g_draw_map) return;
    // Runs after the transform is copied, so it replaces matrix element 15; without a current
    // entity or draw map, element 15 keeps the transform's own value.
    record[15] = g_draw_map->cell_view(s_current_entity->get_position().square()).explosion_time;
}

}  // namespace

MeshPartMat::MeshPartMat(Mesh* mesh, int part, Material* material) : mesh(mesh), part(part), material(material) {}

MeshPartMat* MeshPartMat::get(Mesh* mesh, int part, Material* material) {
    auto& r = registry();
    auto key = std::make_tuple(mesh, part, material);
    auto it = r.find(key);
    if (it != r.end()) return it->second;
    auto* p = new MeshPartMat(mesh, part, material);
    r.emplace(key, p);
    all().push_back(p);
    return p;
}

const std::vector<MeshPartMat*>& MeshPartMat::get_all() { return all(); }

Material* MeshPartMat::get_effective_material() const {
    if (material) return material;
    return mesh->parts[part].material;
}

void MeshPartMat::draw() {
    const float* top = s_transform_stack.top();
    if (g_draw_recorder) {
        g_draw_recorder->record(*this, top, g_color_mul, false);
        return;
    }
    Material* m = get_effective_material();
    // Without a material, submit draws nothing; without instancing or an instanced program, the
    // part goes out at once with the current transform.
    if (!m || !g_enable_instancing || !m->instanced_program) {
        submit(top);
        return;
    }
    // The queue only grows: the third draw of a frame (queued 2) needs 240 bytes and writes its 80
    // at offset 160. The storage is kept across frames until reclaim_memory.
    const std::size_t need = static_cast<std::size_t>(queued + 1) * instance_size;
    if (instance_bytes.size() < need) instance_bytes.resize(need, 0);
    float record[20];
    // Under DirectX the matrix is transposed into the record, so record[1] takes top[4] and
    // record[4] takes top[1]; otherwise it is copied as is.
    if (g_directx) {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) record[4 * i + j] = top[4 * j + i];
    } else {
        std::memcpy(record, top, 16 * sizeof(float));
    }
    record[16] = g_color_mul.r;
    record[17] = g_color_mul.g;
    record[18] = g_color_mul.b;
    record[19] = g_color_mul.a;
    stamp_explosion_time(record);
    std::memcpy(instance_bytes.data() + static_cast<std::size_t>(queued) * instance_size, record, sizeof record);
    ++queued;
}

void MeshPartMat::draw_immediate() {
    const float* top = s_transform_stack.top();
    if (g_draw_recorder) {
        g_draw_recorder->record(*this, top, g_color_mul, true);
        return;
    }
    submit(top);
}

void MeshPartMat::submit(const float* transform) {
    Material* m = get_effective_material();
    if (!m) return;  // a part that names no material needs an override to be seen
    set_common_uniforms(false);
    use_material(m);
    gfx::set_marker("draw_part");
    gfx::set_vertex_buffer(0, mesh->parts[part].vertex_buffer);
    gfx::set_transform(transform);
    // The view is the material's pass plus the current render context's offset, so the same
    // material lands in whichever context is drawing; m->depth goes as the submit's depth value.
    gfx::submit(static_cast<gfx::ViewId>(m->view + RenderContext::offset), m->program->handle,
                static_cast<std::uint32_t>(m->depth));
}

void MeshPartMat::flush_drawing() {
    for (MeshPartMat* p : all()) {
        // Whatever the frame's instance space cannot take goes in further
        // draws of the same part; what it cannot take at all is dropped.
        int done = 0;
        while (done < p->queued) {
            // The renderer may grant fewer than asked: with 500 queued and 300 granted, this
            // submit takes instances 0-299 and the next round asks for the remaining 200.
            std::uint32_t want = static_cast<std::uint32_t>(p->queued - done);
            std::uint32_t granted = gfx::get_avail_instance_data_buffer(want, instance_size);
            if (granted == 0) break;
            Material* m = p->get_effective_material();
            set_common_uniforms(true);
            use_material(m);
            gfx::set_vertex_buffer(0, p->mesh->parts[p->part].vertex_buffer);
            gfx::InstanceDataBuffer idb;
            gfx::alloc_instance_data_buffer(&idb, granted, instance_size);
            std::memcpy(idb.data, p->instance_bytes.data() + static_cast<std::size_t>(done) * instance_size,
                        static_cast<std::size_t>(idb.num) * instance_size);
            gfx::set_instance_data_buffer(&idb);
            gfx::set_marker("MeshPartMat::flush_drawing");
            // The offset is read at flush time, so queued instances land in the context current
            // when flushing, not the one current when they were queued.
            gfx::submit(static_cast<gfx::ViewId>(m->view + RenderContext::offset), m->instanced_program->handle,
                        static_cast<std::uint32_t>(m->depth));
            done += static_cast<int>(idb.num);
            if (idb.num == 0) break;
        }
        // Reset even when instances were dropped, so nothing carries into the next frame; the
        // bytes stay allocated for reuse.
        p->queued = 0;
    }
}

void MeshPartMat::reclaim_memory() {
    for (MeshPartMat* p : all()) {
        // Swapping with an empty vector releases the capacity, which clear would keep.
        std::vector<std::uint8_t>().swap(p->instance_bytes);
        p->queued = 0;
    }
}

MeshMat::MeshMat(Mesh* mesh, Material* material) : mesh(mesh), material(material) {
    // Each part gets the object for the same override, so every MeshMat with this mesh and
    // override shares the same part queues.
    for (int i = 0; i < static_cast<int>(mesh->parts.size()); ++i) parts.push_back(MeshPartMat::get(mesh, i, material));
}

MeshMat* MeshMat::get(Mesh* mesh, Material* material) {
    auto& r = mesh_mat_registry();
    auto key = std::make_pair(mesh, material);
    auto it = r.find(key);
    if (it != r.end()) return it->second;
    auto* m = new MeshMat(mesh, material);
    r.emplace(key, m);
    return m;
}

void MeshMat::draw() {
    for (MeshPartMat* p : parts) p->draw();
}

void MeshMat::replace_material(Material* old, Material* replacement) {
    for (int i = 0; i < static_cast<int>(parts.size()); ++i)
        if (mesh->parts[i].material == old) parts[i] = MeshPartMat::get(mesh, i, replacement);
}

void MeshMat::done_loading() {
    // Counts only the objects themselves, not the instance storage that grows later while drawing.
    log << "MPMs take up " << all().size() * sizeof(MeshPartMat) << " bytes\n";
}

}  // namespace qar
