// Teleport pads: round-robin pads in column order, numbered entry pads to
// the nearest usable exit, the ice variants and their mark on the cell.
#include "entities/teleport.hpp"

#include <gmock/gmock.h>

#include "engine/affectors.hpp"
#include "play.hpp"
#include "world.hpp"

namespace qar::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Legend shared by the pad tests: 'P' puts the player on a T1Out exit and 'k' puts a block on a
// TRR pad.
Legend pads() {
    return {{'t', "TRR"},   {'T', "IceTRR"}, {'i', "T1In"},          {'o', "T1Out"},        {'2', "T2Out"},
            {'I', "IceT1In"}, {'O', "IceT1Out"}, {'P', "T1Out Player"}, {'k', "TRR Block"}};
}

// The cell of a mover's fine position, or GridRef::invalid for a null mover, so a missing player
// fails the comparison instead of being dereferenced.
GridRef cell_of(const GridMover* m) { return m ? m->get_position().square() : GridRef::invalid; }

// Rows are listed top first, so the last string is y 0 and the pads sit at (0,0), (0,5) and (3,1).
// Stepping onto (0,0) sends the player up its column to (0,5). Stepping off and back sends it
// right to (3,1), and from there it wraps round to (0,0).
TEST(RoundRobin, SendsTheMoverToTheNextPadUpTheColumnThenRightAndRound) {
    World w({"t...", "....", "....", "....", "...t", "t@.."}, pads());
    w.walk(Direction::left, 9);
    EXPECT_EQ(cell_of(w.player()), (GridRef{0, 5}));
    w.walk(Direction::right, 9);
    w.walk(Direction::left, 9);
    EXPECT_EQ(cell_of(w.player()), (GridRef{3, 1}));
    w.walk(Direction::up, 9);
    w.walk(Direction::down, 9);
    EXPECT_EQ(cell_of(w.player()), (GridRef{0, 0}));
    EXPECT_THAT(w.events, ElementsAre("teleported Player [0 0] [0 5]", "teleported Player [0 5] [3 1]",
                                      "teleported Player [3 1] [0 0]"));
}

// With a single pad there is nowhere to go. In the second map the only other pad holds a block, so
// the player stays on (1,0) and no teleport is reported.
TEST(RoundRobin, LonePadOrPadsBlockedForTheMoverLeaveItWhereItIs) {
    World alone({"@t."}, pads());
    alone.walk(Direction::right, 9);
    EXPECT_EQ(cell_of(alone.player()), (GridRef{1, 0}));
    EXPECT_THAT(alone.events, IsEmpty());

    World blocked({"@t.k"}, pads());
    blocked.walk(Direction::right, 9);
    EXPECT_EQ(cell_of(blocked.player()), (GridRef{1, 0}));
    EXPECT_THAT(blocked.events, IsEmpty());
}

// The plain pad at (1,0) sends the player to the ice pad at (4,0) just as to any other pad, and
// the ice then slides it onward.
TEST(RoundRobin, IcePadsAreEqualsAndKeepTheMoverSliding) {
    World w({"@t..T.."}, pads());
    w.walk(Direction::right, 9);
    EXPECT_EQ(cell_of(w.player()), (GridRef{4, 0}));
    w.tick(18);
    EXPECT_EQ(cell_of(w.player()), (GridRef{5, 0}));  // ice carried it one cell on
}

// Rows are top first, so B, i, 2, P and o lie at x 0 to 4 on y 1. The block sliding onto T1In
// skips both the T2Out and the T1Out under the player, and it lands on (4,1), leaving the entry
// pad bare.
TEST(NumberedPads, SkipExitsHoldingThePlayerAndExitsOfOtherNumbers) {
    World w({".....", "Bi2Po", "....."}, pads());
    {
        MapScope scope(w.map.get());
        w.mover_at({0, 1})->slide(Direction::right);
    }
    w.tick(9);
    EXPECT_EQ(w.at({4, 1}), "T1Out Block");
    EXPECT_EQ(w.at({1, 1}), "T1In");
    EXPECT_THAT(w.events, ElementsAre("teleported Block [1 1] [4 1]"));
}

