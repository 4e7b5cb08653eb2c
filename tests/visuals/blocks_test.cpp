// Block routines: the meshes of each kind, shadows only under real blocks,
// the gravity blocks' turns and what an ItemBlock holds.
#include <cmath>

#include "engine/GridMover.hpp"
#include "entities/blocks.hpp"
#include "visuals_fixture.hpp"

namespace qar::test {
namespace {

constexpr int shadow = 669;

class BlocksTest : public VisualsTest {};

// For each kind the preview must match the listed meshes exactly. The same kind spawned into a
// level and drawn through its cell must add one shadow draw after them, in SquareShadow.
TEST_F(BlocksTest, EachKindDrawsItsMeshesAndAShadowWhenReal) {
    const struct {
        const char* name;
        std::vector<int> meshes;
    } cases[] = {
        {"Block", {638}},       {"IBlock", {658, 658}},   {"FBlock", {568, 568}},   {"BBomb", {580, 580, 580}},
        {"Heavy", {657}},       {"MagicBlockA", {623, 599}}, {"MagicBlockB", {623, 593}}, {"MagicBlockC", {623, 591}},
        {"MagicBlockD", {623, 579}}, {"RedLego", {612}}, {"BlueLego", {612}}, {"BlockU", {582, 669}},
        {"BlockL", {582, 669}}, {"BlockD", {582, 669}}, {"BlockR", {582, 669}},  // with the way arrow
    };
    for (const auto& c : cases) {
        Recorder rec;
        preview(c.name);
        EXPECT_EQ(rec.meshes(), c.meshes) << c.name << " preview: no shadow";
        // Cleared so the cell draw is compared without the preview's draws.
        rec.clear();
        Level level({"..."}, {});
        Archetype::get(c.name)->spawn(&level.map, GridRef{1, 0});
        draw_cell(level.map, GridRef{1, 0});
        std::vector<int> with_shadow = c.meshes;
        with_shadow.push_back(shadow);
        EXPECT_EQ(rec.meshes(), with_shadow) << c.name;
        EXPECT_EQ(rec.draws.back().material, mat("SquareShadow")) << c.name;
    }
    // With shadows switched off, even a spawned Block is expected to draw its 638 mesh alone.
    g_enable_shadows = false;
    Recorder rec;
    Level level({"."}, {{'.', "Block"}});
    draw_cell(level.map, GridRef{0, 0});
    EXPECT_EQ(rec.meshes(), std::vector<int>({638}));
}

// Both pieces use mesh 612 in the table above, so only the material tells them apart: red takes
// cross2 and blue cross1.
TEST_F(BlocksTest, TheLegoPiecesDifferOnlyInMaterial) {
    Recorder rec;
    preview("RedLego");
    preview("BlueLego");
    ASSERT_EQ(rec.draws.size(), 2u);
    EXPECT_EQ(rec.draws[0].material, mat("cross2"));
    EXPECT_EQ(rec.draws[1].material, mat("cross1"));
}

TEST_F(BlocksTest, GravityBlocksTurnTowardTheirDirection) {
    // Where the model +y of each block and of the arrow on it ends up.
    const struct {
        const char* name;
        float x, y;
    } cases[] = {{"BlockU", 0, 1}, {"BlockL", -1, 0}, {"BlockD", 0, -1}, {"BlockR", 1, 0}};
    for (const auto& c : cases) {
        Recorder rec;
        preview(c.name);
        // Two draws per block, the block and its arrow, and both must point the same way.
        ASSERT_EQ(rec.draws.size(), 2u) << c.name;
        for (const Draw& d : rec.draws) {
            // transform[4] and [5] are read as the x and y of the model's +y axis. Dividing by
            // their length removes any scale, so only the direction is checked; for example,
            // BlockL must give (-1, 0).
            const float length = std::hypot(d.transform[4], d.transform[5]);
            EXPECT_NEAR(d.transform[4] / length, c.x, 1e-6) << c.name;
            EXPECT_NEAR(d.transform[5] / length, c.y, 1e-6) << c.name;
        }
    }
}

TEST_F(BlocksTest, ABlockBetweenCellsIsDrawnWithItsShadowAtTheMidpoint) {
    Level level({"..."}, {});
    EntityRef block = Archetype::get("Block")->spawn(&level.map, GridRef{1, 0});
    // A position of 6144 along x is expected to land at x = 1.5, the midpoint of cells 1 and 2, so
    // one cell spans 4096 position units here.
    block->e_as_gm()->position = Coord{6144, 0};
    Recorder rec;
    // Draws the entity itself, so both draws can be checked at its own position.
    draw_routine(block->get_archetype(), &*block);
    ASSERT_EQ(rec.draws.size(), 2u);
    for (const Draw& d : rec.draws) EXPECT_FLOAT_EQ(d.x(), 1.5f);
    // The shadow is the second draw, and its x scale of 2 spans both cells the block straddles.
    EXPECT_FLOAT_EQ(rec.draws[1].transform[0], 2.0f) << "the shadow is two cells wide";
}

TEST_F(BlocksTest, AnItemBlockDrawsItsItemThenTheTrayAndAlwaysTheShadow) {
    Level level({"..."}, {});
    EntityRef ref = Archetype::get("ItemBlock")->spawn(&level.map, GridRef{1, 0});
    auto* block = dynamic_cast<ent::ItemBlock*>(&*ref);
    ASSERT_NE(block, nullptr);

    Recorder rec;
    draw_cell(level.map, GridRef{1, 0});
    // An empty tray draws mesh 561 and then the shadow.
    EXPECT_EQ(rec.meshes(), std::vector<int>({561, shadow})) << "empty";

    rec.clear();
    // Putting Heavy in the tray makes Heavy's 657 mesh come first. It is drawn at the block's own
    // x of 1, like a preview, so no second shadow appears.
    block->item = Archetype::get("Heavy");
    draw_cell(level.map, GridRef{1, 0});
    EXPECT_EQ(rec.meshes(), std::vector<int>({657, 561, shadow})) << "the item as a preview: no shadow of its own";
    EXPECT_FLOAT_EQ(rec.draws[0].x(), 1.0f);

    rec.clear();
    // The archetype preview has no item and still ends with the shadow, unlike the preview of a
    // plain Block.
    preview("ItemBlock");
    EXPECT_EQ(rec.meshes(), std::vector<int>({561, shadow}));
}

}  // namespace
}  // namespace qar::test
