// The frame's execution: recorded draws run in view order, and the destruction
// that waits for the frame's end.
#include "gfx/device.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace qar::gfx {

// ----------------------------------------------------------- destruction

namespace {

// Drops one reference; the GL shader and its pool slot go only when the count reaches zero. An
// index whose slot is no longer live finds no record and does nothing.
void destroy_shader_ref(std::uint16_t idx) {
    ShaderRec* sh = s->shaders.get(idx);
    if (!sh || --sh->refs > 0) return;
    glDeleteShader(sh->id);
    s->shaders.remove(idx);
}

struct Target {
    GLuint fbo;
    std::uint32_t width, height;
};

// A view whose frame buffer handle is invalid, or no longer live, draws into the back buffer at
// its full size.
Target resolve_target(const ViewRec& v) {
    if (is_valid(v.fb)) {
        if (FrameBufferRec* fb = s->frame_buffers.get(v.fb.idx)) return {fb->fbo, fb->width, fb->height};
    }
    return {s->bb_fbo, s->width, s->height};
}

// The driver's transient buffer for a frame that uses more than it holds:
// at least doubled, so a frame that grows a little at a time does not grow
// it every frame, and never beyond the budget.
std::uint32_t grown_transient_size(std::uint32_t held, std::uint32_t used, std::uint32_t budget) {
    constexpr std::uint64_t least = 64u << 10;
    // The doubling is done in 64 bits so it cannot wrap. For example, held 64 KiB and used 100 KiB
    // give max(100, 128, 64) KiB = 128 KiB.
    const std::uint64_t grown = std::max({std::uint64_t(used), 2 * std::uint64_t(held), least});
    // The cap is the larger of budget and used, so the result never falls below what this frame
    // needs.
    return std::uint32_t(std::min(grown, std::uint64_t(std::max(budget, used))));
}

}  // namespace

void destroy_now(const PendingDestroy& d) {
    switch (d.kind) {
        case PendingDestroy::Shader:
            destroy_shader_ref(d.idx);
            break;
        case PendingDestroy::Program:
            if (ProgramRec* p = s->programs.get(d.idx)) {
                // GL may reuse a deleted program's name, and a stale cached binding would then
                // skip the glUseProgram the new program needs.
                if (s->bound_program == p->id) {
                    glUseProgram(0);
                    s->bound_program = 0;
                }
                glDeleteProgram(p->id);
                // Read before remove, which resets the record to its defaults.
                const ShaderHandle vs = p->vs, fs = p->fs;
                const bool user_refs = p->destroy_shaders;
                s->programs.remove(d.idx);
                destroy_shader_ref(vs.idx);  // the program's own references
                destroy_shader_ref(fs.idx);
                // With destroy_shaders set, the caller's references to both shaders are dropped as
                // well, so each shader loses two.
                if (user_refs) {
                    destroy_shader_ref(vs.idx);
                    destroy_shader_ref(fs.idx);
                }
            }
            break;
        case PendingDestroy::Texture:
            if (TextureRec* t = s->textures.get(d.idx)) {
                glDeleteTextures(1, &t->id);
                s->textures.remove(d.idx);
            }
            break;
        case PendingDestroy::FrameBuffer:
            if (FrameBufferRec* fb = s->frame_buffers.get(d.idx)) {
                glDeleteFramebuffers(1, &fb->fbo);
                // Copied because remove resets the record along with its vector.
                const auto attachments = fb->attachments;
                const bool owns = fb->destroy_textures;
                s->frame_buffers.remove(d.idx);
                // Owned attachments are freed immediately and recursively, not queued as pending
                // destructions.
                if (owns)
                    for (TextureHandle th : attachments) destroy_now({PendingDestroy::Texture, th.idx});
            }
            break;
        case PendingDestroy::VertexBuffer:
            if (VertexBufferRec* vb = s->vertex_buffers.get(d.idx)) {
                glDeleteBuffers(1, &vb->id);
                s->vertex_buffers.remove(d.idx);
            }
            break;
        case PendingDestroy::IndexBuffer:
            if (IndexBufferRec* ib = s->index_buffers.get(d.idx)) {
                glDeleteBuffers(1, &ib->id);
                s->index_buffers.remove(d.idx);
            }
            break;
    }
}

