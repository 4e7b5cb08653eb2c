// Bombs, mines, machines, devices and collectibles.
#include "entities/player.hpp"
#include "visuals_fixture.hpp"

namespace qar::test {
namespace {

class BombsMachinesTest : public VisualsTest {
protected:
    Recorder rec;
    // Returns the level's player, which the item routines below are drawn for when the item counts
    // as carried.
    ent::Player* carrier(Level& level) { return ent::Player::get_instance(&level.map); }
};

TEST_F(BombsMachinesTest, CarriedBombsAndMinesLookDifferent) {
    Level level({"P"}, {{'P', "Player"}});
    // IBomb drawn for the player gives two 615 draws, the first scaled to 0.9, and no shadow.
    draw_routine(Archetype::get("IBomb"), carrier(level));
    ASSERT_EQ(rec.meshes(), std::vector<int>({615, 615})) << "carried: no shadow";
    EXPECT_NEAR(rec.draws[0].transform[0], 0.9f, 1e-6);

    rec.clear();
    // A carried mine keeps a shadow, but in the unlit RoundShadow material.
    draw_routine(Archetype::get("IMine"), carrier(level));
    ASSERT_EQ(rec.meshes(), std::vector<int>({547, 669}));
    EXPECT_EQ(rec.draws[1].material, mat("RoundShadowUnlit"));

    Level lying({"."}, {{'.', "Floor"}});
    // A mine spawned onto a Floor cell, to be drawn through that cell.
    Archetype::get("IMine")->spawn(&lying.map, GridRef{0, 0});
    rec.clear();
    draw_cell(lying.map, GridRef{0, 0});
    EXPECT_EQ(rec.meshes(), std::vector<int>({669, 547, 669})) << "the floor tile, then the mine without floor";
    EXPECT_EQ(rec.draws[2].material, mat("RoundShadow"));
    rec.clear();
    // The palette preview is expected to show the same three meshes as a mine lying on a floor.
    preview("IMine");
    EXPECT_EQ(rec.meshes(), std::vector<int>({669, 547, 669})) << "the palette shows a floor";
}

TEST_F(BombsMachinesTest, TintedBombsDifferOnlyByTint) {
    preview("TBomb");
    preview("WBomb");
    // Each bomb gives three draws, so indices 0 and 3 are the two bombs and index 1 is the draw
    // that follows TBomb.
    ASSERT_EQ(rec.meshes(), std::vector<int>({596, 669, 669, 596, 669, 669}));
    // TBomb is tinted green and WBomb red. The draw right after TBomb must be back to a red of 1.
    EXPECT_FLOAT_EQ(rec.draws[0].color.g, 1);
    EXPECT_FLOAT_EQ(rec.draws[0].color.r, 0);
    EXPECT_FLOAT_EQ(rec.draws[3].color.r, 1);
    EXPECT_FLOAT_EQ(rec.draws[3].color.g, 0);
    EXPECT_FLOAT_EQ(rec.draws[1].color.r, 1) << "the floor after the bomb is untinted";
}

TEST_F(BombsMachinesTest, TheMineBlinksAtItsPhase) {
    Level level({"M"}, {{'M', "Mine"}});
    // With g_time at 0 the blink depends only on this noise entry. At about 0.2083 of 2^31 some
    // draw must use LockLight, and at 0 none may.
    g_noisebuf[0] = static_cast<int>(0.2083333 * 2147483648.0);
    g_time = 0;
    draw_cell(level.map, GridRef{0, 0});
    bool lit = false;
    for (const Draw& d : rec.draws) lit |= d.material == mat("LockLight");
    EXPECT_TRUE(lit);
    g_noisebuf[0] = 0;
    rec.clear();
    draw_cell(level.map, GridRef{0, 0});
    for (const Draw& d : rec.draws) EXPECT_NE(d.material, mat("LockLight"));
}

TEST_F(BombsMachinesTest, MachineScreensAreSubmittedAtOnce) {
    const struct {
        const char* name;
        const char* screen;
    } cases[] = {{"Raiser", "ScreenCont"},   {"GrillM", "ScreenGrill"},    {"CLockdown", "ScreenCLockdown"},
                 {"ForceM", "ScreenForce"},  {"CPU", "ScreenRobotMimic"}, {"Machine0", "ScreenBlank"}};
    for (const auto& c : cases) {
        rec.clear();
        preview(c.name);
        // Every machine shares one layout: a queued 586 housing, then an immediate 586 in the
        // screen material, between two 669 draws.
        ASSERT_EQ(rec.meshes(), std::vector<int>({669, 586, 586, 669})) << c.name;
        EXPECT_FALSE(rec.draws[1].immediate) << c.name << ": the housing is queued";
        EXPECT_TRUE(rec.draws[2].immediate) << c.name;
        EXPECT_EQ(rec.draws[2].material, mat(c.screen)) << c.name;
    }
}

TEST_F(BombsMachinesTest, DevicesAndCollectibles) {
    preview("Receiver");
    ASSERT_EQ(rec.meshes(), std::vector<int>({669, 669}));
    // The Receiver's second draw is stretched to an x scale of 2.
    EXPECT_FLOAT_EQ(rec.draws[1].transform[0], 2);

    rec.clear();
    preview("Evom");
    ASSERT_EQ(rec.meshes(), std::vector<int>({669, 669, 669}));
    EXPECT_EQ(rec.draws[1].material, mat("Gas"));
    // After Evom's Gas draw, the shared colour multiplier's red must be back to 1; ExPedestal's
    // check below does the same for green.
    EXPECT_EQ(g_color_mul.r, 1);

    rec.clear();
    preview("ExPedestal");
    EXPECT_EQ(rec.meshes(), std::vector<int>({669, 669, 669, 669, 669, 669}));
    EXPECT_EQ(g_color_mul.g, 1);

    Level level({"P"}, {{'P', "Player"}});
    rec.clear();
    // The same Pea is drawn once carried and once as a preview, and only draws in PeaAura are
    // kept.
    draw_routine(Archetype::get("Pea"), carrier(level));
    preview("Pea");
    std::vector<float> aura;
    for (const Draw& d : rec.draws)
        if (d.material == mat("PeaAura")) aura.push_back(std::hypot(d.transform[0], d.transform[1]));
    ASSERT_EQ(aura.size(), 2u);
    EXPECT_NEAR(aura[0], 0.38f, 1e-5) << "carried";
    EXPECT_NEAR(aura[1], 0.87f, 1e-5);
}

}  // namespace
}  // namespace qar::test
