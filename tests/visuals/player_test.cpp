// The player and carried items.
#include "entities/player.hpp"
#include "visuals_fixture.hpp"

namespace qar::test {
namespace {

// Fixture whose Recorder captures the player's draws.
class PlayerTest : public VisualsTest {
protected:
    Recorder rec;
};

// The player stands at x 1 facing right. With no item it draws mesh 628 twice and a 669 shadow.
// With RC held and g_pickup_time 5, the fourth draw (mesh 560) hops from 0.3 up to 0.8 at 0.1 s
// and is back at 0.3 by 0.25 s.
TEST_F(PlayerTest, TheHeldItemHopsAfterEachPickUp) {
    Level level({"..."}, {});
    EntityRef ref = Archetype::get("Player")->spawn(&level.map, GridRef{1, 0});
    auto* player = dynamic_cast<ent::Player*>(&*ref);
    player->orientation = Direction::right;
    draw_cell(level.map, GridRef{1, 0});
    EXPECT_EQ(rec.meshes(), std::vector<int>({628, 628, 669})) << "no item: body and shadow";

    player->inventory = Archetype::get("RC");
    g_pickup_time = 5;
    for (auto [since, height] : {std::pair{0.0f, 0.3f}, {0.1f, 0.8f}, {0.25f, 0.3f}}) {
        g_time = 5 + since;
        rec.clear();
        draw_cell(level.map, GridRef{1, 0});
        const Draw& item = rec.draws.at(3);
        EXPECT_EQ(item.mesh, 560);
        EXPECT_NEAR(item.z(), height, 1e-4) << since;
        // The item sits at x 0.8 because the player is at x 1 and the item is 0.2 behind a
        // rightward facing.
        EXPECT_NEAR(item.x(), 0.8f, 1e-6) << "0.2 behind the player's facing";
    }
    // Holding a kind with no routine adds no draws at all.
    player->inventory = Archetype::get("Timer");  // a kind without a routine
    rec.clear();
    draw_cell(level.map, GridRef{1, 0});
    EXPECT_EQ(rec.meshes(), std::vector<int>({628, 628, 669}));
}

// With PProtect picked up at 0 and g_time 1, the first draw is the ProtectAura. The length of its
// first column's x and y shows it grown to 2.
TEST_F(PlayerTest, AuraPhaseAndInvisibility) {
    Level level({"."}, {});
    EntityRef ref = Archetype::get("Player")->spawn(&level.map, GridRef{0, 0});
    auto* player = dynamic_cast<ent::Player*>(&*ref);
    player->inventory = Archetype::get("PProtect");
    g_pickup_time = 0;
    g_time = 1;
    draw_cell(level.map, GridRef{0, 0});
    ASSERT_GE(rec.draws.size(), 3u);
    EXPECT_EQ(rec.draws[0].material, mat("ProtectAura"));
    EXPECT_NEAR(std::hypot(rec.draws[0].transform[0], rec.draws[0].transform[1]), 2, 1e-5) << "grown to 2";

    // An invisible player draws nothing, not even its shadow.
    player->invisible = true;
    rec.clear();
    draw_cell(level.map, GridRef{0, 0});
    EXPECT_TRUE(rec.draws.empty());
}

// The AI preview uses the player meshes with the player-phased material, facing down. Only a
// spawned AI draws a fourth plane, its key.
TEST_F(PlayerTest, TheDoubleCarriesAKeyOnlyAsAnEntity) {
    preview("AI");
    ASSERT_EQ(rec.meshes(), std::vector<int>({628, 628, 669}));
    EXPECT_EQ(rec.draws[0].material, mat("player-phased"));
    EXPECT_NEAR(rec.draws[0].transform[5], -1, 1e-6) << "facing down";

    Level level({"A"}, {{'A', "AI"}});
    rec.clear();
    draw_cell(level.map, GridRef{0, 0});
    ASSERT_EQ(rec.meshes(), std::vector<int>({628, 628, 669, 669}));
    EXPECT_NEAR(rec.draws[3].z(), 0.35f, 1e-6) << "the key at 0.3, lifted 0.05 by its own routine";
}

// A PBomb at (2, 2) lights when the player shares its cell or stands at (4, 3), and stays dark at
// (4, 4) and at (2, 5).
TEST_F(PlayerTest, TheProximityBombLightsWithinReach) {
    const struct {
        GridRef player;
        bool lit;
    } cases[] = {{{4, 4}, false}, {{4, 3}, true}, {{2, 2}, true}, {{2, 5}, false}};
    for (const auto& c : cases) {
        Level level({".....", ".....", ".....", ".....", "....."}, {});
        Archetype::get("PBomb")->spawn(&level.map, GridRef{2, 2});
        Archetype::get("Player")->spawn(&level.map, c.player);
        rec.clear();
        draw_cell(level.map, GridRef{2, 2});
        bool lit = false;
        // The bomb counts as lit if any of its draws uses PBombLights.
        for (const Draw& d : rec.draws) lit |= d.material == mat("PBombLights");
        EXPECT_EQ(lit, c.lit) << c.player.x << "," << c.player.y;
    }
}

// The second-to-last draw of a PManip preview is its PManipLight, at z 0.09.
TEST_F(PlayerTest, TheManipulatorShowsItsLightInThePalette) {
    preview("PManip");
    ASSERT_GE(rec.draws.size(), 2u);
    EXPECT_EQ(rec.draws.end()[-2].material, mat("PManipLight"));
    EXPECT_FLOAT_EQ(rec.draws.end()[-2].z(), 0.09f);
}

}  // namespace
}  // namespace qar::test
