// The renderer layer's front end: start-up, reset, the frame and the
// device's capabilities. The OpenGL back end is split by what it handles:
// shaders, buffers, textures and frame buffers, the recording of a frame's
// views and draws, GL state translation and the frame's execution.
#include "gfx/gfx.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "gfx/device.hpp"

namespace qar::gfx {

StderrCallback s_stderr_callback;

// Function-local static, so it exists before any init; set_platform_data writes it and init falls
// back to it when Init's own platform data names neither a context nor a window.
PlatformData& stored_platform_data() {
    static PlatformData pd;
    return pd;
}

// The whole renderer state; null means not initialised, and each entry point checks it before
// touching GL. init creates it and every failed init or shutdown resets it, so init can be tried
// again.
std::unique_ptr<State> s;

// Goes to the caller's callback while a State exists, otherwise to the standard-error callback.
// The va_list is consumed by exactly one of the two calls.
void trace(const char* format, ...) {
    va_list args;
    va_start(args, format);
    if (s)
        s->callback->trace_vargs(__FILE__, __LINE__, format, args);
    else
        s_stderr_callback.trace_vargs(__FILE__, __LINE__, format, args);
    va_end(args);
}

// Picks the same target as trace, so fatal reports during a failed init still arrive after s is
// reset.
void report_fatal(Fatal::Enum code, const std::string& text) {
    (s ? s->callback : &s_stderr_callback)->fatal(__FILE__, __LINE__, code, text.c_str());
}

// Undoes alloc: frees both the byte array and the Memory struct. Null is ignored.
void release(const Memory* mem) {
    if (!mem) return;
    delete[] mem->data;
    delete mem;
}

// Derives a ratio-sized dimension, for example 1280 at Quarter gives 320. Sixteenth of 10 gives 0,
// which is clamped to 1, and Double of 10000 gives 20000, clamped to 16384, so the result always
// fits the uint16 return. Equal and Count keep the size.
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

namespace {

// glGetString can return null, which becomes an empty string rather than a null std::string
// construction.
std::string gl_string(GLenum name) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? text : "";
}

// Needs a current context, and s->transient_size must already be set because the last limit copies
// it. vendor_id comes from a substring match on GL_VENDOR and stays 0 when nothing matches.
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
    // Colour attachments plus one depth slot, capped at 8; a driver reporting 8 colour attachments
    // gives 9, stored as 8.
    c.limits.max_fb_attachments = std::min<std::uint32_t>(std::uint32_t(value) + 1, 8);  // colours + depth
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &value);
    // Never more stages than set_texture can address.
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
    c.limits.transient_vb_size = s->transient_size;
}

}  // namespace

// Guard for calls that need State: traces the caller's name and returns false before init or after
// shutdown.
bool ready(const char* what) {
    if (s) return true;
    trace("%s called before init\n", what);
    return false;
}

// ====================================================================== API

const Memory* alloc(std::uint32_t size) {
    // The array is zero-filled and at least 1 byte, so data is never null even when size is 0;
    // size keeps the asked value.
    auto* m = new Memory;
    m->data = new std::uint8_t[size ? size : 1]();
    m->size = size;
    return m;
}

const Memory* copy(const void* data, std::uint32_t size) {
    const Memory* m = alloc(size);
    // memcpy is skipped for size 0, so data may be null then.
    if (size) std::memcpy(m->data, data, size);
    return m;
}

// Applies to a running State as well; the window flag follows whether a context is named.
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
    // From here every failure path resets s, so the API reports "not initialised" and a later init
    // may retry.
    s = std::make_unique<State>();
    if (init.callback) s->callback = init.callback;
    if (init.type != RendererType::Count && init.type != RendererType::OpenGL)
        trace("only the OpenGL renderer exists; using it\n");

    // Init's platform data wins when it names a context or a window; otherwise whatever
    // set_platform_data stored earlier is used.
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
    // epoxy_gl_version gives major times ten plus minor, so 3.2 is 32, which fails and is printed
    // as "3.2".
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
    s->driver.renderer = gl_string(GL_RENDERER);
    s->driver.version = gl_string(GL_VERSION);
    // A driver without binary formats has nothing to cache: shaders compile as they come.
    s->cache_programs = init.cache_programs && driver_offers_program_binaries();
    s->program_counts.cache_in_use = s->cache_programs;
    if (init.cache_programs && !s->cache_programs) trace("the driver offers no program binaries to cache\n");

    // The bytes start uninitialised. transient_size is set before fill_caps, which reads it.
    s->transient = std::make_unique_for_overwrite<std::uint8_t[]>(init.limits.transient_vb_size);
    s->transient_size = init.limits.transient_vb_size;
    // A core context needs a bound vertex array for attribute setup; this one stays bound for the
    // run.
    glGenVertexArrays(1, &s->vao);
    glBindVertexArray(s->vao);
    glGenBuffers(1, &s->transient_vbo);
    // Uploaded rows are read at 4-byte alignment, while read-backs are written with no row
    // padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    fill_caps();

    // A zero size is clamped to 1 so the back buffer and ratio sizes never become empty.
    s->width = std::max<std::uint32_t>(1, init.resolution.width);
    s->height = std::max<std::uint32_t>(1, init.resolution.height);
    s->reset_flags = init.resolution.reset;
    create_back_buffer();
    if (s->window && s->platform.set_swap_interval) s->platform.set_swap_interval(s->reset_flags & RESET_VSYNC ? 1 : 0);
    // Opens the first frame for recording; frame() reopens one after each execution.
    start_frame();
    return true;
}

