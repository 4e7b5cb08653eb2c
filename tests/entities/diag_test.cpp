// The diagonal mover: its flight in fine steps, its bounces off whatever
// refuses it, and its restart toward +x and +y after a load.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/MapFile.hpp"
#include "engine/signals.hpp"
#include "entities/diag.hpp"
#include "play.hpp"

namespace qar {
namespace {

using test::Play;

// Clears the signals after each test, so nothing a test subscribed is still called in the next
// one.
class DiagTest : public ::testing::Test {
protected:
    void TearDown() override { ent::clear_all_signals(); }
};

// Returns the map's one Diag. The cast holds only because find_one is asked for the Diag
// archetype, and the reload test checks the result for null.
ent::Diag* find_diag(Map* map) { return static_cast<ent::Diag*>(map->find_one(ent::Diag_a)); }

// The last row of the grid text is y = 0, so rows written higher have larger y, as the bounce
// cases show.
std::string level(const std::string& grid) { return "legend\n. Floor\n# Wall\nD Floor Diag\nP Floor Player\ngrid\n" + grid; }

TEST_F(DiagTest, GlidesAtSubdivOver18AndChangesSquareAfterTheTenthTick) {
    // A square is 4096 fine units, and 227 is 4096 / 18 rounded down.
    EXPECT_EQ(ent::diag_speed, 227);
    Play play(level(".....\n.....\n..D..\n.....\n.....\n"));
    ent::Diag* diag = find_diag(play.map());
    play.tick(9);
    // Nine ticks of 227 give 2043, under the 2048 that is half a square, so the Diag still reports
    // square (2, 2).
    EXPECT_EQ(diag->position, (Coord{2 * 4096 + 9 * 227, 2 * 4096 + 9 * 227}));
    EXPECT_EQ(play.cell(2, 2), "Floor Diag");
    // The tenth tick reaches 2270, past half a square on both axes, so the Diag changes to (3, 3)
    // in one step.
    play.tick();
    EXPECT_EQ(play.cell(3, 3), "Floor Diag");
    EXPECT_EQ(play.cell(2, 2), "Floor");
}

// Each grid puts the Diag at (1, 1) flying toward +x and +y. The first text row is y = 2, so a
// wall there is above it.
TEST_F(DiagTest, BouncesByTryingEachAxisReversedAlone) {
    const int s = 227;
    const struct {
        const char* what;
        std::string grid;
        Coord velocity;
    } cases[] = {
        {"wall on the right: only x flips", "...\n.D#\n...\n", {-s, s}},
        {"wall above: only y flips", ".#.\n.D.\n...\n", {s, -s}},
        {"corner of two walls: both flip", ".#.\n.D#\n...\n", {-s, -s}},
        {"lone wall diagonally ahead: both flip", "..#\n.D.\n...\n", {-s, -s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Play play(level(c.grid));
        ent::Diag* diag = find_diag(play.map());
        play.tick();
        EXPECT_EQ(diag->velocity, c.velocity);
        // A bouncing Diag does not advance in that tick.
        EXPECT_EQ(diag->position, (Coord{4096, 4096}));
    }
}

TEST_F(DiagTest, AGrazeAtTheVeryCornerCountsAsAHit) {
    Play play(level("..#\n.D.\n...\n"));
    // hit looks at the map made current here.
    MapScope scope(play.map());
    ent::Diag* diag = find_diag(play.map());
    EXPECT_TRUE(ent::hit(*diag));  // |dx| = |dy| = 4096 exactly
    // One fine unit toward -x and -y puts the wall at (2, 2) 4097 units away on both axes, and it
    // is no longer hit.
    diag->position = Coord{4095, 4096 - 1};
    EXPECT_FALSE(ent::hit(*diag));
}

TEST_F(DiagTest, ReloadsMovingTowardPlusXAndPlusY) {
    Play play(level("#####\n#...#\n#.D.#\n#...#\n#####\n"));
    ent::Diag* diag = find_diag(play.map());
    // Sent toward -x and -y, three ticks leave it at 8192 - 3 * 227 = 7511 on both axes, inside
    // the walls. The load keeps that position but not the direction.
    diag->velocity = Coord{-227, -227};
    play.tick(3);
    const Coord at = diag->position;
    std::istringstream in(save_map_bytes(play.map()));
    auto loaded = load_map(in);
    ent::Diag* again = find_diag(loaded.get());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->position, at);
    EXPECT_EQ(again->velocity, (Coord{227, 227}));
}

TEST_F(DiagTest, AFileWithAPositionOrSpeedNoFlightCouldReachIsCorrupt) {
    Play play(level("#####\n#.D.#\n#####\n"));
    ent::Diag* diag = find_diag(play.map());
    // Stepping from such a record would overflow the fine coordinates.
    for (Coord damaged : {Coord{1 << 30, 4096}, Coord{4096, -(1 << 30)}}) {
        diag->position = damaged;
        std::istringstream in(save_map_bytes(play.map()));
        EXPECT_THROW(load_map(in), CorruptFile) << damaged;
    }
    diag->position = Coord{2 * 4096, 4096};
    // Five squares a tick along x from square (2, 1) is a speed no flight reaches, so the file is
    // refused even though the position is ordinary.
    diag->velocity = Coord{5 * 4096, 0};
    std::istringstream in(save_map_bytes(play.map()));
    EXPECT_THROW(load_map(in), CorruptFile);
}

TEST_F(DiagTest, BouncesAroundARoomForeverAndHarmsNobody) {
    // The Diag starts at (1, 1) and the player at (2, 2), inside walls enclosing x 1 to 4 and y 1
    // to 3.
    Play play(level("######\n#....#\n#.P..#\n#D...#\n######\n"));
    ent::Diag* diag = find_diag(play.map());
    play.tick(600);
    EXPECT_FALSE(play.died);
    EXPECT_FALSE(diag->is_dead());
    const GridRef sq = diag->position.square();
    EXPECT_TRUE(sq.x >= 1 && sq.x <= 4 && sq.y >= 1 && sq.y <= 3) << sq;
    // The Diag is not counted among the map's enemies.
    EXPECT_EQ(play.map()->enemies, 0);
}

}  // namespace
}  // namespace qar