TEST(NumberedPads, NearestExitWinsAndRingOrderBreaksTies) {
    // Exits at distance 1 to the left and above, and the ice variant counts
    // as an exit of the same number: above comes first in the ring order.
    World w({"..O..", ".oi..", "..@..", "....o"}, pads());
    // The player steps onto T1In at (2,2). The exits at (1,2) and (2,3) tie, (4,0) is farther, and
    // the ice exit above wins and marks its cell with Ice.
    w.walk(Direction::up, 9);
    EXPECT_EQ(cell_of(w.player()), (GridRef{2, 3}));
    EXPECT_EQ(w.affectors({2, 3}), Affectors::Ice);
}

// The player is sent from (1,1) to (2,0) and stays there through the later ticks, with just one
// teleport reported.
TEST(RoundRobin, AMoverLandingOnAPadIsNotSentOn) {
    World w({"@t.", "..t"}, pads());
    w.walk(Direction::right, 9);
    w.tick(18);
    EXPECT_EQ(cell_of(w.player()), (GridRef{2, 0}));
    EXPECT_THAT(w.events, ElementsAre("teleported Player [1 1] [2 0]"));
}

TEST(IcePads, MarkTheirCellAndClearOnlyTheIceBitWhenTheyGo) {
    World w({"Ii"}, pads());
    MapScope scope(w.map.get());
    EXPECT_EQ(w.affectors({0, 0}), Affectors::Ice);
    EXPECT_EQ(w.affectors({1, 0}), 0);
    // Phase is added by hand to both cells, and Ice to the plain pad's cell, before every entity
    // in them becomes Floor.
    w.map->get_cell({0, 0}).affectors |= Affectors::Phase;
    w.map->get_cell({1, 0}).affectors |= Affectors::Ice | Affectors::Phase;
    for (GridRef g : {GridRef{0, 0}, GridRef{1, 0}}) w.map->for_entities_at(g, [](Entity& e) { e.become(ent::Floor_a); });
    // The ice pad leaving clears only Ice, keeping the Phase that was added by hand.
    EXPECT_EQ(w.affectors({0, 0}), Affectors::Phase);
    EXPECT_EQ(w.affectors({1, 0}), Affectors::Ice | Affectors::Phase);  // a plain pad leaves the bits alone
}

// ice_version gives the ice variant of a plain pad, and null for a pad that is already ice or for
// a kind that is not a pad. An IceT1In tile combined with a plain TRR yields IceTRR.
TEST(IcePads, CombineWithPlainPadsIntoIceVariants) {
    EXPECT_EQ(ent::ice_version(ent::T2In_a), ent::IceT2In_a);
    EXPECT_EQ(ent::ice_version(ent::T3Out_a), ent::IceT3Out_a);
    EXPECT_EQ(ent::ice_version(ent::IceTRR_a), nullptr);
    EXPECT_EQ(ent::ice_version(ent::Floor_a), nullptr);
    World w({"I"}, pads());
    MapScope scope(w.map.get());
    TileBinding tile(w.map->get_cell({0, 0}).tile, {0, 0});
    EXPECT_EQ(tile->e_combine_with(ent::TRR_a), ent::IceTRR_a);
}

TEST(TeleportFixture, RoundRobinThenNumberedPadsLeadToTheExit) {
    // The recorder is created before the play, so it exists for the whole run; the teleports
    // checked below are the ones it gathers.
    Recorder recorder;
    Play play(fixture_text("teleport_pads.txt"));
    play.run(play.level.solution);
    EXPECT_TRUE(play.won);
    EXPECT_EQ(play.player_cell(), (GridRef{6, 5}));
    // Exactly two teleports are expected, in this order.
    EXPECT_THAT(recorder.events,
                ElementsAre("teleported Player [2 2] [2 5]", "teleported Player [4 3] [6 4]"));
}

TEST(TeleportFixture, ReplaysFromItsRecordingToTheSameState) {
    for (const char* name : {"teleport_pads.txt"}) {
        const std::string text = fixture_text(name);
        // The live outcome's flags must equal Ended and Won exactly, not merely include them.
        const Outcome live = expect_replays_alike(name, text, levels::compile_level(text).solution);
        EXPECT_EQ(live.flags, LevelResult::Ended | LevelResult::Won) << name;
    }
}

}  // namespace
}  // namespace qar::test
