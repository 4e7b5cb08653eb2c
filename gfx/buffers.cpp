// Vertex layouts, static, transient and instance buffers, and the destruction
// of any resource at the end of the frame.
#include "gfx/device.hpp"

#include <algorithm>
#include <cstring>

namespace qar::gfx {

// ------------------------------------------------------------- buffers

VertexLayoutHandle create_vertex_layout(const VertexLayout& layout) {
    VertexLayoutHandle h;
    if (!ready("create_vertex_layout")) return h;
    // Layouts are deduplicated: equal layouts share one index, found through the bucket of their
    // hash.
    auto& bucket = s->layout_hashes[layout.hash()];
    for (std::uint16_t idx : bucket) {
        const VertexLayout& other = s->layouts[idx];
        if (other == layout) {
            h.idx = idx;
            return h;
        }
    }
    // Indices must stay below INVALID_HANDLE; when the table is full the default-constructed
    // handle is returned.
    if (s->layouts.size() >= INVALID_HANDLE) return h;
    h.idx = std::uint16_t(s->layouts.size());
    s->layouts.push_back(layout);
    bucket.push_back(h.idx);
    return h;
}

VertexBufferHandle create_vertex_buffer(const Memory* mem, const VertexLayout& layout, std::uint16_t) {
    VertexBufferHandle h;
    // mem is released on every path, failure included; a zero stride is refused because the vertex
    // count divides by it.
    if (!ready("create_vertex_buffer") || !mem || layout.get_stride() == 0) {
        release(mem);
        return h;
    }
    VertexBufferRec rec;
    rec.layout = create_vertex_layout(layout);
    // Trailing bytes short of a whole vertex are dropped: 100 bytes at stride 12 make 8 vertices.
    rec.num_vertices = mem->size / layout.get_stride();
    glGenBuffers(1, &rec.id);
    glBindBuffer(GL_ARRAY_BUFFER, rec.id);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mem->size), mem->data, GL_STATIC_DRAW);
    release(mem);
    // The id is copied before rec is moved into the pool, so the buffer can still be deleted when
    // the pool has no room and the handle comes back invalid.
    const GLuint id = rec.id;
    h.idx = s->vertex_buffers.add(std::move(rec));
    if (!is_valid(h)) glDeleteBuffers(1, &id);
    return h;
}

IndexBufferHandle create_index_buffer(const Memory* mem, std::uint16_t) {
    IndexBufferHandle h;
    if (!ready("create_index_buffer") || !mem) {
        release(mem);
        return h;
    }
    IndexBufferRec rec;
    // Indices are 16-bit, two bytes each.
    rec.num_indices = mem->size / 2;
    glGenBuffers(1, &rec.id);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, rec.id);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mem->size), mem->data, GL_STATIC_DRAW);
    release(mem);
    const GLuint id = rec.id;
    h.idx = s->index_buffers.add(std::move(rec));
    if (!is_valid(h)) glDeleteBuffers(1, &id);
    return h;
}

namespace {
// Space left in the frame's transient buffer for num items of stride bytes,
// and the offset they would start at (aligned to the stride).
std::uint32_t transient_avail(std::uint32_t num, std::uint32_t stride, std::uint32_t& offset) {
    if (!s || stride == 0) return 0;
    // Rounds the used bytes up to a multiple of the stride, in 64 bits so the sum cannot wrap:
    // used 10, stride 16 and size 64 give aligned 16 and room for 3 items.
    const std::uint64_t aligned = (std::uint64_t(s->transient_used) + stride - 1) / stride * stride;
    const std::uint64_t size = s->transient_size;
    // Clamped to the size before the early return, so offset is defined even when nothing fits.
    offset = std::uint32_t(std::min(aligned, size));
    if (aligned >= size) return 0;
    return std::uint32_t(std::min<std::uint64_t>(num, (size - aligned) / stride));
}
}  // namespace

std::uint32_t get_avail_transient_vertex_buffer(std::uint32_t num, const VertexLayout& layout) {
    std::uint32_t offset = 0;
    // Only a query: nothing is reserved, so space is consumed only by the alloc calls.
    return transient_avail(num, layout.get_stride(), offset);
}

void alloc_transient_vertex_buffer(TransientVertexBuffer* tvb, std::uint32_t num, const VertexLayout& layout) {
    if (!tvb) return;
    *tvb = TransientVertexBuffer{};
    std::uint32_t offset = 0;
    const std::uint32_t granted = transient_avail(num, layout.get_stride(), offset);
    tvb->stride = layout.get_stride();
    if (granted == 0) return;
    tvb->layout = create_vertex_layout(layout);
    tvb->data = s->transient.get() + offset;
    tvb->size = granted * layout.get_stride();
    // Exact, because a granted offset is always a multiple of the stride.
    tvb->start_vertex = offset / layout.get_stride();
    // Advances the frame's cursor past the granted bytes; the next request starts there.
    s->transient_used = offset + tvb->size;
}

std::uint32_t get_avail_instance_data_buffer(std::uint32_t num, std::uint16_t stride) {
    std::uint32_t offset = 0;
    return transient_avail(num, stride, offset);
}

void alloc_instance_data_buffer(InstanceDataBuffer* idb, std::uint32_t num, std::uint16_t stride) {
    if (!idb) return;
    *idb = InstanceDataBuffer{};
    idb->stride = stride;
    // Stride 0 passes this test, but transient_avail grants nothing for it.
    if (stride % 16 != 0 || stride / 16 > MAX_INSTANCE_DATA) {
        trace("instance stride %u is not 16 to 80 bytes in steps of 16\n", unsigned(stride));
        return;
    }
    std::uint32_t offset = 0;
    const std::uint32_t granted = transient_avail(num, stride, offset);
    if (granted == 0) return;
    idb->data = s->transient.get() + offset;
    idb->offset = offset;
    idb->num = granted;
    idb->size = granted * stride;
    s->transient_used = offset + idb->size;
}

// ------------------------------------------------------------- destroy

void destroy(ShaderHandle h) {
    // Queued only when the handle names a live record, so handles with no record are ignored.
    if (s && s->shaders.get(h.idx)) s->destroys.push_back({PendingDestroy::Shader, h.idx});
}
void destroy(ProgramHandle h) {
    if (s && s->programs.get(h.idx)) s->destroys.push_back({PendingDestroy::Program, h.idx});
}
void destroy(UniformHandle h) {
    // The record stays, so that the name keeps its handle.
    if (s && h.idx < s->uniforms.size() && s->uniforms[h.idx].refs > 0) --s->uniforms[h.idx].refs;
}
void destroy(TextureHandle h) {
    if (s && s->textures.get(h.idx)) s->destroys.push_back({PendingDestroy::Texture, h.idx});
}
void destroy(FrameBufferHandle h) {
    if (s && s->frame_buffers.get(h.idx)) s->destroys.push_back({PendingDestroy::FrameBuffer, h.idx});
}
void destroy(VertexBufferHandle h) {
    if (s && s->vertex_buffers.get(h.idx)) s->destroys.push_back({PendingDestroy::VertexBuffer, h.idx});
}
void destroy(IndexBufferHandle h) {
    if (s && s->index_buffers.get(h.idx)) s->destroys.push_back({PendingDestroy::IndexBuffer, h.idx});
}

}  // namespace qar::gfx
