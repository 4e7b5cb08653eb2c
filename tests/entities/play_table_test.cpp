// Rules as a table: each row is a small text level, the moves played on it
// and what must come out, the signals raised (as `qartool play --trace`
// prints them) or the level's state at the end (`--state`).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/Game.hpp"
#include "engine/signals.hpp"
#include "entities/levels/PlayLevel.hpp"
#include "entities/levels/PlayTrace.hpp"
#include "entities/levels/TextLevel.hpp"
#include "shell/system.hpp"

namespace qar::levels {
namespace {

// A player facing right with a block directly ahead and two free cells beyond it.
const char* const push = R"(legend
. Floor
# Wall
P Floor Player(facing=R)
B Floor Block
grid
######
#PB..#
######
end
)";

const char* const key = R"(legend
. Floor
# Wall
P Floor Player
k Floor Key
grid
#####
#Pk.#
#####
end
)";

// The gun stands right of the player with no floor under it, and a TWall ends the corridor three
// cells further on.
const char* const gun = R"(legend
. Floor
# Wall
P Floor Player(facing=R)
g GunR
t TWall
grid
#######
#Pg..t#
#######
end
)";

// A moving "MagicBlockC" drags the magic blocks beside it, of every kind.
const char* const magic_a_d = R"(legend
. Floor
# Wall
P Floor Player
A Floor MagicBlockA
C Floor MagicBlockC
D Floor MagicBlockD
grid
#######
#..A..#
#.PC..#
#..D..#
#######
end
)";

// Here the moving MagicBlockC has a MagicBlockB above it and another MagicBlockC below; its row
// expects the pair to explode on tick 9 and kill the player.
const char* const magic_b_c = R"(legend
. Floor
# Wall
P Floor Player
B Floor MagicBlockB
C Floor MagicBlockC
grid
#######
#..B..#
#.PC..#
#..C..#
#######
end
)";

// The player arrives on the save point next to a proximity bomb.
const char* const save_by_bomb = R"(legend
. Floor
# Wall
P Floor Player
S Save
b PBomb
grid
#####
#PSb#
#####
end
)";

// A glass block pushed onto the pad starts a beam round four mirrors, back
// through the pad's cell to where it began.
const char* const mirror_loop = R"(legend
. Floor
# Wall
/ MirFS
\ MirBS
l LasR
F Floor FBlock
P Floor Player
grid
#####
#/.\#
#...#
#\l/#
##F##
##P##
#####
end
)";

// A trace of "" still checks something: it demands that no signal at all was raised, while null
// skips the check.
struct Row {
    const char* rule;
    const char* level;
    const char* moves;
    int at;                 // stop at this tick; -1 plays every move
    const char* trace;      // every signal line, or null to skip
    const char* state;      // the whole state, or null to skip
};

