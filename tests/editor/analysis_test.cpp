// Whole-map measures: the seal of a level's outside, and used space.
#include "engine/MapAnalysis.hpp"
#include "editor_fixture.hpp"

namespace qar::test {
namespace {

// Each case's grid is read with the legend below, so a letter stands for the kinds listed after
// it, tile first: "w" is a Wall holding a Block and "-" is a Block with no tile. A blank grid cell
// holds nothing and counts as outside.
TEST_F(EditorTest, SealedMapsMeetTheOutsideOnlyThroughWallsEntrancesAndTunnels) {
    struct Case {
        const char* name;
        const char* grid;
        bool sealed;
    } cases[] = {
        {"walled room", " ### \n #.# \n #E# \n", true},
        {"all outside", nullptr, true},
        {"floor beside the outside", "  .# \n", false},
        {"tunnel beside a floor", "#T.#\n", false},
        {"tunnel beside the outside", "  T  \n", true},
        {"wall with an entity after it", " w   \n", true},
        {"tunnel with an entity after it", " t   \n", false},
        {"entity without a tile", " - \n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null grid stands for a 3 by 2 map with nothing in it, and such a map counts as sealed.
        if (!c.grid)
            game.set_map(new Map({3, 2}, {0, 0}), false);
        else
            load(std::string("legend\n. Floor\n# Wall\nE Entrance\nT Tunnel\nw Wall Block\nt Tunnel Block\n- - Block\n"
                             "grid\n") +
                 c.grid + "end\n");
        // is_sealed reports to stdout, so the output is captured to check that "NOT SEALED"
        // appears exactly when it returns false.
        testing::internal::CaptureStdout();
        const bool sealed = MapAnalysis::is_sealed(map());
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(sealed, c.sealed);
        EXPECT_EQ(out.find("NOT SEALED") != std::string::npos, !c.sealed) << out;
    }
}

// The text origin is the grid's bottom-left cell, so the row "#. " is y 0 and its floor at x 1
// borders the empty cell to its right.
TEST_F(EditorTest, NotSealedNamesTheOpenCellAndItsOccupants) {
    load("legend\n. Floor\n# Wall\ngrid\n###\n#.#\n#. \nend\n");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(MapAnalysis::is_sealed(map()));
    const std::string out = testing::internal::GetCapturedStdout();
    // rfind with start 0 matches only at the front, so this checks that the report begins with the
    // cell and then its first occupant.
    EXPECT_EQ(out.rfind("NOT SEALED [1 0]\nFloor (", 0), 0u) << out;
    EXPECT_NE(out.find(") @ [1 0][1 0]\n"), std::string::npos) << out;
}

// On the 5-cell row "#.b- ", four cells hold something and two hold a Floor; the density of 0.8 is
// those 4 used cells over the map's 5 cells.
TEST_F(EditorTest, SpaceMeasures) {
    load("legend\n. Floor\n# Wall\nb Floor Block\n- - Block\ngrid\n#.b- \nend\n");
    EXPECT_EQ(MapAnalysis::used_space(map()), 4);
    EXPECT_EQ(MapAnalysis::floor_space(map()), 2);
    EXPECT_FLOAT_EQ(MapAnalysis::density(map()), 0.8f);
}

}  // namespace
}  // namespace qar::test
