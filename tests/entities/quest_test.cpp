// Quest fixtures and the warp floor: collecting, filling pedestals within
// the quest's hard-ball count, the machine's quest event and the wormhole.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/Archetype.hpp"
#include "engine/Game.hpp"
#include "entities/quest.hpp"
#include "doors_events.hpp"
#include "hard_balls.hpp"
#include "play.hpp"

namespace qar {
namespace {

using test::DoorsTest;
using test::events;
using test::excite;
using test::Play;
using Events = std::vector<std::string>;

// Each case builds a one-row map whose x is the case's kind, then moves the player one step right.
// In "Px." the player lands on x at (1,0), and the cell turns into the Ex- kind with the player on
// it. In "PBx" the player pushes the block toward x at (2,0), and that cell is left holding only
// the plain kind.
TEST_F(DoorsTest, OnlyThePlayerCollectsHardballsAndCoins) {
    const struct {
        const char* kind;
        const char* row;  // the player walks right once
        GridRef cell;
        const char* after;
    } cases[] = {
        {"Hardball", "Px.", {1, 0}, "ExHardball Player"},
        {"Coin", "Px.", {1, 0}, "ExCoin Player"},
        {"Hardball", "PBx", {2, 0}, "Hardball"},
        {"Coin", "PBx", {2, 0}, "Coin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.row);
        // The level text lists one legend character per line followed by its kinds, then the grid
        // rows; only x's kind changes from case to case.
        Play play(std::string("legend\n. Floor\nP Floor Player\nB Floor Block\nx ") + c.kind + "\ngrid\n" + c.row +
                  "\n");
        play.run("R");
        EXPECT_EQ(play.cell(c.cell.x, c.cell.y), c.after);
    }
}

// The player walks past three pedestals; frames stand at both ends.
TEST_F(DoorsTest, PedestalsFillWithinTheHardballCount) {
    // With 2 balls only the pedestals at x 1 and 3 fill and the third stays plain; only when all
    // three fill do both frames turn to Wall.
    const struct {
        std::uint8_t balls;
        const char* pedestals;
        const char* frames;
    } cases[] = {
        {0, "Pedestal Pedestal Pedestal", "Frame Frame"},
        {2, "ExPedestal ExPedestal Pedestal", "Frame Frame"},
        {3, "ExPedestal ExPedestal ExPedestal", "Wall Wall"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.balls));
        test::HardBalls record(c.balls);
        Game game;
        // The last grid row is y 0, so the pedestals stand at (1,1), (3,1) and (5,1), and the
        // player walks along y 0 from (1,0) to (6,0), passing under each one.
        Play play("legend\n. Floor\nP Floor Player\nd Pedestal\nf Frame\ngrid\nfd.d.d.f\n.P......\n");
        play.run("R R R R R");
        EXPECT_EQ(play.cell(1, 1) + " " + play.cell(3, 1) + " " + play.cell(5, 1), c.pedestals);
        EXPECT_EQ(play.cell(0, 1) + " " + play.cell(7, 1), c.frames);
    }
}

TEST_F(DoorsTest, ShotMachineReportsQuestEventOnce) {
    Play play("legend\nc CPU\ngrid\nc\n");
    std::vector<int> reported;
    // The hook receives the quest event number, so the list records both how many times it fired
    // and with which number.
    play.map()->quest_event_hooks.subscribe([&](int n) { reported.push_back(n); });
    excite(play.map(), {0, 0});
    EXPECT_EQ(play.cell(0, 0), "Machine0");
    // A second excitation of the cell, now Machine0, must not report the event again.
    excite(play.map(), {0, 0});
    EXPECT_EQ(reported, (std::vector<int>{0}));
}

TEST_F(DoorsTest, WarpLeavesThroughTheWormholeForThePlayerOnly) {
    Play play("legend\n. Floor\nP Floor Player\nB Floor Block\nw Warp\ngrid\nPBw\n.w.\n");
    int wormholes = 0;
    play.map()->wormhole_hooks.subscribe([&] {
        ++wormholes;
        // The note puts the wormhole into the shared event list, so the check below also fixes its
        // place before the warp's own event.
        test::note("wormhole");
    });
    play.run("R");  // the block is refused
    EXPECT_EQ(play.cell(1, 1), "Floor Block");
    EXPECT_EQ(wormholes, 0);
    // Down to (0,0), then right onto the warp at (1,0), where the player arrives and the wormhole
    // is noted before "warped Warp".
    play.run("D R");
    EXPECT_EQ(play.cell(1, 0), "Warp Player");
    EXPECT_EQ(events(), (Events{"wormhole", "warped Warp"}));
}

}  // namespace
}  // namespace qar
