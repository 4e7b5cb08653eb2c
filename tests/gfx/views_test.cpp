// Views: execution order, clearing rules, defaults, ordering modes, stats.
#include "tests/gfx/gfx_fixture.hpp"

#include <cmath>
#include <cstring>

namespace qar::gfx::test {
namespace {

using Views = GfxTest;

TEST_F(Views, StartsHeadlessWithOpenGlCaps) {
    EXPECT_EQ(get_renderer_type(), RendererType::OpenGL);
    EXPECT_STREQ(get_renderer_name(get_renderer_type()), "OpenGL");
    const Caps* caps = get_caps();
    ASSERT_NE(caps, nullptr);
    EXPECT_EQ(caps->supported & 0x2000, 0x2000u);  // instancing, at the bit the capability report tests
    EXPECT_GE(caps->limits.max_views, 42u);
    EXPECT_GE(caps->limits.max_texture_size, 2048u);
    EXPECT_GE(caps->limits.max_fb_attachments, 2u);
    EXPECT_EQ(caps->limits.transient_vb_size, 6u << 20);
    EXPECT_FALSE(init());  // a second init is refused
}

TEST_F(Views, ClearThenTriangleShowsInBackBuffer) {
    view_on_back_buffer(0, CLEAR_COLOR | CLEAR_DEPTH, {10, 20, 30, 255});
    // A triangle over the left half, counter-clockwise on screen.
    const PosVertex tri[3] = {{-1, -1, 0}, {0, -1, 0}, {-1, 1, 0}};
    VertexBufferHandle vb = create_vertex_buffer(copy(tri, sizeof tri), pos_layout());
    const auto c = unit({250, 128, 0, 255});
    set_uniform(u_color, c.data());
    set_vertex_buffer(0, vb);
    set_state(STATE_DEFAULT);
    submit(0, flat);
    frame();
    read();
    ASSERT_EQ(pw, W);
    ASSERT_EQ(ph, H);
    EXPECT_TRUE(near(at(2, H - 3), {250, 128, 0, 255}));      // bottom left, inside
    EXPECT_TRUE(near(at(W - 2, 2), {10, 20, 30, 255}));       // top right, the clear colour
    EXPECT_TRUE(near(at(W / 2 - 4, 2), {10, 20, 30, 255}));   // above the slanted edge
    const Stats* st = get_stats();
    ASSERT_EQ(st->num_views, 1);
    EXPECT_EQ(st->view_stats[0].view, 0);
    EXPECT_EQ(st->view_stats[0].num_draw, 1u);
    EXPECT_EQ(st->num_draw, 1u);
    destroy(vb);
}

TEST_F(Views, ExecuteInAscendingIdWhateverTheOrderOfUse) {
    view_on_back_buffer(2);
    view_on_back_buffer(5);
    view_on_back_buffer(9, CLEAR_COLOR, {0, 0, 255, 255});
    draw_full(5, {255, 0, 0, 255});  // recorded first, runs second
    draw_full(2, {0, 255, 0, 255});
    frame();
    read();
    EXPECT_TRUE(near(at(10, 10), {255, 0, 0, 255}));

    // A later view's clear wipes what an earlier one drew.
    draw_full(5, {255, 0, 0, 255});
    touch(9);
    frame();
    read();
    EXPECT_TRUE(near(at(10, 10), {0, 0, 255, 255}));
    const Stats* st = get_stats();
    ASSERT_EQ(st->num_views, 2);
    EXPECT_EQ(st->view_stats[0].view, 5);
    EXPECT_EQ(st->view_stats[1].view, 9);
    EXPECT_EQ(st->view_stats[1].num_draw, 0u);
}

TEST_F(Views, ClearOnlyWhenTouchedOrDrawnAndSettingsPersist) {
    view_on_back_buffer(0, CLEAR_COLOR, {255, 0, 0, 255});
    touch(0);
    frame();
    read();
    ASSERT_TRUE(near(at(1, 1), {255, 0, 0, 255}));

    set_view_clear(0, CLEAR_COLOR, pack({0, 255, 0, 255}));
    frame();  // neither touched nor drawn to: no clear
    read();
    EXPECT_TRUE(near(at(1, 1), {255, 0, 0, 255}));

    touch(0);  // the green clear set two frames ago still holds
    frame();
    read();
    EXPECT_TRUE(near(at(1, 1), {0, 255, 0, 255}));

    // A draw alone makes the view clear too.
    set_view_clear(0, CLEAR_COLOR, pack({0, 0, 255, 255}));
    draw_quad(0, {255, 255, 255, 255}, STATE_WRITE_RGB | STATE_WRITE_A, place(0.1f, 0.1f, -0.9f, -0.9f));
    frame();
    read();
    EXPECT_TRUE(near(at(W - 1, 0), {0, 0, 255, 255}));
}

TEST_F(Views, UnconfiguredViewDrawsNothingAndDefaultsToIdentityTransforms) {
    view_on_back_buffer(0, CLEAR_COLOR, {0, 0, 0, 255});
    touch(0);
    frame();
    set_view_clear(7, CLEAR_COLOR, pack({255, 255, 255, 255}));  // but no rectangle
    draw_full(7, {255, 0, 0, 255});
    // View 3 has a rectangle but no transform: identity view and projection.
    view_on_back_buffer(3);
    draw_quad(3, {0, 255, 0, 255}, STATE_WRITE_RGB | STATE_WRITE_A, place(0.5f, 1.0f, 0.5f, 0.0f));
    frame();
    read();
    EXPECT_TRUE(near(at(2, 2), {0, 0, 0, 255}));
    EXPECT_TRUE(near(at(W - 2, 2), {0, 255, 0, 255}));
    const Stats* st = get_stats();
    ASSERT_EQ(st->num_views, 1);
    EXPECT_EQ(st->view_stats[0].view, 3);
}

TEST_F(Views, RectanglesCountFromTheTopLeft) {
    view_on_back_buffer(0, CLEAR_COLOR, {0, 0, 0, 255});
    touch(0);
    set_view_rect(1, 4, 2, 8, 6);
    set_view_clear(1, CLEAR_COLOR, pack({255, 255, 0, 255}));
    touch(1);
    frame();
    read();
    EXPECT_TRUE(near(at(4, 2), {255, 255, 0, 255}));
    EXPECT_TRUE(near(at(11, 7), {255, 255, 0, 255}));
    EXPECT_TRUE(near(at(12, 7), {0, 0, 0, 255}));
    EXPECT_TRUE(near(at(4, 8), {0, 0, 0, 255}));
    EXPECT_TRUE(near(at(3, 2), {0, 0, 0, 255}));
}

// Two half-transparent quads: depth 5 submitted before depth 1. Sorted views
// run depth 1 first; sequential views keep the order of submission.
TEST_F(Views, SortedByDepthThenSubmissionSequentialAsSubmitted) {
    const Rgba red = {255, 0, 0, 128}, blue = {0, 0, 255, 128};
    auto blend = [](Rgba dst, Rgba src) {
        Rgba out;
        for (int i = 0; i < 3; ++i)
            out[std::size_t(i)] =
                int(std::lround(src[std::size_t(i)] * (src[3] / 255.0) + dst[std::size_t(i)] * (1 - src[3] / 255.0)));
        out[3] = 255;
        return out;
    };
    const Rgba black = {0, 0, 0, 255};
    for (ViewMode::Enum mode : {ViewMode::Default, ViewMode::Sequential}) {
        view_on_back_buffer(0, CLEAR_COLOR, black);
        set_view_mode(0, mode);
        draw_quad(0, red, STATE_WRITE_RGB | STATE_BLEND_ALPHA, identity_matrix(), STENCIL_NONE, 5);
        draw_quad(0, blue, STATE_WRITE_RGB | STATE_BLEND_ALPHA, identity_matrix(), STENCIL_NONE, 1);
        // Equal depths keep their submission order in both modes.
        draw_quad(0, {0, 255, 0, 128}, STATE_WRITE_RGB | STATE_BLEND_ALPHA, place(0.5f, 1, -0.5f, 0), STENCIL_NONE, 9);
        draw_quad(0, {255, 255, 255, 128}, STATE_WRITE_RGB | STATE_BLEND_ALPHA, place(0.5f, 1, -0.5f, 0),
                  STENCIL_NONE, 9);
        frame();
        read();
        const Rgba want = mode == ViewMode::Default ? blend(blend(black, blue), red) : blend(blend(black, red), blue);
        EXPECT_TRUE(near(at(W - 2, H / 2), want)) << "mode " << mode;
        const Rgba left = blend(blend(want, {0, 255, 0, 128}), {255, 255, 255, 128});
        EXPECT_TRUE(near(at(2, H / 2), left)) << "mode " << mode;
    }
}

// The built-in transforms apply the model first, then the view, then the
// projection; u_viewTexel is one over the view rectangle's size.
TEST_F(Views, ViewTransformsAndBuiltInUniforms) {
    view_on_back_buffer(0, CLEAR_COLOR, {0, 0, 0, 255});
    const auto view = place(1, 1, 0.5f, 0);      // move right by a quarter of the screen
    const auto proj = place(1, 0.5f, 0, 0);      // squash to the middle half vertically
    set_view_transform(0, view.data(), proj.data());
    draw_quad(0, {255, 255, 255, 255}, STATE_WRITE_RGB | STATE_WRITE_A, place(0.5f, 1, 0, 0));
    frame();
    read();
    // Model then view: x in [-0.5, 0.5] + 0.5 = [0, 1], the right half; y in [-0.5, 0.5].
    EXPECT_TRUE(near(at(W / 2 + 2, H / 2), {255, 255, 255, 255}));
    EXPECT_TRUE(near(at(W - 2, H / 2), {255, 255, 255, 255}));
    EXPECT_TRUE(near(at(W / 2 - 2, H / 2), {0, 0, 0, 255}));
    EXPECT_TRUE(near(at(W / 2 + 2, 2), {0, 0, 0, 255}));

    // The instanced path builds the same transform from u_viewProj and the instance matrix.
    ProgramHandle instanced = make_program(instanced_vs, varying_fs);
    InstanceDataBuffer idb;
    alloc_instance_data_buffer(&idb, 1, 80);
    const auto model = place(0.5f, 1, 0, 0);
    const float green[4] = {0, 1, 0, 1};
    std::memcpy(idb.data, model.data(), 64);
    std::memcpy(idb.data + 64, green, 16);
    set_vertex_buffer(0, quad_vb);
    set_index_buffer(quad_ib);
    set_instance_data_buffer(&idb);
    set_state(STATE_WRITE_RGB | STATE_WRITE_A);
    submit(0, instanced);
    frame();
    read();
    EXPECT_TRUE(near(at(W / 2 + 2, H / 2), {0, 255, 0, 255}));
    EXPECT_TRUE(near(at(W / 2 - 2, H / 2), {0, 0, 0, 255}));

    const char* texel_fs = R"(#version 330 core
uniform vec4 u_viewTexel;
out vec4 o_color;
void main() { o_color = vec4(u_viewTexel.xy * 10.0, 0.0, 1.0); }
)";
    ProgramHandle texel = make_program(flat_vs, texel_fs);
    set_view_rect(1, 0, 0, 50, 25);
    set_vertex_buffer(0, quad_vb);
    set_index_buffer(quad_ib);
    set_state(STATE_WRITE_RGB | STATE_WRITE_A);
    submit(1, texel);
    frame();
    read();
    EXPECT_TRUE(near(at(5, 5), {51, 102, 0, 255}));  // (10 / 50, 10 / 25)
}

TEST_F(Views, DiscardAndTouchDrawNothing) {
    view_on_back_buffer(0, CLEAR_COLOR, {0, 0, 0, 255});
    const auto c = unit({255, 255, 255, 255});
    set_uniform(u_color, c.data());
    set_vertex_buffer(0, quad_vb);
    set_index_buffer(quad_ib);
    discard();
    submit(0, flat);  // the discarded buffers are gone: nothing to draw
    submit(0, ProgramHandle{});  // an invalid program only touches
    frame();
    read();
    EXPECT_TRUE(near(at(5, 5), {0, 0, 0, 255}));
    EXPECT_EQ(get_stats()->num_draw, 0u);
}

}  // namespace
}  // namespace qar::gfx::test
