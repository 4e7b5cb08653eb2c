#pragma once
// What the parts of the renderer layer share, and nothing outside gfx/
// includes: the records behind the handles, the one device state, the frame
// being recorded, and the steps one part asks of another.
#include <epoxy/gl.h>

#include <array>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "gfx/egl_context.hpp"
#include "gfx/gfx.hpp"
#include "gfx/shader_entry.hpp"

namespace qar::gfx {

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

extern StderrCallback s_stderr_callback;

// The platform data set before init, for the next init.
PlatformData& stored_platform_data();

// Matrices are column-major with the translation in 12-14; mul(a, b) is the
// transform that applies a first, then b.
using Mat4 = std::array<float, 16>;

constexpr Mat4 identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

inline Mat4 mul(const float* a, const float* b) {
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
inline constexpr const char* predefined_names[Predefined::Count] = {
    "u_viewRect", "u_viewTexel", "u_view", "u_proj", "u_viewProj", "u_model", "u_modelView", "u_modelViewProj"};

inline constexpr const char* attrib_names[Attrib::Count] = {
    "a_position", "a_normal",    "a_tangent",   "a_bitangent", "a_color0",    "a_color1",
    "a_color2",   "a_color3",    "a_indices",   "a_weight",    "a_texcoord0", "a_texcoord1",
    "a_texcoord2", "a_texcoord3", "a_texcoord4", "a_texcoord5", "a_texcoord6", "a_texcoord7"};

struct ShaderRec {
    GLuint id = 0;  // 0 until compiled: with the program cache, only a program missing from it compiles
    ShaderStage::Enum stage = ShaderStage::Vertex;
    int refs = 0;
    std::string name;
    std::string source;      // kept until compiled
    std::uint64_t hash = 0;  // of the whole entry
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
    DriverInfo driver;
    ProgramCounts program_counts;
    bool cache_programs = false;  // and the driver offers program binaries
    Stats stats;
    std::vector<ViewStats> view_stats;
    std::uint32_t debug = 0;
    std::uint32_t frame_number = 0;

    std::uint32_t width = 0, height = 0, reset_flags = 0;
    GLuint bb_fbo = 0, bb_color = 0, bb_depth = 0;
    bool window = false;

    GLuint vao = 0;
    // The frame's transient data. Its pages are first touched by the frames
    // that fill them, and the driver's buffer grows to the most a frame has
    // used: a start pays for neither in full (6 MB each, mostly never used).
    GLuint transient_vbo = 0;
    std::unique_ptr<std::uint8_t[]> transient;
    std::uint32_t transient_size = 0;
    std::uint32_t transient_vbo_size = 0;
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

extern std::unique_ptr<State> s;

void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void report_fatal(Fatal::Enum code, const std::string& text);
void release(const Memory* mem);
std::uint16_t ratio_size(std::uint32_t size, BackbufferRatio::Enum ratio);
// False, with a trace, before init.
bool ready(const char* what);

// Shaders and the program cache (shaders.cpp, program_cache.cpp).
// Compiles a shader that is not compiled yet; false, reported, when it fails.
bool compile_shader(ShaderRec& rec);
std::uint64_t hash_bytes(const void* data, std::size_t size, std::uint64_t seed = 0xcbf29ce484222325ull);
// The cache entry's id of a program of these two shaders on this driver.
std::uint64_t program_cache_id(const ShaderRec& vs, const ShaderRec& fs);
// A linked program made from the cached binary of `id`, or 0 when there is
// none or the driver refuses it (then the caller compiles and stores anew).
GLuint load_cached_program(std::uint64_t id, const ShaderRec& vs, const ShaderRec& fs);
// Stores the linked program's binary as the entry of `id`; the program to
// use from now on: one made from that binary, or `linked` when the driver
// hands out or takes back no binary.
GLuint store_program(std::uint64_t id, GLuint linked, const ShaderRec& vs, const ShaderRec& fs);
// Whether the driver can hand out program binaries at all.
bool driver_offers_program_binaries();

// Textures and frame buffers (textures.cpp).
struct GlFormat {
    GLenum internal;
    GLenum internal_srgb;
    GLenum format;
    GLenum type;
    std::uint32_t bytes;  // per pixel
    bool depth;
    bool stencil;
};
const GlFormat& gl_format(TextureFormat::Enum f);
GLuint sampler_for(std::uint32_t flags, bool has_mips);
// Gives the texture storage of its current size (all mip levels), keeping its name.
void allocate_texture_storage(TextureRec& t);
std::uint8_t mip_count(std::uint32_t w, std::uint32_t h);
void create_back_buffer();
void update_frame_buffer_size(FrameBufferRec& fb);

// The frame (frame.cpp): recorded draws executed in view order, and the
// destruction that waits for the frame's end.
void destroy_now(const PendingDestroy& d);
void execute_frame();
void clear_pending();
void start_frame();

// GL state translation (gl_state.cpp), for the frame's execution.
struct AppliedState {
    bool valid = false;
    std::uint64_t state = 0;
    std::uint32_t rgba = 0;
    std::uint32_t front = 0, back = 0;
};
void apply_state(AppliedState& cur, const DrawRec& d);
GLenum gl_primitive(std::uint64_t state);
bool bind_vertices(const ProgramRec& prog, const DrawRec& d, std::uint32_t& num_vertices);
void upload_uniforms(const ProgramRec& prog, const ViewRec& view, const Mat4& view_proj, std::uint16_t rect_w,
                     std::uint16_t rect_h, std::uint16_t rect_x, std::uint16_t rect_y, const DrawRec& d);

}  // namespace qar::gfx
