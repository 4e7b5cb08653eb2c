// Gates met by what flies and traces: real bullets from a gun spend colour
// locks and start container collapses, and laser beams through condition
// doors are cut and mended by the doors' pings.
#include <gtest/gtest.h>

#include "shots.hpp"
#include "play.hpp"

namespace qar {
namespace {

using test::beams_at;
using test::Play;

// The player steps onto a gun that fires right; what its bullet meets.
TEST(DoorsLive, GunBulletsOpenGates) {
    const struct {
        const char* row;
        std::vector<std::pair<GridRef, const char*>> after;  // cell, kinds
    } cases[] = {
        {"PG..cccc", {{{4, 0}, "ContD"}, {{5, 0}, "ContD"}, {{7, 0}, "ContD"}}},
        {"PG..ld.1", {{{4, 0}, "SpentColourLock"}, {{5, 0}, "Door2"}, {{7, 0}, "ExDoor1"}}},
        {"PG..k.x1", {{{4, 0}, "CLockdown"}, {{6, 0}, "Door3"}, {{7, 0}, "Door1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        Play play(std::string("legend\n. Floor\nP Floor Player\nG GunR\nc ContU\nl Lock1\nd Door2\n1 Door1\n"
                              "k CLockdown\nx ExDoor3\ngrid\n") +
                  c.row + "\n");
        if (std::string(c.row).find('k') != std::string::npos) {
            // Open doors to close: turn the closed one open first.
            MapScope scope(play.map());
            Archetype::get("ExDoor1")->spawn(play.map(), {7, 0});
        }
        play.run("R w300");
        for (const auto& [cell, kinds] : c.after) EXPECT_EQ(play.cell(cell.x, cell.y), kinds) << cell.x;
        EXPECT_EQ(play.map()->bullets, 0);
    }
}

// A turret's beam runs through a customs door: picking up the key closes the
// door and cuts the beam behind it, dropping it again mends the beam.
TEST(DoorsLive, BeamsFollowTheCustomsDoor) {
    Play play("legend\n. Floor\n# Wall\nT Floor TurR\nC Customs\nP Floor Player Key\ngrid\nT.C..#\n##P###\n");
    play.tick(3);
    EXPECT_EQ(beams_at(play.map(), {3, 1}), "R");
    const std::string end = beams_at(play.map(), {4, 1});
    EXPECT_FALSE(end.empty());
    play.run("P w3");
    EXPECT_EQ(play.player()->inventory, Archetype::get("Key"));
    EXPECT_EQ(beams_at(play.map(), {3, 1}), "");
    EXPECT_EQ(beams_at(play.map(), {4, 1}), "");
    play.run("P w3");
    EXPECT_EQ(beams_at(play.map(), {3, 1}), "R");
    EXPECT_EQ(beams_at(play.map(), {4, 1}), end);
}

// The safety door closes while a bullet flies: the beam through it is cut
// for that time only.
TEST(DoorsLive, BeamsFollowTheSafetyDoor) {
    Play play("legend\n. Floor\n# Wall\nT Floor TurR\nS Safety\nP Floor Player\nG GunD\ngrid\nT.S..#\n#PG###\n##.###\n");
    play.tick(3);
    EXPECT_EQ(beams_at(play.map(), {3, 2}), "R");
    play.run("R");
    EXPECT_EQ(play.map()->bullets, 1);
    play.tick(2);
    EXPECT_EQ(beams_at(play.map(), {3, 2}), "");
    play.tick(200);
    EXPECT_EQ(play.map()->bullets, 0);
    EXPECT_EQ(beams_at(play.map(), {3, 2}), "R");
}

}  // namespace
}  // namespace qar
