// Team floors and team doors: who wins a floor over, the counts, the four
// door signals and pings, and the turner.
#include <gtest/gtest.h>

#include "engine/Archetype.hpp"
#include "engine/GridMover.hpp"
#include "entities/doors.hpp"
#include "entities/team.hpp"
#include "doors_events.hpp"
#include "play.hpp"

namespace qar {
namespace {

using test::DoorsTest;
using test::events;
using test::excite;
using test::Play;
using Events = std::vector<std::string>;

// Reports whether the door tile at g is open; the tile there must be a door, since it is cast
// without a check.
bool door_open(Map* map, GridRef g) {
    MapScope scope(map);
    TileBinding tile(map->get_cell(g).tile, g);
    return static_cast<ent::BaseDoor&>(*tile).is_open();
}

// The team 1 and team 2 tile counts as "t1 t2", e.g. "0 1" for a single Team2 floor.
std::string counts(const Play& play) {
    return std::to_string(play.map()->team1_tiles) + " " + std::to_string(play.map()->team2_tiles);
}

// Across these tests a Team1Lock is open exactly when no team 2 tile is counted, and a Team2Lock
// exactly when no team 1 tile is. Here the lone Team2 floor keeps the Team1Lock at (2,0) closed.
TEST_F(DoorsTest, PlayerClaimsTheLastTeam2Floor) {
    Play play("legend\n. Floor\nP Floor Player\n2 Team2\na Team1Lock Spy\nb Team2Lock Spy\ngrid\nP2ab\n");
    EXPECT_EQ(counts(play), "0 1");
    EXPECT_FALSE(door_open(play.map(), {2, 0}));
    EXPECT_TRUE(door_open(play.map(), {3, 0}));
    events().clear();
    // Flipping (1,0) to team 1 raises its change first, then the lock signals for the new counts,
    // then one ping for each lock.
    play.run("R");
    EXPECT_EQ(events(), (Events{"became Team2>Team1 1,0", "team1_opened", "team2_closed", "ping Team1Lock 2,0",
                                "ping Team2Lock 3,0"}));
    EXPECT_EQ(counts(play), "1 0");
    // The first step passes the now open Team1Lock; the second is refused by the closed Team2Lock
    // at (3,0).
    play.run("R R");
    EXPECT_EQ(play.player_cell(), (GridRef{2, 0}));  // through Team1Lock, not into Team2Lock
}

// An unphased player claims a floor for team 1 and a phased one claims it for team 2; a pushed
// block claims nothing. Turning a Team1 floor into Team2 closes team 1's lock and opens team 2's.
TEST_F(DoorsTest, WhoWinsATeamFloorOver) {
    const struct {
        const char* why;
        const char* legend;  // 'P' walks right onto 'x' at (1, 0)
        const char* after;
        Events signals;
    } cases[] = {
        {"phased player", "P Floor Player(phased)\nx Team1\n", "Team2 Player", {"team1_closed", "team2_opened"}},
        {"unphased player, own side", "P Floor Player\nx Team1\n", "Team1 Player", {}},
        {"phased player, own side", "P Floor Player(phased)\nx Team2\n", "Team2 Player", {}},
        {"pushed block", "P Floor Player\nB Floor Block\nx Team1\n", "Team1 Block", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Block cases put the block between the player and x, so x and the checked cell move to
        // (2,0).
        const bool block = std::string(c.legend).find('B') != std::string::npos;
        Play play(std::string("legend\n. Floor\n") + c.legend + "grid\n" + (block ? "PBx.\n" : "Px..\n"));
        events().clear();
        play.run("R");
        EXPECT_EQ(play.cell(block ? 2 : 1, 0), c.after);
        EXPECT_EQ(test::events_of("team"), c.signals);
    }
}

TEST_F(DoorsTest, AnEnemyArrivingClaimsForTeam2) {
    Play play("legend\n. Floor\nP Floor Player\nx Team1\nO Team1 Oscillator\ngrid\nPxO\n");
    EXPECT_EQ(counts(play), "2 0");
    {
        MapScope scope(play.map());
        TileBinding tile(play.map()->get_cell({2, 0}).tile, {2, 0});
        // The tile's arrival is called directly for the oscillator standing on it; the scope and
        // the binding end at the brace, before the checks.
        tile->e_arrive(*gm_at(play.map(), {2, 0}));
    }
    EXPECT_EQ(play.cell(2, 0), "Team2 Oscillator");
    EXPECT_EQ(counts(play), "1 1");
    // The counts go from 2 0 to 1 1: team 2 gains a tile, which closes team 1's lock, while team 1
    // still holds one, so team 2's lock does not change.
    EXPECT_EQ(test::events_of("team"), (Events{"team1_closed"}));
}

TEST_F(DoorsTest, WithoutTeamFloorsBothTeamDoorsAreOpen) {
    Play play("legend\na Team1Lock\nb Team2Lock\ngrid\nab\n");
    EXPECT_TRUE(door_open(play.map(), {0, 0}));
    EXPECT_TRUE(door_open(play.map(), {1, 0}));
}

TEST_F(DoorsTest, TurnerSwapsEveryTeamFloor) {
    Play play("legend\n1 Team1\nt TeamTurner\na Team1Lock Spy\nb Team2Lock Spy\ngrid\n1t\n1ab\n");
    EXPECT_TRUE(door_open(play.map(), {1, 0}));
    events().clear();
    // Exciting the turner at (1,1) flips every team floor as a mass change, and each lock is
    // pinged once, after all the flips.
    excite(play.map(), {1, 1});
    EXPECT_EQ(events(), (Events{"teams_flipped", "became Team1>Team2 0,0 (mass)", "became Team1>Team2 0,1 (mass)",
                                "ping Team1Lock 1,0", "ping Team2Lock 2,0"}));
    EXPECT_EQ(counts(play), "0 2");
    EXPECT_FALSE(door_open(play.map(), {1, 0}));
    EXPECT_TRUE(door_open(play.map(), {2, 0}));
    EXPECT_EQ(play.cell(1, 1), "TeamTurner");
}

// The counts fall only in the family's own flips: a team floor replaced by
// another tile stays counted, and its door stays closed. Replays rely on it.
TEST_F(DoorsTest, AReplacedTeamFloorStaysCounted) {
    Play play("legend\n. Floor\nP Floor Player\n2 Team2\na Team1Lock\ngrid\nP2.2a\n");
    {
        MapScope scope(play.map());
        Archetype::get("PBomb")->spawn(play.map(), {3, 0});
    }
    // Had the bombed floor at (3,0) been uncounted, flipping (1,0) would leave 1 0. It stays
    // counted, so the counts read 1 1 and the Team1Lock stays shut.
    play.run("R");
    EXPECT_EQ(counts(play), "1 1");
    EXPECT_FALSE(door_open(play.map(), {4, 0}));
}

}  // namespace
}  // namespace qar
