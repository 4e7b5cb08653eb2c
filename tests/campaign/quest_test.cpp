// Quest progress: the quest keys of the progress store (text form, malformed
// pairs, reset), the scripts run when a built-in map is adopted (kind swaps,
// the gates of level 211, entrance placement, coins) and what an ended level
// and a story event record.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "campaign/GameProgress.hpp"
#include "campaign/Quest.hpp"
#include "campaign_levels.hpp"
#include "campaign_scope.hpp"
#include "engine/Archetype.hpp"
#include "engine/Game.hpp"
#include "engine/GridMover.hpp"
#include "engine/Level.hpp"
#include "entities/levels/PlayLevel.hpp"
#include "shell/Storage.hpp"

namespace qar {
namespace {

using test::Captured;
using test::cell;
using test::make_map;

// Every case starts from an empty store (the fixtures below); these set
// what a test needs.
void store(const char* qv, const char* qlf, const char* qlm, const char* qhb, const char* qf) {
    // Writes all five quest keys as raw text, so a test can hand the loader exact strings,
    // malformed ones included. A Quest built afterwards reads them in its constructor.
    g_progress.set("QV", qv);
    g_progress.set("QLF", qlf);
    g_progress.set("QLM", qlm);
    g_progress.set("QHB", qhb);
    g_progress.set("QF", qf);
}

// Clears the quest state before and after each test, so store keys written by one case never reach
// the next.
class QuestTest : public ::testing::Test {
protected:
    void SetUp() override { reset_quest_state(); }
    void TearDown() override { reset_quest_state(); }
};
using QuestStore = QuestTest;
using QuestScripts = QuestTest;

// Joins the cell names of x = 0 … width-1 on row y with single spaces and no leading space, e.g.
// width 3 gives "Safe Unsafe Pedestal".
std::string row(Map* map, int y, int width) {
    std::string out;
    for (int x = 0; x < width; ++x) out += (x ? " " : "") + cell(map, {x, y});
    return out;
}

TEST_F(QuestStore, FreshStoreGivesNoProgressAndSavesEmptyKeys) {
    Captured out;
    Quest quest;
    // The Quest constructor does the loading. Captured must exist before it, or the "Load Q" and
    // "Unknown QV" lines would go uncaptured.
    EXPECT_NE(out.text().find("Load Q\nUnknown QV\n"), std::string::npos) << out.text();
    EXPECT_EQ(quest.hard_balls, 0);
    EXPECT_EQ(quest.event_flags, 0);
    for (int k = 0; k < Quest::levels; ++k) ASSERT_EQ(quest.level_flags[k] | quest.coin_masks[k], 0u) << k;

    // Saving writes QV as "1", an empty pair list for each table with nothing set, and the two
    // counters as "0".
    quest.save();
    EXPECT_EQ(g_progress.get_string("QV"), "1");
    EXPECT_EQ(g_progress.get_string("QLF"), "");
    EXPECT_EQ(g_progress.get_string("QLM"), "");
    EXPECT_EQ(g_progress.get_string("QHB"), "0");
    EXPECT_EQ(g_progress.get_string("QF"), "0");
}

TEST_F(QuestStore, PairsAreWrittenInLevelOrderAndReadBack) {
    Quest quest;
    // Pairs come out in ascending level order, each as " key value", and zero entries are skipped.
    // Entry 255 is set here yet absent from QLF below.
    quest.level_flags[201] = 5;
    quest.level_flags[3] = 1;
    quest.level_flags[255] = 1;          // never written
    // The mask is printed as a signed 32-bit number: 0x80000001 is -2^31 + 1, i.e. -2147483647.
    quest.coin_masks[4] = 0x80000001u;   // bit 31: a negative number
    quest.coin_masks[0] = 6;
    quest.hard_balls = 2;
    quest.event_flags = 17;
    quest.save();
    EXPECT_EQ(g_progress.get_string("QLF"), " 3 1 201 5");
    EXPECT_EQ(g_progress.get_string("QLM"), " 0 6 4 -2147483647");
    EXPECT_EQ(g_progress.get_string("QHB"), "2");
    EXPECT_EQ(g_progress.get_string("QF"), "17");

    // A second Quest reloads the saved text, and the negative number comes back as the same bit
    // pattern.
    Quest again;
    EXPECT_EQ(again.level_flags[3], 1);
    EXPECT_EQ(again.level_flags[201], 5);
    EXPECT_EQ(again.level_flags[255], 0);
    EXPECT_EQ(again.coin_masks[4], 0x80000001u);
    EXPECT_EQ(again.coin_masks[0], 6u);
    EXPECT_EQ(again.hard_balls, 2);
    EXPECT_EQ(again.event_flags, 17);
}

TEST_F(QuestStore, MalformedPairsStopOrSkipAsTheyShould) {
    const struct {
        const char* qlf;
        const char* qlm;
        const char* message;
        int flags2;        // level_flags[2] read
        std::uint32_t mask2;  // coin_masks[2] read
        int balls;         // "QHB" is 3: read or not
    } cases[] = {
        // a bad key stops loading: nothing after it is read
        {" 300 1 2 1", " 2 9", "Error in QLF k\n", 0, 0, 0},
        {" 2 1 4 300", " 2 9", "Error in QLF 4vi\n", 1, 0, 0},
        // a missing value ends that key only
        {" 2 1 7", " 2 9", "Error in QLF 7v\n", 1, 9, 3},
        {" 2 1", " 2 9 6", "Error in QLM k=6 v=nil\n", 1, 9, 3},
        {" 2 1", " 2 9 999 1", "Error in QLM k=999\n", 1, 9, 0},
        {" 2 1", " 2 nine", "Error in QLM v=nine\n", 1, 0, 0},
        // "%u" wraps a minus
        {" 2 1", " 2 -1", "", 1, 0xFFFFFFFFu, 3},
    };
    // Each row shows how far loading got. QHB is "3", so balls 0 means loading stopped before that
    // key. A mask2 of 0 after " 2 9 …" would mean the QLM pair was never stored. Key 300 or 999
    // and value 300 or "nine" stop everything. A lone trailing key ends only its own table.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.qlf) + " /" + c.qlm);
        // QV is "1" so the version check passes and the pair tables are parsed.
        store("1", c.qlf, c.qlm, "3", "0");
        Captured out;
        Quest quest;
        if (*c.message) EXPECT_NE(out.text().find(c.message), std::string::npos) << out.text();
        // At most one error line per case: no further "Error" may follow the expected message, nor
        // appear at all when none is expected.
        EXPECT_EQ(out.text().find("Error", *c.message ? out.text().find(c.message) + 1 : 0), std::string::npos);
        EXPECT_EQ(quest.level_flags[2], c.flags2);
        EXPECT_EQ(quest.coin_masks[2], c.mask2);
        EXPECT_EQ(quest.hard_balls, c.balls);
    }
}

TEST_F(QuestStore, ResetClearsProgressAndKeepsOtherOwnersKeys) {
    store("1", " 3 3", " 3 5", "1", "31");
    g_progress.set("U", "Copier Warg");
    g_progress.set("LastLevel", 7);
    g_progress.set("O_pad", 1);
    Quest quest;
    ASSERT_EQ(quest.level_flags[3], 3);
    // reset empties the in-memory tables and rewrites the quest keys; the unlock list U, LastLevel
    // and O_pad stay as they were.
    quest.reset();
    EXPECT_EQ(quest.level_flags[3], 0);
    EXPECT_EQ(quest.coin_masks[3], 0u);
    EXPECT_EQ(quest.hard_balls, 0);
    EXPECT_EQ(quest.event_flags, 0);
    EXPECT_EQ(g_progress.get_string("QLF"), "");
    EXPECT_EQ(g_progress.get_string("QF"), "0");
    EXPECT_EQ(g_progress.get_string("U"), "Copier Warg");
    EXPECT_EQ(g_progress.get_int("LastLevel"), 7);
    EXPECT_EQ(g_progress.get_int("O_pad"), 1);
}

// One row: Safe, Unsafe, Pedestal, Frame, Gun1U, CPU, Floor1.
const char* const swap_level =
    "legend\ns Safe\nu Unsafe\np Pedestal\nf Frame\ng Gun1U\nc CPU\no Floor1\ngrid\nsupfgco\n";

TEST_F(QuestScripts, KindsAreSwappedByTheProgress) {
    const struct {
        int level;
        int flags;  // of that level
        int events;
        const char* after;
    } cases[] = {
        {5, 0, 0, "Unsafe Unsafe Pedestal Frame Gun1U CPU Floor1"},
        {5, 0, 1, "Safe Unsafe Pedestal Frame Gun1U CPU Floor1"},
        {101, 1, 1, "Safe Unsafe ExPedestal Wall Gun1U CPU Floor1"},
        {101, 0, 1, "Safe Unsafe Pedestal Frame Gun1U CPU Floor1"},
        {200, 0, 1, "Safe Unsafe Pedestal Frame Floor Machine0 Floor1"},
        {201, 0, 2, "Unsafe Unsafe Pedestal Frame Floor Machine0 Floor1"},
        {201, 0, 1, "Safe Unsafe Pedestal Frame Gun1U CPU Floor1"},
        {201, 4, 1, "Safe Unsafe Pedestal Frame Gun1U CPU Pit"},
        {204, 0, 5, "Safe Unsafe Pedestal Frame Gun1U Machine0 Floor1"},
        {206, 0, 5, "Safe Unsafe Pedestal Frame Gun1U CPU Floor1"},
        {206, 0, 9, "Safe Unsafe Pedestal Frame Gun1U Machine0 Floor1"},
        {210, 0, 17, "Safe Unsafe Pedestal Frame Gun1U Machine0 Floor1"},
    };
    // Traced from the table: with event bit 1 clear, Safe turns into Unsafe. Level 101 with flag 1
    // turns Pedestal into ExPedestal and Frame into Wall. Level 200 with bit 1, and 201 with bit
    // 2, turn Gun1U into Floor and CPU into Machine0. Levels 204, 206 and 210 change only CPU,
    // with bits 4, 8 and 16. Flag 4 on 201 turns Floor1 into Pit.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        Quest quest;
        quest.level_flags[c.level] = static_cast<std::uint8_t>(c.flags);
        quest.event_flags = static_cast<std::uint8_t>(c.events);
        auto map = make_map(swap_level);
        quest.begin_level(c.level, map.get());
        EXPECT_EQ(row(map.get(), 0, 7), c.after);
    }
}

