// The terrain around sealed levels: sizes, coverage, the hole, the blur,
// thumbnails' own terrain, the styles, and what is drawn where.
#include "render/surface.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/Archetype.hpp"
#include "engine/Map.hpp"
#include "render/Material.hpp"
#include "render/RenderContext.hpp"
#include "render/Texture.hpp"
#include "render/TrackingCamera.hpp"
#include "render/options.hpp"
#include "render/stars101.hpp"
#include "tests/render/render_fixture.hpp"

namespace qar {
namespace {

using BgfxSurface::info;

// A map whose cells are filled from rows of characters, top row first
// (highest y): '#' wall, '.' floor, 'P' player on a floor, ' ' empty.
struct Level {
    Map map;
    Level(const std::vector<std::string>& rows, GridRef origin = {0, 0})
        : map(GridRef{int(rows[0].size()), int(rows.size())}, origin) {
        MapScope scope(&map);
        const int h = int(rows.size());
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < int(rows[std::size_t(r)].size()); ++x) {
                const char c = rows[std::size_t(r)][std::size_t(x)];
                const GridRef cell{x - origin.x, h - 1 - r - origin.y};
                if (c == '#') Archetype::get("Wall")->spawn(&map, cell);
                if (c == '.' || c == 'P') Archetype::get("Floor")->spawn(&map, cell);
                if (c == 'P') Archetype::get("Player")->spawn(&map, cell);
            }
    }
};

// A filled rectangle of floor with the player in a corner.
std::vector<std::string> filled(int w, int h) {
    std::vector<std::string> rows(std::size_t(h), std::string(std::size_t(w), '.'));
    rows.back()[0] = 'P';
    return rows;
}

// Only the player's cell is covered: a floor closed in by walls in open space.
std::vector<std::string> islet(int w, int h) {
    std::vector<std::string> rows(std::size_t(h), std::string(std::size_t(w), ' '));
    for (int r = h - 3; r < h; ++r) rows[std::size_t(r)].replace(0, 3, "###");
    rows[std::size_t(h - 2)][1] = 'P';
    return rows;
}

class SurfaceTest : public test::RenderTest {
protected:
    // Every chunk's vertices by world position, from the last builds.
    std::map<std::pair<float, float>, float> height_at;

