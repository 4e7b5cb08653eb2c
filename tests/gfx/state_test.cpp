// Render-state and stencil words drawn over known destinations.
#include "tests/gfx/gfx_fixture.hpp"

#include <algorithm>
#include <cmath>

namespace qar::gfx::test {
namespace {

// The words the renderer stores as plain numbers must be these flag sums.
static_assert(STATE_DEFAULT == 0x10000500000001full);
// The word table below uses these literals, so these checks tie each one to the flag sum it stands
// for: 0x1919007 is the "multiply" entry and the shadow draw in the stencil test.
static_assert((STATE_WRITE_RGB | STATE_BLEND_FUNC(STATE_BLEND_DST_COLOR, STATE_BLEND_ZERO)) == 0x1919007);
static_assert((STATE_WRITE_RGB | STATE_BLEND_ALPHA) == 0x6565007);
static_assert((STATE_WRITE_RGB | STATE_WRITE_A | STATE_BLEND_ADD |
               STATE_BLEND_EQUATION_SEPARATE(STATE_BLEND_EQUATION_MIN, STATE_BLEND_EQUATION_ADD)) == 0x3222200f);
static_assert((STATE_WRITE_RGB | STATE_WRITE_A | STATE_DEPTH_TEST_LESS |
               STATE_BLEND_FUNC_SEPARATE(STATE_BLEND_ONE, STATE_BLEND_ONE, STATE_BLEND_ONE, STATE_BLEND_ZERO)) ==
              0x122201f);
static_assert((STATE_DEFAULT | STATE_PT_LINES) == 0x10200500000001full);
// This sum is the floor_stencil word used below; obj_stencil is the same word with 0 in the low
// byte, which the STENCIL_FUNC_REF(1) term shows holds the reference value.
static_assert((STENCIL_TEST_ALWAYS | STENCIL_FUNC_REF(1) | STENCIL_FUNC_RMASK(0xff) | STENCIL_OP_FAIL_S_KEEP |
               STENCIL_OP_FAIL_Z_KEEP | STENCIL_OP_PASS_Z_REPLACE) == 0x2118ff01);
// This sum is the shadow_stencil word: it passes only where the stored stencil is not 0, and it
// keeps the stencil on every outcome.
static_assert((STENCIL_TEST_NOTEQUAL | STENCIL_FUNC_RMASK(0xff) | STENCIL_OP_FAIL_S_KEEP | STENCIL_OP_FAIL_Z_KEEP |
               STENCIL_OP_PASS_Z_KEEP) == 0x1116ff00);

using F4 = std::array<double, 4>;

// What blending computes for one state word, on the CPU.
Rgba reference(std::uint64_t state, Rgba src_b, Rgba dst_b) {
    // Bytes become 0..1 values, as the GPU sees 8-bit unorm channels; for example, 128 becomes
    // about 0.502.
    const F4 src = {src_b[0] / 255.0, src_b[1] / 255.0, src_b[2] / 255.0, src_b[3] / 255.0};
    const F4 dst = {dst_b[0] / 255.0, dst_b[1] / 255.0, dst_b[2] / 255.0, dst_b[3] / 255.0};
    F4 out = src;
    // A word with no blend bits, such as "copy rgb" (0x7), leaves out stays equal to the source,
    // and only the write mask below applies.
    const std::uint64_t blend = (state & STATE_BLEND_MASK) >> STATE_BLEND_SHIFT;
    if (blend) {
        // Each case maps a 4-bit factor code to its value for one channel. An unknown code fails
        // the test and counts as 0, so the remaining channels are still checked.
        auto factor = [&](std::uint64_t code, int ch) -> double {
            switch (code) {
                case 1: return 0;
                case 2: return 1;
                case 3: return src[std::size_t(ch)];
                case 4: return 1 - src[std::size_t(ch)];
                case 5: return src[3];
                case 6: return 1 - src[3];
                case 7: return dst[3];
                case 8: return 1 - dst[3];
                case 9: return dst[std::size_t(ch)];
                case 10: return 1 - dst[std::size_t(ch)];
                default: ADD_FAILURE() << "factor " << code; return 0;
            }
        };
        // The low 3 bits of the equation field drive the colour channels and the next 3 bits drive
        // alpha, so a separate equation can give min on colour and add on alpha.
        const std::uint64_t eq = (state & STATE_BLEND_EQUATION_MASK) >> STATE_BLEND_EQUATION_SHIFT;
        for (int ch = 0; ch < 4; ++ch) {
            const bool alpha = ch == 3;
            // Colour takes its source and destination factors from the low two nibbles of the
            // blend field, and alpha takes them from the next two.
            const std::uint64_t sf = (blend >> (alpha ? 8 : 0)) & 0xf, df = (blend >> (alpha ? 12 : 4)) & 0xf;
            const std::uint64_t e = alpha ? (eq >> 3) & 7 : eq & 7;
            const double s = src[std::size_t(ch)], d = dst[std::size_t(ch)];
            double v = 0;
            // Only add (0), min (3) and max (4) are modelled. Min and max ignore the factors, as
            // the GPU does.
            switch (e) {
                case 0: v = s * factor(sf, ch) + d * factor(df, ch); break;
                case 3: v = std::min(s, d); break;
                case 4: v = std::max(s, d); break;
                default: ADD_FAILURE() << "equation " << e;
            }
            // The clamp copies an 8-bit target's saturation: with additive blending, s = 0.8 and d
            // = 0.4 give 1.2, which is stored as 255.
            out[std::size_t(ch)] = std::clamp(v, 0.0, 1.0);
        }
    }
    // A channel outside the write mask keeps its destination byte. "copy rgb" over a destination
    // with alpha 200 therefore leaves alpha at 200.
    const bool write[4] = {bool(state & STATE_WRITE_R), bool(state & STATE_WRITE_G), bool(state & STATE_WRITE_B),
                           bool(state & STATE_WRITE_A)};
    Rgba r;
    // The rounding can differ from the GPU by one step, for example at 127.5; near absorbs that.
    for (int ch = 0; ch < 4; ++ch)
        r[std::size_t(ch)] = write[ch] ? int(std::lround(out[std::size_t(ch)] * 255)) : dst_b[std::size_t(ch)];
    return r;
}

// name appears only in failure messages, so the test can tell which word failed.
struct Word {
    const char* name;
    std::uint64_t state;
};

// Each literal is drawn over every destination with every source. The last bytes show that some
// words also carry depth and other bits, which these single full-screen draws leave out.
constexpr Word words[] = {
    {"copy rgb", 0x7},
    {"copy rgba", 0xf},
    {"multiply", 0x1919007},
    {"additive", 0x2222007},
    {"alpha blend", 0x6565007},
    {"default", 0x10000500000001f},
    {"shadow: min colour, add alpha", 0x3222200f},
    {"teleport: add colour, source alpha", 0x122201f},
    {"transparent", 0x6565017},
    {"additive glow", 0x2222017},
    {"laser: add colour, zero alpha", 0x100112201f},
    {"grill: copy colour, zero alpha", 0x500111201f},
    {"opaque without depth write", 0x17},
    {"premultiplied over", 0x626200f},
};

using States = GfxTest;

// That makes 14 words × 2 destinations × 2 sources, so 56 frames, each checked at the centre
// pixel.
TEST_F(States, EachWordBlendsLikeTheCpuReference) {
    // Both destination alphas are well below 255 (200 and 40), so factors that use destination
    // alpha give visibly different results.
    const Rgba dsts[] = {{60, 120, 180, 200}, {250, 10, 128, 40}};
    const Rgba srcs[] = {{200, 100, 50, 96}, {30, 240, 128, 230}};
    view_on_back_buffer(0, CLEAR_COLOR | CLEAR_DEPTH);
    for (const Word& w : words) {
        for (const Rgba& dst : dsts) {
            for (const Rgba& src : srcs) {
                // Every frame starts again from the chosen destination colour and depth 1.0, so a
                // draw never sees the result of the one before it.
                set_view_clear(0, CLEAR_COLOR | CLEAR_DEPTH, pack(dst), 1.0f);
                draw_full(0, src, w.state);
                frame();
                read();
                EXPECT_TRUE(near(at(W / 2, H / 2), reference(w.state, src, dst))) << w.name;
            }
        }
    }
}

TEST_F(States, DepthTestLessAndDepthWrite) {
    const Rgba back = {0, 0, 0, 255}, near_c = {255, 0, 0, 255}, far_c = {0, 255, 0, 255};
    view_on_back_buffer(0, CLEAR_COLOR | CLEAR_DEPTH, back);
    // With depth write: a farther quad drawn later is hidden; a nearer one shows.
    draw_quad(0, near_c, STATE_DEFAULT, place(1, 1, 0, 0, -0.5f));
    // Depth 0.5 is behind the red quad's -0.5, so with less-than testing this later draw fails
    // everywhere.
    draw_quad(0, far_c, STATE_DEFAULT, place(1, 1, 0, 0, 0.5f));
    // This quad covers only the right half and is nearest, so the right half turns blue while the
    // left half stays red.
    draw_quad(0, {0, 0, 255, 255}, STATE_DEFAULT, place(0.5f, 1, 0.5f, 0, -0.9f));
    frame();
    read();
    EXPECT_TRUE(near(at(4, 4), near_c));
    EXPECT_TRUE(near(at(W - 4, 4), {0, 0, 255, 255}));
    // Without depth write (0x17) the first quad leaves the depth alone.
    draw_quad(0, near_c, 0x17, place(1, 1, 0, 0, -0.5f));
    draw_quad(0, far_c, 0x17, place(1, 1, 0, 0, 0.5f));
    frame();
    read();
    EXPECT_TRUE(near(at(4, 4), far_c));
}

TEST_F(States, CullClockwiseDropsTrianglesClockwiseOnScreen) {
    // In clip space with y up, going from bottom-left to top-left and then to bottom-middle turns
    // clockwise on screen.
    const PosVertex cw[3] = {{-1, -1, 0}, {-1, 1, 0}, {0, -1, 0}};  // left half, clockwise
    const PosVertex ccw[3] = {{0, -1, 0}, {1, -1, 0}, {1, 1, 0}};   // right half, counter-clockwise
    VertexBufferHandle vb_cw = create_vertex_buffer(copy(cw, sizeof cw), pos_layout());
    VertexBufferHandle vb_ccw = create_vertex_buffer(copy(ccw, sizeof ccw), pos_layout());
    const Rgba white = {255, 255, 255, 255}, black = {0, 0, 0, 255};
    struct Case {
        std::uint64_t cull;
        bool cw_drawn, ccw_drawn;
    } cases[] = {{STATE_CULL_CW, false, true}, {STATE_CULL_CCW, true, false}, {0, true, true}};
    view_on_back_buffer(0, CLEAR_COLOR, black);
    for (const Case& c : cases) {
        for (VertexBufferHandle vb : {vb_cw, vb_ccw}) {
            const auto col = unit(white);
            set_uniform(u_color, col.data());
            set_vertex_buffer(0, vb);
            set_state(STATE_WRITE_RGB | STATE_WRITE_A | c.cull);
            submit(0, flat);
        }
        frame();
        read();
        // Both triangles are widest at y = -1, so the probes sit near the bottom rows; at() counts
        // rows from the top.
        EXPECT_TRUE(near(at(2, H - 3), c.cw_drawn ? white : black)) << "cull " << std::hex << c.cull;
        EXPECT_TRUE(near(at(W - 2, H - 3), c.ccw_drawn ? white : black)) << "cull " << std::hex << c.cull;
    }
}

TEST_F(States, LinesFromTransientVertices) {
    view_on_back_buffer(0, CLEAR_COLOR | CLEAR_DEPTH, {0, 0, 0, 255});
    const VertexLayout layout = pos_layout();
    // Checks that there is room for two vertices before allocating, so alloc cannot return a
    // smaller buffer than asked.
    ASSERT_EQ(get_avail_transient_vertex_buffer(2, layout), 2u);
    TransientVertexBuffer tvb;
    alloc_transient_vertex_buffer(&tvb, 2, layout);
    // The size is 2 vertices of 3 floats at 4 bytes each.
    ASSERT_EQ(tvb.size, 24u);
    // A horizontal line through the middle of row 16 (y = -1/32 in clip space).
    const PosVertex line[2] = {{-1, -1.0f / 32, 0}, {1, -1.0f / 32, 0}};
    std::memcpy(tvb.data, line, sizeof line);
    const auto c = unit({255, 255, 0, 255});
    set_uniform(u_color, c.data());
    set_vertex_buffer(0, &tvb);
    set_state(STATE_DEFAULT | STATE_PT_LINES);
    submit(0, flat);
    frame();
    read();
    EXPECT_TRUE(near(at(10, 16), {255, 255, 0, 255}));
    // A row four pixels away must keep the clear colour, which shows that a line was drawn and not
    // a filled area.
    EXPECT_TRUE(near(at(10, 12), {0, 0, 0, 255}));
}

// Objects write stencil 0 and floors 1 where they pass the depth test; the
// shadow multiply (stencil not equal 0) then darkens exactly the pixels
// where a floor is the nearest surface.
TEST_F(States, StencilWordsMarkFloorsForTheShadowMultiply) {
    constexpr std::uint32_t obj_stencil = 0x2118ff00, floor_stencil = 0x2118ff01, shadow_stencil = 0x1116ff00;
    const Rgba floor = {100, 100, 100, 255}, object = {200, 0, 0, 255}, grey = {128, 128, 128, 255};
    view_on_back_buffer(0, CLEAR_COLOR | CLEAR_DEPTH | CLEAR_STENCIL, {0, 0, 0, 255});
    // View 4 has no clear, and it runs after view 0 in the same frame, so it sees the stencil that
    // view 0 wrote.
    view_on_back_buffer(4);
    draw_quad(0, floor, STATE_DEFAULT, place(1, 1, 0, 0, 0.0f), floor_stencil);
    draw_quad(0, object, STATE_DEFAULT, place(0.5f, 1, 0.5f, 0, -0.5f), obj_stencil);      // right half, nearer
    // This object lies behind the floor (0.5 > 0), fails the depth test, and so leaves the floor's
    // stencil of 1.
    draw_quad(0, object, STATE_DEFAULT, place(0.5f, 0.5f, -0.5f, 0.5f, 0.5f), obj_stencil);  // top left, behind
    draw_quad(4, grey, 0x1919007, identity_matrix(), shadow_stencil);
    frame();
    read();
    // The multiply scales the floor's 100 by the grey's 128/255, giving 50.2, which rounds to 50.
    const int dark = int(std::lround(100 * 128 / 255.0));
    EXPECT_TRUE(near(at(4, H - 4), {dark, dark, dark, 255}));  // floor
    EXPECT_TRUE(near(at(4, 4), {dark, dark, dark, 255}));      // floor in front of the hidden object
    // The nearer object replaced the stencil with 0, so the shadow's not-equal-0 test fails and
    // its colour is kept.
    EXPECT_TRUE(near(at(W - 4, 4), object));                   // object nearest: no shadow
    EXPECT_TRUE(near(at(W - 4, H - 4), object));

    // The floor word applies to front faces only: a back-facing floor leaves the stencil at 0.
    const PosVertex cw[4] = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
    // The vertices are clockwise, so the quad_ib triangles face backwards. With no cull bit set
    // they still draw colour, but they leave the cleared stencil of 0.
    VertexBufferHandle back_vb = create_vertex_buffer(copy(cw, sizeof cw), pos_layout());
    const auto fc = unit(floor);
    set_uniform(u_color, fc.data());
    set_vertex_buffer(0, back_vb);
    set_index_buffer(quad_ib);
    set_state(STATE_WRITE_RGB | STATE_WRITE_A | STATE_WRITE_Z | STATE_DEPTH_TEST_LESS);
    set_stencil(floor_stencil);
    submit(0, flat);
    draw_quad(4, grey, 0x1919007, identity_matrix(), shadow_stencil);
    frame();
    read();
    // Because the stencil stayed 0, the shadow multiply is skipped and the floor keeps its full
    // colour.
    EXPECT_TRUE(near(at(4, H - 4), floor));
}

}  // namespace
}  // namespace qar::gfx::test
