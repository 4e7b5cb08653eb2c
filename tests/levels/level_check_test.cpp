// The level checker on small levels whose answers are known, and every kind
// a player should meet shown by some built-in level. The checker's verdict
// on each built-in level runs in tools/levelc (qar_levelcheck).
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "campaign/Quest.hpp"
#include "campaign_scope.hpp"
#include "engine/MapAnalysis.hpp"
#include "entities/levels/LevelCheck.hpp"
#include "tools/levelc/builtin_levels.hpp"
#include "tools/levelc/campaign_starts.hpp"
#include "tools/levelc/kind_coverage.hpp"

namespace qar::levels {
namespace {

namespace fs = std::filesystem;

const SearchLimits k_limits{4000};

const fs::path k_levels = QAR_LEVELS_DIR;

// A corridor: nothing to decide and nothing to lose.
const char* const k_corridor = R"(
solution R R
legend
. Floor
# Wall
P Floor Player
E Exit
grid
#####
#P.E#
#####
)";

// A crumbling stone before the exit: stepping off it anywhere but onto the
// exit leaves a pit in the only way. The solution takes a detour.
const char* const k_crumble = R"(
solution D R U R R
legend
. Floor
# Wall
1 Floor1
P Floor Player
E Exit
grid
######
#P.1E#
#..###
######
)";

TEST(LevelChecker, TellsAnUnfailableLevelFromOneThatCanBeLostAndFindsTheShorterWin) {
    const LevelCheck corridor = check_level(k_corridor, 0, k_limits);
    EXPECT_TRUE(corridor.solution_wins);
    EXPECT_TRUE(corridor.complete);
    EXPECT_EQ(corridor.dead_states, 0);
    EXPECT_EQ(move_string(corridor.shortest_win), "R R");
    EXPECT_FALSE(corridor.has_shortcut());
    EXPECT_EQ(corridor.open_cells, 3);
    EXPECT_EQ(corridor.open_rows, 1);
    EXPECT_TRUE(level_faults(corridor, LevelRow{true}).empty());
    EXPECT_EQ(level_faults(corridor, LevelRow{}).size(), 1u) << "only a tutorial may be impossible to fail";

    const LevelCheck crumble = check_level(k_crumble, 0, k_limits);
    EXPECT_TRUE(crumble.solution_wins);
    EXPECT_EQ(crumble.solution_moves, 5);
    EXPECT_TRUE(crumble.complete);
    EXPECT_GT(crumble.dead_states, 0);
    EXPECT_EQ(move_string(crumble.to_dead), "R R L") << "off the stone the wrong way";
    EXPECT_EQ(move_string(crumble.shortest_win), "R R R");
    EXPECT_TRUE(crumble.has_shortcut());
    EXPECT_EQ(crumble.deaths, 0);
    EXPECT_EQ(crumble.open_cells, 6);
    EXPECT_EQ(crumble.open_rows, 2);
    EXPECT_EQ(level_faults(crumble, LevelRow{}).size(), 1u);
    EXPECT_TRUE(crumble.kinds.count("Floor1"));
}

// A corridor with a grill beside it: the only way to lose is to die.
const char* const k_grill = R"(
solution R R
legend
. Floor
# Wall
o Grill
P Floor Player
E Exit
grid
#####
#P.E#
#o###
#####
)";

TEST(LevelChecker, ADeathIsALoss) {
    const LevelCheck grill = check_level(k_grill, 0, k_limits);
    EXPECT_TRUE(grill.complete);
    EXPECT_GE(grill.deaths, 1);
    EXPECT_EQ(grill.dead_states, grill.deaths) << "nothing but the death is lost";
    EXPECT_EQ(move_string(grill.to_dead), "D");
    EXPECT_TRUE(level_faults(grill, LevelRow{}).empty()) << "a level lost only by dying can still be failed";
}

// A room of the hub's chain: its solution leaves up; leaving down, the way
// the player came in, is one move away and is no win.
const char* const k_chain = R"(
solution U U
legend
. Floor
# Wall
n Entrance
P Floor Player
grid
       
 ##n## 
 #...# 
 #.P.# 
 ##n## 
       
)";

TEST(LevelChecker, LeavingTheWayThePlayerCameInIsNoWin) {
    const LevelCheck chain = check_level(k_chain, 0, k_limits);
    EXPECT_TRUE(chain.solution_wins);
    EXPECT_TRUE(chain.goal_is_leaving);
    EXPECT_TRUE(chain.complete);
    EXPECT_EQ(move_string(chain.shortest_win), "U U");
    EXPECT_FALSE(chain.has_shortcut());
    EXPECT_EQ(chain.dead_states, 0) << "walking out is no loss either";
    EXPECT_EQ(level_faults(chain, LevelRow{}).size(), 1u) << "it cannot be failed";

    // A start of its own has a solution of its own; a second one is an error.
    std::string sided = k_chain;
    sided.replace(sided.find("solution U U"), 12, "solution U U\nsolution-from down D");
    const LevelCheck down = check_level(sided, 0, k_limits, {}, "down");
    EXPECT_EQ(down.solution_moves, 1);
    EXPECT_TRUE(down.goal_is_leaving);
    EXPECT_EQ(move_string(down.shortest_win), "D") << "from there, leaving down is the goal";
    EXPECT_EQ(check_level(sided, 0, k_limits, {}, "up").solution_moves, 2) << "no line of its own: the solution";
    sided.replace(sided.find("solution-from down D"), 20, "solution-from down D\nsolution-from down U");
    EXPECT_THROW(check_level(sided, 0, k_limits, {}, "down"), LevelError);
}

