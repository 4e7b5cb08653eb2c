// Explosions: a cell explodes as a whole or not at all; the violent 3x3
// explosion decides each cell on its own and skips cells off the map.
#include "entities/explosions.hpp"

#include <gmock/gmock.h>

#include "world.hpp"

namespace qar::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Each ViolentCase builds a World from its rows, runs ent::explode_violently at centre and expects
// the World's events to equal signals in order. There is one "exploded [x y] kind" event for each
// cell that took the blast. The centre reports kind 2 and its neighbours kind 1. Cells come
// ordered by x, then by y, and cells off the map are skipped, so a corner gives four signals and a
// one-cell map gives one. The plain tests explode single cells and check the returned flag, the
// tiles left behind and the events.
struct ViolentCase {
    const char* name;
    Rows rows;
    GridRef centre;
    std::vector<std::string> signals;
};

class ViolentExplosion : public ::testing::TestWithParam<ViolentCase> {};

TEST_P(ViolentExplosion, ExplodesTheCellsInColumnOrderWithinTheMap) {
    const ViolentCase& c = GetParam();
    World w(c.rows);
    ent::explode_violently(w.map.get(), c.centre);
    EXPECT_THAT(w.events, ElementsAreArray(c.signals));
}

// The first row string has the highest y. So in RefusingCells the walls are [0 2] and [2 0] and
// the block sits at the centre [1 1]: exactly the three cells with no signal, the centre's kind 2
// among them.
INSTANTIATE_TEST_SUITE_P(
    Patterns, ViolentExplosion,
    ::testing::Values(
        ViolentCase{"Middle", {"...", "...", "..."}, {1, 1},
                    {"exploded [0 0] 1", "exploded [0 1] 1", "exploded [0 2] 1", "exploded [1 0] 1",
                     "exploded [1 1] 2", "exploded [1 2] 1", "exploded [2 0] 1", "exploded [2 1] 1",
                     "exploded [2 2] 1"}},
        ViolentCase{"LowerLeftCorner", {"...", "...", "..."}, {0, 0},
                    {"exploded [0 0] 2", "exploded [0 1] 1", "exploded [1 0] 1", "exploded [1 1] 1"}},
        ViolentCase{"UpperRightCorner", {"...", "...", "..."}, {2, 2},
                    {"exploded [1 1] 1", "exploded [1 2] 1", "exploded [2 1] 1", "exploded [2 2] 2"}},
        ViolentCase{"TopEdge", {"...", "..."}, {1, 1},
                    {"exploded [0 0] 1", "exploded [0 1] 1", "exploded [1 0] 1", "exploded [1 1] 2",
                     "exploded [2 0] 1", "exploded [2 1] 1"}},
        ViolentCase{"OneCellMap", {"."}, {0, 0}, {"exploded [0 0] 2"}},
        // Walls and plain blocks refuse: their cells are neither told nor signalled.
        ViolentCase{"RefusingCells", {"#..", ".B.", "..#"}, {1, 1},
                    {"exploded [0 0] 1", "exploded [0 1] 1", "exploded [1 0] 1", "exploded [1 2] 1",
                     "exploded [2 1] 1", "exploded [2 2] 1"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Explosion, ScorchesFloorAndSparesRefusingCellsWhole) {
    World w({"#B.", "..."});
    const auto map = w.map.get();
    // explode returns whether the cell took the blast, and its last argument comes back as the
    // signal's kind.
    EXPECT_FALSE(ent::explode(map, {0, 1}, 0));  // wall
    EXPECT_FALSE(ent::explode(map, {1, 1}, 0));  // floor under a block: not told
    EXPECT_TRUE(ent::explode(map, {2, 1}, 0));
    EXPECT_EQ(w.at({1, 1}), "Floor Block");
    EXPECT_EQ(w.at({2, 1}), "Damage");
    EXPECT_THAT(w.events, ElementsAre("exploded [2 1] 0"));
}

// A blank cell still takes the blast; force_explode signals even for a wall, and the wall is left
// standing.
TEST(Explosion, EmptyCellExplodesAndForceExplodeTellsEvenAWall) {
    World w({" #"});
    EXPECT_TRUE(ent::explode(w.map.get(), {0, 0}, 3));
    ent::force_explode(w.map.get(), {1, 0}, 0);
    EXPECT_EQ(w.at({1, 0}), "Wall");
    EXPECT_THAT(w.events, ElementsAre("exploded [0 0] 3", "exploded [1 0] 0"));
}

TEST(Explosion, PlayerCaughtInABlastDies) {
    World w({"@.", ".."});
    ent::explode_violently(w.map.get(), {1, 0});
    EXPECT_EQ(w.player(), nullptr);
    EXPECT_EQ(w.at({0, 1}), "Damage");
}

}  // namespace
}  // namespace qar::test
