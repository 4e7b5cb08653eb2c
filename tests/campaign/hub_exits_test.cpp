// Leaving a built-in level: the exit objects of the hub by level and last
// direction, the chain of levels 101 to 105, and the carried Missile.
#include <gtest/gtest.h>

#include "engine/Game.hpp"
#include "hub_world.hpp"

namespace qar::overworld {
namespace {

using hubfix::SceneBuilder;

// Level 1's marker to start on, "101D", "202R" and "202" each with a way
// onward in their direction; no "202L" or "202U".
SceneBuilder exits_hub() {
    SceneBuilder b;
    b.object("N0", "Nubbin", 0, 0);            // 0
    b.object("1", "LevelMarker", 5, 0);        // 1
    b.object("101D", "LevelMarker", 0, -5, 2); // 2
    b.object("N3", "Nubbin", 0, -10);          // 3
    b.object("202R", "LevelMarker", 20, 0);    // 4
    b.object("N5", "Nubbin", 25, 0);           // 5
    b.object("202", "LevelMarker", 20, -5);    // 6
    b.object("N7", "Nubbin", 20, -10);         // 7
    b.link(1, 0, hubfix::Left);
    b.link(2, 3, hubfix::Down);
    b.link(4, 5, hubfix::Right);
    b.link(6, 7, hubfix::Down);
    return b;
}

class HubExits : public hubfix::HubWorld {};

LevelResult left_through_entrance(Direction d, std::uint16_t more = 0) {
    LevelResult r;
    r.flags = LevelResult::Ended | LevelResult::Entrance | more;
    r.direction = d;
    return r;
}

TEST_F(HubExits, ExitObjectsAndWalksByLevelAndDirection) {
    struct Case {
        int level;
        Direction dir;
        const char* placed;  // the ship's object afterwards
        int walking_to;      // -1: no transition
    } cases[] = {
        {202, Direction::right, "202R", 5},
        {202, Direction::down, "202", 7},
        {202, Direction::left, "1", 0},  // no "202L": not placed, but the walk left still starts
        {101, Direction::left, "101D", 3},
        {101, Direction::down, "101D", 3},
        {105, Direction::nowhere, "101D", 3},
        {209, Direction::up, "1", -1},
        {7, Direction::left, "1", -1},     // an ordinary level has no exit
        {211, Direction::left, "1", 0},    // stays, and walks on in the last direction
        {103, Direction::left, "1", -1},
    };
    for (const Case& c : cases) {
        start(exits_hub());
        game_level = c.level;
        hub->held = Direction::up;
        hub->level_ended(left_through_entrance(c.dir));
        EXPECT_EQ(hub->held, Direction::nowhere);
        EXPECT_EQ(name_of_current(), c.placed) << c.level;
        if (c.walking_to < 0) {
            EXPECT_FALSE(hub->travelling()) << c.level;
        } else {
            ASSERT_TRUE(hub->travelling()) << c.level;
            EXPECT_EQ(hub->transition->to, c.walking_to) << c.level;
        }
        EXPECT_EQ(g_overworld_direct, 0) << c.level;
    }
    // Placed on "101D": its position and level follow.
    start(exits_hub());
    game_level = 101;
    hub->level_ended(left_through_entrance(Direction::right));
    EXPECT_EQ(hub->level, 101);
    EXPECT_FLOAT_EQ(hub->position[1], -5);
    EXPECT_FLOAT_EQ(hub->position[2], 2);
}

TEST_F(HubExits, TheChainOf101To105) {
    struct Case {
        int level;
        Direction dir;
        std::vector<int> won_before;
        int direct;
        std::vector<int> won_after;
        Direction entrance_dir;
    } cases[] = {
        {101, Direction::up, {}, 102, {101}, Direction::nowhere},
        {101, Direction::up, {102}, 103, {101, 102}, Direction::nowhere},
        {101, Direction::up, {102, 103, 104, 105}, 0, {101}, Direction::nowhere},  // all won: unchanged
        {105, Direction::up, {102, 103}, 104, {}, Direction::nowhere},             // 105 marks nothing
        {103, Direction::up, {}, 104, {103}, Direction::nowhere},
        {104, Direction::up, {}, 105, {104}, Direction::nowhere},
        {103, Direction::down, {}, 101, {}, Direction::down},
    };
    for (const Case& c : cases) {
        quest = std::make_unique<Quest>();
        quest->level_flags.fill(0);
        for (int n : c.won_before) win(n);
        g_overworld_direct = 0;
        start(exits_hub());
        game_level = c.level;
        hub->level_ended(left_through_entrance(c.dir));
        EXPECT_EQ(g_overworld_direct, c.direct) << c.level;
        for (int n : c.won_after) EXPECT_TRUE(hub->level_won(n)) << c.level << " " << n;
        if (c.level == 105) {
            EXPECT_FALSE(hub->level_won(101));
        }
        EXPECT_EQ(hub->get_entrance_info()->dir, c.entrance_dir) << c.level;
        EXPECT_EQ(name_of_current(), "1");  // the hub is not shown in between
    }
}

TEST_F(HubExits, OtherEndsLeaveTheShipAndOnlyCarryTheMissileFlag) {
    start(exits_hub());
    game_level = 202;
    LevelResult won;
    won.flags = LevelResult::Ended | LevelResult::Won | LevelResult::Missile;
    won.direction = Direction::right;
    hub->level_ended(won);
    EXPECT_EQ(name_of_current(), "1");
    EXPECT_FALSE(hub->travelling());
    EXPECT_TRUE(g_overworld_holding_missile);

    hub->level_ended(left_through_entrance(Direction::down));
    EXPECT_FALSE(g_overworld_holding_missile);
    EXPECT_EQ(name_of_current(), "202");
}

}  // namespace
}  // namespace qar::overworld
