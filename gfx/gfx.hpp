#pragma once
// The renderer layer: views, draw state, buffers, uniforms, programs,
// textures and frame buffers over OpenGL 3.3 core.
//
// Drawing is recorded: set_* calls describe the next draw, submit() files it
// under a view, and frame() executes every view in ascending id (each view's
// draws in its own order, see ViewMode) and starts the next frame. Resources
// are created at once and released at the end of the frame that destroys them.
// Everything runs on the thread that called init().
//
// The back buffer is an off-screen frame buffer of the size given to reset();
// with a window it is copied to the window at frame(), and without one it can
// be read back (read_back_buffer) exactly as it would have been shown.
//
// Shaders are GLSL 330 core and meet the layer by name:
//  - vertex inputs a_position, a_normal, a_tangent, a_bitangent, a_color0..3,
//    a_indices, a_weight, a_texcoord0..7 (see Attrib), and the instance
//    vectors i_data0..i_data4 (one per 16 bytes of the instance stride);
//  - built-in uniforms, all column-major: u_model (an array when set_transform
//    gives several), u_view, u_proj, u_viewProj, u_modelView, u_modelViewProj
//    (gl_Position = u_modelViewProj * vec4(a_position, 1.0)), u_viewRect
//    (x, y, w, h) and u_viewTexel (1 / w, 1 / h) of the view's rectangle;
//  - every other uniform is a vec4, mat3, mat4 or sampler matched by name to
//    create_uniform; a sampler reads the stage set_texture bound with it.
// Clip-space depth runs from -1 to 1 and texture row 0 is at v = 0 (bottom).
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/defines.hpp"

namespace qar::gfx {

constexpr std::uint16_t INVALID_HANDLE = 0xffff;

// Handles are plain 16-bit indices; 0xffff is invalid. Callers keep the raw values.
#define QAR_GFX_HANDLE(Name)                                                   \
    struct Name {                                                              \
        std::uint16_t idx = INVALID_HANDLE;                                    \
        friend bool operator==(Name a, Name b) { return a.idx == b.idx; }      \
    };                                                                         \
    inline bool is_valid(Name h) { return h.idx != INVALID_HANDLE; }

QAR_GFX_HANDLE(ShaderHandle)
QAR_GFX_HANDLE(ProgramHandle)
QAR_GFX_HANDLE(UniformHandle)
QAR_GFX_HANDLE(TextureHandle)
QAR_GFX_HANDLE(FrameBufferHandle)
QAR_GFX_HANDLE(VertexBufferHandle)
QAR_GFX_HANDLE(IndexBufferHandle)
QAR_GFX_HANDLE(VertexLayoutHandle)
#undef QAR_GFX_HANDLE

using ViewId = std::uint16_t;

struct RendererType {
    enum Enum { Noop, OpenGL, Count };
};

struct Fatal {
    enum Enum { DebugCheck, InvalidShader, UnableToInitialize, UnableToCreateTexture, DeviceLost, Count };
};

struct BackbufferRatio {
    enum Enum { Equal, Half, Quarter, Eighth, Sixteenth, Double, Count };
};

struct ViewMode {
    // Default sorts a view's draws by depth (ascending), then by submission
    // order; Sequential keeps submission order.
    enum Enum { Default, Sequential, Count };
};

struct UniformType {
    enum Enum { Sampler, Vec4, Mat3, Mat4, Count };
};

struct TextureFormat {
    enum Enum { Unknown, R8, RG8, RGB8, RGBA8, BGRA8, RGBA16F, UnknownDepth, D16, D24, D24S8, D32F, Count };
};

struct Attrib {
    // Shader input names: a_position, a_normal, a_tangent, a_bitangent,
    // a_color0..3, a_indices, a_weight, a_texcoord0..7.
    enum Enum {
        Position, Normal, Tangent, Bitangent, Color0, Color1, Color2, Color3, Indices, Weight,
        TexCoord0, TexCoord1, TexCoord2, TexCoord3, TexCoord4, TexCoord5, TexCoord6, TexCoord7, Count
    };
};

struct AttribType {
    enum Enum { Uint8, Int16, Half, Float, Count };
};

// The shader-side names of the instance vectors (i_data0 .. i_data4).
constexpr int MAX_INSTANCE_DATA = 5;

// Vertex layout built with begin().add(...).end().
class VertexLayout {
public:
    VertexLayout& begin();
    VertexLayout& add(Attrib::Enum attrib, std::uint8_t num, AttribType::Enum type,
                      bool normalized = false, bool as_int = false);
    VertexLayout& skip(std::uint8_t bytes);
    void end();