    void SetUp() override {
        test::RenderTest::SetUp();
        g_trivial_textures = true;
        g_enable_backgrounds = true;
        BgfxSurface::init();
        BgfxSurface::chunk_observer = [this](int, int, std::span<const float> v) {
            for (std::size_t i = 0; i + 4 < v.size(); i += 5) height_at[{v[i], v[i + 1]}] = v[i + 2];
        };
        RenderContext::select(RenderContext::Main);
    }
    void TearDown() override {
        BgfxSurface::chunk_observer = nullptr;
        BgfxSurface::cleanup();
        cleanup_textures();
        test::RenderTest::TearDown();
    }
    float h(float x, float y) const {
        const auto it = height_at.find({x, y});
        return it == height_at.end() ? NAN : it->second;
    }
};

TEST_F(SurfaceTest, SizesFollowTheMapAndSmallMapsBlurTwice) {
    Level ten(filled(10, 10));
    BgfxSurface::init(&ten.map, 0, false);
    const BgfxSurface::BuildInfo& in = info();
    ASSERT_TRUE(in.use_surface);
    EXPECT_EQ(in.map_chunks, (GridRef{3, 3}));
    EXPECT_EQ(in.board_size, (GridRef{39, 33}));
    EXPECT_EQ(in.grid_width, 157);
    EXPECT_EQ(in.grid_height, 133);
    EXPECT_EQ(in.blur_passes, 2);
    EXPECT_EQ(in.chunks_built, 9);

    struct Row {
        int w, h, passes;
    };
    for (const Row& r : {Row{50, 50, 2}, Row{51, 50, 1}, Row{80, 80, 1}, Row{81, 80, 0}}) {
        Level big(islet(r.w, r.h));
        BgfxSurface::init(&big.map, 1, false);
        ASSERT_TRUE(info().use_surface) << r.w;
        EXPECT_EQ(info().blur_passes, r.passes) << r.w << "x" << r.h;
    }
    EXPECT_EQ(info().map_chunks, (GridRef{(81 + 12) / 13 + 2, (80 + 10) / 11 + 2}));
}

TEST_F(SurfaceTest, TheHoleRunsJustInsideTheCoveredCells) {
    // Floors on the left, closed by a wall column; the right part is empty.
    // The origin (2, 1) puts index (0, 0) at world cell (-2, -1).
    Level part({"....#     ", "....#     ", "P...#     ", "....#     "}, GridRef{2, 1});
    BgfxSurface::init(&part.map, 0, false);
    ASSERT_TRUE(info().use_surface);
    EXPECT_FLOAT_EQ(h(-2.5f, 0.5f), 0.25f);   // rim: the outline of the covered squares
    EXPECT_FLOAT_EQ(h(-2.25f, 0.75f), -5);    // inside, cut away
    EXPECT_FLOAT_EQ(h(2.5f, 2.0f), 0.25f);    // the wall column's outer edge
    EXPECT_FLOAT_EQ(h(2.25f, 2.0f), -5);
    // An empty cell inside the map keeps the ground: not cut out.
    const float open = h(5.0f, 2.0f);
    EXPECT_GT(open, 0.3f);
    EXPECT_LT(open, 0.4f);
    // The board's first vertex, far from the level: bare ground.
    EXPECT_NEAR(h(-15.5f, -12.5f), (0.8f - 0.25f) * 0.2f + 0.25f, 1e-4);
}

TEST_F(SurfaceTest, UnsealedMapsAndMapsWithoutAPlayerShowNoTerrain) {
    Level ten(filled(10, 10));
    BgfxSurface::init(&ten.map, 0, false);
    ASSERT_TRUE(info().use_surface);
    Level open({"P.. ", "...."});  // an empty cell beside floors
    BgfxSurface::init(&open.map, 0, false);
    EXPECT_FALSE(info().use_surface);
    BgfxSurface::init(&ten.map, 0, false);
    Level nobody({"...", "..."});
    BgfxSurface::init(&nobody.map, 0, false);
    EXPECT_FALSE(info().use_surface);
    BgfxSurface::init(&ten.map, 0, false);
    BgfxSurface::init(&ten.map, -1, false);
    EXPECT_FALSE(info().use_surface);
}

TEST_F(SurfaceTest, ARepeatKeepsTheLastBuildAndBackgroundsOffKeepTheOldTerrain) {
    Level stars(filled(6, 6));
    BgfxSurface::init(&stars.map, -4, false);
    ASSERT_TRUE(info().use_surface);
    EXPECT_TRUE(info().is_stars);
    height_at.clear();
    BgfxSurface::init(&stars.map, -3, false);  // shown again: the starfield stays
    EXPECT_TRUE(info().is_stars);
    EXPECT_EQ(info().map_type, -4);
    EXPECT_TRUE(height_at.empty());  // nothing rebuilt

    g_enable_backgrounds = false;
    Level other(filled(20, 20));
    BgfxSurface::init(&other.map, 2, false);
    EXPECT_TRUE(height_at.empty());
    EXPECT_EQ(info().map_size, (GridRef{6, 6}));  // the old terrain stays in place
    EXPECT_TRUE(info().use_surface);
    g_enable_backgrounds = true;
}

TEST_F(SurfaceTest, ThumbnailsBuildTheirOwnTerrainAroundThePlayer) {
    Level game(filled(8, 8));
    BgfxSurface::init(&game.map, 0, false);
    const BgfxSurface::BuildInfo before = info();

    std::vector<std::string> rows = filled(60, 40);
    rows.back()[0] = '.';
    rows[20][30] = 'P';  // index (30, 19)
    {
        Level thumb(rows);
        testing::internal::CaptureStdout();
        BgfxSurface::init(&thumb.map, 1, true);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("Preview; pcc=[3 2], w0=[2 1], w1=[5 4]"), std::string::npos) << out;
    }  // the thumbnail's map is gone: nothing of the terrain reads it again
    const BgfxSurface::BuildInfo& p = info(true);
    EXPECT_EQ(p.chunks_built, 9);
    EXPECT_EQ(p.blur_passes, 0);
    EXPECT_EQ(p.map_chunks, (GridRef{7, 6}));
    // The game's terrain is as it was.
    EXPECT_EQ(info().map_size, before.map_size);
    EXPECT_EQ(info().chunks_built, before.chunks_built);
    EXPECT_EQ(info().map_type, 0);
}

