// The toolkit: morph programs, pit walls, the rolling cube, facing, shadows.
#include <cmath>
#include <numbers>

#include "engine/GridMover.hpp"
#include "visuals/morph.hpp"
#include "visuals_fixture.hpp"

namespace qar::test {
namespace {

// Fixture with helpers that build morph programs and evaluate them at the centre of a small level.
class ToolkitTest : public VisualsTest {
protected:
    // Looks up each named archetype and passes the list to make_joining_program.
    static CMorphProgram program(std::initializer_list<const char*> names) {
        std::vector<const Archetype*> kinds;
        for (const char* n : names) kinds.push_back(Archetype::get(n));
        return make_joining_program(kinds);
    }
    // The morph result at the centre of a 3 x 3 level.
    static std::pair<int, int> centre(const std::vector<std::string>& rows, const CMorphProgram& p) {
        Level level(rows, {{'W', "Wall"}, {'E', "Entrance"}, {'A', "AWall"}});
        // The 99 starting values show up if morph_match leaves either output unset.
        int c = 99, r = 99;
        morph_match(&level.map, GridRef{1, 1}, p, c, r);
        return {c, r};
    }
};

// The case counts joined neighbours: 0 for four, 1 for three, 2 for a straight pair, 3 for a
// corner and 4 for one. For a single neighbour, the rotation goes 0, 1, 2, 3 as that neighbour
// moves from above to left, below and right.
TEST_F(ToolkitTest, WallNeighboursChooseCaseAndTurn) {
    const CMorphProgram walls = program({"Wall", "Entrance"});
    const struct {
        const char* what;
        std::vector<std::string> rows;
        int morph_case, rotation;
    } cases[] = {
        {"all four", {".W.", "WWW", ".W."}, 0, 0},
        {"up, down, left", {".W.", "WW.", ".W."}, 1, 0},
        {"left, up, right", {".W.", "WWW", "..."}, 1, 3},
        {"up and down", {".W.", ".W.", ".W."}, 2, 0},
        {"left and right", {"...", "WWW", "..."}, 2, 1},
        {"up and left", {".W.", "WW.", "..."}, 3, 0},
        {"up and right", {".W.", ".WW", "..."}, 3, 3},
        {"left and down", {"...", "WW.", ".W."}, 3, 1},
        {"down and right", {"...", ".WW", ".W."}, 3, 2},
        {"above", {".W.", ".W.", "..."}, 4, 0},
        {"left", {"...", "WW.", "..."}, 4, 1},
        {"below", {"...", ".W.", ".W."}, 4, 2},
        {"right", {"...", ".WW", "..."}, 4, 3},
        {"an entrance counts as a wall", {"...", ".WE", "..."}, 4, 3},
    };
    for (const auto& c : cases) {
        auto [mc, rot] = centre(c.rows, walls);
        EXPECT_EQ(mc, c.morph_case) << c.what;
        EXPECT_EQ(rot, c.rotation) << c.what;
    }
    // A lone wall gives morph_no_match. AWall is not in the walls program, so it does not join a
    // wall. A program that lists AWall first lets pipes join walls.
    EXPECT_EQ(centre({"...", ".W.", "..."}, walls).first, morph_no_match);
    EXPECT_EQ(centre({"...", ".WA", "..."}, walls).first, morph_no_match) << "a pipe wall is no wall";
    const CMorphProgram pipes = program({"AWall", "Wall"});
    EXPECT_EQ(centre({"...", ".AW", "..."}, pipes), std::make_pair(4, 3)) << "pipes run into walls";
}

// Without a current entity, get_morph_result gives morph_off and a rotation of 0, overwriting the
// 7. Bound to the middle tile of "WWW" it gives the straight case 2, and with g_enable_morphing
// off it gives morph_off again.
TEST_F(ToolkitTest, MorphingOffOrNoEntityGivesTheOffResult) {
    Level level({"WWW"}, {{'W', "Wall"}});
    const CMorphProgram walls = program({"Wall"});
    int c = 0, r = 7;
    get_morph_result(walls, c, r);  // no current entity
    EXPECT_EQ(c, morph_off);
    EXPECT_EQ(r, 0);
    TileBinding tile(level.map.get_cell(GridRef{1, 0}).tile, GridRef{1, 0});
    s_current_entity = &*tile;
    g_draw_map = &level.map;
    get_morph_result(walls, c, r);
    EXPECT_EQ(c, 2);
    g_enable_morphing = false;
    get_morph_result(walls, c, r);
    EXPECT_EQ(c, morph_off);
}

TEST_F(ToolkitTest, PitWallsFaceNeighboursOfAnotherDepth) {
    // Heights of the wall pieces and the floor a pit cell draws, by its row
    // (up, left, down, right neighbour then floor).
    const struct {
        const char* what;
        std::vector<std::string> rows;
        std::vector<float> wall_heights;  // pieces, in side order
        float floor_height;
    } cases[] = {
        {"a pit among floor", {".F.", "FPF", ".F."}, {0, 0, 0, 0}, -2},
        {"a pit beside a pit", {".P.", "FPF", ".F."}, {0, 0, 0}, -2},
        {"a grill beside a pit", {".P.", "FGF", ".F."}, {-2, 0, 0, 0}, -0.2f},
    };
    for (const auto& c : cases) {
        Level level(c.rows, {{'F', "Floor"}, {'P', "Pit"}, {'G', "Grill"}});
        Recorder rec;
        draw_cell(level.map, GridRef{1, 1});
        ASSERT_EQ(rec.draws.size(), c.wall_heights.size() + 1) << c.what;
        for (std::size_t i = 0; i < c.wall_heights.size(); ++i)
            EXPECT_FLOAT_EQ(rec.draws[i].z(), c.wall_heights[i]) << c.what << " piece " << i;
        EXPECT_FLOAT_EQ(rec.draws.back().z(), c.floor_height) << c.what;
    }
}

// The up neighbour's tile is not a pit, but a Pit entity there gives that side depth 2 even with a
// Block on top. The left side, a Floor, stays 0.
TEST_F(ToolkitTest, AnEntityDepthOutranksTheTileBelowIt) {
    Level level({".B.", "FPF", ".F."}, {{'F', "Floor"}, {'P', "Pit"}});
    Archetype::get("Pit")->spawn(&level.map, GridRef{1, 2});
    Archetype::get("Block")->spawn(&level.map, GridRef{1, 2});
    TileBinding tile(level.map.get_cell(GridRef{1, 1}).tile, GridRef{1, 1});
    s_current_entity = &*tile;
    g_draw_map = &level.map;
    float depths[4];
    // depths is indexed by side, in the order up, left, down, right.
    get_pit_morph_result(depths);
    EXPECT_FLOAT_EQ(depths[0], 2.0f) << "a block over a pit leaves the pit's depth";
    EXPECT_FLOAT_EQ(depths[1], 0.0f);
}

// A Pit preview draws four wall pieces at z 0 and then the floor at -2. draw_pit for a kind of
// depth 0 draws only the floor mesh 589.
TEST_F(ToolkitTest, APitPreviewDrawsFourWallsAndTheSunkFloor) {
    Recorder rec;
    preview("Pit");
    ASSERT_EQ(rec.draws.size(), 5u);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(rec.draws[i].z(), 0);
    EXPECT_FLOAT_EQ(rec.draws[4].z(), -2);
    rec.clear();
    s_current_archetype = Archetype::get("Floor");
    draw_pit(shared.PitWall.mm, shared.PitFloor.mm);
    EXPECT_EQ(rec.meshes(), std::vector<int>({589})) << "a kind of depth 0 draws only the floor";
}

// The result takes the divisor's sign: -0.25 mod 1 gives 0.75, not -0.25.
TEST_F(ToolkitTest, GoodFmodFollowsTheDivisor) {
    EXPECT_FLOAT_EQ(good_fmod(-0.25f, 1), 0.75f);
    EXPECT_FLOAT_EQ(good_fmod(5, 2), 1);
}

// Half a cell along x (2048 of 4096) lifts the cube to 0.70710677 and turns it -45 degrees about
// y; half a cell along y turns it +45 degrees about x. Whole cells give no turn and a lift of 0.5.
// Since -2048 matches +2048, the turn repeats every quarter turn.
TEST_F(ToolkitTest, ARollingCubeLiftsAndTurnsBetweenCells) {
    Level level({"..."}, {});
    EntityRef cube = Archetype::get("RWalker")->spawn(&level.map, GridRef{1, 0});
    GridMover* gm = cube->e_as_gm();
    const float quarter = std::numbers::pi_v<float> / 4;
    const struct {
        Coord at;
        float lift, about_y, about_x;
    } cases[] = {
        {{2048, 0}, 0.70710677f, -quarter, 0},
        {{0, 2048}, 0.70710677f, 0, quarter},
        {{4096, 4096}, 0.5f, 0, 0},
        {{-2048, 0}, 0.70710677f, -quarter, 0},
    };
    for (const auto& c : cases) {
        gm->position = c.at;
        s_current_entity = &*cube;
        s_transform_stack.push();
        // The top is reset to identity, so the result is the rolling transform alone.
        std::fill_n(s_transform_stack.top(), 16, 0.0f);
        for (int i : {0, 5, 10, 15}) s_transform_stack.top()[i] = 1;
        transform_rolling_cube();
        const float* m = s_transform_stack.top();
        float expected[16], ry[16], rx[16];
        mtx_rotate_y(ry, c.about_y);
        mtx_rotate_x(rx, c.about_x);
        // rx x ry, then lifted
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                expected[4 * i + j] = 0;
                for (int k = 0; k < 4; ++k) expected[4 * i + j] += rx[4 * i + k] * ry[4 * k + j];
            }
        expected[14] += c.lift;
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], expected[i], 1e-6) << c.at.x << "," << c.at.y << " [" << i << "]";
        s_transform_stack.pop();
    }
}

