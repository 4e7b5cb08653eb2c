// The renderer layer's front end and OpenGL back end.
#include "gfx/gfx.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "gfx/egl_context.hpp"
#include "gfx/ktx.hpp"
#include "gfx/shader_entry.hpp"

namespace qar::gfx {

namespace {

// ------------------------------------------------------------------ helpers

class StderrCallback final : public CallbackI {
public:
    void fatal(const char* file, std::uint16_t line, Fatal::Enum code, const char* text) override {
        std::fprintf(stderr, "gfx: %s (%s:%u, code %d)\n", text, file, unsigned(line), int(code));
    }
    void trace_vargs(const char* file, std::uint16_t line, const char* format, va_list args) override {
        std::fputs("gfx: ", stderr);
        std::vfprintf(stderr, format, args);
    }
};

StderrCallback s_stderr_callback;

PlatformData& stored_platform_data() {
    static PlatformData pd;
    return pd;
}

// Matrices are column-major with the translation in 12-14; mul(a, b) is the
// transform that applies a first, then b.
using Mat4 = std::array<float, 16>;

constexpr Mat4 identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

Mat4 mul(const float* a, const float* b) {
    Mat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[i * 4 + j] = a[i * 4 + 0] * b[0 * 4 + j] + a[i * 4 + 1] * b[1 * 4 + j] + a[i * 4 + 2] * b[2 * 4 + j] +
                           a[i * 4 + 3] * b[3 * 4 + j];
    return r;
}

// A pool of records addressed by 16-bit handles; freed slots are reused.
template <typename T>
class Pool {
public:
    std::uint16_t add(T&& item) {
        std::uint16_t idx;
        if (!free_.empty()) {
            idx = free_.back();
            free_.pop_back();
            items_[idx] = std::move(item);
        } else {
            if (items_.size() >= INVALID_HANDLE) return INVALID_HANDLE;
            idx = std::uint16_t(items_.size());
            items_.push_back(std::move(item));
            alive_.push_back(false);
        }
        alive_[idx] = true;
        return idx;
    }
    T* get(std::uint16_t idx) { return idx < items_.size() && alive_[idx] ? &items_[idx] : nullptr; }
    void remove(std::uint16_t idx) {
        if (idx < items_.size() && alive_[idx]) {
            alive_[idx] = false;
            items_[idx] = T{};
            free_.push_back(idx);
        }
    }
    template <typename F>
    void for_each(F&& f) {
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (alive_[i]) f(std::uint16_t(i), items_[i]);
    }

private:
    std::vector<T> items_;
    std::vector<bool> alive_;
    std::vector<std::uint16_t> free_;
};

// -------------------------------------------------------------- records

struct Predefined {
    enum Enum { ViewRect, ViewTexel, View, Proj, ViewProj, Model, ModelView, ModelViewProj, Count };
};
constexpr const char* predefined_names[Predefined::Count] = {
    "u_viewRect", "u_viewTexel", "u_view", "u_proj", "u_viewProj", "u_model", "u_modelView", "u_modelViewProj"};

constexpr const char* attrib_names[Attrib::Count] = {
    "a_position", "a_normal",    "a_tangent",   "a_bitangent", "a_color0",    "a_color1",
    "a_color2",   "a_color3",    "a_indices",   "a_weight",    "a_texcoord0", "a_texcoord1",
    "a_texcoord2", "a_texcoord3", "a_texcoord4", "a_texcoord5", "a_texcoord6", "a_texcoord7"};

struct ShaderRec {
    GLuint id = 0;
    ShaderStage::Enum stage = ShaderStage::Vertex;
    int refs = 0;
    std::string name;
};

struct UniformSlot {
    GLint location = -1;
    GLenum type = 0;
    GLint count = 1;
    std::uint16_t uniform = INVALID_HANDLE;
};

struct ProgramRec {
    GLuint id = 0;
    ShaderHandle vs, fs;
    bool destroy_shaders = false;
    std::array<GLint, Attrib::Count> attribs{};
    std::array<GLint, MAX_INSTANCE_DATA> instance{};
    std::array<GLint, Predefined::Count> predefined{};
    GLint model_count = 1;
    std::vector<UniformSlot> uniforms;
};

struct UniformRec {
    std::string name;
    UniformType::Enum type = UniformType::Vec4;
    std::uint16_t num = 1;
    int refs = 0;
    std::vector<float> value;  // 16 floats per element
};

struct TextureRec {
    GLuint id = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t mips = 1;
    TextureFormat::Enum format = TextureFormat::Unknown;
    std::uint64_t flags = 0;
    BackbufferRatio::Enum ratio = BackbufferRatio::Count;  // Count: fixed size
    std::string name;
};

struct FrameBufferRec {
    GLuint fbo = 0;
    std::vector<TextureHandle> attachments;
    bool destroy_textures = false;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::string name;
};

struct VertexBufferRec {
    GLuint id = 0;
    VertexLayoutHandle layout;
    std::uint32_t num_vertices = 0;
};

struct IndexBufferRec {
    GLuint id = 0;
    std::uint32_t num_indices = 0;
};

struct ViewRec {
    std::string name;
    std::uint16_t x = 0, y = 0, width = 0, height = 0;
    BackbufferRatio::Enum ratio = BackbufferRatio::Count;
    std::uint16_t clear_flags = CLEAR_NONE;
    std::uint32_t clear_rgba = 0x000000ff;
    float clear_depth = 1.0f;
    std::uint8_t clear_stencil = 0;
    ViewMode::Enum mode = ViewMode::Default;
    FrameBufferHandle fb;
    Mat4 view = identity();
    Mat4 proj = identity();
};

struct TextureBinding {
    bool set = false;
    TextureHandle texture;
    UniformHandle sampler;
    std::uint32_t flags = SAMPLER_FROM_TEXTURE;
};

struct DrawRec {
    std::uint64_t state = STATE_DEFAULT;
    std::uint32_t rgba = 0;
    std::uint32_t stencil_front = STENCIL_NONE;
    std::uint32_t stencil_back = STENCIL_NONE;
    std::uint32_t matrix = 0;
    std::uint16_t num_matrices = 1;
    std::uint32_t uniform_begin = 0;
    std::uint32_t uniform_end = 0;
    std::array<TextureBinding, MAX_TEXTURE_STAGES> textures{};
    bool transient_vb = false;
    std::uint16_t vb = INVALID_HANDLE;
    VertexLayoutHandle layout;
    std::uint32_t start_vertex = 0;
    std::uint32_t num_vertices = UINT32_MAX;
    std::uint16_t ib = INVALID_HANDLE;
    std::uint32_t first_index = 0;
    std::uint32_t num_indices = UINT32_MAX;
    std::uint32_t instance_offset = 0;
    std::uint32_t instance_num = 0;
    std::uint16_t instance_stride = 0;
    bool instanced = false;
    // Filled by submit.
    ViewId view = 0;
    ProgramHandle program;
    std::uint32_t depth = 0;
};

struct UniformUpdate {
    std::uint16_t uniform;
    std::uint16_t num;
    std::uint32_t offset;  // into the frame's uniform floats
};

struct PendingDestroy {
    enum Kind { Shader, Program, Texture, FrameBuffer, VertexBuffer, IndexBuffer } kind;
    std::uint16_t idx;
};

struct State {
    CallbackI* callback = &s_stderr_callback;
    PlatformData platform;
    detail::EglContext egl;

    Caps caps;
    Stats stats;
    std::vector<ViewStats> view_stats;
    std::uint32_t debug = 0;
    std::uint32_t frame_number = 0;

    std::uint32_t width = 0, height = 0, reset_flags = 0;
    GLuint bb_fbo = 0, bb_color = 0, bb_depth = 0;
    bool window = false;

    GLuint vao = 0;
    GLuint transient_vbo = 0;
    std::vector<std::uint8_t> transient;
    std::uint32_t transient_used = 0;

    Pool<ShaderRec> shaders;
    Pool<ProgramRec> programs;
    Pool<TextureRec> textures;
    Pool<FrameBufferRec> frame_buffers;
    Pool<VertexBufferRec> vertex_buffers;
    Pool<IndexBufferRec> index_buffers;
    std::vector<UniformRec> uniforms;  // never shrinks: a name keeps its handle for the run
    std::unordered_map<std::string, std::uint16_t> uniform_names;
    std::vector<VertexLayout> layouts;
    std::unordered_map<std::uint32_t, std::vector<std::uint16_t>> layout_hashes;
    std::unordered_map<std::uint32_t, GLuint> samplers;