TEST_F(QuestScripts, NothingIsScriptedWhileScriptsAreDisabled) {
    Quest quest;
    quest.level_flags[101] = 1;
    quest.coin_masks[101] = 1;
    auto map = make_map(swap_level);
    // The switch is a global, so it is set only around the one call and cleared at once, before
    // any assertion.
    g_scripts_disabled = true;
    quest.begin_level(101, map.get());
    g_scripts_disabled = false;
    EXPECT_EQ(row(map.get(), 0, 7), "Safe Unsafe Pedestal Frame Gun1U CPU Floor1");
}

TEST_F(QuestScripts, Level211OpensTwoFramesPerGateEvent) {
    Quest quest;
    quest.event_flags = 4 | 16 | 1;  // the gates of levels 204 and 210
    // Scan order: the bottom row first.
    auto map = make_map("legend\nf Frame\n. Floor\ngrid\nffff\nfff.\n");
    // Seven Frames in scan order: y0 x0..x2, then y1 x0..x3. With bits 4 and 16 set, the 1st, 2nd,
    // 5th and 6th become Wall, and the 7th stays a Frame.
    quest.begin_level(211, map.get());
    EXPECT_EQ(row(map.get(), 0, 4), "Wall Wall Frame Floor");
    EXPECT_EQ(row(map.get(), 1, 4), "Frame Wall Wall Frame");  // a seventh Frame has no gate
}

