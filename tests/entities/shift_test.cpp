// Phase floors and shift mirrors.
#include <gtest/gtest.h>

#include "engine/affectors.hpp"
#include "entities/player.hpp"
#include "shots.hpp"

namespace qar {
namespace {

using test::Play;

// Each arrival sets the phase from the floor rather than toggling it: the second ShiftOn keeps the
// player phased, and the ShiftOff at (3,2) clears it.
TEST(ShiftTest, FloorsSetThePlayersPhaseOnEveryArrival) {
    Play play("legend\n. Floor\nP Floor Player\nB Floor Block\nn ShiftOn\nf ShiftOff\ngrid\nPnnf\n....\nB...\n");
    play.run("R");
    EXPECT_TRUE(play.player()->is_phased());
    play.run("R");
    EXPECT_TRUE(play.player()->is_phased());
    play.run("R");
    EXPECT_FALSE(play.player()->is_phased());
}

// The block pushed onto the ShiftOn at (2,0) leaves the player, who stops on plain floor at (1,0),
// unphased.
TEST(ShiftTest, BlocksOnShiftFloorsChangeNothing) {
    Play play("legend\n. Floor\nP Floor Player\nB Floor Block\nn ShiftOn\ngrid\nPBn.\n");
    play.run("R");
    EXPECT_EQ(play.cell(2, 0), "ShiftOn Block");
    EXPECT_FALSE(play.player()->is_phased());
}

TEST(ShiftTest, RemovingAShiftMirrorClearsOnlyItsBits) {
    Play play("legend\nm MirOS Sw\ngrid\nm\n");
    Map* map = play.map();
    MapScope scope(map);
    EXPECT_EQ(affectors_at(GridRef{0, 0}), 0x84 | 0x20);
    // Spawning a Floor over the mirror takes away its 0x84 and leaves 0x20 set.
    Archetype::get("Floor")->spawn(map, {0, 0});
    EXPECT_EQ(affectors_at(GridRef{0, 0}), 0x20);
}

}  // namespace
}  // namespace qar