void execute_frame() {
    const std::uint32_t num_draws = std::uint32_t(s->draws.size());
    // The transient bytes recorded this frame are uploaded once, before any draw reads them.
    if (s->transient_used > 0) {
        // The buffer keeps its storage; rewriting it waits for last frame's draws, which on
        // a software rasteriser costs less than new storage every frame.
        glBindBuffer(GL_ARRAY_BUFFER, s->transient_vbo);
        if (s->transient_used > s->transient_vbo_size) {
            s->transient_vbo_size = grown_transient_size(s->transient_vbo_size, s->transient_used, s->transient_size);
            // Passing nullptr gives the buffer new, larger storage; glBufferSubData then fills it
            // from offset 0.
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(s->transient_vbo_size), nullptr, GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(s->transient_used), s->transient.get());
    }

    // Draw indices grouped by view, in submission order within each view.
    std::vector<std::uint32_t> first(MAX_VIEWS + 1, 0);
    // Counting sort: each view's draws are counted into first[view + 1], and the prefix sum turns
    // first[v] into view v's start. For draws of views 2, 0, 2, the counts [0,1,0,2] become
    // [0,1,1,3], so view 0 holds slot 0 and view 2 holds slots 1 to 2. Each view must be below
    // MAX_VIEWS.
    for (const DrawRec& d : s->draws) ++first[d.view + 1];
    for (std::uint32_t v = 0; v < MAX_VIEWS; ++v) first[v + 1] += first[v];
    std::vector<std::uint32_t> order(num_draws);
    {
        std::vector<std::uint32_t> cursor(first.begin(), first.end() - 1);
        // Filling the slots in draw order keeps submission order within each view. In the example,
        // order becomes [1,0,2].
        for (std::uint32_t i = 0; i < num_draws; ++i) order[cursor[s->draws[i].view]++] = i;
    }

    // Starts out invalid, so the first draw sets every piece of state.
    AppliedState applied;
    s->view_stats.clear();
    s->stats.num_draw = 0;
    glDisable(GL_SCISSOR_TEST);
    glFrontFace(GL_CCW);
    glStencilMask(0xff);

    for (std::uint32_t v = 0; v < MAX_VIEWS; ++v) {
        const std::uint32_t begin = first[v], end = first[v + 1];
        // A view with no draws is skipped unless it was touched, so a touched view still gets its
        // clear.
        if (begin == end && !s->touched[v]) continue;
        const ViewRec& view = s->views[v];
        const auto t0 = std::chrono::steady_clock::now();

        const Target target = resolve_target(view);
        std::uint16_t rx = view.x, ry = view.y, rw = view.width, rh = view.height;
        // A ratio view takes its size from the back buffer; its x and y stay as they were set.
        if (view.ratio != BackbufferRatio::Count) {
            rw = ratio_size(s->width, view.ratio);
            rh = ratio_size(s->height, view.ratio);
        }
        if (rw == 0 || rh == 0) continue;  // never given a rectangle: draws nothing

        ViewStats vs;
        std::snprintf(vs.name, sizeof vs.name, "%s", view.name.c_str());
        vs.view = ViewId(v);

        glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
        // Rectangles are given from the top-left corner; GL counts rows from the bottom.
        const GLint gy = GLint(target.height) - GLint(ry) - GLint(rh);
        glViewport(GLint(rx), gy, rw, rh);
        glEnable(GL_SCISSOR_TEST);
        glScissor(GLint(rx), gy, rw, rh);

        if (view.clear_flags != CLEAR_NONE) {
            GLbitfield bits = 0;
            if (view.clear_flags & CLEAR_COLOR) {
                const std::uint32_t c = view.clear_rgba;
                // clear_rgba holds red in its top byte and alpha in its lowest, so the default
                // 0x000000ff is opaque black.
                glClearColor(float((c >> 24) & 0xff) / 255.0f, float((c >> 16) & 0xff) / 255.0f,
                             float((c >> 8) & 0xff) / 255.0f, float(c & 0xff) / 255.0f);
                // glClear obeys the write masks, so color writes, and depth writes below, are
                // switched back on before clearing.
                glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
                bits |= GL_COLOR_BUFFER_BIT;
            }
            if (view.clear_flags & CLEAR_DEPTH) {
                glClearDepth(view.clear_depth);
                glDepthMask(GL_TRUE);
                bits |= GL_DEPTH_BUFFER_BIT;
            }
            if (view.clear_flags & CLEAR_STENCIL) {
                glClearStencil(view.clear_stencil);
                bits |= GL_STENCIL_BUFFER_BIT;
            }
            glClear(bits);
            // The clear changed the write masks behind apply_state's back, so the next draw must
            // set all state again.
            applied.valid = false;
        }

        std::vector<std::uint32_t> list(order.begin() + begin, order.begin() + end);
        // Default mode sorts by depth, and the sort is stable so equal depths keep submission
        // order; other modes draw in submission order.
        if (view.mode == ViewMode::Default)
            std::stable_sort(list.begin(), list.end(),
                             [](std::uint32_t a, std::uint32_t b) { return s->draws[a].depth < s->draws[b].depth; });

        // The view matrix is applied first, then the projection.
        const Mat4 view_proj = mul(view.view.data(), view.proj.data());
        for (std::uint32_t di : list) {
            const DrawRec& d = s->draws[di];
            // Uniform values set for this draw stay for the draws after it.
            for (std::uint32_t u = d.uniform_begin; u < d.uniform_end; ++u) {
                const UniformUpdate& up = s->uniform_log[u];
                UniformRec& rec = s->uniforms[up.uniform];
                // At most the uniform's declared element count is copied, at 16 floats each, so a
                // longer update is cut to fit.
                const std::size_t n = std::min<std::size_t>(up.num, rec.num) * 16;
                std::memcpy(rec.value.data(), &s->uniform_data[up.offset], n * sizeof(float));
            }
            for (std::uint8_t stage = 0; stage < MAX_TEXTURE_STAGES; ++stage) {
                const TextureBinding& tb = d.textures[stage];
                // Each sampler uniform is set to the index of its stage.
                if (tb.set && tb.sampler.idx < s->uniforms.size()) s->uniforms[tb.sampler.idx].value[0] = stage;
            }
            const ProgramRec* prog = s->programs.get(d.program.idx);
            // Uniform values are applied before this check, so a draw with no program still passes
            // its values on to later draws.
            if (!prog) continue;  // a touch, or a program that failed to build

            std::uint32_t num_vertices = 0;
            // Either yields the vertex count to draw or rejects the draw.
            if (!bind_vertices(*prog, d, num_vertices)) continue;
            if (s->bound_program != prog->id) {
                glUseProgram(prog->id);
                s->bound_program = prog->id;
            }
            apply_state(applied, d);
            for (std::uint8_t stage = 0; stage < MAX_TEXTURE_STAGES; ++stage) {
                const TextureBinding& tb = d.textures[stage];
                if (!tb.set) continue;
                glActiveTexture(GL_TEXTURE0 + stage);
                const TextureRec* tex = s->textures.get(tb.texture.idx);
                if (!tex) {
                    // A stage whose texture is no longer live is unbound, so it does not sample
                    // the texture of an earlier draw.
                    glBindTexture(GL_TEXTURE_2D, 0);
                    glBindSampler(stage, 0);
                    continue;
                }
                glBindTexture(GL_TEXTURE_2D, tex->id);
                const std::uint32_t flags =
                    tb.flags == SAMPLER_FROM_TEXTURE ? std::uint32_t(tex->flags & SAMPLER_BITS_MASK) : tb.flags;
                glBindSampler(stage, sampler_for(flags, tex->mips > 1));
            }
            upload_uniforms(*prog, view, view_proj, rw, rh, rx, ry, d);

            const GLenum prim = gl_primitive(d.state);
            const GLsizei instances = d.instanced ? GLsizei(d.instance_num) : 1;
            // This check comes after the uniform upload; an instanced draw with zero instances
            // issues no GL call.
            if (d.instanced && d.instance_num == 0) continue;
            if (d.ib != INVALID_HANDLE) {
                const IndexBufferRec* ib = s->index_buffers.get(d.ib);
                if (!ib) continue;
                // Clamped to the buffer. With 300 indices and first_index 100, an unset count
                // gives 200 and a count of 500 gives 200; a first_index of 400 gives 0.
                const std::uint32_t count =
                    d.num_indices == UINT32_MAX
                        ? (d.first_index < ib->num_indices ? ib->num_indices - d.first_index : 0)
                        : std::min(d.num_indices, ib->num_indices - std::min(d.first_index, ib->num_indices));
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib->id);
                // Indices are 16-bit, so the byte offset is first_index * 2, and start_vertex is
                // added to each index.
                glDrawElementsInstancedBaseVertex(prim, GLsizei(count), GL_UNSIGNED_SHORT,
                                                  reinterpret_cast<const void*>(std::size_t(d.first_index) * 2),
                                                  instances, GLint(d.start_vertex));
            } else {
                glDrawArraysInstanced(prim, GLint(d.start_vertex), GLsizei(num_vertices), instances);
            }
            ++vs.num_draw;
            ++s->stats.num_draw;
        }
        vs.cpu_time_elapsed =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count();
        s->view_stats.push_back(vs);
    }
    glDisable(GL_SCISSOR_TEST);

    if (s->window) {
        // Copy the back buffer to the window as stored: its bytes are already encoded.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, s->bb_fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // sRGB conversion is off during the blit, so the bytes are copied unchanged.
        glDisable(GL_FRAMEBUFFER_SRGB);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glBlitFramebuffer(0, 0, GLint(s->width), GLint(s->height), 0, 0, GLint(s->width), GLint(s->height),
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        // The back buffer's alpha marks what glows; a window with an alpha
        // channel would show it as see-through holes on a compositor.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        if (s->reset_flags & RESET_SRGB_BACKBUFFER) glEnable(GL_FRAMEBUFFER_SRGB);
        // The back buffer is bound again for both reading and drawing, as the frame's views
        // expect.
        glBindFramebuffer(GL_FRAMEBUFFER, s->bb_fbo);
        if (s->platform.swap_buffers) s->platform.swap_buffers();
    }

    // Only one error code is read per frame; any others remain queued for later glGetError calls.
    const GLenum err = glGetError();
    if (err != GL_NO_ERROR) trace("OpenGL error 0x%04x in frame %u\n", unsigned(err), s->frame_number);
}

// Gives the next draw an empty uniform range starting at the log's current end, so updates
// recorded from now on belong to it.
void clear_pending() {
    const std::uint32_t end = std::uint32_t(s->uniform_log.size());
    s->pending = DrawRec{};
    s->pending.uniform_begin = end;
    s->pending.uniform_end = end;
}

void start_frame() {
    s->draws.clear();
    s->touched.fill(false);
    s->uniform_log.clear();
    s->uniform_data.clear();
    const Mat4 id = identity();
    // Matrix 0 is the identity, which is the matrix index a draw has by default.
    s->matrices.assign(id.begin(), id.end());
    // Resetting this makes the next frame's transient data overwrite the buffer from the start.
    s->transient_used = 0;
    clear_pending();
}

}  // namespace qar::gfx