    std::array<ViewRec, MAX_VIEWS> views;
    std::array<bool, MAX_VIEWS> touched{};

    // The frame being recorded.
    DrawRec pending;
    std::vector<DrawRec> draws;
    std::vector<float> matrices;
    std::vector<UniformUpdate> uniform_log;
    std::vector<float> uniform_data;
    std::vector<PendingDestroy> destroys;

    // Back-end cache of what GL currently has, to skip redundant calls.
    GLuint bound_program = 0;
    std::uint32_t enabled_attribs = 0;
    std::uint32_t instanced_attribs = 0;
};

std::unique_ptr<State> s;

void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void trace(const char* format, ...) {
    va_list args;
    va_start(args, format);
    if (s)
        s->callback->trace_vargs(__FILE__, __LINE__, format, args);
    else
        s_stderr_callback.trace_vargs(__FILE__, __LINE__, format, args);
    va_end(args);
}

void report_fatal(Fatal::Enum code, const std::string& text) {
    (s ? s->callback : &s_stderr_callback)->fatal(__FILE__, __LINE__, code, text.c_str());
}

void release(const Memory* mem) {
    if (!mem) return;
    delete[] mem->data;
    delete mem;
}

std::uint16_t ratio_size(std::uint32_t size, BackbufferRatio::Enum ratio) {
    std::uint32_t v = size;
    switch (ratio) {
        case BackbufferRatio::Half: v = size / 2; break;
        case BackbufferRatio::Quarter: v = size / 4; break;
        case BackbufferRatio::Eighth: v = size / 8; break;
        case BackbufferRatio::Sixteenth: v = size / 16; break;
        case BackbufferRatio::Double: v = size * 2; break;
        default: break;
    }
    return std::uint16_t(std::clamp<std::uint32_t>(v, 1, 16384));
}

// -------------------------------------------------------- texture formats

struct GlFormat {
    GLenum internal;
    GLenum internal_srgb;
    GLenum format;
    GLenum type;
    std::uint32_t bytes;  // per pixel
    bool depth;
    bool stencil;
};

const GlFormat& gl_format(TextureFormat::Enum f) {
    static const GlFormat table[TextureFormat::Count] = {
        {0, 0, 0, 0, 0, false, false},                                                     // Unknown
        {GL_R8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, false, false},                         // R8
        {GL_RG8, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2, false, false},                        // RG8
        {GL_RGB8, GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE, 3, false, false},                    // RGB8
        {GL_RGBA8, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, false, false},           // RGBA8
        {GL_RGBA8, GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, false, false},           // BGRA8
        {GL_RGBA16F, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8, false, false},                 // RGBA16F
        {0, 0, 0, 0, 0, true, false},                                                      // UnknownDepth
        {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 2, true, false},
        {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 4, true, false},
        {GL_DEPTH24_STENCIL8, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4, true, true},
        {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 4, true, false},
    };
    return table[f];
}

GLuint sampler_for(std::uint32_t flags, bool has_mips) {
    const std::uint32_t key = (flags & SAMPLER_BITS_MASK) | (has_mips ? 0x80000000u : 0);
    auto it = s->samplers.find(key);
    if (it != s->samplers.end()) return it->second;
    GLuint id = 0;
    glGenSamplers(1, &id);
    auto wrap = [](std::uint32_t mode) -> GLint {
        switch (mode) {
            case 1: return GL_MIRRORED_REPEAT;
            case 2: return GL_CLAMP_TO_EDGE;
            case 3: return GL_CLAMP_TO_BORDER;
            default: return GL_REPEAT;
        }
    };
    glSamplerParameteri(id, GL_TEXTURE_WRAP_S, wrap(flags & SAMPLER_U_MASK));
    glSamplerParameteri(id, GL_TEXTURE_WRAP_T, wrap((flags & SAMPLER_V_MASK) >> 2));
    const bool min_point = (flags & SAMPLER_MIN_MASK) == SAMPLER_MIN_POINT;
    const bool mag_point = (flags & SAMPLER_MAG_MASK) == SAMPLER_MAG_POINT;
    const bool mip_point = (flags & SAMPLER_MIP_MASK) == SAMPLER_MIP_POINT;
    GLint min = min_point ? GL_NEAREST : GL_LINEAR;
    if (has_mips)
        min = min_point ? (mip_point ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_LINEAR)
                        : (mip_point ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
    glSamplerParameteri(id, GL_TEXTURE_MIN_FILTER, min);
    glSamplerParameteri(id, GL_TEXTURE_MAG_FILTER, mag_point ? GL_NEAREST : GL_LINEAR);
    s->samplers.emplace(key, id);
    return id;
}

// Gives the texture storage of its current size (all mip levels), keeping its name.
void allocate_texture_storage(TextureRec& t) {
    const GlFormat& f = gl_format(t.format);
    const GLenum internal = (t.flags & TEXTURE_SRGB) ? f.internal_srgb : f.internal;
    glBindTexture(GL_TEXTURE_2D, t.id);
    std::uint32_t w = t.width, h = t.height;
    for (std::uint8_t level = 0; level < t.mips; ++level) {
        glTexImage2D(GL_TEXTURE_2D, level, GLint(internal), GLsizei(w), GLsizei(h), 0, f.format, f.type, nullptr);
        w = std::max<std::uint32_t>(1, w / 2);
        h = std::max<std::uint32_t>(1, h / 2);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, t.mips - 1);
}

std::uint8_t mip_count(std::uint32_t w, std::uint32_t h) {
    std::uint8_t n = 1;
    while (w > 1 || h > 1) {
        w = std::max<std::uint32_t>(1, w / 2);
        h = std::max<std::uint32_t>(1, h / 2);
        ++n;
    }
    return n;
}

// ------------------------------------------------------------ back buffer

void create_back_buffer() {
    if (!s->bb_fbo) {
        glGenFramebuffers(1, &s->bb_fbo);
        glGenTextures(1, &s->bb_color);
        glGenRenderbuffers(1, &s->bb_depth);
    }
    const bool srgb = s->reset_flags & RESET_SRGB_BACKBUFFER;
    glBindTexture(GL_TEXTURE_2D, s->bb_color);
    glTexImage2D(GL_TEXTURE_2D, 0, srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, GLsizei(s->width), GLsizei(s->height), 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, s->bb_depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GLsizei(s->width), GLsizei(s->height));
    glBindFramebuffer(GL_FRAMEBUFFER, s->bb_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s->bb_color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, s->bb_depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        report_fatal(Fatal::UnableToInitialize, "the back buffer is not a complete frame buffer");
    // sRGB-format targets encode what is written to them only with an sRGB back buffer.
    if (srgb)
        glEnable(GL_FRAMEBUFFER_SRGB);
    else
        glDisable(GL_FRAMEBUFFER_SRGB);
}

void update_frame_buffer_size(FrameBufferRec& fb) {
    for (TextureHandle th : fb.attachments) {
        if (const TextureRec* t = s->textures.get(th.idx)) {
            fb.width = t->width;
            fb.height = t->height;
            return;
        }
    }
}

// ----------------------------------------------------------- destruction

void destroy_now(const PendingDestroy& d);

void destroy_shader_ref(std::uint16_t idx) {
    ShaderRec* sh = s->shaders.get(idx);
    if (!sh || --sh->refs > 0) return;
    glDeleteShader(sh->id);
    s->shaders.remove(idx);
}

void destroy_now(const PendingDestroy& d) {
    switch (d.kind) {
        case PendingDestroy::Shader:
            destroy_shader_ref(d.idx);
            break;
        case PendingDestroy::Program:
            if (ProgramRec* p = s->programs.get(d.idx)) {
                if (s->bound_program == p->id) {
                    glUseProgram(0);
                    s->bound_program = 0;
                }
                glDeleteProgram(p->id);
                const ShaderHandle vs = p->vs, fs = p->fs;
                const bool user_refs = p->destroy_shaders;
                s->programs.remove(d.idx);
                destroy_shader_ref(vs.idx);  // the program's own references
                destroy_shader_ref(fs.idx);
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
                const auto attachments = fb->attachments;
                const bool owns = fb->destroy_textures;
                s->frame_buffers.remove(d.idx);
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

// ------------------------------------------------------------- execution

GLenum gl_compare(std::uint32_t test) {
    static const GLenum table[] = {GL_ALWAYS, GL_LESS,     GL_LEQUAL, GL_EQUAL, GL_GEQUAL,
                                   GL_GREATER, GL_NOTEQUAL, GL_NEVER,  GL_ALWAYS};
    return test < 9 ? table[test] : GL_ALWAYS;
}

GLenum gl_stencil_op(std::uint32_t op) {
    static const GLenum table[] = {GL_ZERO, GL_KEEP, GL_REPLACE, GL_INCR_WRAP, GL_INCR, GL_DECR_WRAP, GL_DECR,
                                   GL_INVERT};
    return op < 8 ? table[op] : GL_KEEP;
}

GLenum gl_blend_factor(std::uint64_t f) {
    static const GLenum table[] = {GL_ZERO,
                                   GL_ZERO,
                                   GL_ONE,
                                   GL_SRC_COLOR,
                                   GL_ONE_MINUS_SRC_COLOR,
                                   GL_SRC_ALPHA,
                                   GL_ONE_MINUS_SRC_ALPHA,
                                   GL_DST_ALPHA,
                                   GL_ONE_MINUS_DST_ALPHA,
                                   GL_DST_COLOR,
                                   GL_ONE_MINUS_DST_COLOR,
                                   GL_SRC_ALPHA_SATURATE,
                                   GL_CONSTANT_COLOR,
                                   GL_ONE_MINUS_CONSTANT_COLOR};
    return f < 14 ? table[f] : GL_ZERO;
}

GLenum gl_blend_equation(std::uint64_t e) {
    static const GLenum table[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
    return e < 5 ? table[e] : GL_FUNC_ADD;
}

void apply_stencil_face(GLenum face, std::uint32_t word) {
    if (word == STENCIL_NONE) {
        // No stencil on this face: always passes and keeps what is stored.
        glStencilFuncSeparate(face, GL_ALWAYS, 0, 0xff);
        glStencilOpSeparate(face, GL_KEEP, GL_KEEP, GL_KEEP);
        return;
    }
    const GLint ref = GLint(word & STENCIL_FUNC_REF_MASK);
    const GLuint rmask = (word & STENCIL_FUNC_RMASK_MASK) >> STENCIL_FUNC_RMASK_SHIFT;
    glStencilFuncSeparate(face, gl_compare((word & STENCIL_TEST_MASK) >> STENCIL_TEST_SHIFT), ref, rmask);
    glStencilOpSeparate(face, gl_stencil_op((word & STENCIL_OP_FAIL_S_MASK) >> STENCIL_OP_FAIL_S_SHIFT),
                        gl_stencil_op((word & STENCIL_OP_FAIL_Z_MASK) >> STENCIL_OP_FAIL_Z_SHIFT),
                        gl_stencil_op((word & STENCIL_OP_PASS_Z_MASK) >> STENCIL_OP_PASS_Z_SHIFT));
}

struct AppliedState {
    bool valid = false;
    std::uint64_t state = 0;
    std::uint32_t rgba = 0;
    std::uint32_t front = 0, back = 0;
};

void apply_state(AppliedState& cur, const DrawRec& d) {
    if (cur.valid && cur.state == d.state && cur.rgba == d.rgba && cur.front == d.stencil_front &&
        cur.back == d.stencil_back)
        return;
    const std::uint64_t st = d.state;
    glColorMask(st & STATE_WRITE_R ? GL_TRUE : GL_FALSE, st & STATE_WRITE_G ? GL_TRUE : GL_FALSE,
                st & STATE_WRITE_B ? GL_TRUE : GL_FALSE, st & STATE_WRITE_A ? GL_TRUE : GL_FALSE);

    const std::uint64_t test = (st & STATE_DEPTH_TEST_MASK) >> STATE_DEPTH_TEST_SHIFT;
    const bool write_z = st & STATE_WRITE_Z;
    if (test != 0 || write_z) {
        // GL writes depth only while testing it; a write without a test always passes.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(test != 0 ? gl_compare(std::uint32_t(test)) : GL_ALWAYS);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(write_z ? GL_TRUE : GL_FALSE);

    const std::uint64_t blend = (st & STATE_BLEND_MASK) >> STATE_BLEND_SHIFT;
    if (blend != 0) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(gl_blend_factor(blend & 0xf), gl_blend_factor((blend >> 4) & 0xf),
                            gl_blend_factor((blend >> 8) & 0xf), gl_blend_factor((blend >> 12) & 0xf));
        const std::uint64_t eq = (st & STATE_BLEND_EQUATION_MASK) >> STATE_BLEND_EQUATION_SHIFT;
        glBlendEquationSeparate(gl_blend_equation(eq & 0x7), gl_blend_equation((eq >> 3) & 0x7));
        const std::uint32_t c = d.rgba;
        glBlendColor(float((c >> 24) & 0xff) / 255.0f, float((c >> 16) & 0xff) / 255.0f,
                     float((c >> 8) & 0xff) / 255.0f, float(c & 0xff) / 255.0f);
    } else {
        glDisable(GL_BLEND);
    }

    switch (st & STATE_CULL_MASK) {
        case STATE_CULL_CW:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);  // front faces are counter-clockwise
            break;
        case STATE_CULL_CCW:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_FRONT);
            break;
        default:
            glDisable(GL_CULL_FACE);
    }

    if (d.stencil_front == STENCIL_NONE && d.stencil_back == STENCIL_NONE) {
        glDisable(GL_STENCIL_TEST);
    } else {
        glEnable(GL_STENCIL_TEST);
        apply_stencil_face(GL_FRONT, d.stencil_front);
        apply_stencil_face(GL_BACK, d.stencil_back);
    }
    cur = {true, d.state, d.rgba, d.stencil_front, d.stencil_back};
}

GLenum gl_primitive(std::uint64_t state) {
    switch (state & STATE_PT_MASK) {
        case STATE_PT_TRISTRIP: return GL_TRIANGLE_STRIP;
        case STATE_PT_LINES: return GL_LINES;
        case STATE_PT_LINESTRIP: return GL_LINE_STRIP;
        case STATE_PT_POINTS: return GL_POINTS;
        default: return GL_TRIANGLES;
    }
}

GLenum gl_attrib_type(AttribType::Enum t) {
    switch (t) {
        case AttribType::Uint8: return GL_UNSIGNED_BYTE;
        case AttribType::Int16: return GL_SHORT;
        case AttribType::Half: return GL_HALF_FLOAT;
        default: return GL_FLOAT;
    }
}

void set_attrib_enabled(GLint loc, bool on, bool instanced) {
    const std::uint32_t bit = 1u << loc;
    if (on != bool(s->enabled_attribs & bit)) {
        if (on)
            glEnableVertexAttribArray(GLuint(loc));
        else
            glDisableVertexAttribArray(GLuint(loc));
        s->enabled_attribs ^= bit;
    }
    if (on && instanced != bool(s->instanced_attribs & bit)) {
        glVertexAttribDivisor(GLuint(loc), instanced ? 1 : 0);
        s->instanced_attribs ^= bit;
    }
}

// Binds the vertex attributes a program reads; returns false when it cannot draw.
bool bind_vertices(const ProgramRec& prog, const DrawRec& d, std::uint32_t& num_vertices) {
    GLuint buffer = 0;
    std::size_t base = 0;
    if (d.transient_vb) {
        buffer = s->transient_vbo;
        num_vertices = d.num_vertices;
    } else {
        const VertexBufferRec* vb = s->vertex_buffers.get(d.vb);
        if (!vb) return false;
        buffer = vb->id;
        num_vertices = d.num_vertices == UINT32_MAX
                           ? (d.start_vertex < vb->num_vertices ? vb->num_vertices - d.start_vertex : 0)
                           : d.num_vertices;
    }
    if (d.layout.idx >= s->layouts.size()) return false;
    const VertexLayout& layout = s->layouts[d.layout.idx];
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    for (int a = 0; a < Attrib::Count; ++a) {
        const GLint loc = prog.attribs[a];
        if (loc < 0 || loc >= 32) continue;
        if (!layout.has(Attrib::Enum(a))) {
            set_attrib_enabled(loc, false, false);
            continue;
        }
        const auto& at = layout.attribute(Attrib::Enum(a));
        set_attrib_enabled(loc, true, false);
        const auto offset = reinterpret_cast<const void*>(base + layout.get_offset(Attrib::Enum(a)));
        if (at.as_int && at.type != AttribType::Half && at.type != AttribType::Float)
            glVertexAttribIPointer(GLuint(loc), at.num, gl_attrib_type(at.type), layout.get_stride(), offset);
        else
            glVertexAttribPointer(GLuint(loc), at.num, gl_attrib_type(at.type), at.normalized ? GL_TRUE : GL_FALSE,
                                  layout.get_stride(), offset);
    }
    const int vectors = d.instanced ? d.instance_stride / 16 : 0;
    for (int i = 0; i < MAX_INSTANCE_DATA; ++i) {
        const GLint loc = prog.instance[i];
        if (loc < 0 || loc >= 32) continue;
        if (i >= vectors) {
            set_attrib_enabled(loc, false, false);
            continue;
        }
        glBindBuffer(GL_ARRAY_BUFFER, s->transient_vbo);
        set_attrib_enabled(loc, true, true);
        glVertexAttribPointer(GLuint(loc), 4, GL_FLOAT, GL_FALSE, d.instance_stride,
                              reinterpret_cast<const void*>(std::size_t(d.instance_offset) + 16 * i));
    }
    return true;
}

void upload_uniforms(const ProgramRec& prog, const ViewRec& view, const Mat4& view_proj, std::uint16_t rect_w,
                     std::uint16_t rect_h, std::uint16_t rect_x, std::uint16_t rect_y, const DrawRec& d) {
    const float* model = &s->matrices[std::size_t(d.matrix) * 16];
    const auto& p = prog.predefined;
    if (p[Predefined::ViewRect] >= 0)
        glUniform4f(p[Predefined::ViewRect], float(rect_x), float(rect_y), float(rect_w), float(rect_h));
    if (p[Predefined::ViewTexel] >= 0)
        glUniform4f(p[Predefined::ViewTexel], 1.0f / float(rect_w), 1.0f / float(rect_h), 0.0f, 0.0f);
    if (p[Predefined::View] >= 0) glUniformMatrix4fv(p[Predefined::View], 1, GL_FALSE, view.view.data());
    if (p[Predefined::Proj] >= 0) glUniformMatrix4fv(p[Predefined::Proj], 1, GL_FALSE, view.proj.data());
    if (p[Predefined::ViewProj] >= 0) glUniformMatrix4fv(p[Predefined::ViewProj], 1, GL_FALSE, view_proj.data());
    if (p[Predefined::Model] >= 0)
        glUniformMatrix4fv(p[Predefined::Model], std::min<GLint>(prog.model_count, d.num_matrices), GL_FALSE, model);
    if (p[Predefined::ModelView] >= 0) {
        const Mat4 mv = mul(model, view.view.data());
        glUniformMatrix4fv(p[Predefined::ModelView], 1, GL_FALSE, mv.data());
    }
    if (p[Predefined::ModelViewProj] >= 0) {
        const Mat4 mvp = mul(model, view_proj.data());
        glUniformMatrix4fv(p[Predefined::ModelViewProj], 1, GL_FALSE, mvp.data());
    }
    for (const UniformSlot& slot : prog.uniforms) {
        if (slot.uniform >= s->uniforms.size()) continue;
        const UniformRec& u = s->uniforms[slot.uniform];
        const GLsizei count = std::min<GLsizei>(slot.count, u.num);
        switch (slot.type) {
            case GL_FLOAT_VEC4: {
                float packed[4 * 64];
                const GLsizei n = std::min<GLsizei>(count, 64);
                for (GLsizei i = 0; i < n; ++i) std::memcpy(packed + 4 * i, &u.value[16 * std::size_t(i)], 16);
                glUniform4fv(slot.location, n, packed);
                break;
            }
            case GL_FLOAT_MAT4: glUniformMatrix4fv(slot.location, count, GL_FALSE, u.value.data()); break;
            case GL_FLOAT_MAT3: {
                float m3[9];
                for (int c = 0; c < 3; ++c)
                    for (int r = 0; r < 3; ++r) m3[c * 3 + r] = u.value[std::size_t(c * 4 + r)];
                glUniformMatrix3fv(slot.location, 1, GL_FALSE, m3);
                break;
            }
            default:  // samplers: the stage the texture was set on
                glUniform1i(slot.location, GLint(u.value[0]));
                break;
        }
    }
}

struct Target {
    GLuint fbo;
    std::uint32_t width, height;
};

Target resolve_target(const ViewRec& v) {
    if (is_valid(v.fb)) {
        if (FrameBufferRec* fb = s->frame_buffers.get(v.fb.idx)) return {fb->fbo, fb->width, fb->height};
    }
    return {s->bb_fbo, s->width, s->height};
}

void execute_frame() {
    const std::uint32_t num_draws = std::uint32_t(s->draws.size());
    if (s->transient_used > 0) {
        // The buffer keeps its storage; rewriting it waits for last frame's draws, which on
        // a software rasteriser costs less than new storage every frame.
        glBindBuffer(GL_ARRAY_BUFFER, s->transient_vbo);
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(s->transient_used), s->transient.data());
    }

    // Draw indices grouped by view, in submission order within each view.
    std::vector<std::uint32_t> first(MAX_VIEWS + 1, 0);
    for (const DrawRec& d : s->draws) ++first[d.view + 1];
    for (std::uint32_t v = 0; v < MAX_VIEWS; ++v) first[v + 1] += first[v];
    std::vector<std::uint32_t> order(num_draws);
    {
        std::vector<std::uint32_t> cursor(first.begin(), first.end() - 1);
        for (std::uint32_t i = 0; i < num_draws; ++i) order[cursor[s->draws[i].view]++] = i;
    }

    AppliedState applied;
    s->view_stats.clear();
    s->stats.num_draw = 0;
    glDisable(GL_SCISSOR_TEST);
    glFrontFace(GL_CCW);
    glStencilMask(0xff);

    for (std::uint32_t v = 0; v < MAX_VIEWS; ++v) {
        const std::uint32_t begin = first[v], end = first[v + 1];
        if (begin == end && !s->touched[v]) continue;
        const ViewRec& view = s->views[v];
        const auto t0 = std::chrono::steady_clock::now();

        const Target target = resolve_target(view);
        std::uint16_t rx = view.x, ry = view.y, rw = view.width, rh = view.height;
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
                glClearColor(float((c >> 24) & 0xff) / 255.0f, float((c >> 16) & 0xff) / 255.0f,
                             float((c >> 8) & 0xff) / 255.0f, float(c & 0xff) / 255.0f);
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
            applied.valid = false;
        }

        std::vector<std::uint32_t> list(order.begin() + begin, order.begin() + end);
        if (view.mode == ViewMode::Default)
            std::stable_sort(list.begin(), list.end(),
                             [](std::uint32_t a, std::uint32_t b) { return s->draws[a].depth < s->draws[b].depth; });

        const Mat4 view_proj = mul(view.view.data(), view.proj.data());
        for (std::uint32_t di : list) {
            const DrawRec& d = s->draws[di];
            // Uniform values set for this draw stay for the draws after it.
            for (std::uint32_t u = d.uniform_begin; u < d.uniform_end; ++u) {
                const UniformUpdate& up = s->uniform_log[u];
                UniformRec& rec = s->uniforms[up.uniform];
                const std::size_t n = std::min<std::size_t>(up.num, rec.num) * 16;
                std::memcpy(rec.value.data(), &s->uniform_data[up.offset], n * sizeof(float));
            }
            for (std::uint8_t stage = 0; stage < MAX_TEXTURE_STAGES; ++stage) {
                const TextureBinding& tb = d.textures[stage];
                if (tb.set && tb.sampler.idx < s->uniforms.size()) s->uniforms[tb.sampler.idx].value[0] = stage;
            }
            const ProgramRec* prog = s->programs.get(d.program.idx);
            if (!prog) continue;  // a touch, or a program that failed to build

            std::uint32_t num_vertices = 0;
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
            if (d.instanced && d.instance_num == 0) continue;
            if (d.ib != INVALID_HANDLE) {
                const IndexBufferRec* ib = s->index_buffers.get(d.ib);
                if (!ib) continue;
                const std::uint32_t count =
                    d.num_indices == UINT32_MAX
                        ? (d.first_index < ib->num_indices ? ib->num_indices - d.first_index : 0)
                        : std::min(d.num_indices, ib->num_indices - std::min(d.first_index, ib->num_indices));
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib->id);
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
        glDisable(GL_FRAMEBUFFER_SRGB);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glBlitFramebuffer(0, 0, GLint(s->width), GLint(s->height), 0, 0, GLint(s->width), GLint(s->height),
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        if (s->reset_flags & RESET_SRGB_BACKBUFFER) glEnable(GL_FRAMEBUFFER_SRGB);
        glBindFramebuffer(GL_FRAMEBUFFER, s->bb_fbo);
        if (s->platform.swap_buffers) s->platform.swap_buffers();
    }

    const GLenum err = glGetError();
    if (err != GL_NO_ERROR) trace("OpenGL error 0x%04x in frame %u\n", unsigned(err), s->frame_number);
}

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
    s->matrices.assign(id.begin(), id.end());
    s->transient_used = 0;
    clear_pending();
}

std::string program_log(GLuint id, bool program) {
    GLint len = 0;
    if (program)
        glGetProgramiv(id, GL_INFO_LOG_LENGTH, &len);
    else
        glGetShaderiv(id, GL_INFO_LOG_LENGTH, &len);
    std::string log(std::size_t(std::max(len, 1)), '\0');
    if (program)
        glGetProgramInfoLog(id, len, nullptr, log.data());
    else
        glGetShaderInfoLog(id, len, nullptr, log.data());
    log.resize(std::strlen(log.c_str()));
    return log;
}

std::uint16_t find_or_declare_uniform(const std::string& name, UniformType::Enum type, std::uint16_t num) {
    auto it = s->uniform_names.find(name);
    if (it != s->uniform_names.end()) return it->second;
    if (s->uniforms.size() >= INVALID_HANDLE) return INVALID_HANDLE;
    const auto idx = std::uint16_t(s->uniforms.size());
    UniformRec rec;
    rec.name = name;
    rec.type = type;
    rec.num = num;
    rec.value.assign(std::size_t(num) * 16, 0.0f);
    s->uniforms.push_back(std::move(rec));
    s->uniform_names.emplace(name, idx);
    return idx;
}

UniformType::Enum uniform_type_of(GLenum gl_type) {
    switch (gl_type) {
        case GL_FLOAT_MAT4: return UniformType::Mat4;
        case GL_FLOAT_MAT3: return UniformType::Mat3;
        case GL_FLOAT_VEC4: return UniformType::Vec4;
        default: return UniformType::Sampler;
    }
}

bool is_sampler(GLenum t) {
    switch (t) {
        case GL_SAMPLER_2D:
        case GL_SAMPLER_2D_SHADOW:
        case GL_SAMPLER_3D:
        case GL_SAMPLER_CUBE:
        case GL_SAMPLER_2D_ARRAY:
        case GL_INT_SAMPLER_2D:
        case GL_UNSIGNED_INT_SAMPLER_2D: return true;
        default: return false;
    }
}

void fill_caps() {
    Caps& c = s->caps;
    c = Caps{};
    c.renderer_type = RendererType::OpenGL;
    c.supported = CAPS_INSTANCING | CAPS_TEXTURE_READ_BACK | CAPS_VERTEX_ATTRIB_HALF;
    c.homogeneous_depth = true;
    c.origin_bottom_left = true;
    c.num_gpus = 1;
    const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    const std::string v = vendor ? vendor : "";
    if (v.find("NVIDIA") != std::string::npos)
        c.vendor_id = 0x10de;
    else if (v.find("AMD") != std::string::npos || v.find("ATI") != std::string::npos)
        c.vendor_id = 0x1002;
    else if (v.find("Intel") != std::string::npos)
        c.vendor_id = 0x8086;
    GLint value = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    c.limits.max_texture_size = std::uint32_t(value);
    glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &value);
    c.limits.max_fb_attachments = std::min<std::uint32_t>(std::uint32_t(value) + 1, 8);  // colours + depth
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &value);
    c.limits.max_texture_samplers = std::min<std::uint32_t>(std::uint32_t(value), MAX_TEXTURE_STAGES);
    c.limits.max_draw_calls = 65535;
    c.limits.max_views = MAX_VIEWS;
    c.limits.max_frame_buffers = 0xfffe;
    c.limits.max_programs = 0xfffe;
    c.limits.max_shaders = 0xfffe;
    c.limits.max_textures = 0xfffe;
    c.limits.max_uniforms = 0xfffe;
    c.limits.max_vertex_buffers = 0xfffe;
    c.limits.max_index_buffers = 0xfffe;
    c.limits.transient_vb_size = std::uint32_t(s->transient.size());
}

bool ready(const char* what) {
    if (s) return true;
    trace("%s called before init\n", what);
    return false;
}

}  // namespace

// ====================================================================== API

const Memory* alloc(std::uint32_t size) {
    auto* m = new Memory;
    m->data = new std::uint8_t[size ? size : 1]();
    m->size = size;
    return m;
}

const Memory* copy(const void* data, std::uint32_t size) {
    const Memory* m = alloc(size);
    if (size) std::memcpy(m->data, data, size);
    return m;
}

void set_platform_data(const PlatformData& data) {
    stored_platform_data() = data;  // for the next init
    if (s) {
        s->platform = data;
        s->window = data.context != nullptr;
    }
}

bool init(const Init& init) {
    if (s) {
        trace("init called twice\n");
        return false;
    }
    s = std::make_unique<State>();
    if (init.callback) s->callback = init.callback;
    if (init.type != RendererType::Count && init.type != RendererType::OpenGL)
        trace("only the OpenGL renderer exists; using it\n");

    const PlatformData& chosen =
        (init.platform_data.context || init.platform_data.nwh) ? init.platform_data : stored_platform_data();
    s->platform = chosen;
    if (chosen.context) {
        s->window = true;
    } else if (chosen.nwh) {
        report_fatal(Fatal::UnableToInitialize,
                     "a window needs its OpenGL context in the platform data (context), made current by the caller");
        s.reset();
        return false;
    } else {
        std::string error;
        if (!s->egl.create(error)) {
            report_fatal(Fatal::UnableToInitialize, "cannot make a headless OpenGL context: " + error);
            s.reset();
            return false;
        }
    }
    if (epoxy_gl_version() < 33) {
        report_fatal(Fatal::UnableToInitialize, "OpenGL 3.3 or later is needed, the context gives " +
                                                    std::to_string(epoxy_gl_version() / 10) + "." +
                                                    std::to_string(epoxy_gl_version() % 10));
        s.reset();
        return false;
    }
    trace("OpenGL %s, %s, %s\n", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
          reinterpret_cast<const char*>(glGetString(GL_VENDOR)),
          reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

    s->transient.assign(init.limits.transient_vb_size, 0);
    glGenVertexArrays(1, &s->vao);
    glBindVertexArray(s->vao);
    glGenBuffers(1, &s->transient_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, s->transient_vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(s->transient.size()), nullptr, GL_STREAM_DRAW);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    fill_caps();

    s->width = std::max<std::uint32_t>(1, init.resolution.width);
    s->height = std::max<std::uint32_t>(1, init.resolution.height);
    s->reset_flags = init.resolution.reset;
    create_back_buffer();
    if (s->window && s->platform.set_swap_interval) s->platform.set_swap_interval(s->reset_flags & RESET_VSYNC ? 1 : 0);
    start_frame();
    return true;
}

void shutdown() {
    if (!s) return;
    for (const PendingDestroy& d : s->destroys) destroy_now(d);
    s->destroys.clear();
    s->frame_buffers.for_each([](std::uint16_t, FrameBufferRec& fb) { glDeleteFramebuffers(1, &fb.fbo); });
    s->textures.for_each([](std::uint16_t, TextureRec& t) { glDeleteTextures(1, &t.id); });
    s->programs.for_each([](std::uint16_t, ProgramRec& p) { glDeleteProgram(p.id); });
    s->shaders.for_each([](std::uint16_t, ShaderRec& sh) { glDeleteShader(sh.id); });
    s->vertex_buffers.for_each([](std::uint16_t, VertexBufferRec& vb) { glDeleteBuffers(1, &vb.id); });
    s->index_buffers.for_each([](std::uint16_t, IndexBufferRec& ib) { glDeleteBuffers(1, &ib.id); });
    for (auto& [key, id] : s->samplers) glDeleteSamplers(1, &id);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &s->bb_fbo);
    glDeleteTextures(1, &s->bb_color);
    glDeleteRenderbuffers(1, &s->bb_depth);
    glDeleteBuffers(1, &s->transient_vbo);
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &s->vao);
    glUseProgram(0);
    glFinish();
    s->egl.destroy();
    s.reset();
}

void reset(std::uint32_t width, std::uint32_t height, std::uint32_t flags, TextureFormat::Enum) {
    if (!ready("reset")) return;
    const bool vsync_changed = (flags ^ s->reset_flags) & RESET_VSYNC;
    s->width = std::max<std::uint32_t>(1, width);
    s->height = std::max<std::uint32_t>(1, height);
    s->reset_flags = flags;
    create_back_buffer();
    s->textures.for_each([](std::uint16_t, TextureRec& t) {
        if (t.ratio == BackbufferRatio::Count) return;
        t.width = ratio_size(s->width, t.ratio);
        t.height = ratio_size(s->height, t.ratio);
        allocate_texture_storage(t);
    });
    s->frame_buffers.for_each([](std::uint16_t, FrameBufferRec& fb) { update_frame_buffer_size(fb); });
    if (vsync_changed && s->window && s->platform.set_swap_interval)
        s->platform.set_swap_interval(flags & RESET_VSYNC ? 1 : 0);
}

std::uint32_t frame(bool) {
    if (!ready("frame")) return 0;
    const auto t0 = std::chrono::steady_clock::now();
    execute_frame();
    for (const PendingDestroy& d : s->destroys) destroy_now(d);
    s->destroys.clear();
    const auto t1 = std::chrono::steady_clock::now();

    Stats& st = s->stats;
    st.cpu_time_begin = std::chrono::duration_cast<std::chrono::nanoseconds>(t0.time_since_epoch()).count();
    st.cpu_time_end = std::chrono::duration_cast<std::chrono::nanoseconds>(t1.time_since_epoch()).count();
    st.cpu_time_frame = st.cpu_time_end - st.cpu_time_begin;
    st.width = std::uint16_t(s->width);
    st.height = std::uint16_t(s->height);
    st.transient_vb_used = s->transient_used;
    st.num_views = std::uint16_t(s->view_stats.size());
    st.view_stats = s->view_stats.data();

    start_frame();
    return s->frame_number++;
}

void set_debug(std::uint32_t flags) {
    if (s) s->debug = flags;
}

RendererType::Enum get_renderer_type() { return s ? RendererType::OpenGL : RendererType::Noop; }

const char* get_renderer_name(RendererType::Enum type) {
    switch (type) {
        case RendererType::OpenGL: return "OpenGL";
        case RendererType::Noop: return "Noop";
        default: return "Unknown";
    }
}

const Caps* get_caps() { return s ? &s->caps : nullptr; }
const Stats* get_stats() { return s ? &s->stats : nullptr; }

// ------------------------------------------------------------- shaders

ShaderHandle create_shader(const Memory* mem) {
    ShaderHandle h;
    if (!ready("create_shader")) {
        release(mem);
        return h;
    }
    ShaderEntry entry;
    std::string error;
    if (!mem || !parse_shader_entry(mem->data, mem->size, entry, error)) {
        report_fatal(Fatal::InvalidShader, "bad shader entry: " + (mem ? error : std::string("no memory")));
        release(mem);
        return h;
    }
    const GLuint id = glCreateShader(entry.stage == ShaderStage::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    const GLchar* src = entry.source.data();
    const auto len = GLint(entry.source.size());
    glShaderSource(id, 1, &src, &len);
    glCompileShader(id);
    release(mem);
    GLint ok = 0;
    glGetShaderiv(id, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        report_fatal(Fatal::InvalidShader, std::string("failed to compile ") +
                                               (entry.stage == ShaderStage::Vertex ? "vertex" : "fragment") +
                                               " shader:\n" + program_log(id, false));
        glDeleteShader(id);
        return h;
    }
    ShaderRec rec;
    rec.id = id;
    rec.stage = entry.stage;
    rec.refs = 1;
    h.idx = s->shaders.add(std::move(rec));
    if (!is_valid(h)) glDeleteShader(id);
    return h;
}

ProgramHandle create_program(ShaderHandle vs, ShaderHandle fs, bool destroy_shaders) {
    ProgramHandle h;
    if (!ready("create_program")) return h;
    ShaderRec* v = s->shaders.get(vs.idx);
    ShaderRec* f = s->shaders.get(fs.idx);
    if (!v || !f || v->stage != ShaderStage::Vertex || f->stage != ShaderStage::Fragment) {
        report_fatal(Fatal::InvalidShader, "create_program needs a valid vertex shader and a valid fragment shader");
        if (destroy_shaders) {
            if (v) destroy(vs);
            if (f) destroy(fs);
        }
        return h;
    }
    const GLuint id = glCreateProgram();
    glAttachShader(id, v->id);
    glAttachShader(id, f->id);
    glLinkProgram(id);
    GLint ok = 0;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
        const std::string names = (v->name.empty() ? std::string() : " \"" + v->name + "\"") +
                                  (f->name.empty() ? std::string() : " \"" + f->name + "\"");
        report_fatal(Fatal::InvalidShader, "failed to link program" + names + ":\n" + program_log(id, true));
        glDeleteProgram(id);
        if (destroy_shaders) {
            destroy(vs);
            destroy(fs);
        }
        return h;
    }

    ProgramRec p;
    p.id = id;
    p.vs = vs;
    p.fs = fs;
    p.destroy_shaders = destroy_shaders;
    for (int a = 0; a < Attrib::Count; ++a) p.attribs[std::size_t(a)] = glGetAttribLocation(id, attrib_names[a]);
    for (int i = 0; i < MAX_INSTANCE_DATA; ++i) {
        const std::string name = "i_data" + std::to_string(i);
        p.instance[std::size_t(i)] = glGetAttribLocation(id, name.c_str());
    }
    p.predefined.fill(-1);
    GLint count = 0;
    glGetProgramiv(id, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char raw[256];
        GLsizei len = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(id, GLuint(i), sizeof raw, &len, &size, &type, raw);
        std::string name(raw, std::size_t(len));
        if (auto br = name.find('['); br != std::string::npos) name.resize(br);
        const GLint loc = glGetUniformLocation(id, name.c_str());
        if (loc < 0) continue;  // a member of a block, not set from here
        bool predefined = false;
        for (int k = 0; k < Predefined::Count; ++k) {
            if (name == predefined_names[k]) {
                p.predefined[std::size_t(k)] = loc;
                if (k == Predefined::Model) p.model_count = size;
                predefined = true;
            }
        }
        if (predefined) continue;
        if (type != GL_FLOAT_VEC4 && type != GL_FLOAT_MAT4 && type != GL_FLOAT_MAT3 && !is_sampler(type)) {
            trace("uniform \"%s\" has a type this layer does not set (use vec4, mat3, mat4 or a sampler)\n",
                  name.c_str());
            continue;
        }
        // The shader declares the uniform; a later create_uniform by that name gets this handle.
        const std::uint16_t u = find_or_declare_uniform(name, uniform_type_of(type), std::uint16_t(size));
        if (u != INVALID_HANDLE && s->uniforms[u].num < size && s->uniforms[u].refs == 0) {
            s->uniforms[u].num = std::uint16_t(size);
            s->uniforms[u].value.resize(std::size_t(size) * 16, 0.0f);
        }
        p.uniforms.push_back({loc, type, size, u});
    }
    h.idx = s->programs.add(std::move(p));
    if (!is_valid(h)) {
        glDeleteProgram(id);
        return h;
    }
    ++v->refs;
    ++f->refs;
    return h;
}

std::vector<std::string> get_program_uniforms(ProgramHandle handle) {
    std::vector<std::string> names;
    const ProgramRec* p = s ? s->programs.get(handle.idx) : nullptr;
    if (!p) return names;
    for (const UniformSlot& slot : p->uniforms) {
        if (slot.uniform < s->uniforms.size()) names.push_back(s->uniforms[slot.uniform].name);
    }
    return names;
}

UniformHandle create_uniform(const char* name, UniformType::Enum type, std::uint16_t num) {
    UniformHandle h;
    if (!ready("create_uniform") || !name) return h;
    num = std::max<std::uint16_t>(1, num);
    h.idx = find_or_declare_uniform(name, type, num);
    if (!is_valid(h)) return h;
    UniformRec& u = s->uniforms[h.idx];
    if (u.refs > 0 && u.type != type)
        trace("uniform \"%s\" created again with another type; the first type stays\n", name);
    if (u.refs == 0) u.type = type;
    if (u.num < num) {
        u.num = num;
        u.value.resize(std::size_t(num) * 16, 0.0f);
    }
    ++u.refs;
    return h;
}

void set_name(ShaderHandle handle, const char* name, std::int32_t len) {
    if (!s || !name) return;
    if (ShaderRec* sh = s->shaders.get(handle.idx))
        sh->name.assign(name, len == INT32_MAX ? std::strlen(name) : std::size_t(std::max(len, 0)));
}

void set_name(TextureHandle handle, const char* name, std::int32_t len) {
    if (!s || !name) return;
    if (TextureRec* t = s->textures.get(handle.idx))
        t->name.assign(name, len == INT32_MAX ? std::strlen(name) : std::size_t(std::max(len, 0)));
}

void set_name(FrameBufferHandle handle, const char* name, std::int32_t len) {
    if (!s || !name) return;
    if (FrameBufferRec* fb = s->frame_buffers.get(handle.idx))
        fb->name.assign(name, len == INT32_MAX ? std::strlen(name) : std::size_t(std::max(len, 0)));
}

// ------------------------------------------------------------- buffers

VertexLayoutHandle create_vertex_layout(const VertexLayout& layout) {
    VertexLayoutHandle h;
    if (!ready("create_vertex_layout")) return h;
    auto& bucket = s->layout_hashes[layout.hash()];
    for (std::uint16_t idx : bucket) {
        const VertexLayout& other = s->layouts[idx];
        if (other == layout) {
            h.idx = idx;
            return h;
        }
    }
    if (s->layouts.size() >= INVALID_HANDLE) return h;
    h.idx = std::uint16_t(s->layouts.size());
    s->layouts.push_back(layout);
    bucket.push_back(h.idx);
    return h;
}

VertexBufferHandle create_vertex_buffer(const Memory* mem, const VertexLayout& layout, std::uint16_t) {
    VertexBufferHandle h;
    if (!ready("create_vertex_buffer") || !mem || layout.get_stride() == 0) {
        release(mem);
        return h;
    }
    VertexBufferRec rec;
    rec.layout = create_vertex_layout(layout);
    rec.num_vertices = mem->size / layout.get_stride();
    glGenBuffers(1, &rec.id);
    glBindBuffer(GL_ARRAY_BUFFER, rec.id);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mem->size), mem->data, GL_STATIC_DRAW);
    release(mem);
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
    const std::uint64_t aligned = (std::uint64_t(s->transient_used) + stride - 1) / stride * stride;
    const std::uint64_t size = s->transient.size();
    offset = std::uint32_t(std::min(aligned, size));
    if (aligned >= size) return 0;
    return std::uint32_t(std::min<std::uint64_t>(num, (size - aligned) / stride));
}
}  // namespace

