// Walls and morph-tiled pieces: variants by neighbours, the lone vent, the
// entrance's turn, editor-only pieces, bridges and conveyor belts.
#include "visuals_fixture.hpp"

namespace qar::test {
namespace {

// The pack entry that ends or joins most of the expected draw lists below.
constexpr int floor_plane = 669;

class WallsTest : public VisualsTest {
protected:
    // Characters missing from the legend, such as '.', spawn nothing, so those cells stay empty.
    std::vector<std::pair<char, const char*>> legend{{'W', "Wall"},   {'E', "Entrance"}, {'A', "AWall"},
                                                      {'F', "Floor"},  {'B', "Bridge"},   {'U', "ForceU"},
                                                      {'R', "ForceR"}};
    // Builds a fresh level for each call and clears the recorder after building it, so the list
    // holds only the draws of the one cell. The recorded copies stay readable after the level is
    // gone.
    std::vector<int> draw(const std::vector<std::string>& rows, GridRef cell, Recorder& rec) {
        Level level(rows, legend);
        rec.clear();
        draw_cell(level.map, cell);
        return rec.meshes();
    }
};

TEST_F(WallsTest, AWallDrawsTheVariantOfItsNeighbours) {
    for (int i = 0; i < 64; ++i) g_noisebuf[i] = 0;
    const struct {
        const char* what;
        std::vector<std::string> rows;
        std::vector<int> meshes;
    } cases[] = {
        {"four", {".W.", "WWW", ".W."}, {544, floor_plane}},
        {"three", {".W.", "WW.", ".W."}, {644, floor_plane}},
        {"a run", {"...", "WWW", "..."}, {646, 646, floor_plane}},
        {"a corner", {".W.", "WW.", "..."}, {668, floor_plane}},
        {"an end", {"...", "WW.", "..."}, {661, floor_plane}},
    };
    Recorder rec;
    // Each case is a 3x3 grid centred on cell (1, 1). Rows map to y = 2 - r, so "WW." as the
    // middle row puts a wall only on the left of the centre: the "an end" case.
    for (const auto& c : cases) EXPECT_EQ(draw(c.rows, GridRef{1, 1}, rec), c.meshes) << c.what;
    // After the loop, back() is the last draw of the last case: the floor plane of "an end".
    EXPECT_EQ(rec.draws.back().material, mat("SquareShadow"));
}

TEST_F(WallsTest, WallEndsVaryByCellNoise) {
    Recorder rec;
    const std::vector<std::string> rows = {"...", "WW.", "..."};
    const std::vector<int> by_noise[3] = {
        {661, floor_plane}, {641, floor_plane, floor_plane}, {647, floor_plane, floor_plane}};
    for (int n = 0; n < 3; ++n) {
        // Noise values 3, 4 and 5 pick 661, 641 and 647. The last two also add a second
        // floor-plane draw.
        g_noisebuf[1 + 8] = n + 3;  // cell (1, 1)
        EXPECT_EQ(draw(rows, GridRef{1, 1}, rec), by_noise[n]) << n;
    }
}

TEST_F(WallsTest, ALoneWallIsASpinningVentAndMorphingOffIsAPlainBlock) {
    Recorder rec;
    g_time = 0.5f;  // a quarter turn of the fan
    EXPECT_EQ(draw({"...", ".W.", "..."}, GridRef{1, 1}, rec), std::vector<int>({floor_plane, 656, 666, floor_plane}));
    // draws[2] is mesh 666. A quarter turn zeroes its first matrix entry, which is 1 when the
    // piece is unturned.
    EXPECT_NEAR(rec.draws[2].transform[0], 0, 1e-6) << "the fan has turned";
    EXPECT_EQ(rec.draws[3].material, mat("RoundShadow"));
    EXPECT_FLOAT_EQ(rec.draws[3].transform[0], 1.25f);

    // With morphing off, a full run of walls draws only the plain block 642, not the run piece
    // 646.
    g_enable_morphing = false;
    EXPECT_EQ(draw({"...", "WWW", "..."}, GridRef{1, 1}, rec), std::vector<int>({642, floor_plane}));
    g_enable_morphing = true;
    rec.clear();
    // A preview has no map, so its wall draws the same plain block, not the lone vent.
    preview("Wall");
    EXPECT_EQ(rec.meshes(), std::vector<int>({642, floor_plane}));
}

TEST_F(WallsTest, PipeWallsJoinWallsAndStandStillAlone) {
    Recorder rec;
    // Unlike a lone Wall, a pipe wall with a Wall beside it draws the single joined piece 672.
    EXPECT_EQ(draw({"...", ".AW", "..."}, GridRef{1, 1}, rec), std::vector<int>({floor_plane, 672}));
    EXPECT_EQ(draw({"...", ".A.", "..."}, GridRef{1, 1}, rec),
              std::vector<int>({floor_plane, 656, 666, floor_plane}));
    EXPECT_FLOAT_EQ(rec.draws[2].transform[0], 1) << "the fan stands still";
    rec.clear();
    // The pipe wall's preview is the lone vent, where Wall's preview is the plain block.
    preview("AWall");
    EXPECT_EQ(rec.meshes(), std::vector<int>({floor_plane, 656, 666, floor_plane}));
}

// transform[4] and [5] are x and y of the piece's second axis, its "up". For example, a floor only
// on the left turns it to (-1, 0), and floors on both sides prefer the right.
TEST_F(WallsTest, TheEntranceTurnsTowardAFloor) {
    const struct {
        const char* what;
        std::vector<std::string> rows;
        float x_of_up, y_of_up;
    } cases[] = {
        {"floors left and right: right", {"...", "FEF", "..."}, 1, 0},
        {"a floor below", {"...", ".E.", ".F."}, 0, -1},
        {"a floor left", {"...", "FE.", "..."}, -1, 0},
        {"a floor only above", {".F.", ".E.", "..."}, 0, 1},
    };
    for (const auto& c : cases) {
        Recorder rec;
        std::vector<int> meshes = draw(c.rows, GridRef{1, 1}, rec);
        // ASSERT stops the test before draws[1] is read from a list that is too short.
        ASSERT_EQ(meshes, std::vector<int>({floor_plane, 614, 614})) << c.what;
        EXPECT_NEAR(rec.draws[1].transform[4], c.x_of_up, 1e-6) << c.what;
        EXPECT_NEAR(rec.draws[1].transform[5], c.y_of_up, 1e-6) << c.what;
    }
}

TEST_F(WallsTest, EditorOnlyPieces) {
    Recorder rec;
    preview("IWall");
    preview("Tunnel");
    // The two previews are recorded without clearing, so in play Tunnel adds nothing at all.
    EXPECT_EQ(rec.meshes(), std::vector<int>({floor_plane})) << "in play: only the floor under the invisible wall";
    g_edit_mode = true;
    rec.clear();
    preview("IWall");
    preview("Tunnel");
    // In edit mode IWall adds the Crystal block 642, and Tunnel adds a floor plane at half scale.
    EXPECT_EQ(rec.meshes(), std::vector<int>({floor_plane, 642, floor_plane}));
    EXPECT_EQ(rec.draws[1].material, mat("Crystal"));
    EXPECT_FLOAT_EQ(rec.draws[2].transform[0], 0.5f);
}

TEST_F(WallsTest, HalfWallsDifferByMaterial) {
    for (int i = 1; i <= 5; ++i) {
        Recorder rec;
        const std::string name = "HWall" + std::to_string(i);
        preview(name.c_str());
        ASSERT_EQ(rec.meshes(), std::vector<int>({643, floor_plane})) << name;
        EXPECT_EQ(rec.draws[0].material, mat("hwall-" + std::to_string(i))) << name;
    }
}

TEST_F(WallsTest, BridgesOverTheirPit) {
    Recorder rec;
    // A preview has no neighbours, so this is the bridge piece set of an unconnected cell.
    preview("Bridge");
    EXPECT_EQ(rec.meshes(), std::vector<int>({590, 590, 590, 590, 589, 543}));
    // A crossing turns by the cell noise.
    const std::vector<std::string> crossing = {".B.", "BBB", ".B."};
    for (int n = 0; n < 2; ++n) {
        g_noisebuf[1 + 8] = n;
        std::vector<int> meshes = draw(crossing, GridRef{1, 1}, rec);
        ASSERT_EQ(meshes.back(), 639);
        // Noise 0 or 1 decides whether the crossing piece 639 keeps its up axis on y or turns it
        // off y.
        EXPECT_NEAR(rec.draws.back().transform[5], n == 0 ? 1 : 0, 1e-6);
    }
    // A straight run by the cell noise: 0-1 plain, 2-3 saddle, 4-5 the other piece.
    const int run_piece[6] = {571, 571, 620, 620, 630, 630};
    for (int n = 0; n < 6; ++n) {
        g_noisebuf[1 + 8] = n;
        EXPECT_EQ(draw({".B.", ".B.", ".B."}, GridRef{1, 1}, rec).back(), run_piece[n]) << n;
    }
}

TEST_F(WallsTest, ForceFloorsJoinIntoBeltsAlongTheirDirection) {
    Recorder rec;
    // The last string is y = 0, so the tail is the bottom cell and the head is the top one.
    const std::vector<std::string> column = {".U.", ".U.", ".U."};
    // The belt piece is the first draw, before the pit.
    EXPECT_EQ(draw(column, GridRef{1, 0}, rec)[0], 569) << "tail";
    EXPECT_EQ(draw(column, GridRef{1, 1}, rec)[0], 598) << "middle";
    EXPECT_EQ(draw(column, GridRef{1, 2}, rec)[0], 650) << "head";
    EXPECT_EQ(draw({"...", "UUU", "..."}, GridRef{1, 1}, rec)[0], 626) << "side by side they do not join";
    EXPECT_EQ(draw({".R.", ".U.", "..."}, GridRef{1, 1}, rec)[0], 626) << "another direction does not join";
    rec.clear();
    preview("ForceR");
    ASSERT_EQ(rec.meshes(), std::vector<int>({626, 626})) << "a preview: the short belt, no pit";
    // ForceR's belt turns its up axis to +x.
    EXPECT_NEAR(rec.draws[0].transform[4], 1, 1e-6);
}

}  // namespace
}  // namespace qar::test
