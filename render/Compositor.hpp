#pragma once
// The compositor: the off-screen buffers of each render context and the
// chain of full-screen passes over them. The scene is drawn into a
// composition buffer; shadows drawn into their own buffer are multiplied
// onto it where floors are; glowing parts are extracted, blurred and added
// back; the result is copied to the back buffer, over which the user
// interface, the swatch, the fade and the wipe are drawn.
//
// Also here: the screen quad every full-screen pass draws, the fade (a
// full-screen colour) and the wipe (a full-screen textured transition).
#include <cstdint>

#include "gfx/gfx.hpp"

namespace qar {

struct ReloadableProgram;

// The four frame buffers of one render context and whether they must be
// made (again) before the context's next frame.
struct BufferSet {
    gfx::FrameBufferHandle comp;    // colour (sRGB-sampled) and depth-stencil, composition scale
    gfx::FrameBufferHandle shadow;  // composition scale
    gfx::FrameBufferHandle glow;    // effects scale
    gfx::FrameBufferHandle blur;    // effects scale
    bool dirty = true;
};

class Compositor {
public:
    BufferSet sets[3];  // by render context id
    gfx::BackbufferRatio::Enum fx_ratio = gfx::BackbufferRatio::Half;
    gfx::BackbufferRatio::Enum comp_ratio = gfx::BackbufferRatio::Equal;
    bool views_named = false;  // the 42 renderer views are named once

    Compositor() = default;

    // A changed scale marks every set for rebuilding; the same scale again
    // changes nothing.
    void set_fx_ratio(gfx::BackbufferRatio::Enum ratio);
    void set_comp_ratio(gfx::BackbufferRatio::Enum ratio);
    // (Re)creates the current context's set.
    void create_framebuffers();
    // Clears and ordering of the current context's views; names all 42
    // views the first time it runs.
    void init_views();
    // Targets and rectangles of the current context's fourteen views,
    // rebuilding its buffers first when they are marked.
    void begin_frame();
    // Copies the current context's composition image to the back buffer.
    // Opaque: the colour only, over opaque black, for an image that is drawn
    // with its alpha later (the composition's alpha marks what glows).
    void end_frame(bool opaque = false);
    // Destroys every frame buffer that exists; the handles stay as they were.
    void cleanup();
};

extern Compositor compositor;

// The shadow pass and, while glow is enabled, the glow chain of the current context.
void draw_shadows_and_glow();

// The screen quad: four corners (-1, 1), (1, 1), (-1, -1), (1, -1) and the
// indices 0, 2, 1, 1, 2, 3, covering the whole target in clip space.
extern gfx::VertexBufferHandle g_square_vbuf;
extern gfx::IndexBufferHandle g_square_ibuf;
void create_screen_quad();
void destroy_screen_quad();

// Submits the screen quad on a view with the program, reading `source` on
// stage 0 through `sampler` (an invalid source is passed on as invalid).
void draw_screen_quad(std::uint16_t view, ReloadableProgram* program, gfx::UniformHandle sampler,
                      gfx::TextureHandle source, std::uint64_t state, const char* marker,
                      std::uint32_t stencil = gfx::STENCIL_NONE);

// Render states of the full-screen passes; none tests or writes depth.
constexpr std::uint64_t rgb_state = gfx::STATE_WRITE_RGB;                                           // 0x7
constexpr std::uint64_t rgba_state = gfx::STATE_WRITE_RGB | gfx::STATE_WRITE_A;                     // 0xf
constexpr std::uint64_t multiply_state = gfx::STATE_WRITE_RGB | gfx::STATE_BLEND_MULTIPLY;          // 0x1919007
constexpr std::uint64_t additive_state = gfx::STATE_WRITE_RGB | gfx::STATE_BLEND_ADD;               // 0x2222007
constexpr std::uint64_t alpha_blend_pass_state = gfx::STATE_WRITE_RGB | gfx::STATE_BLEND_ALPHA;     // 0x6565007
// The shadow image darkens only pixels whose stored stencil is not 0 (the floors).
constexpr std::uint32_t shadow_composite_stencil =
    gfx::STENCIL_TEST_NOTEQUAL | gfx::STENCIL_FUNC_REF(0) | gfx::STENCIL_FUNC_RMASK(0xff) |
    gfx::STENCIL_OP_FAIL_S_KEEP | gfx::STENCIL_OP_FAIL_Z_KEEP | gfx::STENCIL_OP_PASS_Z_KEEP;  // 0x1116ff00

// The fade: a flat full-screen colour moving from a start to an end colour.
// The current colour starts opaque black with no fade running, so the
// screen is black until the first fade in.
struct Fade {
    float time = 0;
    float duration = 0;  // 0: no fade running
    float start[4] = {0, 0, 0, 0};
    float current[4] = {0, 0, 0, 1};
    float end[4] = {0, 0, 0, 0};

    // One game step: a finished fade keeps its end colour.
    void step(float dt);
    // On the Main context's wipe pass while the current colour is not clear.
    void draw() const;
};

extern Fade g_fade;

// The wipe: a full-screen pattern covering (rate > 0) or uncovering
// (rate < 0) the screen; factor 0 is clear, 1 fully covered.
struct Wipe {
    float (*curve)(float) = &Wipe::linear;
    float factor = 0;
    float rate = 0;
    gfx::TextureHandle texture;  // the wipe pattern, pack entry 312

    static float linear(float x) { return x; }
    void step(float dt);
    void draw() const;
};

extern Wipe g_wipe;

// Clears any wipe, then fades from opaque black to clear over the seconds
// (only while the screen is not already clear).
void start_fade_in(float seconds);
// Fades from clear to opaque black; a running wipe is left alone.
void start_fade_out(float seconds);
// Covering from clear / uncovering from covered over the seconds; a wipe
// in cancels a running fade.
void bgfx_wipe_out(float seconds, float (*curve)(float));
void bgfx_wipe_in(float seconds, float (*curve)(float));

}  // namespace qar
