// Shootable and hidden walls: hit counts, the TWall, explosions and the
// invisible wall.
#include <gtest/gtest.h>

#include "entities/explosions.hpp"
#include "shots.hpp"

namespace qar {
namespace {

using test::Heard;
using test::Play;

// Sub-cell units per grid cell; bullets are placed in these units.
constexpr int S = EngineConfig::subdiv;

std::string tile_at(Play& play, GridRef g) { return play.cell(g.x, g.y); }

TEST(WallTest, HitWallCountsFiveShots) {
    Heard heard;
    Play play("legend\n. Floor\nh HWall1\ngrid\n.h.\n");
    const char* after[] = {"HWall2", "HWall3", "HWall4", "HWall5", "Floor"};
    for (const char* kind : after) {
        // The bullet starts in cell 0 and flies right into the wall at (1, 0).
        test::place_bullet(play.map(), {S / 2 - 1, 0}, {170, 0});
        play.tick(20);
        EXPECT_EQ(play.cell(1, 0), kind);
    }
    // Each of the five hits ends the bullet; the first four only step HWall1 through HWall5.
    EXPECT_EQ(heard.exploded, 1);  // only the fifth hit explodes
    EXPECT_EQ(heard.died, 5);
    EXPECT_EQ(heard.blocked, 0);
}

TEST(WallTest, ExplosionsBreakOnlyHitWalls) {
    const struct {
        const char* before;
        const char* after;
    } cases[] = {{"HWall1", "Floor"}, {"HWall4", "Floor"}, {"TWall", "TWall"}, {"VWall", "VWall"}, {"Wall", "Wall"}};
    for (const auto& c : cases) {
        Play play(std::string("legend\nx ") + c.before + "\ngrid\nx\n");
        ent::explode(play.map(), {0, 0}, 0);
        EXPECT_EQ(play.cell(0, 0), c.after) << c.before;
    }
}

TEST(WallTest, ShootingAndExcitingOpenATWall) {
    Heard heard;
    Play play("legend\n. Floor\nt TWall\ngrid\n.tt\n");
    test::place_bullet(play.map(), {S / 2 - 1, 0}, {170, 0});
    play.tick(10);
    EXPECT_EQ(play.cell(1, 0), "ExTWall");
    EXPECT_EQ(heard.died, 1);
    {
        // The scope and binding let e_excite run on the tile at (2, 0) directly.
        MapScope scope(play.map());
        TileBinding tile(play.map()->get_cell({2, 0}).tile, {2, 0});
        tile->e_excite();
    }
    EXPECT_EQ(play.cell(2, 0), "ExTWall");
    ent::explode(play.map(), {1, 0}, 0);
    EXPECT_EQ(play.cell(1, 0), "Damage");  // an opened TWall is floor
}

TEST(WallTest, InvisibleWallShowsWhenBumpedNotWhenShot) {
    Play play("legend\n. Floor\ni IWall\nP Floor Player\ngrid\n...i\nPi..\n");
    // The bullet starts in cell (2, 1) and flies right into the IWall at (3, 1).
    test::place_bullet(play.map(), {2 * S + S / 2 + 1, S}, {170, 0});
    play.tick(20);
    EXPECT_EQ(play.cell(3, 1), "IWall");
    // The player at (0, 0) pushes right into the IWall at (1, 0) and stays put, and that wall
    // shows as a VWall.
    play.run("R");
    EXPECT_EQ(play.player_cell(), (GridRef{0, 0}));
    EXPECT_EQ(play.cell(1, 0), "VWall");
}

TEST(WallTest, HitWallVariantCycle) {
    const char* kinds[] = {"HWall1", "HWall2", "HWall3", "HWall4", "HWall5", "HWall1"};
    // Each variegate steps a stage up by one, and HWall5 wraps back to HWall1.
    for (int i = 0; i < 5; ++i) {
        Play play(std::string("legend\nx ") + kinds[i] + "\ngrid\nx\n");
        MapScope scope(play.map());
        {
            TileBinding tile(play.map()->get_cell({0, 0}).tile, {0, 0});
            tile->e_variegate();
        }
        EXPECT_EQ(play.cell(0, 0), kinds[i + 1]);
    }
}

}  // namespace
}  // namespace qar