TEST_F(QuestScripts, Level201EndedMovingLeftTurnsFloor1IntoPitsLater) {
    Quest quest;
    LevelResult result;
    auto map = make_map("legend\no Floor1\ngrid\noo\n");
    result.direction = Direction::up;
    // Ending level 201 moving up records nothing. Only a left exit sets left_201, which QLF shows
    // as the value 4. end_level saves at once.
    quest.end_level(201, result, map.get());
    EXPECT_EQ(quest.level_flags[201], 0);
    result.direction = Direction::left;
    quest.end_level(201, result, map.get());
    EXPECT_EQ(quest.level_flags[201], Quest::left_201);
    EXPECT_EQ(g_progress.get_string("QLF"), " 201 4");

    auto again = make_map("legend\no Floor1\ngrid\noo\n");
    // A fresh map of level 201 now gets Pits in place of Floor1. Their view and explosion times
    // are set to -1000, checked below.
    quest.begin_level(201, again.get());
    EXPECT_EQ(row(again.get(), 0, 2), "Pit Pit");
    EXPECT_EQ(again->cell_view({1, 0}).view_time, -1000.0f);
    EXPECT_EQ(again->cell_view({1, 0}).explosion_time, -1000.0f);
}

// Entrances in the middle of each side; the outside of each is beyond the
// map (empty), the walls beside them are not.
const char* const entrance_level =
    "legend\n# Wall\nE Entrance\n. Floor\nP Floor Player\ngrid\n"
    "##E##\n#...#\nE.P.E\n#...#\n##E##\n";

