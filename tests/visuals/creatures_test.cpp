// Enemies and creatures.
#include <cmath>

#include "engine/GridMover.hpp"
#include "visuals_fixture.hpp"

namespace qar::test {
namespace {

class CreaturesTest : public VisualsTest {
protected:
    Recorder rec;
};

TEST_F(CreaturesTest, TheWargIsTheDroneRecoloured) {
    preview("Warg");
    preview("Drone");
    // Both creatures draw the same five meshes, so the Warg's draws are 0 to 4 and the Drone's are
    // 5 to 9.
    ASSERT_EQ(rec.meshes(), std::vector<int>({621, 621, 621, 669, 669, 621, 621, 621, 669, 669}));
    // The Warg's chequer2 and Gem1 stand where the Drone has chequer1 and Gem4.
    EXPECT_EQ(rec.draws[1].material, mat("chequer2"));
    EXPECT_EQ(rec.draws[2].material, mat("Gem1"));
    EXPECT_EQ(rec.draws[6].material, mat("chequer1")) << "the drone keeps the mesh's own";
    EXPECT_EQ(rec.draws[7].material, mat("Gem4"));
}

TEST_F(CreaturesTest, ScreenRobotsShowTheirKindOnTheirScreen) {
    const struct {
        const char* name;
        const char* screen;
    } cases[] = {{"Mimic", "ScreenRobotMimic"}, {"Antimimic", "ScreenRobotAntimimic"}, {"Shy", "ScreenRobotShy"}};
    for (const auto& c : cases) {
        rec.clear();
        preview(c.name);
        // Each screen robot draws 651 twice and then 669; the second draw carries the kind's
        // screen material.
        ASSERT_EQ(rec.meshes(), std::vector<int>({651, 651, 669})) << c.name;
        EXPECT_EQ(rec.draws[1].material, mat(c.screen)) << c.name;
    }
}

TEST_F(CreaturesTest, ARollingRobotMarksItsCellDuringTheFirstHalfOfAMove) {
    Level level({".."}, {});
    EntityRef ref = Archetype::get("RWalker")->spawn(&level.map, GridRef{0, 0});
    GridMover* gm = ref->e_as_gm();
    // The cell's explosion_time is the stamp the robot writes while rolling out of the cell.
    Map::CellView& cell = level.map.cell_view(GridRef{0, 0});
    g_time = 10;
    // T is ticks_per_move scaled by 0.016666668 per tick, the move length that the first case's
    // expectation subtracts half of.
    const float T = 0.016666668f * gm->ticks_per_move;
    const struct {
        bool moving;
        int remaining;
        float stored, expected;
    } cases[] = {
        {true, gm->ticks_per_move, -10000, 10 - 0.5f * T - 0.5f},  // f = 0
        {true, gm->ticks_per_move, 9, 9},                          // too recent to restamp
        {true, gm->ticks_per_move / 2 - 1, -10000, -10000},        // past half way
        {false, 0, -10000, -10000},
    };
    // Each case sets the mover's state and a prior stamp, draws the cell, then compares the stamp.
    // When ticks_remaining equals ticks_per_move the move has just begun, so the stamp becomes 10
    // - 0.5T - 0.5. A stored 9 is kept. Past half way, or standing still, -10000 is left alone.
    for (const auto& c : cases) {
        gm->moving = c.moving;
        gm->ticks_remaining = c.remaining;
        cell.explosion_time = c.stored;
        draw_cell(level.map, GridRef{0, 0});
        EXPECT_NEAR(cell.explosion_time, c.expected, 1e-4) << c.moving << " " << c.remaining;
    }
    // The robot's last recorded draw is in Lava.
    EXPECT_EQ(rec.draws.back().material, mat("Lava"));
}

TEST_F(CreaturesTest, AnOscillatorTurnsARadianPerCell) {
    Level level({".", "."}, {});
    EntityRef a = Archetype::get("Oscillator")->spawn(&level.map, GridRef{0, 0});
    EntityRef b = Archetype::get("Oscillator")->spawn(&level.map, GridRef{0, 1});
    draw_cell(level.map, GridRef{0, 0});
    draw_cell(level.map, GridRef{0, 1});
    std::vector<const Draw*> rollers;
    for (const Draw& d : rec.draws)
        if (d.mesh == 563) rollers.push_back(&d);
    ASSERT_EQ(rollers.size(), 2u);
    // transform[5] holds the cosine of the roller's turn. The robot in row 0 is unturned (1), and
    // the one in row 1 is turned by one radian (cos 1, about 0.5403).
    EXPECT_NEAR(rollers[0]->transform[5], 1, 1e-6);
    EXPECT_NEAR(rollers[1]->transform[5], std::cos(1.0f), 1e-6);
}

TEST_F(CreaturesTest, TheOnionsRingIsLeftOutOfTheSwatch) {
    // Swatch mode is set only for this preview and cleared at once, so the second preview below
    // draws normally.
    g_drawing_swatch = true;
    preview("Onion");
    g_drawing_swatch = false;
    EXPECT_EQ(rec.draws.back().material, mat("RoundShadow"));
    // In the swatch the last draw is the RoundShadow at z 0 and no shot appears. The normal
    // preview draws nine shots and ends at z 0.3.
    EXPECT_FLOAT_EQ(rec.draws.back().z(), 0);
    int shots = 0;
    for (const Draw& d : rec.draws) shots += d.material == mat("shot");
    EXPECT_EQ(shots, 0);
    rec.clear();
    preview("Onion");
    // shots is still 0 here, so the total counts only this preview.
    for (const Draw& d : rec.draws) shots += d.material == mat("shot");
    EXPECT_EQ(shots, 9);
    EXPECT_FLOAT_EQ(rec.draws.back().z(), 0.3f);
}

TEST_F(CreaturesTest, TheBlobGivesTheColourBack) {
    preview("Negotiator");
    ASSERT_EQ(rec.meshes(), std::vector<int>({669}));
    // The blob's blue channel is 50.7, well above 1, and the shared multiplier's blue must be back
    // to 1 afterwards.
    EXPECT_FLOAT_EQ(rec.draws[0].color.b, 50.7f);
    EXPECT_EQ(g_color_mul.b, 1);
}

}  // namespace
}  // namespace qar::test
