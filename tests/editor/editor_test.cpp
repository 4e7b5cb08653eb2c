// The editor model on real kinds: placing, painting, picking up, filling,
// clearing, variants and saving.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor/UndoBuffer.hpp"
#include "editor_fixture.hpp"
#include "engine/Level.hpp"
#include "engine/LocalLevel.hpp"
#include "engine/MapFile.hpp"
#include "shell/files.hpp"

namespace qar::test {
namespace {

// The origin is bottom-left, so the row "#.b-#" is y 2: a floor at (1,2), a floor with a block at
// (2,2) and a tile-less block at (3,2). The inside of row y 1 is empty.
constexpr const char* small_room = R"(legend
. Floor
# Wall
b Floor Block
- - Block
grid
#####
#.b-#
#   #
#####
end
)";

// Placing a kind that the cell already shows still adds exactly one undo record, but it changes
// nothing and calls painted for no cell.
TEST_F(EditorTest, PlacingWhatTheCellAlreadyShowsKeepsOnlyTheRecord) {
    load(small_room);
    struct Case {
        GridRef cell;
        const char* kind;
        const char* cell_after;
    } cases[] = {
        {{0, 0}, "Wall", "Wall"},           // the only occupant is that kind
        {{2, 2}, "Block", "Floor Block"},   // that kind on a floor
        {{1, 2}, "Floor", "Floor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::size_t before = records();
        editor.place(c.cell, kind(c.kind));
        EXPECT_EQ(records(), before + 1);
        EXPECT_EQ(cell_of(map(), c.cell), c.cell_after);
    }
    EXPECT_TRUE(editor.painted_cells.empty());
}

// Each place here adds one record and one painted call, in order, which gives 4 records and the
// four cells listed at the end.
TEST_F(EditorTest, PlacingOnAnEmptyCellLaysAFloorFirst) {
    load(small_room);
    editor.place({1, 1}, kind("Player"));
    EXPECT_EQ(cell(1, 1), "Floor Player");
    // A tile kind replaces the floor laid for it.
    editor.place({2, 1}, kind("ForceL"));
    EXPECT_EQ(cell(2, 1), "ForceL");
    // The floor-less cell of a list entity gets a floor under the new piece.
    editor.place({3, 2}, kind("Player"));
    EXPECT_EQ(cell(3, 2), "Floor Player");
    // A wall does not share its cell.
    editor.place({0, 1}, kind("Block"));
    EXPECT_EQ(cell(0, 1), "Floor Block");
    EXPECT_EQ(records(), 4u);
    EXPECT_EQ(editor.painted_cells, (std::vector<GridRef>{{1, 1}, {2, 1}, {3, 2}, {0, 1}}));
}

// The grid "if" puts Ice at (0,0) and a ForceL at (1,0).
TEST_F(EditorTest, CellmatesCombineWithAndHearOfTheNewPiece) {
    load(R"(legend
i Ice
f ForceL
grid
if
end
)");
    // Ice turns a teleporter into its ice version before it is placed.
    editor.place({0, 0}, kind("T1In"));
    EXPECT_EQ(cell(0, 0), "IceT1In");
    // A force floor hears of an item placed on it and becomes a plain floor.
    editor.place({1, 0}, kind("Key"));
    EXPECT_EQ(cell(1, 0), "Floor Key");
}

// Inside the map, the eraser writes a record and a notice even for an already empty cell. Outside
// the map, it neither grows the map nor records anything.
TEST_F(EditorTest, TheEraserEmptiesCellsInsideTheMapOnly) {
    load(small_room);
    editor.place({2, 2}, nullptr);
    EXPECT_EQ(cell(2, 2), "");
    editor.place({1, 1}, nullptr);  // already empty: still recorded and notified
    EXPECT_EQ(records(), 2u);
    EXPECT_EQ(editor.painted_cells.size(), 2u);

    const GridRef size = map()->get_size();
    editor.place({-3, 9}, nullptr);
    EXPECT_EQ(map()->get_size(), size);
    EXPECT_EQ(records(), 2u);
    EXPECT_EQ(editor.painted_cells.size(), 2u);
}

// (-2,5) lies two columns left of and two rows above the 5 by 4 room, so the map widens to 7 (x -2
// to 4) and grows to 6 high (y 0 to 5).
TEST_F(EditorTest, PlacingOutsideGrowsTheMapUpTo16384Cells) {
    load(small_room);
    editor.place({-2, 5}, kind("Wall"));
    EXPECT_EQ(map()->get_size(), GridRef(7, 6));
    EXPECT_EQ(cell(-2, 5), "Wall");
    EXPECT_EQ(cell(2, 2), "Floor Block");  // the old cells kept their places

    game.set_map(new Map({128, 128}, {0, 0}), false);
    EXPECT_EQ(records(), 0u);  // following a new map drops the records
    editor.painted_cells.clear();
    // A 128 by 128 map already holds 16384 cells, so growing by one column or one row is refused,
    // with no record and no notice.
    editor.place({128, 0}, kind("Wall"));
    editor.place({0, -1}, kind("Wall"));
    EXPECT_EQ(map()->get_size(), GridRef(128, 128));
    EXPECT_EQ(records(), 0u);
    EXPECT_TRUE(editor.painted_cells.empty());
}

// Painting puts the piece on the cell and walls on its eight neighbours; on an empty 5 by 5 map
// this takes ten records in all.
TEST_F(EditorTest, PaintWallsTheBlockAroundThePiece) {
    game.set_map(new Map({5, 5}, {0, 0}), false);
    editor.paint({2, 2}, kind("Block"));
    EXPECT_EQ(records(), 10u);
    for (int y = 1; y <= 3; ++y)
        for (int x = 1; x <= 3; ++x)
            if (x != 2 || y != 2) {
                EXPECT_EQ(cell(x, y), "Wall") << x << "," << y;
            }
    EXPECT_EQ(cell(2, 2), "Floor Block");
    EXPECT_EQ(cell(0, 0), "");

    // Walls only go on empty or outside cells; the map grows for them.
    editor.paint({4, 2}, kind("Player"));
    EXPECT_EQ(cell(3, 2), "Wall");
    EXPECT_EQ(cell(5, 1), "Wall");
    EXPECT_EQ(cell(4, 2), "Floor Player");
    EXPECT_EQ(map()->get_size(), GridRef(6, 5));

    // No walls around a wall, an entrance or the eraser.
    const std::size_t before = records();
    // The entrance and the eraser each add one record and no walls, so (1,0), beside the entrance,
    // stays empty.
    editor.paint({0, 0}, kind("Entrance"));
    editor.paint({4, 4}, nullptr);
    EXPECT_EQ(records(), before + 2);
    EXPECT_EQ(cell(1, 0), "");
}

// get reports the top kind of a cell, so it gives Block for both "Floor Block" and a tile-less
// block, and null for an empty cell.
TEST_F(EditorTest, GetAndPickup) {
    load(small_room);
    EXPECT_EQ(editor.get({2, 2}), kind("Block"));
    EXPECT_EQ(editor.get({1, 2}), kind("Floor"));
    EXPECT_EQ(editor.get({3, 2}), kind("Block"));
    EXPECT_EQ(editor.get({0, 0}), kind("Wall"));
    EXPECT_EQ(editor.get({1, 1}), nullptr);

    EXPECT_EQ(editor.pickup({2, 2}), kind("Block"));
    EXPECT_EQ(editor.get_brush(), kind("Block"));
    EXPECT_EQ(editor.pickup({1, 1}), nullptr);
    EXPECT_EQ(editor.get_brush(), nullptr);  // an empty cell gives the eraser

    // While Block is locked, pickup still reports it, but neither that pickup nor select makes it
    // the brush, which stays Wall.
    editor.select(kind("Wall"));
    Archetype* block = Archetype::get("Block");
    block->lock_state = Archetype::Locked;
    EXPECT_EQ(editor.pickup({2, 2}), block);
    editor.select(block);
    block->lock_state = Archetype::Available;
    EXPECT_EQ(editor.get_brush(), kind("Wall"));
}

// A 5 by 4 ring of walls around six empty cells, x 1 to 3 and y 1 to 2.
constexpr const char* ring = R"(legend
# Wall
grid
#####
#   #
#   #
#####
end
)";

// The fill reaches all six inside cells, one record each, and they are notified column by column
// from x 1 to x 3.
TEST_F(EditorTest, FillCoversTheInsideOfAClosedRing) {
    load(ring);
    editor.select(kind("Block"));
    editor.fill({2, 1});
    EXPECT_EQ(records(), 6u);
    EXPECT_EQ(editor.painted_cells, (std::vector<GridRef>{{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}, {3, 2}}));
    for (GridRef g : editor.painted_cells) EXPECT_EQ(cell_of(map(), g), "Floor Block");
    EXPECT_EQ(cell(0, 1), "Wall");
}

// Erasing (2,3) joins the inside to the outside, so the fill places nothing; the one record is the
// eraser's.
TEST_F(EditorTest, FillLeavesAnEmptyRegionOpenToTheEdge) {
    load(ring);
    editor.place({2, 3}, nullptr);  // a gap in the top wall
    editor.select(kind("Block"));
    editor.fill({1, 1});
    EXPECT_EQ(records(), 1u);
    EXPECT_EQ(cell(1, 1), "");
}

// Fill matches only cells whose set of kinds is exactly "Floor Block" and that connect to (0,1):
// (0,1), (1,1), (1,0), (2,0), (3,0) and (3,1), which gives six records. The plain floors at (2,1)
// and (0,0) are left.
TEST_F(EditorTest, FillMatchesTheWholeSetOfKinds) {
    load(R"(legend
. Floor
b Floor Block
grid
bb.b
.bbb
end
)");
    editor.select(kind("Wall"));
    editor.fill({0, 1});
    EXPECT_EQ(cell(0, 1), "Wall");
    EXPECT_EQ(cell(1, 1), "Wall");
    EXPECT_EQ(cell(1, 0), "Wall");
    EXPECT_EQ(cell(3, 1), "Wall");  // reached through the bottom row
    EXPECT_EQ(cell(2, 1), "Floor");
    EXPECT_EQ(cell(0, 0), "Floor");
    EXPECT_EQ(records(), 6u);
}

// small_room has 20 cells, and all but the three empty ones at y 1 hold something, which gives 17
// records.
TEST_F(EditorTest, ClearErasesEveryCellAndUndoBringsItBack) {
    load(small_room);
    const std::string before = save_map_bytes(map());
    editor.clear();
    EXPECT_EQ(editor.clears, 1);
    EXPECT_EQ(records(), 17u);  // the non-empty cells
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(cell(x, y), "") << x << "," << y;
    // One push and then one pop restores the whole map, byte for byte as it was saved before the
    // clear.
    editor.get_undo_buffer()->push();
    editor.get_undo_buffer()->pop(map());
    EXPECT_EQ(save_map_bytes(map()), before);
}

// Variants change cells in place: a force floor turns while its item alternates between Missile
// and PGun, and Floor4 enters a cycle of four Floor3R kinds. None of this writes an undo record or
// a painted notice.
TEST_F(EditorTest, VariantsCycleTileFirstWithoutUndo) {
    load(R"(legend
f ForceL Missile
4 Floor4
p Pit
h HappyDoor
u UsedSave
grid
f4phu
end
)");
    const char* force_steps[] = {"ForceU PGun", "ForceR Missile", "ForceD PGun", "ForceL Missile"};
    for (const char* expected : force_steps) {
        editor.variegate({0, 0});
        EXPECT_EQ(cell(0, 0), expected);
    }
    const char* floor_steps[] = {"Floor3R2", "Floor3R3", "Floor3R4", "Floor3R1", "Floor3R2"};
    for (const char* expected : floor_steps) {
        editor.variegate({1, 0});
        EXPECT_EQ(cell(1, 0), expected);
    }
    editor.variegate({2, 0});
    editor.variegate({3, 0});
    editor.variegate({4, 0});
    EXPECT_EQ(cell(2, 0), "Bridge");
    EXPECT_EQ(cell(3, 0), "SadDoor");
    EXPECT_EQ(cell(4, 0), "Save");
    EXPECT_EQ(records(), 0u);
    EXPECT_TRUE(editor.painted_cells.empty());
}

// Reads only the saved file's header; the version comes back through the reference and the
// key-values as the result.
KeyVal keyval_of_file(const std::filesystem::path& path, int& version) {
    std::ifstream in(path, std::ios::binary);
    const MapHeader h = read_map_header(in);
    version = h.version;
    return h.keyval;
}

// The level is added last to the local list and written as an anonymous version 16 file. Saving
// rewrites it as version 17 with a 16-character ID and IN, and stores the IN in the list entry
// too.
TEST_F(EditorTest, SaveKeepsTheIdentityAndWritesANewInstance) {
    LocalLevel::list().push_back({"EditorSave1", ""});
    const int index = int(LocalLevel::list().size()) - 1;
    const Level level = Level::make(Level::Own, index);
    std::filesystem::create_directories(level.get_path().parent_path());
    ASSERT_TRUE(write_file_whole(level.get_path(), levels::compile_level_bytes(R"(version 16
anonymous
legend
. Floor
P Floor Player
grid
.P.
end
)")));
    game.set_level(level, false);
    ASSERT_EQ(editor.get_map(), game.get_map());

    ASSERT_TRUE(editor.save());
    int version = 0;
    KeyVal first = keyval_of_file(level.get_path(), version);
    EXPECT_EQ(version, 17);
    ASSERT_EQ(first.count("ID"), 1u);
    EXPECT_EQ(first["ID"].size(), 16u);
    EXPECT_EQ(first["IN"].size(), 16u);
    EXPECT_EQ(LocalLevel::get(index).instance, first["IN"]);

    // A second save keeps the ID but writes a fresh IN.
    ASSERT_TRUE(editor.save());
    KeyVal second = keyval_of_file(level.get_path(), version);
    EXPECT_EQ(second["ID"], first["ID"]);
    EXPECT_NE(second["IN"], first["IN"]);
    EXPECT_EQ(LocalLevel::get(index).instance, second["IN"]);
}

// The fixture sets no level, so there is no file to write; the blank map still carries an ID key.
TEST_F(EditorTest, SaveOfALevelWithoutAFileFails) {
    EXPECT_FALSE(editor.save());  // the blank map of no level
    EXPECT_EQ(game.get_map()->keyval.count("ID"), 1u);
}

}  // namespace
}  // namespace qar::test
