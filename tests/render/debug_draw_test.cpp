// Debug lines: segments in their colour at the top transform.
#include "render/DebugDraw.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "render/draw.hpp"
#include "tests/render/render_fixture.hpp"

namespace qar {
namespace {

class DebugDrawTest : public test::RenderTest {
protected:
    std::vector<std::uint8_t> pixels;
    std::uint32_t w = 0, h = 0;

    void SetUp() override {
        test::RenderTest::SetUp();
        DebugDraw::init();
        // View 0 shows x 0..2 and y 1..3 over the whole 64 x 64 back buffer.
        gfx::set_view_rect(0, 0, 0, gfx::BackbufferRatio::Equal);
        gfx::set_view_clear(0, gfx::CLEAR_COLOR | gfx::CLEAR_DEPTH, 0x000000ff, 1.0f, 0);
        const float proj[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.01f, 0, -1, -2, 0, 1};
        gfx::set_view_transform(0, nullptr, proj);
    }

    // Whether any pixel within one of (x, y) (y from the top) is lit red.
    bool lit_near(int x, int y) const {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const std::size_t i = (std::size_t(y + dy) * w + std::size_t(x + dx)) * 4;
                if (pixels[i] > 200 && pixels[i + 1] < 50) return true;
            }
        return false;
    }
};

TEST_F(DebugDrawTest, RectzOutlinesTheSquareAroundItsCentre) {
    float centre[3] = {1, 2, 3}, half[3] = {0.5f, 9, 9}, red[4] = {1, 0, 0, 1};
    DebugDraw::rectz(centre, half, red);
    gfx::frame();
    EXPECT_EQ(gfx::get_stats()->num_draw, 4u);
    ASSERT_TRUE(gfx::read_back_buffer(pixels, w, h));
    ASSERT_EQ(w, 64u);
    // The sides lie at x 0.5 and 1.5 (columns 16 and 48), y 1.5 and 2.5 (rows 48 and 16).
    for (auto [x, y] : {std::pair{16, 32}, std::pair{48, 32}, std::pair{32, 16}, std::pair{32, 48}})
        EXPECT_TRUE(lit_near(x, y)) << x << "," << y;
    for (auto [x, y] : {std::pair{32, 32}, std::pair{6, 6}, std::pair{57, 57}, std::pair{24, 40}})
        EXPECT_FALSE(lit_near(x, y)) << x << "," << y;
}

TEST_F(DebugDrawTest, LinesFollowTheTopTransform) {
    float from[3] = {0, 0, 0}, to[3] = {0, 1, 0}, red[4] = {1, 0, 0, 1};
    s_transform_stack.push();
    s_transform_stack.top()[12] = 1.5f;  // the segment moves to x 1.5
    s_transform_stack.top()[13] = 1.5f;
    DebugDraw::line(from, to, red);
    s_transform_stack.pop();
    gfx::frame();
    ASSERT_TRUE(gfx::read_back_buffer(pixels, w, h));
    EXPECT_TRUE(lit_near(48, 32));
    EXPECT_FALSE(lit_near(16, 32));
}

}  // namespace
}  // namespace qar
