// Diamonds and diamond locks: the map's counter, the last collection opening
// every lock, and what never collects.
#include <gtest/gtest.h>

#include "engine/Archetype.hpp"
#include "entities/diamonds.hpp"
#include "doors_events.hpp"
#include "play.hpp"

namespace qar {
namespace {

using test::DoorsTest;
using test::events;
using test::Play;
using Events = std::vector<std::string>;

TEST_F(DoorsTest, TheLastDiamondOpensEveryLock) {
    Play play(R"(legend
. Floor
P Floor Player
d Diamond
L DiamondLock
grid
L...L
Pddd.
)");
    EXPECT_EQ(play.map()->diamonds, 3);
    play.run("R R");
    EXPECT_EQ(play.map()->diamonds, 1);
    EXPECT_EQ(events(), (Events{"became Diamond>ExDiamond 1,0", "became Diamond>ExDiamond 2,0"}));
    EXPECT_EQ(play.cell(0, 1), "DiamondLock");
    events().clear();
    play.run("R");
    EXPECT_EQ(events(), (Events{"became DiamondLock>ExDiamondLock 0,1", "became DiamondLock>ExDiamondLock 4,1",
                                "diamond_doors_opened", "became Diamond>ExDiamond 3,0"}));
    EXPECT_EQ(play.map()->diamonds, 0);
}

TEST_F(DoorsTest, OnlyThePlayerCollectsDiamonds) {
    Play play("legend\n. Floor\nP Floor Player\nB Floor Block\nd Diamond\nL DiamondLock\ngrid\nPBdL\n");
    play.run("R");
    EXPECT_EQ(play.cell(2, 0), "Diamond");
    EXPECT_EQ(play.player_cell(), (GridRef{0, 0}));
    {
        // Even told of an arrival, a diamond ignores every mover but the player.
        MapScope scope(play.map());
        TileBinding tile(play.map()->get_cell({2, 0}).tile, {2, 0});
        tile->e_arrive(*gm_at(play.map(), {1, 0}));
    }
    EXPECT_EQ(play.cell(2, 0), "Diamond");
    EXPECT_EQ(play.map()->diamonds, 1);
}

TEST_F(DoorsTest, LocksWithoutDiamondsStayClosed) {
    Play play("legend\n. Floor\nP Floor Player\nL DiamondLock\ngrid\nP.L\n");
    play.run("R R");
    EXPECT_EQ(play.cell(2, 0), "DiamondLock");
    EXPECT_EQ(play.player_cell(), (GridRef{1, 0}));
}

// The counter falls only when the player collects: a diamond replaced by
// another tile stays counted, so the locks never open. Replays rely on it.
TEST_F(DoorsTest, AReplacedDiamondStaysCounted) {
    Play play("legend\n. Floor\nP Floor Player\nd Diamond\nL DiamondLock\ngrid\nPd.d\n...L\n");
    {
        MapScope scope(play.map());
        Archetype::get("PBomb")->spawn(play.map(), {3, 1});
    }
    play.run("R");
    EXPECT_EQ(play.map()->diamonds, 1);
    EXPECT_EQ(play.cell(1, 1), "ExDiamond Player");
    EXPECT_EQ(play.cell(3, 0), "DiamondLock");
}

}  // namespace
}  // namespace qar