TEST_F(QuestScripts, PlayerStartsInsideTheEntranceTheHubNamed) {
    const struct {
        int level;
        const char* name;
        Direction dir;
        GridRef at;
        Direction facing;
    } cases[] = {
        // the first Entrance (scan order) whose outside cell is empty
        {202, "202L", Direction::nowhere, {1, 2}, Direction::right},
        {205, "205R", Direction::nowhere, {3, 2}, Direction::left},
        {209, "209D", Direction::left, {2, 1}, Direction::up},
        {205, "205U", Direction::nowhere, {2, 3}, Direction::down},
        // levels 101 and 211 follow the hub's direction, up or down only
        {211, "", Direction::up, {2, 1}, Direction::up},
        {101, "101D", Direction::down, {2, 3}, Direction::down},
        {211, "211", Direction::left, {2, 2}, Direction::up},
        // no placement
        {202, "202", Direction::nowhere, {2, 2}, Direction::up},
        {101, "101", Direction::down, {2, 2}, Direction::up},
        {202, "202Q", Direction::nowhere, {2, 2}, Direction::up},
        {202, "202LL", Direction::nowhere, {2, 2}, Direction::up},
        {211, "", Direction::nowhere, {2, 2}, Direction::up},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.level));
        // The lambda captures c by reference and is replaced on each pass. It is static, so it is
        // cleared after the loop and cannot outlive the table.
        Quest::entrance_source = [&] { return Quest::Entrance{c.name, c.dir}; };
        Quest quest;
        quest.event_flags = 1;
        auto map = make_map(entrance_level);
        // Names are the level number plus one of L, R, U, D, and the letter picks the side
        // regardless of dir ("209D" with left still goes down). For 101 and 211 the hub direction
        // decides: up places at the bottom entrance, down at the top. Any other name, direction or
        // suffix leaves the player at (2,2) facing up.
        quest.begin_level(c.level, map.get());
        Entity* player = map->find_one(Archetype::get("Player"));
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->get_position().square(), c.at);
        EXPECT_EQ(player->e_as_gm()->orientation, c.facing);
    }
    Quest::entrance_source = nullptr;
}

TEST_F(QuestScripts, PlacementLogsEveryEntranceTried) {
    Quest::entrance_source = [] { return Quest::Entrance{"202L", Direction::nowhere}; };
    Quest quest;
    auto map = make_map(entrance_level);
    Captured out;
    quest.begin_level(202, map.get());
    // For 202L offs is [1 0]. Each Entrance in scan order logs entrance minus offs. (2,0) gives [1
    // 0], a wall. (0,2) gives [-1 2], off the map, so "free", and the player goes to (0,2) + offs
    // = (1,2).
    EXPECT_NE(out.text().find("offs = [1 0]\nentrance at [1 0]\nentrance at [-1 2]\nfree\n"), std::string::npos)
        << out.text();
    Quest::entrance_source = nullptr;
}

TEST_F(QuestScripts, CollectedCoinsAreRestoredAndRecordedModulo32) {
    Quest quest;
    quest.coin_masks[7] = 1;
    // 33 coins: the 33rd shares bit 0 with the first.
    auto map = make_map("legend\nc Coin\ngrid\n" + std::string(33, 'c') + "\n");
    // Coin i uses bit i % 32. Mask 1 therefore marks coins 0 and 32 as already collected and turns
    // both into ExCoin.
    quest.begin_level(7, map.get());
    EXPECT_EQ(cell(map.get(), {0, 0}), "ExCoin");
    EXPECT_EQ(cell(map.get(), {1, 0}), "Coin");
    EXPECT_EQ(cell(map.get(), {31, 0}), "Coin");
    EXPECT_EQ(cell(map.get(), {32, 0}), "ExCoin");

    // Collect the sixth; the new mask replaces the old one.
    {
        MapScope scope(map.get());
        map->for_entities_at({5, 0}, [](Entity& e) { e.become(Archetype::get("ExCoin")); });
    }
    quest.coin_masks[7] = 0xFF00;
    quest.end_level(7, LevelResult{}, map.get());
    // The mask is rebuilt from the ExCoins on the map, not merged with the old 0xFF00. Coins 0, 5
    // and 32 give bits 0 and 5: 0x21, saved as 33.
    EXPECT_EQ(quest.coin_masks[7], 0x21u);
    EXPECT_EQ(g_progress.get_string("QLM"), " 7 33");
}

