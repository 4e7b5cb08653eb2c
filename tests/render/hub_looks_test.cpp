// The shipped hub drawn through the headless view of `qartool render` (the
// game's pack, materials and shaders) and probed by pixel: the sky's stars
// are small round points, each island is one solid whose grass top meets its
// side along a clean rim, and a won level's marker looks unlike an unwon one.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "campaign/OverworldModule.hpp"
#include "campaign/Quest.hpp"
#include "hub/OverworldCanvas.hpp"
#include "tools/qartool/scene_snapshot.hpp"

namespace qar::test {
namespace {

using snapshot::Image;
using overworld::Object;

constexpr int W = 800, H = 450;

float brightness(std::array<int, 4> p) { return float(p[0] + p[1] + p[2]) / 3; }

float distance(std::array<float, 4> a, std::array<float, 4> b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// One renderer for the whole program: the hub keeps what it draws with
// from its first frame on.
class HubLooksTest : public ::testing::Test {
protected:
    static inline std::unique_ptr<snapshot::Scene> scene;
    static inline std::unique_ptr<Quest> quest;

    static void SetUpTestSuite() {
        scene = std::make_unique<snapshot::Scene>(W, H);
        quest = std::make_unique<Quest>();
        scene->show_hub();
    }
    static void TearDownTestSuite() {
        g_static_overworld.quest = nullptr;
        scene.reset();
        quest.reset();
    }
    // Every case starts from a quest with nothing won.
    void SetUp() override {
        quest->level_flags.fill(0);
        g_static_overworld.quest = quest.get();
    }
    void TearDown() override { g_static_overworld.quest = nullptr; }

    // The hub with the ship standing on level `level`'s marker, the camera
    // settled.
    static Image at_level(int level) {
        EXPECT_TRUE(g_static_overworld.teleport(level));
        scene->step(120);
        return scene->draw();
    }

    static const Object& object(std::string_view name) {
        for (const Object& o : g_static_overworld.scene->objects)
            if (o.get_name() == name) return o;
        ADD_FAILURE() << "no object " << name;
        return g_static_overworld.scene->objects.front();
    }

    // The window pixel of a hub point (world units), through the hub's camera
    // of the last frame.
    static std::array<int, 2> pixel_of(float x, float y, float z) {
        const TrackingCamera& camera = static_cast<overworld::RendererCanvas&>(overworld::renderer_canvas()).camera;
        const float p[4] = {x, y, z, 1};
        float v[4] = {}, c[4] = {};
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) v[j] += p[i] * camera.view[4 * i + j];
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) c[j] += v[i] * camera.proj[4 * i + j];
        return {int(std::lround((c[0] / c[3] * 0.5f + 0.5f) * W)), int(std::lround((0.5f - c[1] / c[3] * 0.5f) * H))};
    }
};

// A star is a connected group of pixels clearly brighter than the sky.
struct Star {
    int width = 0, height = 0;
    int core = 0;  // pixels at three quarters of the star's peak or more
};

std::vector<Star> stars_in(const Image& image, int x0, int y0, int x1, int y1) {
    std::vector<float> lum;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) lum.push_back(brightness(image.at(x, y)));
    std::vector<float> sorted = lum;
    std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(sorted.size() / 2), sorted.end());
    const float sky = sorted[sorted.size() / 2];
    const int w = x1 - x0, h = y1 - y0;
    auto lit = [&](int x, int y) { return lum[std::size_t(y * w + x)] > sky + 25; };
    std::vector<bool> seen(lum.size());
    std::vector<Star> stars;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!lit(x, y) || seen[std::size_t(y * w + x)]) continue;
            std::vector<std::pair<int, int>> group, todo{{x, y}};
            seen[std::size_t(y * w + x)] = true;
            while (!todo.empty()) {
                const auto [px, py] = todo.back();
                todo.pop_back();
                group.emplace_back(px, py);
                for (const auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    const int qx = px + dx, qy = py + dy;
                    if (qx < 0 || qy < 0 || qx >= w || qy >= h || !lit(qx, qy) || seen[std::size_t(qy * w + qx)])
                        continue;
                    seen[std::size_t(qy * w + qx)] = true;
                    todo.emplace_back(qx, qy);
                }
            }
            int lx = w, hx = 0, ly = h, hy = 0;
            float peak = 0;
            for (const auto [px, py] : group) {
                lx = std::min(lx, px), hx = std::max(hx, px), ly = std::min(ly, py), hy = std::max(hy, py);
                peak = std::max(peak, lum[std::size_t(py * w + px)] - sky);
            }
            Star s{hx - lx + 1, hy - ly + 1, 0};
            for (const auto [px, py] : group) s.core += lum[std::size_t(py * w + px)] - sky >= 0.75f * peak;
            stars.push_back(s);
        }
    return stars;
}