// Rooms closed in by walls in open space, one every 9 x 7 cells, with the
// player in the room at index (x, y): rims everywhere near the player.
std::vector<std::string> rooms(int w, int h, int px, int py) {
    std::vector<std::string> rows(std::size_t(h), std::string(std::size_t(w), ' '));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int i = x % 9, j = y % 7;
            if (i < 1 || i > 6 || j < 1 || j > 5 || x - i + 6 >= w || y - j + 5 >= h) continue;
            rows[std::size_t(h - 1 - y)][std::size_t(x)] = i == 1 || i == 6 || j == 1 || j == 5 ? '#' : '.';
        }
    rows[std::size_t(h - 1 - py)][std::size_t(px)] = 'P';
    return rows;
}

TEST_F(SurfaceTest, AThumbnailWorksOutItsOwnChunksAloneAndAsTheGameWould) {
    struct Row {
        GridRef player, origin;
    };
    // The player's chunks inside the board, with room walls on their edges,
    // and at the board's first and last corners.
    for (const Row& r : {Row{{29, 37}, {0, 0}}, Row{{104, 37}, {0, 0}}, Row{{2, 2}, {3, 5}}, Row{{200, 149}, {0, 0}}}) {
        Level level(rooms(208, 154, r.player.x, r.player.y), r.origin);
        std::map<std::pair<int, int>, std::vector<float>> chunks;
        BgfxSurface::chunk_observer = [&](int cx, int cy, std::span<const float> v) {
            chunks[{cx, cy}].assign(v.begin(), v.end());
        };
        BgfxSurface::init(&level.map, 1, false);  // large: no blur, as in a thumbnail
        ASSERT_TRUE(info().use_surface);
        ASSERT_EQ(info().blur_passes, 0);
        EXPECT_EQ(info().grid_vertices, std::size_t(info().grid_width) * std::size_t(info().grid_height));
        const auto game = chunks;
        chunks.clear();
        testing::internal::CaptureStdout();
        BgfxSurface::init(&level.map, 1, true);
        testing::internal::GetCapturedStdout();
        EXPECT_LE(info(true).grid_vertices, std::size_t(3 * 52 + 3) * std::size_t(3 * 44 + 3)) << r.player.x;
        EXPECT_EQ(std::size_t(info(true).chunks_built), chunks.size());
        for (const auto& [at, vertices] : chunks)
            EXPECT_EQ(vertices, game.at(at)) << r.player.x << ": chunk " << at.first << "," << at.second;
    }
}

// Draws of one frame, by renderer view.
std::map<int, int> draws_by_view() {
    gfx::frame();
    std::map<int, int> out;
    const gfx::Stats* s = gfx::get_stats();
    for (int i = 0; i < s->num_views; ++i)
        if (s->view_stats[i].num_draw) out[s->view_stats[i].view] = int(s->view_stats[i].num_draw);
    return out;
}

TEST_F(SurfaceTest, DrawsTheChunksAroundTheCameraOpaqueOrFadingIn) {
    for (gfx::ViewId v : {0, 6}) gfx::set_view_rect(v, 0, 0, gfx::BackbufferRatio::Equal);
    Level big(filled(40, 30));
    BgfxSurface::init(&big.map, 0, false);
    const float centre[3] = {20, 15, 0};
    g_camera.set_track_point(centre);
    g_camera.distance = 0;
    g_camera.height = 7.61f;
    BgfxSurface::draw();
    EXPECT_EQ(draws_by_view(), (std::map<int, int>{{0, 9}}));
    const float corner[3] = {-14, -12, 0};  // over the board's first chunk: 2 x 2 around it exist
    g_camera.set_track_point(corner);
    BgfxSurface::draw();
    EXPECT_EQ(draws_by_view(), (std::map<int, int>{{0, 4}}));

    // A level of the fading kind: transparent until the eye passes y1.
    BgfxSurface::set101Range(5, 17);
    BgfxSurface::init(&big.map, -2, false);
    for (float y : {11.0f, 17.0f, 3.0f}) {
        const float at[3] = {20, y, 0};
        g_camera.set_track_point(at);
        BgfxSurface::draw();
        const auto draws = draws_by_view();
        if (y >= 17)
            EXPECT_EQ(draws.count(0), 1u) << y;
        else
            EXPECT_EQ(draws.count(6), 1u) << y;
    }
    // Switched off: nothing.
    g_enable_backgrounds = false;
    BgfxSurface::draw();
    EXPECT_TRUE(draws_by_view().empty());
    g_enable_backgrounds = true;
    EXPECT_TRUE(reports.fatals.empty());
}