std::uint32_t get_avail_transient_vertex_buffer(std::uint32_t num, const VertexLayout& layout) {
    std::uint32_t offset = 0;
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
    tvb->data = s->transient.data() + offset;
    tvb->size = granted * layout.get_stride();
    tvb->start_vertex = offset / layout.get_stride();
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
    if (stride % 16 != 0 || stride / 16 > MAX_INSTANCE_DATA) {
        trace("instance stride %u is not 16 to 80 bytes in steps of 16\n", unsigned(stride));
        return;
    }
    std::uint32_t offset = 0;
    const std::uint32_t granted = transient_avail(num, stride, offset);
    if (granted == 0) return;
    idb->data = s->transient.data() + offset;
    idb->offset = offset;
    idb->num = granted;
    idb->size = granted * stride;
    s->transient_used = offset + idb->size;
}

// ------------------------------------------------------------- textures

namespace {
TextureHandle add_texture(TextureRec&& rec) {
    TextureHandle h;
    const GLuint id = rec.id;
    h.idx = s->textures.add(std::move(rec));
    if (!is_valid(h)) glDeleteTextures(1, &id);
    return h;
}
}  // namespace

TextureHandle create_texture(const Memory* mem, std::uint64_t flags, std::uint8_t skip, TextureInfo* info) {
    TextureHandle h;
    if (!ready("create_texture") || !mem) {
        release(mem);
        return h;
    }
    KtxImage img;
    try {
        img = parse_ktx(mem->data, mem->size);
    } catch (const KtxError& e) {
        report_fatal(Fatal::UnableToCreateTexture, std::string("cannot read KTX texture: ") + e.what());
        release(mem);
        return h;
    }
    skip = std::uint8_t(std::min<std::size_t>(skip, img.levels.size() - 1));
    TextureRec t;
    t.format = img.format;
    t.flags = flags;
    t.width = std::uint16_t(img.levels[skip].width);
    t.height = std::uint16_t(img.levels[skip].height);
    t.mips = std::uint8_t(img.levels.size() - skip);
    glGenTextures(1, &t.id);
    allocate_texture_storage(t);
    const GlFormat& f = gl_format(t.format);
    for (std::uint8_t level = 0; level < t.mips; ++level) {
        const auto& l = img.levels[std::size_t(level + skip)];
        glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, GLsizei(l.width), GLsizei(l.height), f.format, f.type, l.data);
    }
    if (info) {
        info->format = t.format;
        info->width = t.width;
        info->height = t.height;
        info->num_mips = t.mips;
        std::uint32_t total = 0;
        for (std::uint8_t level = 0; level < t.mips; ++level) total += img.levels[std::size_t(level + skip)].size;
        info->storage_size = total;
    }
    release(mem);
    return add_texture(std::move(t));
}