// A key to pick up before the lock: the solution uses it up, the search
// still has to try picking it up.
const char* const k_key = R"(
solution R P R R
legend
. Floor
# Wall
P Floor Player
E Exit
k Floor Key
L Lock
grid
######
#PkLE#
######
)";

TEST(LevelChecker, TriesPickingUpWhereTheStartHoldsItemsThatTheSolutionUsesUp) {
    const LevelCheck key = check_level(k_key, 0, k_limits);
    EXPECT_TRUE(key.solution_wins);
    EXPECT_TRUE(key.found_win);
    EXPECT_EQ(move_string(key.shortest_win), "R P R R");
    EXPECT_FALSE(key.has_shortcut());
}

// The charm hands the player's steps to the warg, which alone reaches the
// button that opens the wall; stepped onto the grill, it dies, and the level
// is lost. Whom the player steers is part of a state.
const char* const k_warg = R"(
solution R P X R X R R R
legend
. Floor
# Wall
P Floor Player
E Exit
i Floor IWarg
w Floor Warg
B Button
r Receiver
t TWall
G Grill
grid
#######
#Pi.tE#
####r##
#GwB###
#######
)";

TEST(LevelChecker, SearchesWhileThePlayerSteersAnotherMover) {
    const LevelCheck warg = check_level(k_warg, 0, k_limits);
    EXPECT_TRUE(warg.solution_wins);
    EXPECT_TRUE(warg.complete);
    EXPECT_EQ(move_string(warg.shortest_win), "R P X R X R R R");
    EXPECT_GT(warg.dead_states, 0);
    EXPECT_EQ(move_string(warg.to_dead), "R P X L") << "the warg onto the grill";
}

// A site the hub enters from the left and from below, checked as level
// 209: from its own start (below) the way to the exit takes five moves, the
// left door lies three steps from it.
const char* const k_side_door = R"(
solution U U U R R
solution-from 209L R R R
legend
. Floor
# Wall
n Entrance
P Floor Player
E Exit
grid
        
 ###### 
 n...E# 
 ##.### 
 ##.### 
 ##P### 
 ##n### 
        
)";

TEST(LevelChecker, ASideDoorMuchShorterThanTheLevelsOwnStartIsAFaultUnlessItIsAPassage) {
    // Three quarters of the own start's solution, rounded up, is enough.
    const struct {
        int door, own;
        bool much;
    } rule[] = {{3, 5, true}, {4, 5, false}, {5, 8, true}, {6, 8, false}, {1, 1, false}, {0, 1, true}};
    for (const auto& r : rule) EXPECT_EQ(much_shorter(r.door, r.own), r.much) << r.door << " of " << r.own;

    reset_quest_state();
    const test::CampaignScope campaign;
    const auto no_balls = [](int) { return false; };
    const std::vector<HubStart> starts = hub_starts(209);
    ASSERT_EQ(starts.size(), 2u);
    const LevelCheck own = check_from(k_side_door, 209, starts[0], k_limits, no_balls);
    EXPECT_EQ(move_string(own.shortest_win), "U U U R R");
    EXPECT_EQ(own.own_start_moves, 0);
    EXPECT_TRUE(level_faults(own, row_from(LevelRow{true}, starts[0])).empty());

    const LevelCheck door = check_from(k_side_door, 209, starts[1], k_limits, no_balls);
    EXPECT_TRUE(door.solution_wins);
    EXPECT_EQ(move_string(door.shortest_win), "R R R");
    EXPECT_EQ(door.own_start_moves, 5);
    const std::vector<std::string> faults = level_faults(door, row_from(LevelRow{true}, starts[1]));
    ASSERT_EQ(faults.size(), 1u) << "the door's own solution wins, and no shorter win exists";
    EXPECT_NE(faults.front().find("much shorter"), std::string::npos) << faults.front();

    HubStart passage = starts[1];
    passage.passage = true;
    EXPECT_TRUE(level_faults(door, row_from(LevelRow{}, passage)).empty())
        << "a way back through a level already won is passed, not solved";
    reset_quest_state();
}

