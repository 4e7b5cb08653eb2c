// Doors, locks, keys and gems: settled poses, moves timed from the cell's
// stamp, movers and items that hold doors down, and the held item icons.
#include "entities/player.hpp"
#include "visuals_fixture.hpp"

namespace qar::test {
namespace {

class DoorsTest : public VisualsTest {
protected:
    // One recorder per DoorsTest; draw_one clears it before its own cell draw, and first()
    // searches it.
    Recorder rec;
    // Draws the centre of a one-cell level holding `tile` and, when given, an
    // entity of kind `guest` in the same cell.
    void draw_one(const char* tile, const char* guest = nullptr, float since = 10000) {
        Level level({"."}, {{'.', tile}});
        if (guest) Archetype::get(guest)->spawn(&level.map, GridRef{0, 0});
        // g_time becomes `since` and the cell's view_time becomes 0, so the cell's stamp lies
        // exactly `since` seconds back. The default of 10000 leaves every move long settled.
        g_time = since;
        level.map.cell_view(GridRef{0, 0}).view_time = 0;
        // Clears earlier draws, so only this cell's draws are recorded.
        rec.clear();
        draw_cell(level.map, GridRef{0, 0});
        // Only the tile's own draws: the guest draws after them.
    }
    // Returns the first recorded draw with this mesh and part. On a miss it records a failure and
    // falls back to the first draw, where at() throws std::out_of_range if nothing was drawn.
    const Draw& first(int mesh, int part = 0) {
        for (const Draw& d : rec.draws)
            if (d.mesh == mesh && d.part == part) return d;
        ADD_FAILURE() << "mesh " << mesh << " part " << part << " not drawn";
        return rec.draws.at(0);
    }
};

TEST_F(DoorsTest, CounterLocksShowTheirCountersAndOpenByFlippingTheCover) {
    draw_one("EnemyLock");
    // A settled EnemyLock draws base 608, a counter, cover 671 in enemy-lock, the counter again,
    // then the shadow.
    ASSERT_EQ(rec.meshes(), std::vector<int>({608, 608, 671, 671, 669}));
    EXPECT_EQ(rec.draws[1].material, mat("EnemyCounter"));
    EXPECT_EQ(rec.draws[2].material, mat("enemy-lock"));
    EXPECT_EQ(rec.draws[3].material, mat("EnemyCounter"));

    draw_one("ExDiamondLock", nullptr, 0.1f);  // t = 0.3: a = 0.7 cos(0.6 pi)
    ASSERT_EQ(rec.meshes(), std::vector<int>({608, 608, 671, 671}));
    const float a = 0.7f * std::cos(0.6f * 3.14159265f);
    // transform[5] is the cosine of the turn about x, so both checks compare against the cosine of
    // the expected angle in radians.
    EXPECT_NEAR(rec.draws[0].transform[5], std::cos(-a * 3.14159265f), 1e-4) << "the base turned by -a pi about x";
    EXPECT_NEAR(rec.draws[2].transform[5], std::cos((1 - a) * 3.14159265f), 1e-4) << "the cover half a turn ahead";
    // 0.34 s is past the point where t reaches 1 at the rate the 0.1 s case implies (t = 3 ×
    // since). The lock has settled and only the two base draws remain.
    draw_one("ExDiamondLock", nullptr, 0.34f);
    EXPECT_EQ(rec.meshes(), std::vector<int>({608, 608})) << "settled: the base alone";
}

TEST_F(DoorsTest, ColourDoorsRiseAndSinkUnlessHeld) {
    draw_one("Door2");
    ASSERT_EQ(rec.meshes(), std::vector<int>({553, 663, 663}));
    EXPECT_EQ(rec.draws[0].material, mat("ColourBasePit2"));
    EXPECT_EQ(rec.draws[1].material, mat("Gem2"));
    EXPECT_EQ(rec.draws[2].material, mat("Gem5"));
    // Draw 1 is the first 663 gem, which sits at 0 once the closed door has settled.
    EXPECT_FLOAT_EQ(rec.draws[1].z(), 0) << "settled closed: up";

    // Here t = 0.25, so the gem must stand 0.6 high.
    draw_one("Door2", nullptr, 0.25f / 3);  // a quarter way: the spring's peak
    EXPECT_NEAR(rec.draws[1].z(), 0.6f, 1e-4);
    // Each of these movers standing on a closed door must hold the door's part 1 at -0.8, the same
    // height as a settled opened door.
    for (const char* mover : {"Block", "FBlock", "Player"}) {
        draw_one("Door2", mover);
        EXPECT_FLOAT_EQ(first(663, 1).z(), -0.8f) << mover << " holds the closed door down";
    }
    // A settled opened door rests at -0.8 over a plain pit.
    draw_one("ExDoor2");
    EXPECT_EQ(rec.draws[0].material, mat("ColourBasePit")) << "the opened door's pit is plain";
    EXPECT_FLOAT_EQ(rec.draws[1].z(), -0.8f);
    draw_one("ExDoor2", nullptr, 0);
    EXPECT_FLOAT_EQ(rec.draws[1].z(), 0) << "just opened";
    // A Key lying in a just-opened door sends the door down at once instead of starting from 0.
    draw_one("ExDoor2", "Key", 0);
    EXPECT_FLOAT_EQ(first(663, 1).z(), -0.8f) << "an item lying in it: down at once";
}

TEST_F(DoorsTest, ColourLocksBobByCellNoise) {
    Level level({"LL"}, {{'L', "Lock3"}});
    g_noisebuf[1] = 1 << 29;  // a quarter of the period
    g_time = 0;
    // With g_time at 0, the quarter-period entry lifts the second lock's gem to about 0.15, while
    // the first lock's gem is expected at 0.
    draw_cell(level.map, GridRef{0, 0});
    draw_cell(level.map, GridRef{1, 0});
    ASSERT_EQ(rec.meshes(), std::vector<int>({624, 624, 600, 624, 624, 600}));
    EXPECT_EQ(rec.draws[0].material, mat("ColourBasePit3"));
    EXPECT_EQ(rec.draws[2].material, mat("Gem3"));
    EXPECT_NEAR(rec.draws[2].z(), 0, 1e-6);
    EXPECT_NEAR(rec.draws[5].z(), 0.15f, 1e-3);
}

TEST_F(DoorsTest, TheKeyLockLightsForACarriedKey) {
    Level level({"LP"}, {{'L', "Lock"}, {'P', "Player"}});
    auto* player = ent::Player::get_instance(&level.map);
    ASSERT_NE(player, nullptr);
    draw_cell(level.map, GridRef{0, 0});
    // The light is the second-to-last draw: LockLight while the inventory is empty, and
    // LockLightOpen once the player carries a Key.
    EXPECT_EQ(rec.draws.end()[-2].material, mat("LockLight"));
    player->inventory = Archetype::get("Key");
    rec.clear();
    draw_cell(level.map, GridRef{0, 0});
    EXPECT_EQ(rec.draws.end()[-2].material, mat("LockLightOpen"));
    rec.clear();
    // A preview has no player to carry anything, so the lock is expected closed.
    preview("Lock");
    EXPECT_EQ(rec.draws.end()[-2].material, mat("LockLight")) << "the palette shows it closed";
}

TEST_F(DoorsTest, CustomsHalvesStandWhileThePlayerCarriesAndStayFlatUnderIt) {
    Level level({"CP", ".."}, {{'C', "Customs"}, {'P', "Player"}});
    auto* player = ent::Player::get_instance(&level.map);
    player->inventory = Archetype::get("Key");
    g_time = 10;
    g_customs_time = 0;
    draw_cell(level.map, GridRef{0, 1});
    // Four immediate submits (box and top of each half), then the shadow.
    ASSERT_EQ(rec.meshes(), std::vector<int>({675, 675, 662, 662, 669}));
    // The four box and top draws bypass the queue, and the shadow after them is stretched to an x
    // scale of 2.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(rec.draws[i].immediate) << i;
    EXPECT_EQ(rec.draws[1].material, mat("claptrap-open"));
    EXPECT_FLOAT_EQ(rec.draws[4].transform[0], 2) << "the shadow at 1 + k";

    rec.clear();
    Level under({"."}, {{'.', "Customs"}});
    // The player is spawned on the customs cell itself, carrying a Key.
    Archetype::get("Player")->spawn(&under.map, GridRef{0, 0});
    ent::Player::get_instance(&under.map)->inventory = Archetype::get("Key");
    draw_cell(under.map, GridRef{0, 0});
    ASSERT_GE(rec.draws.size(), 5u);
    // Here the halves lie flat: the fifth draw is hinge 602, the second uses ClaptrapOpenFloor,
    // and the first is unturned.
    EXPECT_EQ(rec.meshes()[4], 602) << "flat: the hinge shows";
    EXPECT_EQ(rec.draws[1].material, mat("ClaptrapOpenFloor"));
    EXPECT_NEAR(rec.draws[0].transform[5], 1, 1e-6) << "not turned";
}

TEST_F(DoorsTest, HappyAndSadDoorPreviews) {
    preview("HappyDoor");
    // Both doors draw 545 twice and then peg 674, and only the peg's height differs between them.
    ASSERT_EQ(rec.meshes(), std::vector<int>({545, 545, 674}));
    EXPECT_FLOAT_EQ(rec.draws[2].z(), -0.1f) << "closed: the peg up";
    rec.clear();
    preview("SadDoor");
    EXPECT_FLOAT_EQ(rec.draws[2].z(), -0.55f) << "open: the peg down";
}

TEST_F(DoorsTest, ItemIconsAreLiftedAndShrunkOnlyWhenThePlayerHoldsThem) {
    preview("PProtect");
    ASSERT_EQ(rec.meshes(), std::vector<int>({669}));
    EXPECT_FLOAT_EQ(rec.draws[0].z(), 0.05f);
    EXPECT_FLOAT_EQ(rec.draws[0].transform[0], 1);

    Level level({"P"}, {{'P', "Player"}});
    auto* player = ent::Player::get_instance(&level.map);
    // With the player facing nowhere, the held icon is expected at an x scale of 0.6, while
    // transform[10] stays 1.
    player->orientation = Direction::nowhere;
    rec.clear();
    draw_routine(Archetype::get("PProtect"), player);
    EXPECT_FLOAT_EQ(rec.draws[0].transform[0], 0.6f);
    EXPECT_FLOAT_EQ(rec.draws[0].transform[10], 1);
}

TEST_F(DoorsTest, TeamDoorsAreClosedWithoutAMap) {
    // Previewed without a map, a team lock is expected closed: 613, two 640 draws, and a
    // TeamDoorShadow last.
    preview("Team2Lock");
    ASSERT_EQ(rec.meshes(), std::vector<int>({613, 640, 640, 669}));
    EXPECT_EQ(rec.draws[0].material, mat("team-door-2"));
    EXPECT_EQ(rec.draws.back().material, mat("TeamDoorShadow"));
}

TEST_F(DoorsTest, NoShadowsWhenTheyAreOff) {
    g_enable_shadows = false;
    // For each kind, no draw may use any of the three shadow materials.
    for (const char* name : {"DiamondLock", "Lock", "Team1Lock", "Customs"}) {
        rec.clear();
        preview(name);
        for (const Draw& d : rec.draws)
            for (const char* shadow : {"SquareShadow", "RoundShadow", "TeamDoorShadow"})
                EXPECT_NE(d.material, mat(shadow)) << name;
    }
}

}  // namespace
}  // namespace qar::test
