// Guns, lasers, mirrors and projectiles.
#include <cmath>

#include "engine/GridMover.hpp"
#include "entities/lasers.hpp"
#include "visuals_fixture.hpp"

namespace qar::test {
namespace {

// Fixture for guns, lasers, mirrors and projectiles, with the same first-by-mesh lookup as the
// gates fixture.
class GunsTest : public VisualsTest {
protected:
    Recorder rec;
    // Finds the first recorded draw of `mesh`. On a miss it adds a failure and returns draw 0,
    // which throws via at() if the recorder is empty.
    const Draw& first(int mesh) {
        for (const Draw& d : rec.draws)
            if (d.mesh == mesh) return d;
        ADD_FAILURE() << "mesh " << mesh << " not drawn";
        return rec.draws.at(0);
    }
};

// The cell's view_time stays 0, so g_time is the time since the shot. The barrel is pulled back
// 0.1 along x at 0.15, is home by 0.3, and stays there, as the check at 5 shows.
TEST_F(GunsTest, AGunRecoilsAlongItsAxisAfterAShot) {
    Level level({"."}, {{'.', "GunR"}});
    level.map.cell_view(GridRef{0, 0}).view_time = 0;
    const struct {
        float since, x;
    } cases[] = {{0.15f, -0.1f}, {0.3f, 0}, {5, 0}};
    for (const auto& c : cases) {
        g_time = c.since;
        rec.clear();
        draw_cell(level.map, GridRef{0, 0});
        // The floor, the body with its way arrow, the barrel, the shadow.
        ASSERT_EQ(rec.meshes(), std::vector<int>({669, 572, 669, 637, 669})) << c.since;
        // Draw 3 is the barrel (mesh 637). A negative x moves it backwards because GunR's +y axis
        // points along +x.
        EXPECT_NEAR(rec.draws[3].x(), c.x, 1e-5) << c.since;
        EXPECT_NEAR(rec.draws[3].transform[4], 1, 1e-6) << "GunR faces right";
    }
}

// Gun1U, LasL and GunD each choose a body material and a facing, read from draw 1's +y axis. The
// copier preview draws floor, two parts of mesh 586 and a shadow, with ScreenCopy on the second
// part.
TEST_F(GunsTest, GunFamiliesDifferByMaterialAndCopiersTurnFromRight) {
    const struct {
        const char* name;
        const char* material;  // of the body
        float x_of_up, y_of_up;
    } cases[] = {{"Gun1U", "gun1", 0, 1}, {"LasL", "lasergun", -1, 0}, {"GunD", "Gun", 0, -1}};
    for (const auto& c : cases) {
        rec.clear();
        preview(c.name);
        EXPECT_EQ(rec.draws[1].material, mat(c.material)) << c.name;
        EXPECT_NEAR(rec.draws[1].transform[4], c.x_of_up, 1e-6) << c.name;
        EXPECT_NEAR(rec.draws[1].transform[5], c.y_of_up, 1e-6) << c.name;
    }
    rec.clear();
    preview("CopierU");
    ASSERT_EQ(rec.meshes(), std::vector<int>({669, 586, 586, 669}));
    EXPECT_EQ(rec.draws[2].material, mat("ScreenCopy"));
    // For CopierU the model's +y axis ends up along +x.
    EXPECT_NEAR(rec.draws[1].transform[4], 1, 1e-6) << "quarter turn 3";
}

// With g_time 0 a turret preview draws exactly three LaserWave rings. They are scaled 0, 1/3 and
// 2/3 of 0.64473683, all at full red, at y 0.5 and z 0.24.
TEST_F(GunsTest, TurretRingsGrowAndFade) {
    g_time = 0;
    preview("TurU");
    std::vector<const Draw*> rings;
    for (const Draw& d : rec.draws)
        if (d.material == mat("LaserWave")) rings.push_back(&d);
    ASSERT_EQ(rings.size(), 3u);
    const float scales[3] = {0, 0.64473683f / 3, 0.64473683f * 2 / 3};
    for (int j = 0; j < 3; ++j) {
        const float* m = rings[j]->transform.data();
        // The length of the first matrix column is the ring's scale along its model x.
        EXPECT_NEAR(std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]), scales[j], 1e-5) << j;
        EXPECT_FLOAT_EQ(rings[j]->color.r, 1) << j;
        EXPECT_NEAR(rings[j]->transform[13], 0.5f, 1e-6) << "at the front edge";
        EXPECT_NEAR(rings[j]->transform[14], 0.24f, 1e-6);
    }
    EXPECT_EQ(g_color_mul.r, 1);
}

