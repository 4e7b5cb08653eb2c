// Real scenes drawn through the same headless view as `qartool render` (the
// game's material table, routines, meshes and shaders) and probed by pixel.
// Each case is a tiny level whose looks a player must be able to read.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gfx/gfx.hpp"
#include "render/BgfxView.hpp"
#include "render/Compositor.hpp"
#include "render/RenderContext.hpp"
#include "render/TrackingCamera.hpp"
#include "render/options.hpp"
#include "render/view_state.hpp"
#include "tests/render/scene_fixture.hpp"

namespace qar::test {
namespace {

const std::vector<std::string> one_cell = {"#######", "#.....#", "#.PX..#", "#.....#", "#######"};

// A drone's aura is a soft glow on its own cell, not a square over its neighbours.
TEST_F(SceneTest, GlowSpritesKeepTheirShape) {
    const Image with = show(level(one_cell, "X Floor Drone\n"));
    const GridRef drone = cell_of("Drone");
    const Image without = show(level(one_cell, "X Floor\n"));
    const float centre = brightness(cell_mean(with, drone, 0.1f)) - brightness(cell_mean(without, drone, 0.1f));
    const float neighbour = brightness(cell_mean(with, {drone.x + 1, drone.y}, 0.2f)) -
                            brightness(cell_mean(without, {drone.x + 1, drone.y}, 0.2f));
    const float mid = brightness(cell_mean(with, drone, 0.04f, 0.3f));
    const float rim = brightness(cell_mean(with, drone, 0.04f, 0.46f));
    EXPECT_GT(centre, 20) << "the drone shows";
    EXPECT_LT(neighbour, 6) << "the neighbour cell is left alone";
    EXPECT_LT(rim, mid - 8) << "the glow fades toward the cell's edge";
}

// A teleport pad glows only where its pattern is lit: the floor around it is
// no brighter with the glow effect on than off.
TEST_F(SceneTest, PadsDoNotMakeTheirFloorGlow) {
    for (const char* pad : {"T1In", "IceTRR"}) {
        SCOPED_TRACE(pad);
        const std::string text = level(one_cell, std::string("X ") + pad + "\n");
        g_enable_glow = false;
        const Image off = show(text);
        g_enable_glow = true;
        const Image on = show(text);
        const GridRef g = cell_of(pad);
        for (GridRef n : {GridRef{g.x + 1, g.y}, GridRef{g.x, g.y - 1}})
            EXPECT_LT(brightness(cell_mean(on, n)), brightness(cell_mean(off, n)) + 4);
    }
}

// Doors 1-4 show the colour of their locks; the blue block is blue.
TEST_F(SceneTest, DoorsAndBlocksShowTheirColour) {
    const std::vector<std::string> grid = {"###########", "#.a.b.c.d.#", "#....P....#", "#.e.f.g.h.#",
                                           "#....v....#", "###########"};
    const Image image = show(level(grid, "a Door1\nb Door2\nc Door3\nd Door4\ne Lock1\nf Lock2\n"
                                         "g Lock3\nh Lock4\nv Floor BlueLego\n"));
    for (int c = 1; c <= 4; ++c) {
        const std::string door = "Door" + std::to_string(c), lock = "Lock" + std::to_string(c);
        SCOPED_TRACE(door);
        const Colour d = cell_tint(image, cell_of(door.c_str())), l = cell_tint(image, cell_of(lock.c_str()));
        EXPECT_LT(hue_distance(hue(d), hue(l)), 30) << hue(d) << " vs " << hue(l);
    }
    const Colour blue = cell_tint(image, cell_of("BlueLego"));
    EXPECT_GT(blue[2], blue[0] + 40);
}

// A thumbnail shows the floor as bright as the game does.
TEST_F(SceneTest, ThumbnailsMatchTheGamesFloor) {
    const std::vector<std::string> grid = {"#################", "#...............#", "#...............#",
                                           "#...............#", "#.......P.......#", "#...............#",
                                           "#...............#", "#...............#", "#################"};
    // One floor tone everywhere, so that both probes see the same floor.
    for (int& n : g_noisebuf) n = 0;
    const Image game = show(level(grid, ""));
    const GridRef p = cell_of("Player");
    const float in_game = brightness(cell_mean(game, {p.x + 2, p.y + 1}, 0.45f));
    const Image thumb = scene->thumbnail(scene->game().get_map(), 256, 144);
    ASSERT_FALSE(thumb.rgba.empty());
    // The thumbnail looks straight down at the player's middle: the same
    // stretch of plain floor around it.
    const float in_thumb = brightness(thumb.mean(128 + 17, 72 - 17 - 8, 16, 16));
    EXPECT_NEAR(in_thumb, in_game, 12);
}

// The menu background draws a map of its own: an explosion in the game's
// map must not flash on it.
TEST_F(SceneTest, MenuBackgroundIgnoresTheGamesExplosions) {
    scene->show_menu();
    scene->step(2);
    const Image before = scene->draw();
    Map* map = scene->game().get_map();
    {
        MapScope scope(map);
        for (int y = -4; y < 40; ++y)
            for (int x = -4; x < 40; ++x) map->cell_view({x, y}).explosion_time = g_time - 0.05f;
    }
    const Image after = scene->draw();
    double diff = 0;
    for (std::size_t i = 0; i < before.rgba.size(); ++i) diff += std::abs(before.rgba[i] - after.rgba[i]);
    EXPECT_LT(diff / double(before.rgba.size()), 0.5);
}

// Kinds that play differently look different in their cell, drawn in turn
// at the same place at the same moment.
TEST_F(SceneTest, SameShapedKindsDifferInTheirCell) {
    struct Pair {
        const char* a;
        const char* b;
    };
    const Pair pairs[] = {
        {"CopierU", "CopierD"}, {"CopierL", "CopierR"},     {"CopierU", "CopierL"},
        {"Team1", "Team2"},     {"Team1Lock", "Team2Lock"}, {"Floor Mimic", "Floor Shy"},
        {"Floor Mimic", "Floor Antimimic"}, {"Floor Shy", "Floor Antimimic"},
        {"GunR", "LasR"},       {"ForceR", "ForceL"},       {"ForceU", "ForceD"},
        {"Floor1", "Floor"},    {"Floor Block", "Floor"},
    };
    auto kind_of = [](const char* legend) {
        const std::string s = legend;
        return s.substr(s.rfind(' ') + 1);
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(std::string(p.a) + " / " + p.b);
        const Image a = show(level(one_cell, std::string("X ") + p.a + "\n"));
        const GridRef g = cell_of(kind_of(p.a).c_str());
        const Image b = show(level(one_cell, std::string("X ") + p.b + "\n"));
        EXPECT_GT(cell_difference(a, b, g), 14);
    }
    // The control: the same kind drawn twice is the same.
    const Image a = show(level(one_cell, "X Floor Mimic\n"));
    const Image b = show(level(one_cell, "X Floor Mimic\n"));
    EXPECT_LT(cell_difference(a, b, cell_of("Mimic")), 2);
}

// A block is not a floor tile: against the plain floor's second tone, in the same cell.
TEST_F(SceneTest, BlocksDifferFromTheSecondFloorTone) {
    // A plain floor shows its second tone where the cell's noise is odd.
    const Image floors = show(level(one_cell, "X Floor\n"));
    GridRef second{0, 0};
    bool found = false;
    const GridRef x = cell_of("Player");
    for (int dx = 1; dx <= 3 && !found; ++dx)
        if (cell_noise({x.x + dx, x.y}) % 2 == 1) {
            second = {x.x + dx, x.y};
            found = true;
        }
    ASSERT_TRUE(found);
    std::vector<std::string> grid = one_cell;
    grid[2] = "#.P...#";
    grid[2][std::size_t(3 + (second.x - x.x - 1))] = 'X';
    const Image block = show(level(grid, "X Floor Block\n"));
    // A bevelled block that wore the floor's own tiles read as one more floor
    // tile: its top must not take the floor's colour.
    const auto f = cell_mean(floors, second), b = cell_mean(block, second);
    float distance = 0;
    for (std::size_t c = 0; c < 3; ++c) distance = std::max(distance, std::fabs(f[c] - b[c]));
    EXPECT_GT(distance, 25);
}

// The editor's grid costs a fixed number of draw calls, however many cells are empty.
TEST_F(SceneTest, EditorGridIsOneBatch) {
    show(level(one_cell, "X Floor\n"));
    scene->view().set_edit_mode(true);
    scene->step(1);
    scene->draw();
    const gfx::Stats* stats = gfx::get_stats();
    std::uint32_t objects = 0;
    for (std::uint16_t i = 0; i < stats->num_views; ++i)
        if (stats->view_stats[i].view == RenderContext::offset + Pass::TransparentObjects)
            objects = stats->view_stats[i].num_draw;
    EXPECT_LT(objects, 20u) << "about a thousand empty cells are on screen";
    scene->view().set_edit_mode(false);
}

}  // namespace
}  // namespace qar::test