namespace {
TextureHandle make_texture_2d(std::uint16_t width, std::uint16_t height, bool has_mips, TextureFormat::Enum format,
                              std::uint64_t flags, const Memory* mem, BackbufferRatio::Enum ratio) {
    TextureHandle h;
    if (format <= TextureFormat::Unknown || format >= TextureFormat::Count || format == TextureFormat::UnknownDepth) {
        report_fatal(Fatal::UnableToCreateTexture, "texture format not supported");
        release(mem);
        return h;
    }
    TextureRec t;
    t.format = format;
    t.flags = flags;
    t.ratio = ratio;
    t.width = std::max<std::uint16_t>(1, width);
    t.height = std::max<std::uint16_t>(1, height);
    t.mips = has_mips ? mip_count(t.width, t.height) : 1;
    glGenTextures(1, &t.id);
    allocate_texture_storage(t);
    if (mem) {
        const GlFormat& f = gl_format(format);
        std::uint32_t w = t.width, hh = t.height;
        std::size_t offset = 0;
        for (std::uint8_t level = 0; level < t.mips; ++level) {
            const std::size_t pitch = (std::size_t(w) * f.bytes + 3) & ~std::size_t(3);
            const std::size_t need = pitch * hh;
            if (offset + need > mem->size) {
                if (level == 0) trace("texture data of %u bytes is too short for %ux%u\n", mem->size, w, hh);
                else glGenerateMipmap(GL_TEXTURE_2D);
                break;
            }
            glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, GLsizei(w), GLsizei(hh), f.format, f.type,
                            mem->data + offset);
            offset += need;
            w = std::max<std::uint32_t>(1, w / 2);
            hh = std::max<std::uint32_t>(1, hh / 2);
        }
        release(mem);
    }
    return add_texture(std::move(t));
}
}  // namespace

