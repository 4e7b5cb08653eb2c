// The recording of a frame: views, and the draw state that submit records.
#include "gfx/device.hpp"

#include <algorithm>
#include <cstring>

namespace qar::gfx {

// ----------------------------------------------------------------- views

void set_view_name(ViewId id, const char* name) {
    // Nothing is stored when the id is out of range or name is null, so a null name keeps the
    // view's previous name.
    if (s && id < MAX_VIEWS && name) s->views[id].name = name;
}

// Setting the ratio to Count marks the view as sized by these explicit pixels; the ratio overload
// below is the one that makes the view follow the back-buffer size.
void set_view_rect(ViewId id, std::uint16_t x, std::uint16_t y, std::uint16_t width, std::uint16_t height) {
    if (!s || id >= MAX_VIEWS) return;
    ViewRec& v = s->views[id];
    v.x = x;
    v.y = y;
    v.width = width;
    v.height = height;
    v.ratio = BackbufferRatio::Count;
}

void set_view_rect(ViewId id, std::uint16_t x, std::uint16_t y, BackbufferRatio::Enum ratio) {
    if (!s || id >= MAX_VIEWS) return;
    ViewRec& v = s->views[id];
    v.x = x;
    v.y = y;
    // Any out-of-range ratio, Count included, falls back to Equal, so this overload always leaves
    // a real ratio; width and height keep whatever they held before.
    v.ratio = ratio < BackbufferRatio::Count ? ratio : BackbufferRatio::Equal;
}

void set_view_clear(ViewId id, std::uint16_t flags, std::uint32_t rgba, float depth, std::uint8_t stencil) {
    if (!s || id >= MAX_VIEWS) return;
    ViewRec& v = s->views[id];
    v.clear_flags = flags;
    v.clear_rgba = rgba;
    v.clear_depth = depth;
    v.clear_stencil = stencil;
}

void set_view_mode(ViewId id, ViewMode::Enum mode) {
    if (s && id < MAX_VIEWS) s->views[id].mode = mode;
}

void set_view_frame_buffer(ViewId id, FrameBufferHandle handle) {
    if (s && id < MAX_VIEWS) s->views[id].fb = handle;
}

// Each pointer is handled on its own: a null view or proj resets that matrix to identity rather
// than leaving it unchanged, and a non-null one is copied raw as sizeof(Mat4) bytes, so it must
// point to that many bytes.
void set_view_transform(ViewId id, const void* view, const void* proj) {
    if (!s || id >= MAX_VIEWS) return;
    ViewRec& v = s->views[id];
    if (view)
        std::memcpy(v.view.data(), view, sizeof(Mat4));
    else
        v.view = identity();
    if (proj)
        std::memcpy(v.proj.data(), proj, sizeof(Mat4));
    else
        v.proj = identity();
}

void reset_view(ViewId id) {
    // Replaces the whole record with a default ViewRec, so name, rect, ratio, clear values, mode,
    // frame buffer and both matrices all reset together.
    if (s && id < MAX_VIEWS) s->views[id] = ViewRec{};
}

// ------------------------------------------------------------ draw state

void set_marker(const char*) {}

// Like the other setters below, this writes only into the pending draw, which submit copies into a
// draw record.
void set_state(std::uint64_t state, std::uint32_t rgba) {
    if (!s) return;
    s->pending.state = state;
    s->pending.rgba = rgba;
}

void set_stencil(std::uint32_t front, std::uint32_t back) {
    if (!s) return;
    s->pending.stencil_front = front;
    s->pending.stencil_back = back;
}

// Matrices are appended as 16 floats each and the returned index counts whole matrices: with 32
// floats stored the index is 2, and num 3 appends 48 floats so the next call returns 5. Null input
// or num 0 records nothing and returns 0.
std::uint32_t set_transform(const void* mtx, std::uint16_t num) {
    if (!s || !mtx || num == 0) return 0;
    const auto index = std::uint32_t(s->matrices.size() / 16);
    const auto* m = static_cast<const float*>(mtx);
    s->matrices.insert(s->matrices.end(), m, m + std::size_t(num) * 16);
    s->pending.matrix = index;
    s->pending.num_matrices = num;
    return index;
}

void set_uniform(UniformHandle handle, const void* value, std::uint16_t num) {
    if (!s || !value || handle.idx >= s->uniforms.size()) return;
    const UniformRec& u = s->uniforms[handle.idx];
    if (u.type == UniformType::Sampler) return;  // samplers take their stage from set_texture
    // UINT16_MAX asks for every declared element; any count is then capped at the declared num,
    // e.g. a 4-element Vec4 given num 10 records 4 elements.
    num = std::min(num == UINT16_MAX ? u.num : num, u.num);
    const auto offset = std::uint32_t(s->uniform_data.size());
    const auto* f = static_cast<const float*>(value);
    const std::size_t per = u.type == UniformType::Vec4 ? 4 : u.type == UniformType::Mat3 ? 9 : 16;
    for (std::uint16_t i = 0; i < num; ++i) {
        // Source elements are read tightly packed (4, 9 or 16 floats) but each is widened to 16
        // floats in uniform_data, unused floats left zero.
        float element[16] = {};
        if (u.type == UniformType::Mat3) {
            // A packed 3x3 column lands in a column of stride 4, so source float 5 (column 1, row
            // 2) goes to element[6] and each column's fourth float stays zero.
            for (int c = 0; c < 3; ++c)
                for (int r = 0; r < 3; ++r) element[c * 4 + r] = f[i * per + std::size_t(c * 3 + r)];
        } else {
            std::memcpy(element, f + i * per, per * sizeof(float));
        }
        s->uniform_data.insert(s->uniform_data.end(), element, element + 16);
    }
    // The entry keeps the uniform index, element count and float offset of the first element;
    // pending.uniform_end then covers every entry logged so far.
    s->uniform_log.push_back({handle.idx, num, offset});
    s->pending.uniform_end = std::uint32_t(s->uniform_log.size());
}

void set_texture(std::uint8_t stage, UniformHandle sampler, TextureHandle handle, std::uint32_t flags) {
    if (!s || stage >= MAX_TEXTURE_STAGES) return;
    // Stages at or past MAX_TEXTURE_STAGES are ignored; the first member marks the stage as set
    // for this draw.
    s->pending.textures[stage] = {true, handle, sampler, flags};
}

void set_vertex_buffer(std::uint8_t stream, VertexBufferHandle handle) {
    set_vertex_buffer(stream, handle, 0, UINT32_MAX);
}

void set_vertex_buffer(std::uint8_t stream, VertexBufferHandle handle, std::uint32_t start_vertex,
                       std::uint32_t num_vertices) {
    // Only stream 0 is recorded; other streams are silently ignored. The layout comes from the
    // buffer's record, and an unknown handle leaves a default layout handle.
    if (!s || stream != 0) return;
    DrawRec& d = s->pending;
    d.transient_vb = false;
    d.vb = handle.idx;
    d.start_vertex = start_vertex;
    d.num_vertices = num_vertices;
    const VertexBufferRec* vb = s->vertex_buffers.get(handle.idx);
    d.layout = vb ? vb->layout : VertexLayoutHandle{};
}

void set_vertex_buffer(std::uint8_t stream, const TransientVertexBuffer* tvb) {
    if (!s || stream != 0 || !tvb) return;
    DrawRec& d = s->pending;
    d.transient_vb = true;
    // The draw carries no buffer handle and is flagged transient instead; the vertex count comes
    // from the byte size, e.g. 96 bytes at stride 24 gives 4, and stride 0 gives 0 instead of
    // dividing by zero.
    d.vb = INVALID_HANDLE;
    d.layout = tvb->layout;
    d.start_vertex = tvb->start_vertex;
    d.num_vertices = tvb->stride ? tvb->size / tvb->stride : 0;
}

void set_index_buffer(IndexBufferHandle handle) { set_index_buffer(handle, 0, UINT32_MAX); }

void set_index_buffer(IndexBufferHandle handle, std::uint32_t first_index, std::uint32_t num_indices) {
    if (!s) return;
    s->pending.ib = handle.idx;
    s->pending.first_index = first_index;
    s->pending.num_indices = num_indices;
}

void set_instance_data_buffer(const InstanceDataBuffer* idb) {
    if (idb) set_instance_data_buffer(idb, 0, idb->num);
}

void set_instance_data_buffer(const InstanceDataBuffer* idb, std::uint32_t start, std::uint32_t num) {
    if (!s || !idb) return;
    DrawRec& d = s->pending;
    d.instanced = true;
    d.instance_stride = idb->stride;
    // Clamping start to idb->num keeps idb->num - first from wrapping: with 10 instances, start 12
    // gives 0 instances, while start 3 and num 20 give 7 at offset + 3 * stride.
    const std::uint32_t first = std::min(start, idb->num);
    d.instance_offset = idb->offset + first * idb->stride;
    d.instance_num = std::min(num, idb->num - first);
}

void touch(ViewId id) {
    if (s && id < MAX_VIEWS) s->touched[id] = true;
}

void submit(ViewId id, ProgramHandle program, std::uint32_t depth, bool preserve_state) {
    if (!s || id >= MAX_VIEWS) return;
    // An invalid program records no draw but still touches the view; the pending state is then
    // kept or cleared just as for a real draw.
    if (!is_valid(program)) {
        touch(id);
    } else {
        DrawRec d = s->pending;
        d.view = id;
        d.program = program;
        d.depth = depth;
        s->draws.push_back(d);
    }
    // Keeping the state empties the uniform range at the current end of the log, so the next draw
    // applies only uniforms set after this submit; everything else in pending stays.
    if (preserve_state) {
        s->pending.uniform_begin = s->pending.uniform_end = std::uint32_t(s->uniform_log.size());
    } else {
        clear_pending();
    }
}

void discard() {
    if (s) clear_pending();
}

}  // namespace qar::gfx
