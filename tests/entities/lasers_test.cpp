// Lasers: pads and turrets lay beams cell by cell within their budget, beams
// are cut by opaque things and mended when they go, turn at mirrors, split
// at the manipulator and kill.
#include <gtest/gtest.h>

#include "entities/player.hpp"
#include "shots.hpp"

namespace qar {
namespace {

using test::beam_cells;
using test::beams_at;
using test::Heard;
using test::Play;

TEST(LaserTest, PadEmitsWhileAMoverStandsOnIt) {
    Play play("legend\n. Floor\n# Wall\nP Floor Player\nl LasR\ngrid\n.#....\nPl..#.\n");
    Map* map = play.map();
    play.run("R");
    EXPECT_FALSE(play.died);
    EXPECT_EQ(beams_at(map, {2, 0}), "R");
    EXPECT_EQ(beams_at(map, {3, 0}), "R");
    EXPECT_EQ(beams_at(map, {4, 0}), "-");  // the wall holds the blocked end
    EXPECT_EQ(beams_at(map, {5, 0}), "");
    play.run("L");
    EXPECT_EQ(beam_cells(map, 0, 0, 5), 0);
}

TEST(LaserTest, TurretLaysALongBeamSixtyCellsPerWalk) {
    for (int version : {10, 17}) {
        SCOPED_TRACE(version);
        const std::string row = "T" + std::string(150, '.') + "#";
        Play play("version " + std::to_string(version) + "\nlegend\n. Floor\n# Wall\nT Floor TurR\ngrid\n" + row + "\n");
        Map* map = play.map();
        EXPECT_EQ(beam_cells(map, 0, 1, 151), 0);
        play.tick();
        EXPECT_EQ(beam_cells(map, 0, 1, 151), 60);
        play.tick();
        EXPECT_EQ(beam_cells(map, 0, 1, 151), 120);
        play.tick();
        EXPECT_EQ(beam_cells(map, 0, 1, 151), 151);
        EXPECT_EQ(beams_at(map, {151, 0}), "-");
        play.tick(5);
        EXPECT_EQ(beam_cells(map, 0, 1, 151), 151);

        // The turret goes: its beam is removed 60 cells per walk as well.
        {
            MapScope scope(map);
            map->get_cell({0, 0}).entities.for_each([](ListEntity& e) {
                if (dynamic_cast<ent::Turret*>(&e)) e.die();
            });
        }
        // 59 die at once; the 60th is marked and goes on at the next walk.
        EXPECT_EQ(beam_cells(map, 0, 1, 151), 151 - 59);
        play.tick();
        EXPECT_EQ(beam_cells(map, 0, 1, 151), 151 - 59 - 60);  // the marked one and 59 more
        play.tick();
        EXPECT_EQ(beam_cells(map, 0, 1, 151), 0);
    }
}

TEST(LaserTest, BlockCrossingABeamCutsItAndTheBeamMendsBehindIt) {
    // A block moving up by itself crosses the turret's beam.
    Play play("legend\n. Floor\n# Wall\nT Floor TurR\nb Floor BlockU\ngrid\n"
              "######\n###.##\n###.##\nT....#\n###b##\n");
    Map* map = play.map();
    play.tick();
    EXPECT_EQ(beam_cells(map, 1, 1, 5), 5);
    bool cut = false;
    for (int t = 0; t < 30; ++t) {
        play.tick();
        if (beams_at(map, {3, 1}) == "-" && beam_cells(map, 1, 4, 5) == 0) cut = true;
    }
    EXPECT_TRUE(cut);
    EXPECT_EQ(play.cell(3, 3), "Floor BlockU");
    EXPECT_EQ(beam_cells(map, 1, 1, 5), 5);
    EXPECT_EQ(beams_at(map, {3, 1}), "R");
}

TEST(LaserTest, BeamsTurnAtDiagonalMirrorsAndPassRoundOnes) {
    Play play("legend\n. Floor\n# Wall\nT Floor TurR\nm MirFSS\no MirO\ngrid\n"
              "###.##\n###.##\nT.o.m#\n######\n");
    Map* map = play.map();
    play.tick();
    EXPECT_EQ(beams_at(map, {2, 1}), "R");  // the round deflector lets it pass
    EXPECT_EQ(beams_at(map, {4, 1}), "U");  // phase-bound diagonal mirrors bend beams too
    // The mirror turned the beam up into column 4, which is wall.
    EXPECT_EQ(beams_at(map, {4, 2}), "-");
}

TEST(LaserTest, RemovalStopsAtAnOccupiedPadFromVersion10) {
    const struct {
        int version;
        int left;  // beam cells right of the pad after the turret goes
    } cases[] = {{9, 0}, {10, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        Play play("version " + std::to_string(c.version) +
                  "\nlegend\n. Floor\n# Wall\nT Floor TurR\nl LasR FBlock\ngrid\nT.l..#\n");
        Map* map = play.map();
        play.tick();
        EXPECT_EQ(beam_cells(map, 0, 1, 5), 5);
        {
            MapScope scope(map);
            map->get_cell({0, 0}).entities.for_each([](ListEntity& e) {
                if (dynamic_cast<ent::Turret*>(&e)) e.die();
            });
        }
        play.tick();
        EXPECT_EQ(beam_cells(map, 0, 1, 2), 0);
        EXPECT_EQ(beam_cells(map, 0, 3, 5), c.left + (c.left ? 1 : 0));
    }
}

TEST(LaserTest, ManipulatorSplitsABeamSideways) {
    Play play("legend\n. Floor\n# Wall\nT Floor TurR\nx Floor PManip\ngrid\n"
              "##.##\n##.##\nT.x.#\n##.##\n##.##\n");
    Map* map = play.map();
    play.tick();
    EXPECT_EQ(beams_at(map, {2, 2}), "R U D");  // the straight beam, then up, then down
    EXPECT_EQ(beams_at(map, {3, 2}), "R");
    EXPECT_EQ(beams_at(map, {2, 3}), "");      // the branches extend at the next walk
    play.tick();
    EXPECT_EQ(beams_at(map, {2, 3}), "U");
    EXPECT_EQ(beams_at(map, {2, 1}), "D");
}

// What the player's pick-up and drop tell a cell (the player itself would
// stand in the beam).
void pick_up(Map* map, GridRef cell) {
    MapScope scope(map);
    ListEntity* item = nullptr;
    map->get_cell(cell).entities.for_each([&](ListEntity& e) {
        if (!item && e.e_can_pickup()) item = &e;
    });
    ASSERT_NE(item, nullptr);
    item->die();
    map->for_entities_at(cell, [&](Entity& e) { e.e_picked_up_from(*item); });
}

void drop(Map* map, GridRef cell, const char* kind) {
    MapScope scope(map);
    EntityRef made = Archetype::get(kind)->spawn(map, cell);
    map->for_entities_at(cell, [&](Entity& e) { e.e_dropped_onto(*made); });
}

TEST(LaserTest, ItemsPickedUpAndDroppedRetraceTheBeam) {
    Play play("legend\n. Floor\n# Wall\nT Floor TurR\nx Floor PManip\ngrid\n"
              "##.##\n##.##\nT.x.#\n##.##\n##.##\n");
    Map* map = play.map();
    play.tick(2);
    EXPECT_EQ(test::beam_cells(map, 4, 2, 2) + test::beam_cells(map, 0, 2, 2), 2);
    pick_up(map, {2, 2});  // the branches go, the straight beam stays
    EXPECT_EQ(beams_at(map, {2, 2}), "R");
    EXPECT_EQ(beams_at(map, {2, 3}), "");
    EXPECT_EQ(beams_at(map, {2, 4}), "");
    EXPECT_EQ(beams_at(map, {2, 0}), "");
    EXPECT_EQ(beams_at(map, {3, 2}), "R");

    drop(map, {2, 2}, "PMirFS");  // a mirror turns it up
    EXPECT_EQ(beams_at(map, {2, 2}), "U");
    EXPECT_EQ(beams_at(map, {3, 2}), "");
    EXPECT_EQ(beams_at(map, {2, 4}), "U");  // on to the map's edge
    pick_up(map, {2, 2});  // and back
    EXPECT_EQ(beams_at(map, {2, 2}), "R");
    EXPECT_EQ(beams_at(map, {2, 3}), "");
    EXPECT_EQ(beams_at(map, {4, 2}), "-");
}

TEST(LaserTest, BeamsKillUnlessTheyMeetProtection) {
    for (bool protect : {false, true}) {
        SCOPED_TRACE(protect);
        std::string player = protect ? "Player(carries=PProtect)" : "Player";
        Play play("legend\n. Floor\n# Wall\nT Floor TurR\nP Floor " + player + "\ngrid\n#.###\nT...#\n#P###\n");
        Map* map = play.map();
        play.tick();
        EXPECT_EQ(beam_cells(map, 1, 1, 4), 4);
        play.run("U");
        EXPECT_EQ(play.died, !protect);
        if (protect) {
            EXPECT_EQ(beams_at(map, {1, 1}), "-");  // the protected player stops the beam
            EXPECT_EQ(beam_cells(map, 1, 2, 4), 0);
            play.run("U");
            EXPECT_EQ(beam_cells(map, 1, 1, 4), 4);  // and it mends when the player leaves
        }
    }
}

// Text fixtures played with their move strings, and their end states.
TEST(LaserTest, Fixtures) {
    test::check_fixture_ends({
        {"laser_block.txt", nullptr, true, false, {{{1, 3}, "Floor LaserBeam Block"}}},
        // Without the block's shadow the beam kills.
        {"laser_block.txt", "R U U", false, true, {}},
    });
}

}  // namespace
}  // namespace qar