TextureHandle create_texture_2d(std::uint16_t width, std::uint16_t height, bool has_mips, std::uint16_t,
                                TextureFormat::Enum format, std::uint64_t flags, const Memory* mem) {
    if (!ready("create_texture_2d")) {
        release(mem);
        return {};
    }
    return make_texture_2d(width, height, has_mips, format, flags, mem, BackbufferRatio::Count);
}

TextureHandle create_texture_2d(BackbufferRatio::Enum ratio, bool has_mips, std::uint16_t, TextureFormat::Enum format,
                                std::uint64_t flags) {
    if (!ready("create_texture_2d")) return {};
    if (ratio >= BackbufferRatio::Count) ratio = BackbufferRatio::Equal;
    return make_texture_2d(ratio_size(s->width, ratio), ratio_size(s->height, ratio), has_mips, format, flags,
                           nullptr, ratio);
}

void update_texture_2d(TextureHandle handle, std::uint16_t, std::uint8_t mip, std::uint16_t x, std::uint16_t y,
                       std::uint16_t width, std::uint16_t height, const Memory* mem, std::uint16_t pitch) {
    if (!ready("update_texture_2d") || !mem) {
        release(mem);
        return;
    }
    TextureRec* t = s->textures.get(handle.idx);
    const GlFormat& f = t ? gl_format(t->format) : gl_format(TextureFormat::Unknown);
    const std::uint32_t row = pitch == UINT16_MAX ? std::uint32_t(width) * f.bytes : pitch;
    if (!t || f.depth || mip >= t->mips || row < std::uint32_t(width) * f.bytes ||
        std::uint64_t(row) * height > mem->size) {
        trace("update_texture_2d: bad texture, level or data size\n");
        release(mem);
        return;
    }
    glBindTexture(GL_TEXTURE_2D, t->id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(row / f.bytes));
    glTexSubImage2D(GL_TEXTURE_2D, mip, x, y, width, height, f.format, f.type, mem->data);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    release(mem);
}

