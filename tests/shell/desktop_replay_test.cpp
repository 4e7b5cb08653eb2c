// Playing a replay file through the desktop: a good file plays on the game
// from the level's start and shows the playing page; a damaged one throws
// and leaves the game and the page alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "desktop/Desktop.hpp"
#include "desktop_fakes.hpp"
#include "engine/Game.hpp"
#include "engine/Level.hpp"
#include "engine/Map.hpp"
#include "engine/MapFile.hpp"
#include "engine/Replay.hpp"
#include "entities/levels/PlayLevel.hpp"
#include "entities/levels/TextLevel.hpp"
#include "shell/files.hpp"
#include "shell/system.hpp"

namespace qar {
namespace {

// The same built-in level is used both to record the winning moves and to replay them.
const Level level_1 = Level::make(Level::BuiltIn, 1);

// The fixture points Desktop::get_game at its own game through test::calls. It sets g_play_version
// to 2 before and after each test, so a replay that changes the version cannot leak into the next
// test. TearDown removes the file.
class DesktopReplay : public ::testing::Test {
protected:
    Game game;
    std::filesystem::path file = system::get_user_dir() / "desktop-replay";

    void SetUp() override {
        test::calls = {};
        test::calls.game = &game;
        // Starting from 2 lets the good-file test see the file's version 1 replace it.
        g_play_version = 2;
    }
    void TearDown() override {
        test::calls = {};
        g_play_version = 2;
        std::filesystem::remove(file);
    }

    // Level 1 won by its solution, as the game recorded it.
    static Replay winning_records() {
        // The winning moves are played on a separate Game, so the fixture's game stays untouched
        // until the replay.
        Game player;
        player.set_level(level_1, false);
        levels::play_moves(player, levels::parse_moves("R R R R R R D D L L L L L L"));
        EXPECT_TRUE(player.result.flags & LevelResult::Won);
        return levels::recorded_replay(player);
    }
};

// This writes a version-1 file with one header entry and the winning records, then replays it. It
// expects one interface call (navigate to the playing page), level 1 set, and the play version
// taken from the file. It then ticks at 1/60 s until the result ends, expecting a win.
TEST_F(DesktopReplay, AGoodFilePlaysOnTheGameAndShowsThePlayingPage) {
    ReplayFile proof;
    proof.version = 1;
    proof.header["OU"] = "W";
    proof.records = winning_records();
    ASSERT_TRUE(write_replay_file(file, proof));

    Desktop::replay(level_1, file);
    EXPECT_EQ(test::calls.gui, std::vector<std::string>{"navigate playing"});
    EXPECT_EQ(game.get_level(), level_1);
    EXPECT_EQ(g_play_version, 1) << "the file's version is the play version";
    // The 2000-tick cap, about 33 seconds of game time, ends the loop even if the replay never
    // finishes the level.
    for (int tick = 0; tick < 2000 && !(game.result.flags & LevelResult::Ended); ++tick) game.process(1.0f / 60);
    EXPECT_TRUE(game.result.flags & LevelResult::Won) << "flags " << game.result.flags;
}

// Each case writes raw bytes and expects replay to throw before it touches the game or the
// interface.
TEST_F(DesktopReplay, ADamagedFileThrowsAndChangesNothing) {
    ReplayFile proof;
    proof.header["OU"] = "W";
    proof.records = winning_records();
    // The proof is serialised and byte 6, the one right after the six leading bytes the cases
    // replace, is overwritten with the given version.
    auto with_version = [&](char version) {
        std::string bytes = replay_file_bytes(proof);
        bytes[6] = version;
        return bytes;
    };
    const struct {
        const char* what;
        std::string bytes;
        bool corrupt_file;  // CorruptFile, otherwise a runtime error "Corrupt replay"
    } cases[] = {
        {"another magic", "QARDQX" + with_version(2).substr(6), false},
        {"a map file", "QARDQM\x11", false},
        {"shorter than the magic", "QAR", false},
        {"version 3", with_version(3), true},
        {"version 255", with_version(char(255)), true},
    };
    // The game's level before any replay is kept, to show that a failed replay does not change it.
    const Level before = game.get_level();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(write_file_whole(file, c.bytes));
        try {
            Desktop::replay(level_1, file);
            // This line is reached only if replay returned without throwing.
            ADD_FAILURE() << "no error";
        } catch (const CorruptFile& e) {
            EXPECT_TRUE(c.corrupt_file) << e.what();
            EXPECT_STREQ(e.what(), "Corrupt file");
        } catch (const std::runtime_error& e) {
            EXPECT_FALSE(c.corrupt_file) << e.what();
            EXPECT_STREQ(e.what(), "Corrupt replay");
        }
        // After each failure the test checks that there was no navigation, the level is unchanged
        // and no replay is playing.
        EXPECT_EQ(test::calls.gui, std::vector<std::string>{});
        EXPECT_EQ(game.get_level(), before);
        EXPECT_FALSE(game.controller.is_playing());
    }
}

}  // namespace
}  // namespace qar
