// Cameras and picking: the matrices, the ground pick and the game camera's easing.
#include "render/TrackingCamera.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

#include "shell/system.hpp"

namespace qar {
namespace {

struct Window {
    int w, h;
};

// The aspect is a float division, so 800 by 450 gives about 1.778.
void set_window(Window win) {
    g_window_width = win.w;
    g_window_height = win.h;
    g_window_aspect_ratio = float(win.w) / float(win.h);
}

// A camera tracking a ground point (z 0); update_matrices runs after height and angle are set, so
// view and proj reflect them.
TrackingCamera overhead(float x, float y, float height, float angle = 0) {
    TrackingCamera c;
    const float p[3] = {x, y, 0};
    c.set_track_point(p);
    c.height = height;
    c.angle = angle;
    c.update_matrices();
    return c;
}

// The window pixel (x right, y down) where a world point lands.
std::array<float, 2> to_pixel(const TrackingCamera& c, const std::array<float, 3>& p) {
    // Multiplies by view and then proj with matrices stored column by column (element [column·4 +
    // row]), then divides by w.
    float v[4], clip[4];
    for (int j = 0; j < 4; ++j) v[j] = p[0] * c.view[j] + p[1] * c.view[4 + j] + p[2] * c.view[8 + j] + c.view[12 + j];
    for (int j = 0; j < 4; ++j)
        clip[j] = v[0] * c.proj[j] + v[1] * c.proj[4 + j] + v[2] * c.proj[8 + j] + v[3] * c.proj[12 + j];
    const float nx = clip[0] / clip[3], ny = clip[1] / clip[3];
    // Maps NDC to pixels with y flipped: with a height of 450, ny 0 lands on row 224, which is why
    // the tests pick the centre at height / 2 − 1.
    return {(nx + 1) / 2 * float(g_window_width), float(g_window_height) - 1 - (ny + 1) / 2 * float(g_window_height)};
}

// g_skew is global and read when matrices are built, so each test starts at 0.3 and puts it back
// afterwards.
class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_window({800, 450});
        g_skew = 0.3f;
    }
    void TearDown() override { g_skew = 0.3f; }
};

// For every skew and height, the pixel at (400, 224) picks exactly the tracked point, so neither
// skew nor height shifts the centre ray.
TEST_F(CameraTest, CentrePixelPicksTheTrackedPointForAnyHeightAndSkew) {
    for (float skew : {0.0f, 0.3f, 1.0f}) {
        for (float height : {7.61f, 8.0f, 20.0f}) {
            g_skew = skew;
            const TrackingCamera c = overhead(12.25f, -3.5f, height);
            float out[2] = {};
            ASSERT_TRUE(pick(c, g_window_width / 2, g_window_height / 2 - 1, out));
            EXPECT_FLOAT_EQ(out[0], 12.25f) << "skew " << skew << " height " << height;
            EXPECT_FLOAT_EQ(out[1], -3.5f) << "skew " << skew << " height " << height;
        }
    }
}

TEST_F(CameraTest, PickedGroundPointProjectsBackOntoItsPixel) {
    const TrackingCamera c = overhead(4, 7, 7.61f);
    // Corners and interior pixels are picked, then projected back with to_pixel; landing within
    // 0.01 pixel shows pick inverts the same view and projection.
    for (auto [x, y] : {std::array{0, 0}, std::array{799, 449}, std::array{100, 300}, std::array{650, 20}}) {
        float out[2];
        ASSERT_TRUE(pick(c, x, y, out));
        const auto px = to_pixel(c, {out[0], out[1], 0});
        EXPECT_NEAR(px[0], float(x), 0.01f) << x << "," << y;
        EXPECT_NEAR(px[1], float(y), 0.01f) << x << "," << y;
    }
}

// proj[5] / proj[0] is the aspect in use: a square window is raised to 4/3, 3440 by 1440 (about
// 2.39) is lowered to 16/9, and 1.5 passes unchanged.
TEST_F(CameraTest, AspectIsClampedToFourThirdsUpToSixteenNinths) {
    const struct {
        Window window;
        float aspect;
    } cases[] = {
        {{1000, 1000}, 4.0f / 3.0f},
        {{3440, 1440}, 16.0f / 9.0f},
        {{800, 450}, 16.0f / 9.0f},
        {{1500, 1000}, 1.5f},
    };
    for (const auto& c : cases) {
        set_window(c.window);
        const TrackingCamera cam = overhead(0, 0, 7.61f);
        EXPECT_FLOAT_EQ(cam.proj[5] / cam.proj[0], c.aspect) << c.window.w << "x" << c.window.h;
        // The vertical scale stays 1/tan(32°) whatever the window, so only the horizontal scale
        // follows the aspect.
        EXPECT_FLOAT_EQ(cam.proj[5], 1.0f / std::tan(32.0f * std::numbers::pi_v<float> / 180.0f));
    }
}

TEST_F(CameraTest, DepthRunsFromZeroAtTheNearPlaneToOneAtTheFar) {
    const TrackingCamera c = overhead(0, 0, 7.61f);
    for (auto [z, depth] : {std::array{-0.1f, 0.0f}, std::array{-100.0f, 1.0f}}) {
        // Only proj's z and w rows matter for a point on the axis: a view-space z of −0.1 maps to
        // depth 0 and −100 to depth 1.
        const float clip_z = z * c.proj[10] + c.proj[14], clip_w = z * c.proj[11] + c.proj[15];
        EXPECT_NEAR(clip_z / clip_w, depth, 1e-5f);
    }
}