// Each case sets the beam's back and out sides by hand and draws the beam alone, with g_draw_map
// on its level. Opposite sides give the straight mesh 556, turning pairs give the corner 631, and
// out = nowhere gives the end 587. A Wall in the cell suppresses the end completely.
TEST_F(GunsTest, BeamPiecesFollowTheChain) {
    const Direction up = Direction::up, left = Direction::left, down = Direction::down, right = Direction::right;
    const struct {
        const char* what;
        Direction back, out;
        const char* blocker;
        int mesh;
        float x_of_up, y_of_up;
    } cases[] = {
        {"vertical", down, up, nullptr, 556, 0, 1},
        {"horizontal", left, right, nullptr, 556, -1, 0},
        {"from below, out right", down, right, nullptr, 631, 0, 1},
        {"from the left, out down", left, down, nullptr, 631, 1, 0},
        {"ends in an open cell", left, Direction::nowhere, "Block", 587, -1, 0},
        {"ends at a wall's face", left, Direction::nowhere, "Wall", -1, 0, 0},
    };
    for (const auto& c : cases) {
        Level level({"."}, {});
        // The blocker is spawned into the beam's own cell, so the end routine sees it there.
        if (c.blocker) Archetype::get(c.blocker)->spawn(&level.map, GridRef{0, 0});
        EntityRef ref = Archetype::get("LaserBeam")->spawn(&level.map, GridRef{0, 0});
        auto* beam = dynamic_cast<ent::LaserBeam*>(&*ref);
        ASSERT_NE(beam, nullptr);
        beam->back = c.back;
        beam->out = c.out;
        beam->location = GridRef{0, 0};
        rec.clear();
        g_draw_map = &level.map;
        draw_routine(beam->get_archetype(), beam);
        // A negative mesh marks a case where nothing may be drawn.
        if (c.mesh < 0) {
            EXPECT_TRUE(rec.draws.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(rec.meshes(), std::vector<int>({c.mesh})) << c.what;
        EXPECT_NEAR(rec.draws[0].transform[4], c.x_of_up, 1e-6) << c.what;
        EXPECT_NEAR(rec.draws[0].transform[5], c.y_of_up, 1e-6) << c.what;
    }
    // A preview has no entity to supply sides, so it draws the straight piece.
    rec.clear();
    preview("LaserBeam");
    EXPECT_EQ(rec.meshes(), std::vector<int>({556}));
}

// Rows run top-down with y counting up, so GridRef{0, 1} is the mirror's cell. With nothing in it,
// the mirror face (mesh 632) stays at z 0 with the Mirror-s material.
TEST_F(GunsTest, MirrorsSinkForMovers) {
    Level level({"M.", ".."}, {{'M', "MirFSS"}});
    draw_cell(level.map, GridRef{0, 1});
    EXPECT_FLOAT_EQ(first(632).z(), 0);
    EXPECT_EQ(first(632).material, mat("Mirror-s"));

    EntityRef ref = Archetype::get("Player")->spawn(&level.map, GridRef{0, 1});
    rec.clear();
    draw_cell(level.map, GridRef{0, 1});
    // A mover standing in the cell sinks the mirror a full unit.
    EXPECT_FLOAT_EQ(first(632).z(), -1) << "a mover in the cell";

    // A mover three quarters of a cell away, heading in.
    Level approach({"M.", "P."}, {{'M', "MirFS"}, {'P', "Player"}});
    GridMover* player = nullptr;
    approach.map.get_cell(GridRef{0, 0}).entities.for_each([&](const Entity& e) {
        player = const_cast<GridMover*>(e.e_as_gm());
    });
    ASSERT_NE(player, nullptr);
    // At 4096 units per cell, 1024 is a quarter cell from the target. The mirror sinks by that
    // share, 1024 / 4096 = 0.25, giving z -0.25.
    player->position = Coord{0, 1024};
    // Listing the player in the mirror cell's incoming list is what marks it as heading in.
    approach.map.get_cell(GridRef{0, 1}).incoming.push_back(*player);
    rec.clear();
    draw_cell(approach.map, GridRef{0, 1});
    EXPECT_NEAR(first(632).z(), -0.25f, 1e-6);
    static_cast<ListHook<hooks::Incoming>&>(*player).unlink();  // as the mover does on arrival
}

// A CrazyBullet preview draws a single plane with the `shot` material at z 0.3.
TEST_F(GunsTest, PhasedBulletsShowTheirOwnShot) {
    preview("CrazyBullet");
    ASSERT_EQ(rec.meshes(), std::vector<int>({669}));
    EXPECT_EQ(rec.draws[0].material, mat("shot"));
    EXPECT_FLOAT_EQ(rec.draws[0].z(), 0.3f);
}

}  // namespace
}  // namespace qar::test