TEST_F(HubLooksTest, StarsAreSmallRoundPoints) {
    const Image image = at_level(1);
    // The sky above and left of the first island, which lies right of the
    // middle and below it.
    const Object& isle = object("Isle0");
    const auto island = pixel_of(isle.x() - isle.matrix[0] / 2, isle.y() + isle.matrix[5] / 2, 0);
    ASSERT_GT(island[0], 160);
    ASSERT_GT(island[1], 100);
    const std::vector<Star> stars = stars_in(image, 0, 0, island[0] - 10, island[1] - 10);
    EXPECT_GE(stars.size(), 20u) << "a sky full of stars";
    for (const Star& s : stars) {
        // A magnified texel is a square block with a flat top; a point of
        // light has a small bright core and fades out round it.
        EXPECT_LE(s.core, 6) << s.width << " x " << s.height << " pixels";
        EXPECT_LE(std::max(s.width, s.height), 10) << s.width << " x " << s.height << " pixels";
    }
}

// Probes across the first island's near and far edges, in columns along the
// middle of each edge.
TEST_F(HubLooksTest, IslandTopMeetsItsSideAlongACleanRim) {
    const Image image = at_level(1);
    const Object& isle = object("Isle0");
    const float half_x = isle.matrix[0] / 2, half_y = isle.matrix[5] / 2;
    const float sky = brightness(image.at(5, H - 5));
    for (float f : {-0.3f, -0.15f, 0.0f, 0.15f, 0.3f}) {
        const float x = isle.x() + f * 2 * half_x;
        SCOPED_TRACE("column at x " + std::to_string(x));
        // Near edge: from the grass just inside the rim down past the rim.
        // Under it the island's side shows, as deep as a cliff of 0.3 units
        // seen from the camera: no gap onto the sky, no dark line between
        // top and side.
        const auto inside = pixel_of(x, isle.y() - half_y + 0.4f, 0);
        const auto cliff = pixel_of(x, isle.y() - half_y, -0.3f);
        auto grass = [&](std::array<int, 4> p) { return p[1] > p[0] && p[1] > p[2]; };
        int rim = inside[1];
        while (rim < cliff[1] && grass(image.at(inside[0], rim))) ++rim;
        EXPECT_GE(cliff[1] - rim, 2) << "the rim at row " << rim << " is not above the cliff's foot";
        for (int k = rim; k < cliff[1]; ++k)
            EXPECT_GT(brightness(image.at(inside[0], k)), sky + 12) << "sky or a dark line under the rim at row " << k;
        // Far edge: grass straight onto the sky, no dark line along it.
        const auto far_inside = pixel_of(x, isle.y() + half_y - 0.4f, 0);
        const auto far_out = pixel_of(x, isle.y() + half_y + 1.0f, 0);
        int fy = far_inside[1];
        while (fy > far_out[1] && grass(image.at(far_inside[0], fy))) --fy;
        EXPECT_LE(std::abs(brightness(image.at(far_inside[0], fy)) - sky), 12)
            << "the pixel past the far rim at row " << fy << " is neither grass nor sky";
    }
}

TEST_F(HubLooksTest, WonMarkerDiffersClearlyFromUnwon) {
    // The marker of level 3, two stops from the ship, unwon and then won.
    const Object& marker = object("3");
    auto cup = [&](const Image& image) {
        const auto p = pixel_of(marker.x(), marker.y(), 0.024f);
        return image.mean(p[0] - 1, p[1] - 1, 3, 3);
    };
    const auto unwon_colour = cup(at_level(1));
    quest->level_flags[3] |= Quest::won;
    const auto won_colour = cup(at_level(1));
    EXPECT_GT(distance(won_colour, unwon_colour), 100) << "won (" << won_colour[0] << ", " << won_colour[1] << ", "
                                                        << won_colour[2] << ") unwon (" << unwon_colour[0] << ", "
                                                        << unwon_colour[1] << ", " << unwon_colour[2] << ")";
    EXPECT_GT(won_colour[0] + won_colour[1] + won_colour[2], unwon_colour[0] + unwon_colour[1] + unwon_colour[2])
        << "a won level's marker is the bright one";
}

}  // namespace
}  // namespace qar::test