// --------------------------------------------------------- frame buffers

FrameBufferHandle create_frame_buffer(std::uint8_t num, const TextureHandle* handles, bool destroy_textures) {
    FrameBufferHandle h;
    if (!ready("create_frame_buffer") || !handles) return h;
    FrameBufferRec fb;
    fb.destroy_textures = destroy_textures;
    glGenFramebuffers(1, &fb.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fb.fbo);
    int colours = 0;
    GLenum draw_buffers[8];
    bool ok = num > 0;
    for (std::uint8_t i = 0; i < num && ok; ++i) {
        const TextureRec* t = s->textures.get(handles[i].idx);
        if (!t) {
            ok = false;
            break;
        }
        const GlFormat& f = gl_format(t->format);
        GLenum attachment;
        if (f.depth)
            attachment = f.stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
        else if (colours < 8)
            attachment = draw_buffers[colours] = GLenum(GL_COLOR_ATTACHMENT0 + colours), ++colours;
        else {
            ok = false;
            break;
        }
        glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, t->id, 0);
        fb.attachments.push_back(handles[i]);
    }
    if (ok) {
        if (colours)
            glDrawBuffers(colours, draw_buffers);
        else
            glDrawBuffer(GL_NONE);
        glReadBuffer(colours ? GL_COLOR_ATTACHMENT0 : GL_NONE);
        ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, s->bb_fbo);
    if (!ok) {
        report_fatal(Fatal::DebugCheck, "create_frame_buffer: the attachments do not make a complete frame buffer");
        glDeleteFramebuffers(1, &fb.fbo);
        if (destroy_textures)
            for (std::uint8_t i = 0; i < num; ++i) destroy(handles[i]);
        return h;
    }
    update_frame_buffer_size(fb);
    const GLuint id = fb.fbo;
    h.idx = s->frame_buffers.add(std::move(fb));
    if (!is_valid(h)) glDeleteFramebuffers(1, &id);
    return h;
}