// Positions use 4096 units per cell, so Player 2,1 sits at 8192,4096, and the end tick is nine per
// step plus one per P plus the waits: R P w3 ends at 13. Mid-move: with R P R stopped at 12, the
// second R began on tick 11, so two of nine ticks have passed, 8192 + 2 x 4096 / 9 = 9102, with 7
// left.
const Row rows[] = {
    {"a pushed block moves one cell ahead of the player", push, "R", -1, "",
     "tick 9\n"
     "counters bullets 0 diamonds 0 enemies 0 team1 0 team2 0\n"
     "mover Player 2,1 at 8192,4096 facing R carries none speed 9\n"
     "mover Block 3,1 at 12288,4096 facing none carries none speed 9\n"},
    {"a key picked up is carried and tells the inventory", key, "R P w3", -1,
     "tick 9 item_picked_up\n"
     "tick 9 inventory_changed Player@2,1\n",
     "tick 13\n"
     "counters bullets 0 diamonds 0 enemies 0 team1 0 team2 0\n"
     "mover Player 2,1 at 8192,4096 facing R carries Key speed 9\n"},
    {"a mover stopped in mid-move shows its direction and the ticks left", key, "R P R", 12, nullptr,
     "tick 12\n"
     "counters bullets 0 diamonds 0 enemies 0 team1 0 team2 0\n"
     "mover Player 2,1 at 9102,4096 facing R carries Key speed 9 moving R 7\n"},
    {"stepping onto a gun fires it; the bullet flies right", gun, "R w15", -1,
     "tick 9 bullet_safety true\n"
     "tick 9 gun_fired GunR@2,1\n",
     "tick 24\n"
     "counters bullets 1 diamonds 0 enemies 0 team1 0 team2 0\n"
     "mover Player 2,1 at 8192,4096 facing R carries none speed 9\n"
     "bullet 3,1 at 12791,4045 velocity 170,0\n"},
    {"the bullet dies on the TWall, which opens", gun, "R w60", -1,
     "tick 9 bullet_safety true\n"
     "tick 9 gun_fired GunR@2,1\n"
     "tick 58 bullet_died Bullet@5,1\n"
     "tick 58 bullet_safety false\n"
     "tick 58 became TWall@5,1 ExTWall\n",
     nullptr},
    {"a MagicBlockC drags a MagicBlockA and a MagicBlockD beside it", magic_a_d, "R w20", -1, "",
     "tick 29\n"
     "counters bullets 0 diamonds 0 enemies 0 team1 0 team2 0\n"
     "mover MagicBlockD 4,1 at 16384,4096 facing none carries none speed 9\n"
     "mover Player 3,2 at 12288,8192 facing R carries none speed 9\n"
     "mover MagicBlockC 4,2 at 16384,8192 facing none carries none speed 9\n"
     "mover MagicBlockA 4,3 at 16384,12288 facing none carries none speed 9\n"},
    {"a MagicBlockC drags a MagicBlockB, and a MagicBlockC, which pairs with it and explodes", magic_b_c, "R w20",
     -1,
     "tick 9 became Floor@3,1 Damage\n"
     "tick 9 exploded 3,1 1\n"
     "tick 9 became Floor@3,2 Damage\n"
     "tick 9 player_died\n"
     "tick 9 exploded 3,2 1\n"
     "tick 9 became Floor@4,1 Damage\n"
     "tick 9 exploded 4,1 2\n"
     "tick 9 became Floor@4,2 Damage\n"
     "tick 9 exploded 4,2 1\n"
     "tick 9 became Floor@5,1 Damage\n"
     "tick 9 exploded 5,1 1\n"
     "tick 9 became Floor@5,2 Damage\n"
     "tick 9 exploded 5,2 1\n",
     "tick 9\n"
     "counters bullets 0 diamonds 0 enemies 0 team1 0 team2 0\n"
     "mover MagicBlockB 4,3 at 16384,12288 facing none carries none speed 9\n"},
    {"a player killed as it arrives on a save point does not save", save_by_bomb, "R w5", -1,
     "tick 9 became PBomb@3,1 Floor\n"
     "tick 9 player_died\n"
     "tick 9 exploded 2,1 1\n"
     "tick 9 became Floor@3,1 Damage\n"
     "tick 9 exploded 3,1 2\n",
     nullptr},
    {"a beam that comes round a loop of mirrors stops where it already runs", mirror_loop, "U w5", -1, "",
     "tick 14\n"
     "counters bullets 0 diamonds 0 enemies 0 team1 0 team2 0\n"
     "mover Player 2,2 at 8192,8192 facing U carries none speed 9\n"
     "mover FBlock 2,3 at 8192,12288 facing none carries none speed 9\n"
     "beam 1,3 back U out R\n"
     "beam 2,3 back L out R\n"
     "beam 3,3 back L out U\n"
     "beam 1,4 back U out D\n"
     "beam 3,4 back D out U\n"
     "beam 1,5 back R out D\n"
     "beam 2,5 back R out L\n"
     "beam 3,5 back D out L\n"},
};

// Each line gets a trailing newline, so an empty list joins to "" and matches a row that expects
// no signals.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

// Signals are cleared before and after each row so that subscriptions from one row's game and
// trace cannot fire in another.
class PlayTable : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override { ent::clear_all_signals(); }
    void TearDown() override { ent::clear_all_signals(); }
};

TEST_P(PlayTable, RuleGivesItsTraceAndState) {
    const Row& row = GetParam();
    // The compiled bytes are wrapped as a level named table.txt whose saves go to the Save folder
    // under the user directory.
    BytesLevel level("table.txt", compile_level_bytes(row.level), system::get_user_dir() / "Save");
    Game game;
    game.set_level(Level::object(&level), false);
    // The trace is attached before play_moves so that signals from the very first tick are
    // recorded.
    SignalTrace trace(game);
    play_moves(game, parse_moves(row.moves), {}, row.at);
    if (row.trace) EXPECT_EQ(joined(trace.lines()), row.trace) << row.rule;
    if (row.state) EXPECT_EQ(state_text(game), row.state) << row.rule;
}

// Each Row becomes one instance of the test, its rule text serving as the failure message.
INSTANTIATE_TEST_SUITE_P(Rules, PlayTable, ::testing::ValuesIn(rows));

}  // namespace
}  // namespace qar::levels