void shutdown() {
    if (!s) return;
    // Pending destroys go through destroy_now first, before the pools' remaining objects are
    // deleted directly.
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
    // Waits for the GPU to finish before the headless context is destroyed.
    glFinish();
    s->egl.destroy();
    s.reset();
}

void reset(std::uint32_t width, std::uint32_t height, std::uint32_t flags, TextureFormat::Enum) {
    if (!ready("reset")) return;
    // Computed before reset_flags is overwritten, so the swap interval is set only when the vsync
    // bit actually flips.
    const bool vsync_changed = (flags ^ s->reset_flags) & RESET_VSYNC;
    s->width = std::max<std::uint32_t>(1, width);
    s->height = std::max<std::uint32_t>(1, height);
    s->reset_flags = flags;
    create_back_buffer();
    s->textures.for_each([](std::uint16_t, TextureRec& t) {
        // Only ratio-sized textures (ratio other than Count) are resized, for example Half at
        // width 1920 gives 960. Frame buffers are updated afterwards so they see the new texture
        // sizes.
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
    // Resources destroyed while recording are released only after the frame's draws that may still
    // use them have executed.
    for (const PendingDestroy& d : s->destroys) destroy_now(d);
    s->destroys.clear();
    const auto t1 = std::chrono::steady_clock::now();

    Stats& st = s->stats;
    // Nanoseconds since the steady clock's epoch, which matches cpu_timer_freq of 1e9. The time
    // covers execution and the deferred destroys.
    st.cpu_time_begin = std::chrono::duration_cast<std::chrono::nanoseconds>(t0.time_since_epoch()).count();
    st.cpu_time_end = std::chrono::duration_cast<std::chrono::nanoseconds>(t1.time_since_epoch()).count();
    st.cpu_time_frame = st.cpu_time_end - st.cpu_time_begin;
    st.width = std::uint16_t(s->width);
    st.height = std::uint16_t(s->height);
    st.transient_vb_used = s->transient_used;
    st.num_views = std::uint16_t(s->view_stats.size());
    // Points into the State's own vector, not a copy.
    st.view_stats = s->view_stats.data();

    start_frame();
    // Post-increment returns the number of the frame just executed; the counter then names the
    // frame now recording.
    return s->frame_number++;
}

void set_debug(std::uint32_t flags) {
    if (s) s->debug = flags;
}

// Noop before init or after shutdown.
RendererType::Enum get_renderer_type() { return s ? RendererType::OpenGL : RendererType::Noop; }

const char* get_renderer_name(RendererType::Enum type) {
    switch (type) {
        case RendererType::OpenGL: return "OpenGL";
        case RendererType::Noop: return "Noop";
        default: return "Unknown";
    }
}

// These point into State, so they are null before init and must not be kept past shutdown.
const Caps* get_caps() { return s ? &s->caps : nullptr; }
const DriverInfo* get_driver_info() { return s ? &s->driver : nullptr; }
const ProgramCounts* get_program_counts() { return s ? &s->program_counts : nullptr; }

// Case-sensitive substring match, for example "llvmpipe (LLVM 15.0.7, 256 bits)" gives true.
bool is_software_renderer(std::string_view renderer) {
    for (const std::string_view name : {"llvmpipe", "softpipe", "swrast"})
        if (renderer.find(name) != std::string_view::npos) return true;
    return false;
}
const Stats* get_stats() { return s ? &s->stats : nullptr; }

}  // namespace qar::gfx