FrameBufferHandle create_frame_buffer(std::uint16_t width, std::uint16_t height, TextureFormat::Enum format,
                                      std::uint64_t texture_flags) {
    if (!ready("create_frame_buffer")) return {};
    TextureHandle t = create_texture_2d(width, height, false, 1, format, texture_flags | TEXTURE_RT);
    if (!is_valid(t)) return {};
    return create_frame_buffer(1, &t, true);
}

FrameBufferHandle create_frame_buffer(BackbufferRatio::Enum ratio, TextureFormat::Enum format,
                                      std::uint64_t texture_flags) {
    if (!ready("create_frame_buffer")) return {};
    TextureHandle t = create_texture_2d(ratio, false, 1, format, texture_flags | TEXTURE_RT);
    if (!is_valid(t)) return {};
    return create_frame_buffer(1, &t, true);
}

TextureHandle get_texture(FrameBufferHandle handle, std::uint8_t attachment) {
    if (!s) return {};
    const FrameBufferRec* fb = s->frame_buffers.get(handle.idx);
    if (!fb || attachment >= fb->attachments.size()) return {};
    return fb->attachments[attachment];
}

// ------------------------------------------------------------- destroy

void destroy(ShaderHandle h) {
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

// ------------------------------------------------------------- readback

std::uint32_t read_texture(TextureHandle handle, void* data, std::uint8_t mip) {
    if (!ready("read_texture") || !data) return 0;
    const TextureRec* t = s->textures.get(handle.idx);
    if (!t || gl_format(t->format).depth || mip >= t->mips) return 0;
    const std::uint32_t w = std::max<std::uint32_t>(1, std::uint32_t(t->width) >> mip);
    const std::uint32_t h = std::max<std::uint32_t>(1, std::uint32_t(t->height) >> mip);
    std::vector<std::uint8_t> rows(std::size_t(w) * h * 4);
    glBindTexture(GL_TEXTURE_2D, t->id);
    glGetTexImage(GL_TEXTURE_2D, mip, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    auto* out = static_cast<std::uint8_t*>(data);
    const std::size_t pitch = std::size_t(w) * 4;
    for (std::uint32_t y = 0; y < h; ++y) std::memcpy(out + pitch * y, rows.data() + pitch * (h - 1 - y), pitch);
    return s->frame_number + 1;
}

bool read_back_buffer(std::vector<std::uint8_t>& rgba, std::uint32_t& width, std::uint32_t& height) {
    if (!ready("read_back_buffer")) return false;
    width = s->width;
    height = s->height;
    std::vector<std::uint8_t> rows(std::size_t(width) * height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s->bb_fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    rgba.resize(rows.size());
    const std::size_t pitch = std::size_t(width) * 4;
    for (std::uint32_t y = 0; y < height; ++y)
        std::memcpy(rgba.data() + pitch * y, rows.data() + pitch * (height - 1 - y), pitch);
    return true;
}

// ----------------------------------------------------------------- views

void set_view_name(ViewId id, const char* name) {
    if (s && id < MAX_VIEWS && name) s->views[id].name = name;
}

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
    if (s && id < MAX_VIEWS) s->views[id] = ViewRec{};
}

// ------------------------------------------------------------ draw state

void set_marker(const char*) {}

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
    num = std::min(num == UINT16_MAX ? u.num : num, u.num);
    const auto offset = std::uint32_t(s->uniform_data.size());
    const auto* f = static_cast<const float*>(value);
    const std::size_t per = u.type == UniformType::Vec4 ? 4 : u.type == UniformType::Mat3 ? 9 : 16;
    for (std::uint16_t i = 0; i < num; ++i) {
        float element[16] = {};
        if (u.type == UniformType::Mat3) {
            for (int c = 0; c < 3; ++c)
                for (int r = 0; r < 3; ++r) element[c * 4 + r] = f[i * per + std::size_t(c * 3 + r)];
        } else {
            std::memcpy(element, f + i * per, per * sizeof(float));
        }
        s->uniform_data.insert(s->uniform_data.end(), element, element + 16);
    }
    s->uniform_log.push_back({handle.idx, num, offset});
    s->pending.uniform_end = std::uint32_t(s->uniform_log.size());
}

void set_texture(std::uint8_t stage, UniformHandle sampler, TextureHandle handle, std::uint32_t flags) {
    if (!s || stage >= MAX_TEXTURE_STAGES) return;
    s->pending.textures[stage] = {true, handle, sampler, flags};
}

void set_vertex_buffer(std::uint8_t stream, VertexBufferHandle handle) {
    set_vertex_buffer(stream, handle, 0, UINT32_MAX);
}

void set_vertex_buffer(std::uint8_t stream, VertexBufferHandle handle, std::uint32_t start_vertex,
                       std::uint32_t num_vertices) {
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
    const std::uint32_t first = std::min(start, idb->num);
    d.instance_offset = idb->offset + first * idb->stride;
    d.instance_num = std::min(num, idb->num - first);
}

void touch(ViewId id) {
    if (s && id < MAX_VIEWS) s->touched[id] = true;
}

void submit(ViewId id, ProgramHandle program, std::uint32_t depth, bool preserve_state) {
    if (!s || id >= MAX_VIEWS) return;
    if (!is_valid(program)) {
        touch(id);
    } else {
        DrawRec d = s->pending;
        d.view = id;
        d.program = program;
        d.depth = depth;
        s->draws.push_back(d);
    }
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
