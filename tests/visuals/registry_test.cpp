// The registry: which kinds have routines, pit depths, the falling-block
// list, and what the routine wrapper does around every body.
#include <cmath>

#include "engine/GridMover.hpp"

#include "visuals_fixture.hpp"

namespace qar::test {
namespace {

// Every kind that is drawn, in registration order.
const char* const routine_names[] = {
    "Bullet", "CrazyBullet", "Block", "IBlock", "FBlock", "ItemBlock", "BBomb", "Heavy", "MagicBlockA",
    "MagicBlockB", "MagicBlockC", "MagicBlockD", "RedLego", "BlueLego", "BlockU", "BlockL", "BlockD", "BlockR",
    "FloorY5", "FloorY10", "FloorY3", "FloorY6", "FloorY12", "FloorY9", "FloorN0", "FloorN1", "FloorN2", "FloorN3",
    "FloorN4", "FloorN5", "FloorN6", "FloorN7", "FloorN8", "FloorN9", "FloorGlyph1", "FloorGlyph2", "FloorHan1",
    "FloorHan2", "FloorOm", "FloorF1", "FloorS1", "FloorS2", "Floor2R1", "Floor2R2", "Floor3R1", "Floor3R2",
    "Floor3R3", "Floor3R4", "Floor4", "FloorCurve1", "FloorCurve2", "Floor", "Damage", "Floor1", "Grille", "Pit",
    "Grill", "Unsafe", "ExGrill", "Ice", "Safe", "Exit", "Suction", "Save", "UsedSave", "ShiftOn", "ShiftOff",
    "Button", "HWall1", "HWall2", "HWall3", "HWall4", "HWall5", "MirO", "MirOS", "Onion", "Diamond", "ExDiamond",
    "DiamondLock", "ExDiamondLock", "EnemyLock", "ExEnemyLock", "SpentColourLock", "Lock1", "Lock2", "Lock3",
    "Lock4", "Door1", "ExDoor1", "Door2", "ExDoor2", "Door3", "ExDoor3", "Door4", "ExDoor4", "Wall", "Entrance",
    "AWall", "Frame", "IWall", "VWall", "Tunnel", "Bridge", "OneWayOL", "OneWayOD", "OneWayOR", "OneWayOU",
    "OneWayCL", "OneWayCD", "OneWayCR", "OneWayCU", "ContU", "ContD", "PegU", "PegD", "TWall", "ExTWall", "Lock",
    "Customs", "Safety", "Oscillator", "Oscillatrix", "Twirlybob", "Diag", "Drone", "Warg", "Goal", "Follower",
    "Flyer", "RWalker", "RRunner", "Player", "AI", "Missile", "PGun", "IWarg", "RC", "Receiver", "IBomb", "Key",
    "PProtect", "T1In", "IceT1In", "T1Out", "IceT1Out", "T2In", "IceT2In", "T2Out", "IceT2Out", "T3In", "IceT3In",
    "T3Out", "IceT3Out", "TRR", "IceTRR", "PMirFS", "PMirBS", "PMirO", "Sw", "MirFS", "MirBS", "MirFSS", "MirBSS",
    "PManip", "GunU", "GunL", "GunD", "GunR", "Gun1U", "Gun1L", "Gun1D", "Gun1R", "LasU", "LasL", "LasD", "LasR",
    "TurU", "TurL", "TurD", "TurR", "LaserBeam", "PBomb", "TBomb", "WBomb", "OFloor", "OFloorTail", "Mine", "IMine",
    "ForceU", "ForceL", "ForceD", "ForceR", "Mimic", "Antimimic", "Shy", "CopierR", "CopierD", "CopierL", "CopierU",
    "Switcher", "Raiser", "GrillM", "CLockdown", "ForceM", "TeamTurner", "CPU", "Machine0", "Coin", "ExCoin",
    "QComp", "Pea", "Warp", "ExHardball", "Hardball", "Pedestal", "ExPedestal", "Team1", "Team2", "Team1Lock",
    "Team2Lock", "HappyDoor", "SadDoor", "Evom", "Negotiator",
};

class RegistryTest : public VisualsTest {};

// The size check pins the list at 224 entries. The count over all archetypes must also be 224, so
// no kind outside the list has a routine. Timer has none.
TEST_F(RegistryTest, EveryDrawnKindHasARoutineAndTimerHasNone) {
    ASSERT_EQ(std::size(routine_names), 224u);
    int with_routine = 0;
    for (Archetype* a : Archetype::get_all()) with_routine += a->compiled != nullptr;
    EXPECT_EQ(with_routine, 224);
    for (const char* name : routine_names) EXPECT_NE(Archetype::get(name)->compiled, nullptr) << name;
    EXPECT_EQ(Archetype::get("Timer")->compiled, nullptr);
}

// pit_depth is 2 for Floor1, Pit, Bridge and the four force floors, 0.2 for Grill, ExGrill and
// Unsafe, and 0 for Floor and Wall.
TEST_F(RegistryTest, PitDepthsOfTheSunkKinds) {
    const struct {
        const char* name;
        float depth;
    } cases[] = {{"Floor1", 2}, {"Pit", 2},       {"Bridge", 2},   {"ForceU", 2}, {"ForceL", 2}, {"ForceD", 2},
                 {"ForceR", 2}, {"Grill", 0.2f},  {"ExGrill", 0.2f}, {"Unsafe", 0.2f}, {"Floor", 0}, {"Wall", 0}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(Archetype::get(c.name)->pit_depth, c.depth) << c.name;
}

// falling_block_archs must hold exactly these 11 kinds in exactly this order, since the order is
// what the fallen byte counts.
TEST_F(RegistryTest, FallingBlocksInTheOrderTheFallenByteCounts) {
    const char* const order[] = {"Block",    "IBlock",   "FBlock", "BBomb",  "Heavy", "RedLego",
                                 "BlueLego", "BlockU",   "BlockD", "BlockL", "BlockR"};
    ASSERT_EQ(falling_block_archs.size(), 11u);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(falling_block_archs[i], Archetype::get(order[i])) << i;
}

// Running register_compiled a second time must not grow the falling list past 11 or lose any
// routine. A Block preview still draws the single mesh 638.
TEST_F(RegistryTest, ARendererStartedAgainRegistersTheSameRoutines) {
    register_compiled();
    EXPECT_EQ(falling_block_archs.size(), 11u);
    for (const char* name : routine_names) EXPECT_NE(Archetype::get(name)->compiled, nullptr) << name;
    Recorder rec;
    preview("Block");
    EXPECT_EQ(rec.meshes(), std::vector<int>({638}));
}

// Position Coord{8192, -4096} is 2 cells right and 1 cell down at 4096 units per cell. Added to
// the caller's x offset of 10, the block lands at x 12, y -1, z 0.
TEST_F(RegistryTest, AnEntityIsDrawnAtItsPositionOneLevelUp) {
    Level level({".."}, {});
    EntityRef block = Archetype::get("Block")->spawn(&level.map, GridRef{1, 0});
    GridMover* gm = block->e_as_gm();
    ASSERT_NE(gm, nullptr);
    gm->position = Coord{8192, -4096};

    Recorder rec;
    // The stack level is saved so the test can check that draw_routine pops everything it pushed.
    const int depth = s_transform_stack.level();
    s_transform_stack.push();
    s_transform_stack.top()[12] += 10;  // the caller's own level
    draw_routine(block->get_archetype(), &*block);
    s_transform_stack.pop();
    EXPECT_EQ(s_transform_stack.level(), depth);
    ASSERT_FALSE(rec.draws.empty());
    EXPECT_FLOAT_EQ(rec.draws[0].x(), 12);
    EXPECT_FLOAT_EQ(rec.draws[0].y(), -1);
    EXPECT_FLOAT_EQ(rec.draws[0].z(), 0);
    // After an entity draw, s_current_archetype is left on the drawn kind.
    EXPECT_EQ(s_current_archetype, Archetype::get("Block"));
}

// A preview (null entity) draws at the caller's top, here lifted to z 3, and leaves that top as it
// was. It also restores the caller's s_current_archetype and leaves s_current_entity null.
TEST_F(RegistryTest, APreviewDrawsAtTheCallersTopAndLeavesTheArchetype) {
    Recorder rec;
    const Archetype* caller_kind = Archetype::get("Floor");
    s_current_archetype = caller_kind;
    s_transform_stack.push();
    lift(3);
    draw_routine(Archetype::get("Block"), nullptr);
    const float after = s_transform_stack.top()[14];
    s_transform_stack.pop();
    ASSERT_FALSE(rec.draws.empty());
    EXPECT_FLOAT_EQ(rec.draws[0].z(), 3);
    EXPECT_FLOAT_EQ(after, 3);
    EXPECT_EQ(s_current_archetype, caller_kind);
    EXPECT_EQ(s_current_entity, nullptr);
}

// Whatever they draw, routines keep the stack balanced and give the colour
// multiplier back, with and without an entity.
TEST_F(RegistryTest, EveryRoutineKeepsTheStackAndTheColour) {
    Recorder rec;
    for (const char* name : routine_names) {
        // A fresh 3 x 3 level for each kind keeps earlier spawns out of the neighbours.
        Level level({"...", "...", "..."}, {});
        const Archetype* a = Archetype::get(name);
        const int depth = s_transform_stack.level();
        s_transform_stack.push();
        s_current_archetype = a;
        draw_routine(a, nullptr);
        s_transform_stack.pop();
        EXPECT_EQ(s_transform_stack.level(), depth) << name << " preview";
        EXPECT_EQ(s_current_entity, nullptr) << name;

        a->spawn(&level.map, GridRef{1, 1});
        // g_time 0.3 with view_time 0.1 and view_byte 1 puts the cell 0.2 into a view change, so
        // routines with change animations run their blending paths.
        g_time = 0.3f;
        level.map.cell_view(GridRef{1, 1}).view_time = 0.1f;
        level.map.cell_view(GridRef{1, 1}).view_byte = 1;
        draw_cell(level.map, GridRef{1, 1});
        EXPECT_EQ(s_transform_stack.level(), depth) << name;
        // All four channels of g_color_mul must be back at 1 after the cell is drawn.
        EXPECT_EQ(g_color_mul.r, 1) << name;
        EXPECT_EQ(g_color_mul.g, 1) << name;
        EXPECT_EQ(g_color_mul.b, 1) << name;
        EXPECT_EQ(g_color_mul.a, 1) << name;
    }
}

}  // namespace
}  // namespace qar::test