TEST_F(SurfaceTest, FromAboveTheGroundSurroundsAHoleOverTheLevel) {
    gfx::set_view_rect(0, 0, 0, gfx::BackbufferRatio::Equal);
    gfx::set_view_clear(0, gfx::CLEAR_COLOR | gfx::CLEAR_DEPTH | gfx::CLEAR_STENCIL, 0xff0000ff, 1.0f, 0);
    Level small(filled(6, 6));
    BgfxSurface::init(&small.map, 0, false);
    const float centre[3] = {2.5f, 2.5f, 0};
    g_camera.set_track_point(centre);
    g_camera.distance = 0;
    g_camera.height = 7.61f;
    g_camera.update_matrices();
    g_camera.apply_to_view_transforms();
    BgfxSurface::draw();
    gfx::frame();
    std::vector<std::uint8_t> px;
    std::uint32_t w = 0, hgt = 0;
    ASSERT_TRUE(gfx::read_back_buffer(px, w, hgt));
    auto at = [&](std::uint32_t x, std::uint32_t y) { return &px[(y * w + x) * 4]; };
    // The level's cells show the clear colour through the hole.
    EXPECT_GT(at(32, 32)[0], 200);
    EXPECT_LT(at(32, 32)[1], 30);
    // The edges of the picture show ground: grey, not the red clear colour.
    for (auto [x, y] : {std::pair{1u, 1u}, std::pair{62u, 1u}, std::pair{1u, 62u}, std::pair{62u, 62u}}) {
        EXPECT_LT(std::abs(int(at(x, y)[0]) - int(at(x, y)[1])), 30) << x << "," << y;
        EXPECT_GT(at(x, y)[1], 40) << x << "," << y;
    }
    EXPECT_TRUE(reports.fatals.empty());
}

TEST_F(SurfaceTest, TheStarfieldStreamsTowardTheViewerAndStaysBounded) {
    Stars101& s = BgfxSurface::stars();
    Level level(filled(6, 6));
    BgfxSurface::init(&level.map, -4, false);
    const float at[3] = {3, 0, 0};
    g_camera.set_track_point(at);
    for (int step = 0; step < 400; ++step) {
        BgfxSurface::process(1 / 60.0f);
        ASSERT_LE(s.ps.count_particles(), 70);
    }
    EXPECT_EQ(s.ps.count_particles(), 70);
    float eye[3];
    g_camera.get_pos(eye);
    for (const Particle& p : s.ps.live()) {
        EXPECT_GE(p.position[0], eye[0] - 15);
        EXPECT_LE(p.position[0], eye[0] + 15);
        EXPECT_LE(p.velocity[1], -9);
        EXPECT_GE(p.velocity[1], -10);
        EXPECT_FLOAT_EQ(p.size, 0.1f);
    }
    // A star 20 units behind the source dies at the next step.
    s.ps.live()[0].position[1] = eye[1] + 10 - 25;
    const float source[3] = {eye[0], eye[1] + 10, 0};
    s.set_source(source);
    s.process(0);
    int marked = 0;  // the next update removes it
    for (const Particle& p : s.ps.live()) marked += p.lifetime == 0 ? 1 : 0;
    EXPECT_EQ(marked, 1);
    s.process(0);
    EXPECT_EQ(s.ps.count_particles(), 70);  // topped up again
    for (const Particle& p : s.ps.live()) EXPECT_GE(p.position[1], source[1] - 20);
}

}  // namespace
}  // namespace qar
