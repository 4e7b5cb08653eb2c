#pragma once
// Real scenes drawn through the same headless view as `qartool render` (the
// game's material table, routines, meshes and shaders), and the probes that
// read them: where a world point lands on screen, a cell's colours, and how
// much two pictures of a cell differ.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/Archetype.hpp"
#include "engine/Entity.hpp"
#include "engine/Game.hpp"
#include "engine/Map.hpp"
#include "entities/levels/TextLevel.hpp"
#include "render/TrackingCamera.hpp"
#include "render/view_state.hpp"
#include "tools/qartool/scene_snapshot.hpp"

namespace qar::test {

using snapshot::Image;
using Colour = std::array<float, 3>;


// A level of floor in walls with the player in the middle and the given
// legend rows ("X Floor Drone") placed by the grid's letters.
inline std::string level(const std::vector<std::string>& grid, const std::string& legend) {
    std::string text = "version 17\ntitle Scene\nlegend\n. Floor\n# Wall\nP Floor Player\n" + legend + "grid\n";
    for (const std::string& row : grid) text += row + "\n";
    return text + "end\n";
}

inline float brightness(const std::array<float, 4>& c) { return (c[0] + c[1] + c[2]) / 3; }

// Hue in degrees of a colour.
inline float hue(Colour c) {
    const float mx = std::max({c[0], c[1], c[2]}), mn = std::min({c[0], c[1], c[2]});
    if (mx - mn < 1e-3f) return 0;
    float h;
    if (mx == c[0])
        h = std::fmod((c[1] - c[2]) / (mx - mn), 6.0f);
    else if (mx == c[1])
        h = (c[2] - c[0]) / (mx - mn) + 2;
    else
        h = (c[0] - c[1]) / (mx - mn) + 4;
    h *= 60;
    return h < 0 ? h + 360 : h;
}

inline float hue_distance(float a, float b) {
    const float d = std::fabs(a - b);
    return std::min(d, 360 - d);
}

class SceneTest : public ::testing::Test {
protected:
    std::unique_ptr<snapshot::Scene> scene;
    int width = 480, height = 270;  // a case may draw larger by setting these in its constructor

    void SetUp() override {
        scene = std::make_unique<snapshot::Scene>(width, height);
        // The view fills the cells' noise (floor tones, turns) at random as
        // it starts: every case draws with the same noise, whatever ran before.
        for (int i = 0; i < 64; ++i) g_noisebuf[i] = i;
    }
    void TearDown() override { scene.reset(); }

    // Shows a level at the same moment of the renderer's clock every time,
    // so that scenes are compared at the same point of their animations.
    Image show(const std::string& text, int ticks = 2) {
        g_time = 0;
        scene->show_level("scene", levels::compile_level_bytes(text));
        scene->step(ticks);
        return scene->draw();
    }

    GridRef cell_of(const char* kind) {
        Map* map = scene->game().get_map();
        MapScope scope(map);
        const Entity* e = map->find_one(Archetype::get(kind));
        EXPECT_NE(e, nullptr) << kind;
        return e ? e->get_position().square() : GridRef{0, 0};
    }

    // The window pixel of a world point, through the game camera of the last frame.
    std::array<int, 2> pixel_of(float x, float y, float z = 0) const {
        const float p[4] = {x, y, z, 1};
        float v[4] = {}, c[4] = {};
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) v[j] += p[i] * g_camera.view[4 * i + j];
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) c[j] += v[i] * g_camera.proj[4 * i + j];
        return {int((c[0] / c[3] * 0.5f + 0.5f) * float(width)), int((0.5f - c[1] / c[3] * 0.5f) * float(height))};
    }

    // Mean colour of the middle of a cell (a square of `half` cells around its centre).
    std::array<float, 4> cell_mean(const Image& image, GridRef g, float half = 0.3f, float dx = 0) const {
        const auto a = pixel_of(float(g.x) + dx - half, float(g.y) + half);
        const auto b = pixel_of(float(g.x) + dx + half, float(g.y) - half);
        return image.mean(a[0], a[1], std::max(1, b[0] - a[0]), std::max(1, b[1] - a[1]));
    }

    // The mean colour of the strongly coloured pixels of a cell.
    Colour cell_tint(const Image& image, GridRef g) const {
        const auto a = pixel_of(float(g.x) - 0.45f, float(g.y) + 0.45f);
        const auto b = pixel_of(float(g.x) + 0.45f, float(g.y) - 0.45f);
        Colour sum{};
        int n = 0;
        for (int y = a[1]; y < b[1]; ++y)
            for (int x = a[0]; x < b[0]; ++x) {
                const auto p = image.at(x, y);
                const int mx = std::max({p[0], p[1], p[2]}), mn = std::min({p[0], p[1], p[2]});
                if (mx < 40 || mx - mn < 0.35f * float(mx)) continue;
                for (int k = 0; k < 3; ++k) sum[std::size_t(k)] += float(p[std::size_t(k)]);
                ++n;
            }
        if (n) for (float& v : sum) v /= float(n);
        return sum;
    }

    // Mean absolute difference between two images over a cell's square.
    float cell_difference(const Image& a, const Image& b, GridRef g) const {
        const auto p = pixel_of(float(g.x) - 0.45f, float(g.y) + 0.45f);
        const auto q = pixel_of(float(g.x) + 0.45f, float(g.y) - 0.45f);
        double sum = 0;
        int n = 0;
        for (int y = p[1]; y < q[1]; ++y)
            for (int x = p[0]; x < q[0]; ++x) {
                const auto u = a.at(x, y), v = b.at(x, y);
                for (int k = 0; k < 3; ++k) sum += std::abs(u[std::size_t(k)] - v[std::size_t(k)]);
                n += 3;
            }
        return n ? float(sum / n) : 0;
    }
};

}  // namespace qar::test
