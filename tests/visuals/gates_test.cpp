// One-way gates, pegs, teleport pads, team floors and the switchers.
#include "visuals_fixture.hpp"

namespace qar::test {
namespace {

// Fixture for gates, pegs, teleport pads, team floors and switchers. Each test either draws one
// cell through draw_one or previews a kind, then checks the draws that the Recorder captured.
class GatesTest : public VisualsTest {
protected:
    Recorder rec;
    // Builds a one-cell level with `tile` as its only tile and optionally spawns `guest` on it.
    // The cell's view_time is 0 and g_time is `since`, so `since` is the time elapsed since the
    // cell's last view change. The recorder is cleared just before draw_cell, so only this cell's
    // draws remain.
    void draw_one(const char* tile, const char* guest, float since) {
        Level level({"."}, {{'.', tile}});
        if (guest) Archetype::get(guest)->spawn(&level.map, GridRef{0, 0});
        g_time = since;
        level.map.cell_view(GridRef{0, 0}).view_time = 0;
        rec.clear();
        draw_cell(level.map, GridRef{0, 0});
    }
    // Returns the first draw of `mesh` in recording order. If there is none, it reports a failure
    // and falls back to draw 0; at() throws if nothing was drawn at all.
    const Draw& first(int mesh) {
        for (const Draw& d : rec.draws)
            if (d.mesh == mesh) return d;
        ADD_FAILURE() << "mesh " << mesh << " not drawn";
        return rec.draws.at(0);
    }
};

// Each gate starts a change still showing the pose it is leaving, then settles. Open poses sit at
// z -0.32894737 with red 0.4; closed poses sit at z 0 with red 1. Only closed gates end their
// draws with the OneWayShadow material.
TEST_F(GatesTest, GatesMoveFromTheirPreviousPose) {
    const struct {
        const char* name;
        float since, z, red;
        bool shadow;
    } cases[] = {
        {"OneWayOL", 0, 0, 1, false},                // just opened: still the closed pose
        {"OneWayOL", 1, -0.32894737f, 0.4f, false},  // settled open
        {"OneWayCR", 0, -0.32894737f, 0.4f, true},   // just closed: still the open pose
        {"OneWayCR", 1, 0, 1, true},                 // settled closed
    };
    for (const auto& c : cases) {
        draw_one(c.name, nullptr, c.since);
        const Draw& path = first(578);
        EXPECT_NEAR(path.z(), c.z, 1e-5) << c.name << " " << c.since;
        EXPECT_NEAR(path.color.r, c.red, 1e-5) << c.name << " " << c.since;
        EXPECT_EQ(rec.draws.back().material == mat("OneWayShadow"), c.shadow) << c.name;
        // Every gate draw must give the colour multiplier back as 1.
        EXPECT_EQ(g_color_mul.r, 1);
    }
    rec.clear();
    preview("OneWayCD");
    EXPECT_EQ(rec.draws.back().material, mat("OneWayShadow")) << "a closed gate preview casts its shadow";
    // transform[4] is the x of the model's +y axis, so -1 means that axis points along -x.
    EXPECT_NEAR(rec.draws[0].transform[4], -1, 1e-6) << "direction D: quarter turn 1";
}

// A raised peg (PegU, or TWall) stays at z -0.1 alone or under an FBlock, but sinks to -0.55 under
// a Block. A lowered peg (PegD, or ExTWall) sits at -0.55 with a dimmed red of 0.2 or 0.6.
TEST_F(GatesTest, PegsSettleAndGiveWayToMoversButNotFBlocks) {
    const struct {
        const char* name;
        const char* guest;
        float z, red;
    } cases[] = {
        {"PegU", nullptr, -0.1f, 1},         {"PegU", "FBlock", -0.1f, 1}, {"PegU", "Block", -0.55f, 1},
        {"PegD", nullptr, -0.55f, 0.2f},     {"TWall", nullptr, -0.1f, 1}, {"ExTWall", nullptr, -0.55f, 0.6f},
    };
    for (const auto& c : cases) {
        // A since of 1 lets every peg finish its move before the check.
        draw_one(c.name, c.guest, 1);
        const Draw& peg = rec.draws.at(2);  // after the container's two parts
        EXPECT_NEAR(peg.z(), c.z, 1e-5) << c.name << " " << (c.guest ? c.guest : "");
        EXPECT_NEAR(peg.color.r, c.red, 1e-5) << c.name;
    }
}

// Each teleport preview draws its floor and then the pad. The ice variant changes only the floor
// material. Both pads share one material, lifted 0.05 and drawn with g_teleport_program.
TEST_F(GatesTest, TeleportPadsSitAboveTheirFloor) {
    preview("T2Out");
    preview("IceT2Out");
    ASSERT_EQ(rec.meshes(), std::vector<int>({669, 669, 669, 669}));
    EXPECT_EQ(rec.draws[0].material, mat("Floor"));
    EXPECT_EQ(rec.draws[2].material, mat("tiles.Ice"));
    EXPECT_EQ(rec.draws[1].material, rec.draws[3].material) << "one pad for both";
    EXPECT_FLOAT_EQ(rec.draws[1].z(), 0.05f);
    EXPECT_EQ(rec.draws[1].material->program, g_teleport_program);
}

// The two team floors draw the same meshes. Only the sign of transform[0] differs: 1 for Team1 and
// -1 for Team2.
TEST_F(GatesTest, TeamFloorsDifferInTheirButtonsTurn) {
    preview("Team1");
    preview("Team2");
    // The floor, then the button's bright top and dark underside.
    ASSERT_EQ(rec.meshes(), std::vector<int>({565, 564, 564, 565, 564, 564}));
    EXPECT_NEAR(rec.draws[1].transform[0], 1, 1e-5) << "Team1 upright";
    EXPECT_NEAR(rec.draws[4].transform[0], -1, 1e-5) << "Team2 upside down";
}

TEST_F(GatesTest, SwitchersShowThePegStateAtOnce) {
    preview("Switcher");
    // The Switcher's screen follows g_pegs_swapped on this very draw. The flag is reset before the
    // TeamTurner preview so that it draws with the default peg state.
    g_pegs_swapped = true;
    preview("Switcher");
    g_pegs_swapped = false;
    preview("TeamTurner");
    std::vector<Material*> screens;
    for (const Draw& d : rec.draws)
        if (d.mesh == 586 && d.part == 1) {
            EXPECT_TRUE(d.immediate);
            screens.push_back(d.material);
        }
    EXPECT_EQ(screens, std::vector<Material*>({mat("ScreenFlip"), mat("ScreenFlip2"), mat("ScreenSwap")}));
}

}  // namespace
}  // namespace qar::test
