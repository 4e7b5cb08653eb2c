// Blocks, Lego blocks, pits and the crumbling floor, with the rules
// versions that change them.
#include <gtest/gtest.h>

#include "engine/Archetype.hpp"
#include "engine/signals.hpp"
#include "entities/blocks.hpp"
#include "entities/bullet.hpp"
#include "entities/explosions.hpp"
#include "entities/timer.hpp"
#include "play.hpp"

namespace qar {
namespace {

using test::Play;

// Clearing every signal after each test drops handlers whose lambdas capture locals of that test.
class BlocksTest : public ::testing::Test {
protected:
    void TearDown() override { ent::clear_all_signals(); }
};

// This builds the rules-version line a level text starts with; for example, v(13) gives "version
// 13\n".
std::string v(int version) { return "version " + std::to_string(version) + "\n"; }

TEST_F(BlocksTest, PushedBlockFallsIntoAPitFromVersion13) {
    for (int version : {12, 13}) {
        SCOPED_TRACE(version);
        int fell = 0;
        // A new handler is subscribed on each pass of the loop, and each one captures that pass's
        // own fell.
        ent::fell.subscribe([&](const Entity&) { ++fell; });
        Play play(v(version) + "legend\n. Floor\nP Floor Player\nB Floor Block\no Pit\ngrid\nPBo..\n");
        play.run("R");
        EXPECT_EQ(fell, version >= 13 ? 1 : 0);
        // From version 13 the block leaves the map as it falls; in version 12 it stays inside the
        // pit's cell.
        EXPECT_EQ(play.cell(2, 0), version >= 13 ? "Pit" : "Pit Block");
        // The player never enters a pit, so it cannot push on from there.
        play.run("R");
        EXPECT_EQ(play.player_cell(), (GridRef{1, 0}));
        // Clearing the signals here keeps the version-12 handler, and its finished fell, from
        // running during the version-13 pass.
        ent::clear_all_signals();
    }
}

TEST_F(BlocksTest, Floor1CrumblesUnderAnyMoverOnlyUpToVersion2) {
    for (int version : {2, 3}) {
        SCOPED_TRACE(version);
        Play play(v(version) + "legend\n. Floor\nP Floor Player\nB Floor1 Block\ngrid\nPB..\n");
        play.run("R");
        // In version 2 the Floor1 under the pushed block turns to Pit, and the player then stands
        // on it; from version 3 the floor stays.
        EXPECT_EQ(play.cell(1, 0), version <= 2 ? "Pit Player" : "Floor1 Player");
    }
}

// The player pushes Heavy along, but the gravity block BlockR does not, even after 20 ticks.
TEST_F(BlocksTest, HeavyMovesOnlyForThePlayer) {
    Play play("legend\n. Floor\nP Floor Player\nH Floor Heavy\nR Floor BlockR\ngrid\nPH.\n");
    play.run("R");
    EXPECT_EQ(play.cell(2, 0), "Floor Heavy");
    Play gravity("legend\n. Floor\nR Floor BlockR\nH Floor Heavy\ngrid\nRH.\n");
    gravity.tick(20);
    EXPECT_EQ(gravity.cell(1, 0), "Floor Heavy");
    EXPECT_EQ(gravity.cell(0, 0), "Floor BlockR");
}

TEST_F(BlocksTest, GravityBlockMovesByItselfEveryNineTicks) {
    Play play("legend\n. Floor\nU Floor BlockU\ngrid\n.\n.\n.\nU\n");
    // The block moves one row every 9 ticks: row 1 after 9 ticks, row 3 after 27, and still row 3
    // after 36, since row 3 is the bottom edge.
    play.tick(9);
    EXPECT_EQ(play.cell(0, 1), "Floor BlockU");
    play.tick(18);
    EXPECT_EQ(play.cell(0, 3), "Floor BlockU");
    play.tick(9);
    EXPECT_EQ(play.cell(0, 3), "Floor BlockU");  // the edge stops it
}

TEST_F(BlocksTest, IBlockSlidesUntilStoppedAndStartsAgainWhenPushed) {
    Play play("legend\n. Floor\n# Wall\nP Floor Player\nI Floor IBlock\ngrid\n#PI...#\n");
    play.run("R");
    play.tick(40);
    // After 40 ticks the block rests against the wall at column 6, and its momentum is cleared.
    EXPECT_EQ(play.cell(5, 0), "Floor IBlock");
    MapScope scope(play.map());
    EXPECT_EQ(gm_at(play.map(), {5, 0})->get_momentum(), Direction::nowhere);
}

TEST_F(BlocksTest, ItemBlockAbsorbsAndReleasesOnSuction) {
    Play play(
        "legend\n. Floor\nP Floor Player\nB Floor ItemBlock\nm Floor PMirFS\ns Suction\ngrid\nPBms.\n");
    play.run("R");
    auto* block = dynamic_cast<ent::ItemBlock*>(gm_at(play.map(), {2, 0}));
    ASSERT_NE(block, nullptr);
    // The first push lands the block on the mirror, which it takes in; the cell then holds
    // affector bit 1.
    EXPECT_EQ(block->item, Archetype::get("PMirFS"));
    EXPECT_EQ(play.map()->get_cell({2, 0}).affectors, 1);
    play.run("R");
    EXPECT_EQ(play.map()->get_cell({2, 0}).affectors, 0);
    EXPECT_EQ(play.cell(3, 0), "Suction ItemBlock PMirFS");
    EXPECT_EQ(block->item, nullptr);
    // The second push onto Suction releases the item, so the cell holds the bits 1 | 8.
    EXPECT_EQ(play.map()->get_cell({3, 0}).affectors, 1 | 8);
}

TEST_F(BlocksTest, ItemBlockCarryingAMirrorClearsTheIceBit) {
    Play play("legend\nb Ice ItemBlock(carries=PMirFS)\ni Ice\ngrid\nbi\n");
    EXPECT_EQ(play.map()->get_cell({0, 0}).affectors, 1);
    // Plain ice carries bit 0x40; the cell where the block holds a mirror carries only bit 1.
    EXPECT_EQ(play.map()->get_cell({1, 0}).affectors, 0x40);
}

TEST_F(BlocksTest, ItemBlockWithABombExplodes) {
    const char* level = "legend\n. Floor\nb Floor ItemBlock(carries=IBomb)\nq Floor ItemBlock(carries=Pea)\ne Floor ItemBlock\ngrid\n...\n.b.\n...\nqe.\n";
    // Caught in an explosion: the block goes and its 3x3 explodes.
    Play blast(level);
    // The blast at (1, 2) reaches the bomb-carrying block at (1, 1), and its own 3x3 then reaches
    // (0, 1).
    ent::explode(blast.map(), {1, 2}, 0);
    EXPECT_EQ(blast.cell(1, 2), "Damage");
    EXPECT_EQ(blast.cell(0, 1), "Damage");
    // Timed.
    Play timed(level);
    // A timer set two ticks ahead at (1, 2) goes off when the map is ticked twice.
    ent::set_timer(timed.map(), {1, 2}, 2, 0);
    timed.tick(2);
    EXPECT_EQ(timed.cell(2, 3), "Damage");
    // Bullets: a pea stops them, an empty block lets them pass.
    Play shot(level);
    MapScope scope(shot.map());
    ent::Bullet b;
    EXPECT_FALSE(gm_at(shot.map(), {0, 0})->e_can_enter(static_cast<const ent::Bullet&>(b)));
    EXPECT_TRUE(gm_at(shot.map(), {1, 0})->e_can_enter(static_cast<const ent::Bullet&>(b)));
}

TEST_F(BlocksTest, MagicBlocksOfOneKindVanishTogether) {
    // The two MagicBlockA cells are not adjacent until the push; once they meet, both become
    // Damage.
    Play same("legend\n. Floor\nP Floor Player\nA Floor MagicBlockA\ngrid\n....\nPA.A\n");
    same.run("R");
    EXPECT_EQ(same.cell(2, 0), "Damage");
    EXPECT_EQ(same.cell(3, 0), "Damage");
    Play mixed("legend\n. Floor\nP Floor Player\nA Floor MagicBlockA\nB Floor MagicBlockB\ngrid\nPA.B\n");
    mixed.run("R");
    // Blocks of two different kinds stay put after meeting.
    EXPECT_EQ(mixed.cell(2, 0), "Floor MagicBlockA");
    EXPECT_EQ(mixed.cell(3, 0), "Floor MagicBlockB");
}

TEST_F(BlocksTest, MagicBlockBMovesSidewaysForThePlayerOnly) {
    Play side("legend\n. Floor\nP Floor Player\nB Floor MagicBlockB\ngrid\nPB.\n");
    side.run("R");
    EXPECT_EQ(side.cell(2, 0), "Floor MagicBlockB");
    Play up("legend\n. Floor\nP Floor Player\nB Floor MagicBlockB\ngrid\n.\nB\nP\n");
    up.run("U");
    EXPECT_EQ(up.cell(0, 1), "Floor MagicBlockB");
    EXPECT_EQ(up.player_cell(), (GridRef{0, 0}));
}

TEST_F(BlocksTest, CorneredMagicBlockDExplodesAsThePlayerComesNear) {
    Play play("legend\n. Floor\n# Wall\nP Floor Player\nD Floor MagicBlockD\ngrid\nP.D#\n");
    play.run("R");
    // Moving to (1, 0) puts the player next to the D, which is walled in at (3, 0); it explodes,
    // and the player is in range.
    EXPECT_EQ(play.cell(2, 0), "Damage");
    EXPECT_TRUE(play.died);  // the player stood in the blast
    Play free("legend\n. Floor\nP Floor Player\nD Floor MagicBlockD\ngrid\nP.D.\n");
    free.run("R");
    // The same approach with a free cell behind the D leaves it standing.
    EXPECT_EQ(free.cell(2, 0), "Floor MagicBlockD");
}

TEST_F(BlocksTest, BulletsTurnMagicBlockDIntoAFollowerOrBounceBackPhased) {
    Play play("legend\nD Floor MagicBlockD\n. Floor\ngrid\nD.\n");
    MapScope scope(play.map());
    auto& block = static_cast<ent::MagicBlockD&>(*gm_at(play.map(), {0, 0}));
    EntityRef first = ent::Bullet_a->spawn(play.map(), {1, 0});
    auto& b1 = static_cast<ent::Bullet&>(*first);
    // The bullet is aimed back at the block, moving left at 170.
    b1.velocity = Coord{-170, 0};
    block.e_enter(b1);
    EXPECT_TRUE(b1.is_phased());
    // On the first entry the bullet turns phased and its velocity is reversed.
    EXPECT_EQ(b1.velocity, (Coord{170, 0}));
    block.e_enter(b1);
    EXPECT_TRUE(b1.is_dead());
    // On the second entry, while phased, the bullet dies and the block becomes a Follower.
    EXPECT_EQ(play.cell(0, 0), "Floor Follower");
}

TEST_F(BlocksTest, WargCannotPushABlock) {
    Play play("legend\n. Floor\nW Floor Warg\nB Floor Block\ngrid\nWB.\n");
    MapScope scope(play.map());
    EXPECT_FALSE(gm_at(play.map(), {1, 0})->pushable_by(*gm_at(play.map(), {0, 0})));
}

TEST_F(BlocksTest, LegoSetFallsOnlyWhenEveryBlockIsOverAPit) {
    Play play(test::fixture_text("lego_pits.txt"));
    std::vector<GridRef> order;
    ent::fell.subscribe([&](const Entity& e) { order.push_back(e.get_position().square()); });
    // One push moves the set by one column, but not every block is yet over a pit, so nothing
    // falls.
    play.run("R");
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(play.cell(4, 1), "Pit RedLego");
    play.run("R");
    // The second push puts both blocks over pits, and both fell signals fire.
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(play.cell(4, 1), "Pit");
    EXPECT_EQ(play.cell(5, 1), "Pit");
}

TEST_F(BlocksTest, OtherColourDoesNotHoldALegoSet) {
    Play play("legend\nr Pit RedLego\nb Pit BlueLego\n. Floor\ngrid\nrb\n");
    MapScope scope(play.map());
    // The red block is told it is over a pit and is removed; the blue one next to it is not pulled
    // in.
    gm_at(play.map(), {0, 0})->e_over_pit();
    play.map()->remove_dead_entities();
    EXPECT_EQ(play.cell(0, 0), "Pit");
    EXPECT_EQ(play.cell(1, 0), "Pit BlueLego");
}

}  // namespace
}  // namespace qar
