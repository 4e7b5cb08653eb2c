/*
 * Keeps one set of off-screen frame buffers per render context and, each frame, points the
 * context's renderer views at them, then submits full-screen quads that move images between them
 * and onto the back buffer. begin_frame must run first: it rebuilds a set marked dirty, sets the
 * clears and ordering, and routes every pass to the composition buffer except those with their own
 * targets. draw_shadows_and_glow and end_frame then read those buffers through draw_screen_quad,
 * which needs create_screen_quad to have run. RenderContext::id picks the set and
 * RenderContext::offset the views. The fade and wipe globals are stepped per game step, drawn as
 * quads on the wipe pass, and set up by the start and wipe functions at the end.
 */
#include "render/Compositor.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

#include "render/RenderContext.hpp"
#include "render/options.hpp"
#include "render/shaders.hpp"
#include "render/view_state.hpp"
#include "shell/log.hpp"

namespace qar {

// The single compositor; its sets array is indexed by RenderContext::id, so every method works on
// whichever context is selected.
Compositor compositor;
Fade g_fade;
Wipe g_wipe;
gfx::VertexBufferHandle g_square_vbuf;
gfx::IndexBufferHandle g_square_ibuf;

namespace {

// Clamping on both axes keeps full-screen sampling at an edge from wrapping in texels from the
// opposite edge.
constexpr std::uint64_t clamp_uv = gfx::SAMPLER_U_CLAMP | gfx::SAMPLER_V_CLAMP;

// One colour render target at a scale, owned by its frame buffer.
gfx::FrameBufferHandle colour_target(gfx::BackbufferRatio::Enum ratio, std::uint64_t extra_flags = 0) {
    // Sized as a ratio of the back buffer rather than in pixels, so the scale passed in decides
    // the resolution.
    const gfx::TextureHandle colour = gfx::create_texture_2d(ratio, false, 1, gfx::TextureFormat::BGRA8,
                                                             gfx::TEXTURE_RT | clamp_uv | extra_flags);
    return gfx::create_frame_buffer(1, &colour, true);
}

// Buffers never built yet still hold invalid handles, so this lets the first build run through the
// same code as a rebuild.
void destroy_if_valid(gfx::FrameBufferHandle& fb) {
    if (gfx::is_valid(fb)) gfx::destroy(fb);
}

// For context 1 and "begin_frame" this gives "[RC=1] begin_frame (scale)".
std::string frame_marker(const char* what) {
    return "[RC=" + std::to_string(RenderContext::id) + "] " + what + " (scale)";
}

}  // namespace

// Every context's buffers were made at the old scale, so all are marked; each is rebuilt lazily at
// that context's next begin_frame.
void Compositor::set_fx_ratio(gfx::BackbufferRatio::Enum ratio) {
    if (ratio == fx_ratio) return;
    for (BufferSet& set : sets) set.dirty = true;
    fx_ratio = ratio;
}

void Compositor::set_comp_ratio(gfx::BackbufferRatio::Enum ratio) {
    if (ratio == comp_ratio) return;
    for (BufferSet& set : sets) set.dirty = true;
    comp_ratio = ratio;
}

// Each old buffer is destroyed before its replacement is made, and the frame buffers own their
// textures, so no texture outlives a rebuild.
void Compositor::create_framebuffers() {
    BufferSet& set = sets[RenderContext::id];
    log << "--crfb-- RC=" << RenderContext::id << "\n";
    if (gfx::is_valid(set.comp)) {
        log << "d compbuf\n";
        gfx::destroy(set.comp);
    }
    // The depth-stencil attachment is write-only: it is never sampled, but the stencil that floors
    // write stays in it for the shadow composite test.
    const gfx::TextureHandle comp_textures[2] = {
        gfx::create_texture_2d(comp_ratio, false, 1, gfx::TextureFormat::BGRA8,
                               gfx::TEXTURE_RT | gfx::TEXTURE_SRGB | clamp_uv),
        gfx::create_texture_2d(comp_ratio, false, 1, gfx::TextureFormat::D24S8, gfx::TEXTURE_RT_WRITE_ONLY),
    };
    set.comp = gfx::create_frame_buffer(2, comp_textures, true);
    if (gfx::is_valid(set.shadow)) {
        log << "d shadbuf\n";
        gfx::destroy(set.shadow);
    }
    set.shadow = colour_target(comp_ratio);
    // Glow and blur use the effects scale (half by default), so the glow chain works on fewer
    // pixels than the composition.
    destroy_if_valid(set.glow);
    set.glow = colour_target(fx_ratio);
    destroy_if_valid(set.blur);
    set.blur = colour_target(fx_ratio);
    // Cleared last, so begin_frame does nothing more until a ratio changes again.
    set.dirty = false;
}

void Compositor::init_views() {
    const int o = RenderContext::offset;
    // Stencil is cleared to 0 here, which is what lets the shadow pass treat a non-zero stencil as
    // a drawn floor.
    gfx::set_view_clear(o + Pass::Objects, gfx::CLEAR_COLOR | gfx::CLEAR_DEPTH | gfx::CLEAR_STENCIL, 0, 1.0f, 0);
    // White clear: the shadow image is multiplied onto the composition, and white leaves every
    // pixel without a shadow unchanged.
    gfx::set_view_clear(o + Pass::Shadows, gfx::CLEAR_COLOR, 0xffffffff, 0.0f, 0);
    // These passes draw on top of what earlier passes left in the same target, so clearing would
    // erase it.
    for (int pass : {Pass::ShadowBuffer, Pass::GlowingTransparent, Pass::TransparentObjects, Pass::Utility,
                     Pass::Overlay, Pass::Swatch, Pass::Wipe, Pass::CompToBackBuf})
        gfx::set_view_clear(o + pass, gfx::CLEAR_NONE);
    // Only the stencil is cleared, so the copied image under the interface is kept.
    gfx::set_view_clear(o + Pass::NVGUI, gfx::CLEAR_STENCIL, 0, 1.0f, 0);
    // Sequential mode keeps submission order instead of sorting, so full-screen quads and
    // interface draws layer in the order they are issued.
    for (int pass : {Pass::Utility, Pass::Overlay, Pass::NVGUI, Pass::Swatch, Pass::Wipe, Pass::CompToBackBuf})
        gfx::set_view_mode(o + pass, gfx::ViewMode::Sequential);

    // Names cover every context at once; context 2, pass 5 gets view 2 * Pass::Count + 5, named
    // after both.
    if (views_named) return;
    views_named = true;
    for (int context = 0; context < RenderContext::Count; ++context)
        for (int pass = 0; pass < Pass::Count; ++pass) {
            const std::string name = std::string(Pass::name(pass)) + "_" + RenderContext::name(context);
            gfx::set_view_name(gfx::ViewId(context * Pass::Count + pass), name.c_str());
        }
}

void Compositor::begin_frame() {
    BufferSet& set = sets[RenderContext::id];
    if (set.dirty) create_framebuffers();
    init_views();
    gfx::set_marker(frame_marker("begin_frame").c_str());
    const int o = RenderContext::offset;
    // Every pass is pointed at the composition buffer first, and the lines after override the few
    // with their own targets; swapping the order would undo those.
    for (int pass = 0; pass < Pass::Count; ++pass) gfx::set_view_frame_buffer(o + pass, set.comp);
    gfx::set_view_frame_buffer(o + Pass::Shadows, set.shadow);
    gfx::set_view_frame_buffer(o + Pass::CompToGlow, set.glow);
    gfx::set_view_frame_buffer(o + Pass::GlowToBlur, set.blur);
    // The same override pattern applies to the rectangles: composition scale for all, then effects
    // scale for the two passes drawing into glow and blur.
    for (int pass = 0; pass < Pass::Count; ++pass) gfx::set_view_rect(o + pass, 0, 0, comp_ratio);
    gfx::set_view_rect(o + Pass::CompToGlow, 0, 0, fx_ratio);
    gfx::set_view_rect(o + Pass::GlowToBlur, 0, 0, fx_ratio);
    // An invalid handle selects the back buffer, at full size whatever comp_ratio is.
    for (int pass : {Pass::CompToBackBuf, Pass::Wipe, Pass::NVGUI, Pass::Swatch}) {
        gfx::set_view_rect(o + pass, 0, 0, gfx::BackbufferRatio::Equal);
        gfx::set_view_frame_buffer(o + pass, gfx::FrameBufferHandle{});
    }
}

void Compositor::end_frame(bool opaque) {
    const BufferSet& set = sets[RenderContext::id];
    // Without a composition buffer (begin_frame never ran for this context) there is nothing to
    // copy.
    if (!gfx::is_valid(set.comp)) {
        log << "end_frame: no framebuffer\n";
        return;
    }
    gfx::set_marker(frame_marker("end_frame").c_str());
    const int view = RenderContext::offset + Pass::CompToBackBuf;
    // The clear colour is opaque black; with rgb_state the copy leaves that alpha of 1 untouched.
    if (opaque) gfx::set_view_clear(view, gfx::CLEAR_COLOR, 0x000000ff);
    // Texture 0 of the composition buffer is its colour attachment.
    draw_screen_quad(view, g_post_program, g_u_texture_uniform, gfx::get_texture(set.comp, 0),
                     opaque ? rgb_state : rgba_state, "end_frame");
}

void Compositor::cleanup() {
    for (BufferSet& set : sets)
        for (gfx::FrameBufferHandle* fb : {&set.comp, &set.shadow, &set.glow, &set.blur})
            if (gfx::is_valid(*fb)) gfx::destroy(*fb);
}

void draw_screen_quad(std::uint16_t view, ReloadableProgram* program, gfx::UniformHandle sampler,
                      gfx::TextureHandle source, std::uint64_t state, const char* marker, std::uint32_t stencil) {
    // Without a program, discard drops the draw state already set for this draw, such as the fade
    // or wipe uniform.
    if (!program) {
        gfx::discard();
        return;
    }
    gfx::set_marker(marker);
    // An invalid sampler binds nothing; the fade draws this way, taking its colour from a uniform
    // alone.
    if (gfx::is_valid(sampler)) gfx::set_texture(0, sampler, source);
    gfx::set_state(state);
    gfx::set_stencil(stencil);
    gfx::set_vertex_buffer(0, g_square_vbuf);
    gfx::set_index_buffer(g_square_ibuf);
    gfx::submit(view, program->handle, 0);
}

void draw_shadows_and_glow() {
    const BufferSet& set = compositor.sets[RenderContext::id];
    const int o = RenderContext::offset;
    // A buffer not yet built yields an invalid texture instead of a lookup on an invalid frame
    // buffer.
    const auto colour = [](gfx::FrameBufferHandle fb) {
        return gfx::is_valid(fb) ? gfx::get_texture(fb, 0) : gfx::TextureHandle{};
    };
    // Shadows are multiplied onto the composition only where the stencil marks a floor.
    if (g_enable_shadows)
        draw_screen_quad(o + Pass::ShadowBuffer, g_post_program, g_u_texture_uniform, colour(set.shadow),
                         multiply_state, "shadows", shadow_composite_stencil);
    if (!g_enable_glow) return;
    // Glow order: extract the glowing parts into the glow buffer, add them back, blur the glow
    // buffer into the blur buffer, then add the blur onto the composition on the Utility pass.
    draw_screen_quad(o + Pass::CompToGlow, g_glow_program, g_u_texture_uniform, colour(set.comp), rgb_state,
                     "compbuf -glow-> glowbuf");
    draw_screen_quad(o + Pass::GlowToComp, g_post_program, g_u_texture_uniform, colour(set.glow), additive_state,
                     "glowbuf -> compbuf");
    draw_screen_quad(o + Pass::GlowToBlur, g_blur2_program, g_u_texture_uniform, colour(set.glow), rgb_state,
                     "glowbuf -blurx-> blurbuf");
    draw_screen_quad(o + Pass::Utility, g_blur1_program, g_u_texture_uniform, colour(set.blur), additive_state,
                     "glow");
}

void create_screen_quad() {
    gfx::VertexLayout layout;
    layout.begin().add(gfx::Attrib::Position, 3, gfx::AttribType::Float).end();
    static const float corners[4][3] = {{-1, 1, 0}, {1, 1, 0}, {-1, -1, 0}, {1, -1, 0}};
    static const std::uint16_t indices[6] = {0, 2, 1, 1, 2, 3};
    g_square_vbuf = gfx::create_vertex_buffer(gfx::copy(corners, sizeof corners), layout);
    g_square_ibuf = gfx::create_index_buffer(gfx::copy(indices, sizeof indices));
}

void destroy_screen_quad() {
    if (gfx::is_valid(g_square_vbuf)) gfx::destroy(g_square_vbuf);
    if (gfx::is_valid(g_square_ibuf)) gfx::destroy(g_square_ibuf);
    // Reset to invalid, so a second call destroys nothing twice.
    g_square_vbuf = {};
    g_square_ibuf = {};
}

// ---------------------------------------------------------------- fade, wipe

void Fade::step(float dt) {
    // A duration of 0 means no fade is running; returning here also avoids dividing by zero.
    if (duration == 0) return;
    time += dt;
    // With duration 2, time 0.5 gives t = 0.25, so a fade in's alpha goes from 1 to 0.75; time 3
    // clamps t to 1, keeping the end colour.
    const float t = std::min(time / duration, 1.0f);
    for (int i = 0; i < 4; ++i) current[i] = start[i] + t * (end[i] - start[i]);
}

void Fade::draw() const {
    // A fully transparent colour would change nothing, so the draw is skipped.
    if (current[3] == 0 || !g_fade_program) return;
    gfx::set_uniform(g_u_fade_color_uniform, current);
    draw_screen_quad(Pass::Wipe, g_fade_program, gfx::UniformHandle{}, gfx::TextureHandle{},
                     alpha_blend_pass_state, "fade");
}

void Wipe::step(float dt) {
    // The sign of rate picks the direction; reaching a bound zeroes rate, so later steps do
    // nothing. Rate 0.5, dt 0.4, factor 0.9 gives 1.1, clamped to 1.
    if (rate > 0) {
        factor += rate * dt;
        if (factor >= 1) {
            factor = 1;
            rate = 0;
        }
    } else if (rate < 0) {
        factor += rate * dt;
        if (factor <= 0) {
            factor = 0;
            rate = 0;
        }
    }
}

void Wipe::draw() const {
    if (factor == 0 || !g_wipe_program) return;
    const float f = curve(factor);
    // The curve can map a non-zero factor to 0, which would also show nothing.
    if (f == 0) return;
    // The shader reads only the first component of the four.
    const float value[4] = {f, 0, 0, 0};
    gfx::set_uniform(g_u_wipe_factor_uniform, value);
    draw_screen_quad(Pass::Wipe, g_wipe_program, g_texture1_uniform, texture, alpha_blend_pass_state, "Wipe::draw");
}

void start_fade_in(float seconds) {
    // Any wipe is cleared and its curve reset to linear before the fade is considered.
    g_wipe.factor = 0;
    g_wipe.rate = 0;
    g_wipe.curve = &Wipe::linear;
    if (g_fade.current[3] == 0) return;
    const float opaque[4] = {0, 0, 0, 1};
    // Current and start both become opaque black, so the fade begins from black even if a fade was
    // halfway through.
    std::copy(opaque, opaque + 4, g_fade.current);
    std::copy(opaque, opaque + 4, g_fade.start);
    std::fill(g_fade.end, g_fade.end + 4, 0.0f);
    g_fade.time = 0;
    g_fade.duration = seconds;
}

void start_fade_out(float seconds) {
    // Current is zeroed too, so the screen is clear at the first step rather than keeping an
    // earlier colour.
    std::fill(g_fade.current, g_fade.current + 4, 0.0f);
    std::fill(g_fade.start, g_fade.start + 4, 0.0f);
    const float opaque[4] = {0, 0, 0, 1};
    std::copy(opaque, opaque + 4, g_fade.end);
    g_fade.time = 0;
    g_fade.duration = seconds;
}

void bgfx_wipe_out(float seconds, float (*curve)(float)) {
    g_wipe.factor = 0;
    // The factor rises by 1/seconds per unit of dt: 0.5 seconds gives rate 2, fully covered after
    // 0.5 in summed dt.
    g_wipe.rate = 1 / seconds;
    g_wipe.curve = curve;
}

void bgfx_wipe_in(float seconds, float (*curve)(float)) {
    // Zero duration stops Fade::step and a zero current colour makes Fade::draw skip, so only the
    // wipe shows, starting fully covered.
    g_fade.time = 0;
    g_fade.duration = 0;
    std::fill(g_fade.current, g_fade.current + 4, 0.0f);
    g_wipe.factor = 1;
    g_wipe.rate = -1 / seconds;
    g_wipe.curve = curve;
}

}  // namespace qar