// The quest counts a site's hard ball only for a win that holds it: a ball
// off the way to the exit is a fault, one on the way is not.
TEST(LevelChecker, AWinThatLeavesTheHardBallIsAFault) {
    const std::string taken = "solution R R R\nlegend\n. Floor\n# Wall\nH Hardball\nP Floor Player\nE Exit\ngrid\n"
                              "######\n#PH.E#\n######\n";
    const LevelCheck on_way = check_level(taken, 0, k_limits);
    EXPECT_TRUE(on_way.win_leaving_hard_ball.empty());
    EXPECT_EQ(level_faults(on_way, LevelRow{true}).size(), 0u);

    const std::string aside = "solution D U R R R\nlegend\n. Floor\n# Wall\nH Hardball\nP Floor Player\nE Exit\ngrid\n"
                              "######\n#P..E#\n#H####\n######\n";
    const LevelCheck off_way = check_level(aside, 0, k_limits);
    EXPECT_TRUE(off_way.solution_wins);
    EXPECT_EQ(move_string(off_way.win_leaving_hard_ball), "R R R");
    bool told = false;
    for (const std::string& f : level_faults(off_way, LevelRow{true})) told = told || f.find("hard ball") != std::string::npos;
    EXPECT_TRUE(told);
}

TEST(LevelChecker, ASearchCutOffByItsBudgetProvesNothingUnlessItsRowSaysWhy) {
    const LevelCheck crumble = check_level(k_crumble, 0, SearchLimits{3});
    EXPECT_FALSE(crumble.complete);
    EXPECT_EQ(crumble.dead_states, 0) << "no state it did not finish is dead";
    EXPECT_FALSE(crumble.found_win);
    EXPECT_TRUE(crumble.solution_wins);
    ASSERT_EQ(level_faults(crumble, LevelRow{}).size(), 1u);
    EXPECT_NE(level_faults(crumble, LevelRow{}).front().find("cut off"), std::string::npos);
    EXPECT_NE(level_faults(crumble, LevelRow{true}).size(), 0u) << "a tutorial's search must finish too";
    EXPECT_TRUE(level_faults(crumble, LevelRow{false, 3, "too many bullets"}).empty());
}

TEST(LevelChecker, ALosingSolutionAndAMissingOneAreFaults) {
    std::string losing = k_corridor;
    losing.replace(losing.find("solution R R"), 12, "solution R");
    EXPECT_FALSE(check_level(losing, 0, k_limits).solution_wins);
    EXPECT_FALSE(level_faults(check_level(losing, 0, k_limits), LevelRow{true}).empty());

    std::string none = k_corridor;
    none.replace(none.find("solution R R"), 12, "");
    EXPECT_THROW(check_level(none, 0, k_limits), LevelError);
}

TEST(LevelChecker, ReadsTheTutorialFlagAndSearchBudgetOfEveryTableRow) {
    const auto rows = read_level_table(
        "# Levels\n\n| level | title | tutorial |\n|---|---|---|\n| 1 | First | yes |\n| 2 | Second |  |\n\n"
        "Special levels:\n\n| level | title |\n|---|---|\n| 200 | Quest |\n\n"
        "| level | search states | why it may be cut off |\n|---|---|---|\n| 1 | 50000 | |\n"
        "| 200 | 90000 | a bullet in flight |\n");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows.at(1).tutorial) << "a second table keeps the first one's flag";
    EXPECT_EQ(rows.at(1).search_states, 50000);
    EXPECT_EQ(rows.at(1).cut_off, "");
    EXPECT_FALSE(rows.at(2).tutorial);
    EXPECT_EQ(rows.at(2).search_states, 0);
    EXPECT_FALSE(rows.at(200).tutorial);
    EXPECT_EQ(rows.at(200).search_states, 90000);
    EXPECT_EQ(rows.at(200).cut_off, "a bullet in flight");
}

TEST(BuiltinLevelCoverage, EveryKindToMeetIsInSomeLevel) {
    const test::CampaignScope campaign;  // levels start after their scripts
    std::set<std::string> used;
    for (const int n : builtin_level_numbers()) {
        std::string text;
        if (!read_level_text(k_levels / (builtin_level_name(n) + ".txt"), text)) continue;
        const std::set<std::string> kinds = check_level(text, n, SearchLimits{1}).kinds;
        used.insert(kinds.begin(), kinds.end());
    }
    const std::vector<std::string> unused = unused_kinds(used);
    std::string list;
    for (const std::string& k : unused) list += " " + k;
    if (k_builtin_levels_complete) EXPECT_TRUE(unused.empty()) << unused.size() << " kinds are in no level:" << list;
    else std::cout << unused.size() << " kinds are in no level:" << list << "\n";
}

// Every open cell of a built-in level is closed off by wall, so that the
// renderer finds terrain all round; only the endless level's corridors run
// off its edges, where the level wraps.
TEST(BuiltinLevelCoverage, EveryLevelButTheEndlessOneIsSealed) {
    for (const int n : builtin_level_numbers()) {
        std::string text;
        if (n == 104 || !read_level_text(k_levels / (builtin_level_name(n) + ".txt"), text)) continue;
        const TextLevel level = compile_level(text);
        EXPECT_TRUE(MapAnalysis::is_sealed(level.map.get())) << "level " << n << " is not sealed";
    }
}

}  // namespace
}  // namespace qar::levels