TEST_F(CameraTest, ScreenDirectionsFollowTheAngleAndSkewLiftsOnlyRaisedPoints) {
    const float centre_x = float(g_window_width) / 2;
    {
        const TrackingCamera c = overhead(0, 0, 7.61f);
        const auto north = to_pixel(c, {0, 1, 0}), east = to_pixel(c, {1, 0, 0});
        EXPECT_LT(north[1], float(g_window_height) / 2 - 10);  // north at the top
        EXPECT_NEAR(north[0], centre_x, 0.5f);
        EXPECT_GT(east[0], centre_x + 10);  // east at the right
    }
    {
        const TrackingCamera c = overhead(0, 0, 7.61f, std::numbers::pi_v<float> / 2);
        const auto east = to_pixel(c, {1, 0, 0});
        EXPECT_LT(east[1], float(g_window_height) / 2 - 10);  // east at the top
        EXPECT_NEAR(east[0], centre_x, 0.5f);
    }
    {
        // Each camera keeps the skew in force at its own update_matrices, so the two are built
        // under different settings.
        g_skew = 0;
        const TrackingCamera plain = overhead(0, 0, 7.61f);
        g_skew = 0.3f;
        const TrackingCamera skewed = overhead(0, 0, 7.61f);
        const auto ground_plain = to_pixel(plain, {1, 1, 0}), ground_skewed = to_pixel(skewed, {1, 1, 0});
        // Ground points (z 0) land on the same pixel with or without skew; only the raised point
        // moves.
        EXPECT_NEAR(ground_plain[0], ground_skewed[0], 1e-3f);
        EXPECT_NEAR(ground_plain[1], ground_skewed[1], 1e-3f);
        const auto raised_plain = to_pixel(plain, {1, 1, 1}), raised_skewed = to_pixel(skewed, {1, 1, 1});
        EXPECT_LT(raised_skewed[1], raised_plain[1] - 5);  // drawn further toward the top
    }
}

TEST_F(CameraTest, ParallelRayOrNoRayFailsAndLeavesTheOutputAlone) {
    TrackingCamera c = overhead(3, 3, 7.61f);
    // A projection whose rays all lie in the ground plane's direction.
    const float flat[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::copy(flat, flat + 16, c.proj);
    float out[2] = {-7, -9};
    EXPECT_FALSE(pick(c, 10, 10, out));
    EXPECT_FALSE(pick(c, g_window_width / 2, g_window_height / 2 - 1, out));  // zero direction
    const float singular[16] = {};
    std::copy(singular, singular + 16, c.proj);
    EXPECT_FALSE(pick(c, 10, 10, out));
    // The output still holds −7 and −9 after all three failures, so pick writes only when it
    // succeeds.
    EXPECT_EQ(out[0], -7);
    EXPECT_EQ(out[1], -9);
}

TEST_F(CameraTest, GameCameraEasesTowardTheControlledEntityWithoutOvershoot) {
    g_camera = TrackingCamera{};
    g_camera.distance = 3;
    const float start[3] = {0, 0, 0.5f};
    g_camera.set_track_point(start);
    // The entity stands at cell (10, −6), as camera_target shows below, with 4096 units per cell.
    const Coord entity{10 * 4096, -6 * 4096};
    float last_x = 0;
    for (int step = 1; step <= 6; ++step) {
        step_game_camera(1.0f / 60, true, &entity);
        // The x, y and z checks all share one remaining fraction, so the point moves in a straight
        // line from (0, 0, 0.5) toward (10, −6, 0) without passing it.
        const float left = (10 - g_camera.track[0]) / 10;
        EXPECT_GT(g_camera.track[0], last_x);
        EXPECT_LT(g_camera.track[0], 10.0f);
        EXPECT_NEAR((-6 - g_camera.track[1]) / -6, left, 1e-5f);
        EXPECT_NEAR(g_camera.track[2] / 0.5f, left, 1e-5f);
        // At 60 steps a second, the remaining fraction crosses one half between the fifth and
        // sixth frame.
        if (step == 5) {
            EXPECT_GT(left, 0.5f);
        }
        if (step == 6) {
            EXPECT_LT(left, 0.5f);
        }
        last_x = g_camera.track[0];
    }
    // Following replaces the distance of 3 set above with g_follow_distance.
    EXPECT_EQ(g_camera.distance, g_follow_distance);
    EXPECT_FLOAT_EQ(camera_target[0], 10);
    EXPECT_FLOAT_EQ(camera_target[1], -6);

    // Without a controlled entity the last target still pulls.
    const float before = g_camera.track[0];
    // With no entity the target stays (10, −6), so the camera keeps moving toward it.
    step_game_camera(1.0f / 60, true, nullptr);
    EXPECT_GT(g_camera.track[0], before);
    // Suspended (or no map): the tracked point stays.
    const float held[3] = {g_camera.track[0], g_camera.track[1], g_camera.track[2]};
    const Coord elsewhere{0, 0};
    // When not active, the tracked point holds still and the target is not moved to the new
    // entity.
    step_game_camera(1.0f / 60, false, &elsewhere);
    EXPECT_EQ(g_camera.track[0], held[0]);
    EXPECT_EQ(g_camera.track[1], held[1]);
    EXPECT_FLOAT_EQ(camera_target[0], 10);
}

}  // namespace
}  // namespace qar