// orient points the model's +y axis along the entity's facing, and nowhere is treated like up.
// With no entity, as in a preview, it points down.
TEST_F(ToolkitTest, OrientTurnsByFacingAndPreviewsFaceDown) {
    Level level({"..."}, {});
    EntityRef player = Archetype::get("Block")->spawn(&level.map, GridRef{1, 0});
    GridMover* gm = player->e_as_gm();
    const struct {
        Direction facing;
        float x_of_up, y_of_up;  // where the model's +y points
    } cases[] = {{Direction::right, 1, 0}, {Direction::left, -1, 0}, {Direction::up, 0, 1}, {Direction::nowhere, 0, 1}};
    for (const auto& c : cases) {
        gm->orientation = c.facing;
        s_current_entity = &*player;
        s_transform_stack.push();
        orient();
        EXPECT_NEAR(s_transform_stack.top()[4], c.x_of_up, 1e-6);
        EXPECT_NEAR(s_transform_stack.top()[5], c.y_of_up, 1e-6);
        s_transform_stack.pop();
    }
    s_current_entity = nullptr;
    s_transform_stack.push();
    orient();
    EXPECT_NEAR(s_transform_stack.top()[5], -1, 1e-6) << "a preview faces down";
    s_transform_stack.pop();
}

// With shadows off, draw_shadow leaves the top untouched and draws nothing. With shadows on, it
// scales the top by the given size of 2, keeps the lift of 1, and draws one SquareShadow.
TEST_F(ToolkitTest, ShadowsOffLeaveTheTopAndDrawNothing) {
    Recorder rec;
    g_enable_shadows = false;
    s_transform_stack.push();
    draw_shadow(shared.mm_floor_SquareShadow, 2.0f);
    EXPECT_FLOAT_EQ(s_transform_stack.top()[0], 1);
    s_transform_stack.pop();
    EXPECT_TRUE(rec.draws.empty());
    g_enable_shadows = true;
    s_transform_stack.push();
    lift(1);
    draw_shadow(shared.mm_floor_SquareShadow, 2.0f);
    EXPECT_FLOAT_EQ(s_transform_stack.top()[0], 2);
    EXPECT_FLOAT_EQ(s_transform_stack.top()[14], 1) << "the translation stays";
    s_transform_stack.pop();
    ASSERT_EQ(rec.draws.size(), 1u);
    EXPECT_EQ(rec.draws[0].material, mat("SquareShadow"));
}

// g_noisebuf is filled with its own indices so each result names the slot read. (-1, -1) gives 63,
// (8, 16) gives 0 and (3, 1) gives 11, which fits x mod 8 plus 8 times y mod 8 with negatives
// wrapped.
TEST_F(ToolkitTest, CellNoiseWrapsNegativeCells) {
    for (int i = 0; i < 64; ++i) g_noisebuf[i] = i;
    EXPECT_EQ(cell_noise(GridRef{-1, -1}), 63);
    EXPECT_EQ(cell_noise(GridRef{8, 16}), 0);
    EXPECT_EQ(cell_noise(GridRef{3, 1}), 11);
}

}  // namespace
}  // namespace qar::test
