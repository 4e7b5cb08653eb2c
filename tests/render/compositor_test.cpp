// The compositor's pass chain, its buffer rebuilding, the fade and the wipe.
#include "render/Compositor.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "render/Material.hpp"
#include "render/RenderContext.hpp"
#include "render/options.hpp"
#include "render/view_state.hpp"
#include "tests/render/render_fixture.hpp"

namespace qar {
namespace {

// Draws per renderer view in the frame just executed.
std::map<int, std::uint32_t> draws_per_view() {
    // Reads the stats of the frame just executed, keeping only views that drew, so the expected
    // maps list only views with draws.
    std::map<int, std::uint32_t> out;
    const gfx::Stats* st = gfx::get_stats();
    for (int i = 0; i < st->num_views; ++i)
        if (st->view_stats[i].num_draw) out[st->view_stats[i].view] = st->view_stats[i].num_draw;
    return out;
}

class CompositorTest : public test::RenderTest {
protected:
    // Each test starts from a 64 by 64 sRGB back buffer, a fresh compositor in the Main context,
    // default fade and wipe, glow and shadows on and the screen quad made; TearDown releases in
    // reverse order.
    void SetUp() override {
        test::RenderTest::SetUp();
        // The view's back buffer: what is written to sRGB targets is encoded.
        gfx::reset(64, 64, gfx::RESET_SRGB_BACKBUFFER);
        compositor = Compositor();
        RenderContext::select(RenderContext::Main);
        g_fade = Fade();
        g_wipe = Wipe();
        g_enable_glow = true;
        g_enable_shadows = true;
        create_screen_quad();
    }
    void TearDown() override {
        compositor.cleanup();
        destroy_screen_quad();
        test::RenderTest::TearDown();
    }