// Games made in these tests carry the campaign's part, as the program's do.
struct QuestGame : QuestTest {
    // Gives every Game built in these tests the campaign part, so quest_of(game) has something to
    // return.
    test::CampaignScope campaign;
};

TEST_F(QuestGame, ShootingTheMachineOfLevel200MakesEveryFloorSafe) {
    Game game;
    game.set_level(Level::make(Level::BuiltIn, 200), false);
    game.set_map(make_map("legend\ns Safe\nu Unsafe\ng Gun1U\nc CPU\nP Floor Player\ngrid\nsugcP\n").release(), true);
    EXPECT_EQ(row(game.get_map(), 0, 4), "Unsafe Unsafe Gun1U CPU");

    // Raising quest event 0 on level 200 sets event bit 1 and saves QF. It also turns the Unsafe
    // cells of the current map into Safe at once.
    game.get_map()->quest_event_hooks.raise(0);
    EXPECT_EQ(quest_of(game)->event_flags, 1);
    EXPECT_EQ(g_progress.get_string("QF"), "1");
    EXPECT_EQ(row(game.get_map(), 0, 4), "Safe Safe Gun1U CPU");

    // From now on no level turns Safe into Unsafe, and level 200 starts with
    // its guns and machine off.
    game.set_map(make_map("legend\ns Safe\nu Unsafe\ng Gun1U\nc CPU\nP Floor Player\ngrid\nsugcP\n").release(), true);
    // With bit 1 set, Safe is no longer swapped, while the map's own Unsafe stays. Gun1U becomes
    // Floor and CPU becomes Machine0.
    EXPECT_EQ(row(game.get_map(), 0, 4), "Safe Unsafe Floor Machine0");
}

TEST_F(QuestGame, EventsOfOtherLevelsRecordNothing) {
    Game game;
    game.set_level(Level::make(Level::BuiltIn, 7), false);
    // Event 0 records nothing on level 7. On level 206 it sets bit 8.
    quest_of(game)->event(0);
    EXPECT_EQ(quest_of(game)->event_flags, 0);
    game.set_level(Level::make(Level::BuiltIn, 206), false);
    quest_of(game)->event(0);
    EXPECT_EQ(quest_of(game)->event_flags, 8);
}

// Every level that is not built-in shares entry 0: its won bit, and the one
// hard ball of its first win with an "ExHardball" on the map.
TEST_F(QuestGame, WinsOfOtherLevelsAreKeptInEntryZero) {
    const levels::BytesLevel plain("plain.txt", levels::compile_level_bytes("legend\n. Floor\nP Floor Player\ngrid\nP.\n"));
    const levels::BytesLevel hardball("hardball.txt",
                                      levels::compile_level_bytes("legend\nP Floor Player\nh ExHardball\ngrid\nPh\n"));
    const struct {
        const char* what;
        const levels::BytesLevel* level;
        int flags;
        int balls;
    } wins[] = {
        {"without a hard ball", &plain, Quest::won, 0},
        {"with a hard ball", &hardball, Quest::won | Quest::won_hardball, 1},
        {"with a hard ball again", &hardball, Quest::won | Quest::won_hardball, 1},
    };
    Game game;
    for (const auto& w : wins) {
        SCOPED_TRACE(w.what);
        game.set_level(Level::object(w.level), false);
        // A win on a non-built-in level sets won in entry 0. With an ExHardball on the map it also
        // sets won_hardball and counts one ball. A repeat win keeps the count at 1, as the third
        // row shows.
        game.win(false);
        EXPECT_EQ(quest_of(game)->level_flags[0], w.flags);
        EXPECT_EQ(quest_of(game)->hard_balls, w.balls);
        EXPECT_EQ(g_progress.get_string("QLF"), " 0 " + std::to_string(w.flags)) << "saved";
        EXPECT_EQ(g_progress.get_int("QHB"), w.balls) << "saved";
    }
    // No built-in entry is touched by these wins.
    for (int k = 1; k < Quest::levels; ++k) ASSERT_EQ(quest_of(game)->level_flags[k], 0) << k;
}

}  // namespace
}  // namespace qar