    bool has(Attrib::Enum attrib) const { return attributes_[attrib].num != 0; }
    bool operator==(const VertexLayout& other) const;
    std::uint16_t get_offset(Attrib::Enum attrib) const { return offsets_[attrib]; }
    std::uint16_t get_stride() const { return stride_; }
    std::uint32_t get_size(std::uint32_t num) const { return num * stride_; }

    struct Attribute {
        std::uint8_t num = 0;
        AttribType::Enum type = AttribType::Float;
        bool normalized = false;
        bool as_int = false;
    };
    const Attribute& attribute(Attrib::Enum attrib) const { return attributes_[attrib]; }
    std::uint32_t hash() const { return hash_; }

private:
    std::uint32_t hash_ = 0;
    std::uint16_t stride_ = 0;
    std::uint16_t offsets_[Attrib::Count] = {};
    Attribute attributes_[Attrib::Count] = {};
};

// A block of bytes handed to a create call, which takes it over.
struct Memory {
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
};

const Memory* alloc(std::uint32_t size);
const Memory* copy(const void* data, std::uint32_t size);

// Vertices valid for the current frame only.
struct TransientVertexBuffer {
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    std::uint32_t start_vertex = 0;
    std::uint16_t stride = 0;
    VertexLayoutHandle layout;
};

// Per-instance data valid for the current frame only; read by the shader as
// the vectors i_data0.. (stride / 16 of them).
struct InstanceDataBuffer {
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    std::uint32_t offset = 0;
    std::uint32_t num = 0;
    std::uint16_t stride = 0;
};

// Receives the layer's reports. fatal() with a code other than DebugCheck
// means the call failed; the layer keeps running and returns an invalid handle.
class CallbackI {
public:
    virtual ~CallbackI() = default;
    virtual void fatal(const char* file, std::uint16_t line, Fatal::Enum code, const char* text) = 0;
    virtual void trace_vargs(const char* file, std::uint16_t line, const char* format, va_list args) = 0;
    // Profiling, the shader cache, screen shots and captures are optional:
    // a callback overrides only what it uses.
    virtual void profiler_begin(const char* name, std::uint32_t abgr, const char* file, std::uint16_t line) {}
    virtual void profiler_begin_literal(const char* name, std::uint32_t abgr, const char* file, std::uint16_t line) {}
    virtual void profiler_end() {}
    // The cache holds opaque entries by id (see Init::cache_programs): the
    // size of an entry (0: none), the entry copied whole, an entry stored whole.
    virtual std::uint32_t cache_read_size(std::uint64_t id) { return 0; }
    virtual bool cache_read(std::uint64_t id, void* data, std::uint32_t size) { return false; }
    virtual void cache_write(std::uint64_t id, const void* data, std::uint32_t size) {}
    virtual void screen_shot(const char* path, std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                             const void* data, std::uint32_t size, bool yflip) {}
    virtual void capture_begin(std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                               TextureFormat::Enum format, bool yflip) {}
    virtual void capture_end() {}
    virtual void capture_frame(const void* data, std::uint32_t size) {}
};

// Where the OpenGL context comes from.
//  - context != null: the caller has made its own OpenGL 3.3+ core context
//    current (the game's SDL window); the layer draws with it and calls
//    swap_buffers at the end of every frame and set_swap_interval on reset.
//  - context == null and nwh == null: the layer makes its own headless EGL
//    context (Mesa surfaceless platform, or an EGL device), for tests and tools.
struct PlatformData {
    void* ndt = nullptr;      // native display (kept, not used)
    void* nwh = nullptr;      // native window (kept, not used)
    void* context = nullptr;  // the caller's current GL context
    void* back_buffer = nullptr;
    void* back_buffer_ds = nullptr;
    std::function<void()> swap_buffers;
    std::function<void(int)> set_swap_interval;
};

void set_platform_data(const PlatformData& data);

struct Resolution {
    std::uint32_t width = 1280;
    std::uint32_t height = 720;
    std::uint32_t reset = RESET_NONE;
};

struct Limits {
    std::uint32_t transient_vb_size = 6 << 20;  // per frame, shared with instance data
};

struct Init {
    RendererType::Enum type = RendererType::Count;  // Count or OpenGL: OpenGL
    Resolution resolution;
    Limits limits;
    CallbackI* callback = nullptr;  // null: reports go to standard error
    PlatformData platform_data;     // used when it names a context or window; else set_platform_data's
    // The callback's cache_* keep linked programs from one run to the next
    // (as the driver's own binaries, when it offers any). A shader is then
    // compiled only when a program needs it and is not in the cache, so a
    // compile error is reported by create_program rather than create_shader.
    bool cache_programs = false;
};

bool init(const Init& init = {});
void shutdown();

// Changes the back buffer's size and flags; ratio-sized textures and frame
// buffers follow at once. The format argument is accepted for shape only.
void reset(std::uint32_t width, std::uint32_t height, std::uint32_t flags = RESET_NONE,
           TextureFormat::Enum format = TextureFormat::Count);

// Executes the recorded frame; returns the number of the frame just finished.
std::uint32_t frame(bool capture = false);

void set_debug(std::uint32_t flags);

RendererType::Enum get_renderer_type();
const char* get_renderer_name(RendererType::Enum type);

struct Caps {
    RendererType::Enum renderer_type = RendererType::Noop;
    std::uint64_t supported = 0;
    std::uint16_t vendor_id = 0;
    std::uint16_t device_id = 0;
    bool homogeneous_depth = true;
    bool origin_bottom_left = true;
    std::uint8_t num_gpus = 1;
    struct Limits {
        std::uint32_t max_draw_calls = 0;
        std::uint32_t max_texture_size = 0;
        std::uint32_t max_texture_samplers = 0;
        std::uint32_t max_views = 0;
        std::uint32_t max_frame_buffers = 0;
        std::uint32_t max_fb_attachments = 0;
        std::uint32_t max_programs = 0;
        std::uint32_t max_shaders = 0;
        std::uint32_t max_textures = 0;
        std::uint32_t max_uniforms = 0;
        std::uint32_t max_vertex_buffers = 0;
        std::uint32_t max_index_buffers = 0;
        std::uint32_t transient_vb_size = 0;
    } limits;
};
const Caps* get_caps();

// The driver as the context names it (GL_RENDERER, GL_VERSION); empty before init.
struct DriverInfo {
    std::string renderer;
    std::string version;
};
const DriverInfo* get_driver_info();
// True for a renderer that draws on the processor (Mesa's llvmpipe, softpipe, swrast).
bool is_software_renderer(std::string_view renderer);

// Since init: whether programs are cached (asked for, and the driver has
// binaries), shaders compiled, programs linked from them, programs taken
// whole from the cache, linked programs replaced by one made from their
// binary, and cached entries refused (damaged, stale, foreign).
struct ProgramCounts {
    bool cache_in_use = false;
    std::uint32_t shaders_compiled = 0;
    std::uint32_t programs_linked = 0;
    std::uint32_t programs_from_cache = 0;
    std::uint32_t programs_remade = 0;
    std::uint32_t cache_refused = 0;
};
const ProgramCounts* get_program_counts();

struct ViewStats {
    char name[256] = {};
    ViewId view = 0;
    std::uint32_t num_draw = 0;  // submits with a program executed in the view this frame
    std::int64_t cpu_time_elapsed = 0;
};

// Figures of the last executed frame. Times are in ticks of cpu_timer_freq.
// There is no render thread, so both waiting times are always 0.
struct Stats {
    std::int64_t cpu_time_frame = 0;
    std::int64_t cpu_time_begin = 0;
    std::int64_t cpu_time_end = 0;
    std::int64_t cpu_timer_freq = 1000000000;
    std::int64_t wait_render = 0;
    std::int64_t wait_submit = 0;
    std::uint32_t num_draw = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint32_t transient_vb_used = 0;
    std::uint16_t num_views = 0;  // views executed (touched or drawn to)
    ViewStats* view_stats = nullptr;
};
const Stats* get_stats();

// ---------------------------------------------------------------- resources

ShaderHandle create_shader(const Memory* mem);
ProgramHandle create_program(ShaderHandle vs, ShaderHandle fs, bool destroy_shaders = false);
// The uniforms a linked program reads, by name, without the built-in ones;
// empty for an invalid handle. Lets checks find shaders that read a name no
// uniform is created for.
std::vector<std::string> get_program_uniforms(ProgramHandle handle);

// The same name always gives the same handle, also after every reference was
// destroyed; a second create adds a reference.
UniformHandle create_uniform(const char* name, UniformType::Enum type, std::uint16_t num = 1);

// Layouts are kept for the run; equal layouts give the same handle.
VertexLayoutHandle create_vertex_layout(const VertexLayout& layout);
VertexBufferHandle create_vertex_buffer(const Memory* mem, const VertexLayout& layout, std::uint16_t flags = 0);
IndexBufferHandle create_index_buffer(const Memory* mem, std::uint16_t flags = 0);  // 16-bit indices

struct TextureInfo {
    TextureFormat::Enum format = TextureFormat::Unknown;
    std::uint32_t storage_size = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t num_mips = 0;
};

// A texture from a whole KTX 1.1 container (uncompressed formats).
TextureHandle create_texture(const Memory* mem, std::uint64_t flags = TEXTURE_NONE, std::uint8_t skip = 0,
                             TextureInfo* info = nullptr);
TextureHandle create_texture_2d(std::uint16_t width, std::uint16_t height, bool has_mips, std::uint16_t num_layers,
                                TextureFormat::Enum format, std::uint64_t flags = TEXTURE_NONE,
                                const Memory* mem = nullptr);
// Sized as a ratio of the back buffer; follows reset().
TextureHandle create_texture_2d(BackbufferRatio::Enum ratio, bool has_mips, std::uint16_t num_layers,
                                TextureFormat::Enum format, std::uint64_t flags = TEXTURE_NONE);
// Replaces a rectangle of one mip level; pitch UINT16_MAX means width * bytes per pixel.
void update_texture_2d(TextureHandle handle, std::uint16_t layer, std::uint8_t mip, std::uint16_t x, std::uint16_t y,
                       std::uint16_t width, std::uint16_t height, const Memory* mem,
                       std::uint16_t pitch = UINT16_MAX);

FrameBufferHandle create_frame_buffer(std::uint8_t num, const TextureHandle* handles, bool destroy_textures = false);
FrameBufferHandle create_frame_buffer(std::uint16_t width, std::uint16_t height, TextureFormat::Enum format,
                                      std::uint64_t texture_flags = SAMPLER_U_CLAMP | SAMPLER_V_CLAMP);
FrameBufferHandle create_frame_buffer(BackbufferRatio::Enum ratio, TextureFormat::Enum format,
                                      std::uint64_t texture_flags = SAMPLER_U_CLAMP | SAMPLER_V_CLAMP);
TextureHandle get_texture(FrameBufferHandle handle, std::uint8_t attachment = 0);

void set_name(ShaderHandle handle, const char* name, std::int32_t len = INT32_MAX);
void set_name(TextureHandle handle, const char* name, std::int32_t len = INT32_MAX);
void set_name(FrameBufferHandle handle, const char* name, std::int32_t len = INT32_MAX);

void destroy(ShaderHandle handle);
void destroy(ProgramHandle handle);
void destroy(UniformHandle handle);
void destroy(TextureHandle handle);
void destroy(FrameBufferHandle handle);
void destroy(VertexBufferHandle handle);
void destroy(IndexBufferHandle handle);

// How many of num vertices / instances the frame's transient space can still
// give (it may be fewer than asked, down to 0); alloc grants that many.
std::uint32_t get_avail_transient_vertex_buffer(std::uint32_t num, const VertexLayout& layout);
void alloc_transient_vertex_buffer(TransientVertexBuffer* tvb, std::uint32_t num, const VertexLayout& layout);
std::uint32_t get_avail_instance_data_buffer(std::uint32_t num, std::uint16_t stride);
void alloc_instance_data_buffer(InstanceDataBuffer* idb, std::uint32_t num, std::uint16_t stride);

// Reads a colour texture (mip level `mip`) as RGBA8, top row first, into
// data (width * height * 4 bytes). Done at once, so it sees what the last
// frame() drew. Returns the number of the frame being recorded, counted from
// 1, or 0 when it cannot read (no such texture, a depth format, no such level).
std::uint32_t read_texture(TextureHandle handle, void* data, std::uint8_t mip = 0);
// The back buffer as RGBA8, top row first (as shown on screen).
bool read_back_buffer(std::vector<std::uint8_t>& rgba, std::uint32_t& width, std::uint32_t& height);

// --------------------------------------------------------------------- views

void set_view_name(ViewId id, const char* name);
void set_view_rect(ViewId id, std::uint16_t x, std::uint16_t y, std::uint16_t width, std::uint16_t height);
void set_view_rect(ViewId id, std::uint16_t x, std::uint16_t y, BackbufferRatio::Enum ratio);
void set_view_clear(ViewId id, std::uint16_t flags, std::uint32_t rgba = 0x000000ff, float depth = 1.0f,
                    std::uint8_t stencil = 0);
void set_view_mode(ViewId id, ViewMode::Enum mode = ViewMode::Default);
void set_view_frame_buffer(ViewId id, FrameBufferHandle handle);
// Column-major 4x4 matrices (translation in elements 12-14); null keeps identity.
void set_view_transform(ViewId id, const void* view, const void* proj);
void reset_view(ViewId id);

// -------------------------------------------------------------- draw state

void set_marker(const char* marker);
void set_state(std::uint64_t state, std::uint32_t rgba = 0);
void set_stencil(std::uint32_t front, std::uint32_t back = STENCIL_NONE);
std::uint32_t set_transform(const void* mtx, std::uint16_t num = 1);
void set_uniform(UniformHandle handle, const void* value, std::uint16_t num = 1);
void set_texture(std::uint8_t stage, UniformHandle sampler, TextureHandle handle,
                 std::uint32_t flags = SAMPLER_FROM_TEXTURE);
void set_vertex_buffer(std::uint8_t stream, VertexBufferHandle handle);
void set_vertex_buffer(std::uint8_t stream, VertexBufferHandle handle, std::uint32_t start_vertex,
                       std::uint32_t num_vertices);
void set_vertex_buffer(std::uint8_t stream, const TransientVertexBuffer* tvb);
void set_index_buffer(IndexBufferHandle handle);
void set_index_buffer(IndexBufferHandle handle, std::uint32_t first_index, std::uint32_t num_indices);
void set_instance_data_buffer(const InstanceDataBuffer* idb);
void set_instance_data_buffer(const InstanceDataBuffer* idb, std::uint32_t start, std::uint32_t num);

// Makes the view execute this frame (so its clear runs) without drawing.
void touch(ViewId id);
// Files the pending draw under the view and forgets the pending state.
void submit(ViewId id, ProgramHandle program, std::uint32_t depth = 0, bool preserve_state = false);
// Forgets the pending state without drawing.
void discard();

constexpr std::uint32_t MAX_VIEWS = 256;
constexpr std::uint8_t MAX_TEXTURE_STAGES = 8;

}  // namespace qar::gfx