    // A flat colour over part of the target: x from x0 to x1 in clip space.
    void flat(gfx::ViewId view, float x0, float x1, const float rgba[4], std::uint64_t state,
              std::uint32_t stencil = gfx::STENCIL_NONE) {
        // Scales the quad's x by (x1 − x0) / 2 and moves its centre to (x0 + x1) / 2: −1 and 0
        // give the left half of clip space.
        const float m[16] = {(x1 - x0) / 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, (x0 + x1) / 2, 0, 0, 1};
        gfx::set_transform(m);
        // Draws with the fade program, so the colour comes from the fade colour uniform.
        gfx::set_uniform(g_u_fade_color_uniform, rgba);
        draw_screen_quad(view, g_fade_program, gfx::UniformHandle{}, gfx::TextureHandle{}, state, "test", stencil);
    }
};

TEST_F(CompositorTest, ShadowsDarkenOnlyWhereAFloorWroteTheStencil) {
    // Glow is off so only the shadow pass changes these pixels.
    g_enable_glow = false;
    compositor.begin_frame();
    const float red[4] = {1, 0, 0, 1}, grey[4] = {0.5f, 0.5f, 0.5f, 1};
    const std::uint64_t opaque = gfx::STATE_WRITE_RGB | gfx::STATE_WRITE_A | gfx::STATE_WRITE_Z;
    flat(Pass::Objects, -1, 0, red, opaque, floor_stencil);  // a floor on the left
    flat(Pass::Objects, 0, 1, red, opaque, obj_stencil);     // an object on the right
    flat(Pass::Shadows, -1, 1, grey, rgb_state);             // a shadow over both
    draw_shadows_and_glow();
    compositor.end_frame();
    gfx::frame();

    std::vector<std::uint8_t> px;
    std::uint32_t w = 0, h = 0;
    ASSERT_TRUE(gfx::read_back_buffer(px, w, h));
    ASSERT_EQ(w, 64u);
    // Four bytes per pixel, row by row; column 16 lies in the floor's left half and column 48 in
    // the object's right half.
    const auto at = [&](int x, int y) { return &px[(std::size_t(y) * w + std::size_t(x)) * 4]; };
    // sRGB encodes a linear 0.5 as about 188 of 255, inside this window, while an undarkened red
    // stays near 255.
    EXPECT_GT(at(16, 32)[0], 150);  // half the light, encoded for display
    EXPECT_LT(at(16, 32)[0], 220);
    EXPECT_GT(at(48, 32)[0], 250);
    EXPECT_LT(at(48, 32)[1], 5);
    EXPECT_LT(at(16, 32)[1], 5);
}

TEST_F(CompositorTest, GlowChainRunsInViewOrderAndStopsWhenSwitchedOff) {
    for (const bool glow : {true, false}) {
        g_enable_glow = glow;
        compositor.begin_frame();
        draw_shadows_and_glow();
        compositor.end_frame();
        gfx::frame();
        // With glow, six views draw once each; without it only the shadow buffer and the final
        // copy to the back buffer draw.
        const std::map<int, std::uint32_t> expected =
            glow ? std::map<int, std::uint32_t>{{Pass::CompToGlow, 1}, {Pass::ShadowBuffer, 1}, {Pass::GlowToComp, 1},
                                                {Pass::GlowToBlur, 1}, {Pass::Utility, 1}, {Pass::CompToBackBuf, 1}}
                 : std::map<int, std::uint32_t>{{Pass::ShadowBuffer, 1}, {Pass::CompToBackBuf, 1}};
        EXPECT_EQ(draws_per_view(), expected) << "glow " << glow;
        // Executed views come in ascending id: the chain relies on it.
        const gfx::Stats* st = gfx::get_stats();
        // The chain relies on ascending view ids.
        for (int i = 1; i < st->num_views; ++i) EXPECT_LT(st->view_stats[i - 1].view, st->view_stats[i].view);
    }
}

TEST_F(CompositorTest, ViewsAreNamedByPassAndContext) {
    compositor.begin_frame();
    // touch makes the views appear in the stats even though nothing is drawn in them.
    gfx::touch(0);
    gfx::touch(Pass::Wipe);
    gfx::frame();
    const gfx::Stats* st = gfx::get_stats();
    std::map<int, std::string> names;
    for (int i = 0; i < st->num_views; ++i) names[st->view_stats[i].view] = st->view_stats[i].name;
    // In the Main context the view id is the pass id (Objects 0, Wipe 13) and the name is the pass
    // name joined to the context name.
    EXPECT_EQ(names[0], "Objects_Main");
    EXPECT_EQ(names[13], "Wipe_Main");
    EXPECT_STREQ(Pass::name(Pass::GlowingTransparent), "GlowingTransparent");
    EXPECT_STREQ(RenderContext::name(RenderContext::Preview), "Preview");
}

TEST_F(CompositorTest, ScalesRebuildBuffersOnlyWhenTheyChange) {
    compositor.begin_frame();
    const BufferSet before = compositor.sets[0];
    EXPECT_FALSE(before.dirty);

    // Setting the ratios already in effect leaves the built Main set clean; every other set still
    // reports dirty.
    compositor.set_fx_ratio(gfx::BackbufferRatio::Half);  // the value in effect
    compositor.set_comp_ratio(gfx::BackbufferRatio::Equal);
    for (const BufferSet& set : compositor.sets) EXPECT_EQ(&set == &compositor.sets[0], !set.dirty);

    compositor.set_fx_ratio(gfx::BackbufferRatio::Quarter);
    for (const BufferSet& set : compositor.sets) EXPECT_TRUE(set.dirty);
    testing::internal::CaptureStdout();
    compositor.begin_frame();
    const std::string out = testing::internal::GetCapturedStdout();
    // The printed lines are compared exactly, so changing the rebuild log breaks this test.
    EXPECT_EQ(out, "--crfb-- RC=0\nd compbuf\nd shadbuf\n");
    EXPECT_FALSE(compositor.sets[0].dirty);
    // begin_frame rebuilds only the selected context's set.
    EXPECT_TRUE(compositor.sets[RenderContext::Preview].dirty);  // rebuilt at its own next frame
    gfx::frame();
}

TEST_F(CompositorTest, EachContextKeepsItsOwnBuffers) {
    compositor.begin_frame();
    const gfx::FrameBufferHandle main_comp = compositor.sets[0].comp;
    RenderContext::select(RenderContext::Preview);
    // Preview's views sit 28 ids above Main's.
    EXPECT_EQ(RenderContext::offset, 28);
    compositor.begin_frame();
    EXPECT_TRUE(gfx::is_valid(compositor.sets[RenderContext::Preview].comp));
    EXPECT_FALSE(compositor.sets[RenderContext::Preview].comp == main_comp);
    RenderContext::select(RenderContext::Main);
    testing::internal::CaptureStdout();
    // Back in Main nothing is printed and the handle is unchanged, so switching contexts rebuilds
    // nothing.
    compositor.begin_frame();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(compositor.sets[0].comp == main_comp);
    gfx::frame();
}

// Called before any begin_frame, end_frame only prints the message and issues no draw.
TEST_F(CompositorTest, EndFrameWithoutBuffersCopiesNothing) {
    testing::internal::CaptureStdout();
    compositor.end_frame();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "end_frame: no framebuffer\n");
    gfx::frame();
    EXPECT_EQ(gfx::get_stats()->num_draw, 0u);
}

// ---------------------------------------------------------------- fade, wipe

constexpr float step = 1.0f / 60;

// Runs one frame drawing only the fade; the fade draws into the Wipe view, and operator[] yields 0
// when that view drew nothing.
int fade_draws() {
    compositor.begin_frame();
    g_fade.draw();
    gfx::frame();
    return int(draws_per_view()[Pass::Wipe]);
}

TEST_F(CompositorTest, TheScreenIsBlackUntilTheFirstFadeIn) {
    // Alpha 1 means the screen starts black.
    EXPECT_EQ(g_fade.current[3], 1.0f);
    EXPECT_EQ(fade_draws(), 1);
    start_fade_in(1);
    for (int i = 0; i < 60; ++i) g_fade.step(step);
    EXPECT_GT(g_fade.current[3], 0.0f) << "single-precision steps reach the end one step late";
    EXPECT_EQ(fade_draws(), 1);
    g_fade.step(step);
    // The 61st step lands exactly on 0 and the fade stops drawing.
    EXPECT_EQ(g_fade.current[3], 0.0f);
    EXPECT_EQ(fade_draws(), 0);
    for (int i = 0; i < 10; ++i) g_fade.step(step);  // a finished fade keeps its end colour
    EXPECT_EQ(g_fade.current[3], 0.0f);

    bgfx_wipe_out(0.5f, &Wipe::linear);
    g_wipe.step(step);
    // Starting a fade in when already clear leaves the alpha at 0 but resets the wipe's factor and
    // rate.
    start_fade_in(1);  // already clear: the fade stays, the wipe is cleared
    EXPECT_EQ(g_fade.current[3], 0.0f);
    EXPECT_EQ(g_wipe.factor, 0.0f);
    EXPECT_EQ(g_wipe.rate, 0.0f);
}

TEST_F(CompositorTest, FadeInAfterAHalfFadeOutRestartsFromOpaque) {
    start_fade_in(1);
    for (int i = 0; i < 61; ++i) g_fade.step(step);
    start_fade_out(1);
    for (int i = 0; i < 30; ++i) g_fade.step(step);
    EXPECT_NEAR(g_fade.current[3], 0.5f, 1e-4);
    // The fade in restarts from alpha 1, not from the 0.5 reached, and drops by 1/60 per step: one
    // step later it is 59/60.
    start_fade_in(1);
    EXPECT_EQ(g_fade.current[3], 1.0f);
    g_fade.step(step);
    EXPECT_NEAR(g_fade.current[3], 59.0f / 60, 1e-5);
}

// A curve that covers nothing at any factor.
float never(float) { return 0; }

TEST_F(CompositorTest, WipesCoverAndUncoverInTheirTime) {
    bgfx_wipe_out(0.5f, &Wipe::linear);
    // 0.5 s at 60 steps a second is 30 steps: after 29 the wipe is still short of covered, and the
    // 30th reaches exactly 1 with the rate set to 0.
    for (int i = 0; i < 29; ++i) g_wipe.step(step);
    EXPECT_LT(g_wipe.factor, 1.0f);
    g_wipe.step(step);
    EXPECT_EQ(g_wipe.factor, 1.0f);
    EXPECT_EQ(g_wipe.rate, 0.0f);
    for (int i = 0; i < 100; ++i) g_wipe.step(step);
    EXPECT_EQ(g_wipe.factor, 1.0f);  // stays covered

    start_fade_out(1);  // a fade out leaves the wipe alone...
    EXPECT_EQ(g_wipe.factor, 1.0f);
    bgfx_wipe_in(0.5f, &Wipe::linear);  // ...and a wipe in cancels the fade
    EXPECT_EQ(g_fade.duration, 0.0f);
    EXPECT_EQ(g_fade.current[3], 0.0f);
    for (int i = 0; i < 29; ++i) g_wipe.step(step);
    EXPECT_GT(g_wipe.factor, 0.0f);
    g_wipe.step(step);
    EXPECT_EQ(g_wipe.factor, 0.0f);
}

TEST_F(CompositorTest, AWipeDrawsOnlyWhatItsCurveShows) {
    // The factor is the same for both curves, so only the curve's value decides whether the wipe
    // draws.
    g_wipe.factor = 0.5f;
    for (auto [curve, draws] : {std::pair{&Wipe::linear, 1u}, std::pair{&never, 0u}}) {
        g_wipe.curve = curve;
        compositor.begin_frame();
        g_wipe.draw();
        gfx::frame();
        EXPECT_EQ(draws_per_view()[Pass::Wipe], draws);
    }
}

}  // namespace
}  // namespace qar
