// Folders of the player's that the game may not use (mode 000, with the
// thread held to permissions as a plain user is, so root is stopped too):
// a proof, save point or own level that cannot be written is told to the
// player once, the log says what happened, and what was there stays.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/Game.hpp"
#include "engine/LocalLevel.hpp"
#include "game_fixture.hpp"
#include "plain_user.hpp"
#include "shell/log.hpp"
#include "shell/notices.hpp"
#include "shell/system.hpp"

namespace qar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string own_level_bytes(const std::string& identity) {
    auto map = test::draw({"@S.E"});
    map->keyval["ID"] = identity;
    map->keyval["IN"] = "I1";
    MapScope scope(map.get());
    return save_map_bytes(map.get());
}

// Each writer says what is lost in the player's words.
std::string saved_in(const char* folder, const char* lost) {
    return std::string("The game could not save in its folder \"") + folder + "\" (Permission denied). " + lost;
}

class UnwritableFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::register_kinds();
        reset_player_notices();
        LocalLevel::forget_scans();
        init_log(log_path);
        // One own level: a save fixture on the way to the exit.
        test::write_file(user / "Levels" / "MINE", own_level_bytes("MINE"));
        fs::last_write_time(user / "Levels", fs::file_time_type::clock::now() - 1s);
        ASSERT_EQ(LocalLevel::count(), 1);
        game = std::make_unique<Game>();
    }
    void TearDown() override {
        game.reset();
        LocalLevel::forget_scans();
        reset_player_notices();
    }

    // Plays the own level through its save fixture to the exit.
    void play() {
        game->set_level(Level::make(Level::Own, 0), false);
        game->on_directional_input(Direction::right);
        for (int t = 0; t < 100 && !game->result.flags; ++t) game->process();
        game->on_directional_input(Direction::nowhere);
        EXPECT_TRUE(game->result.flags & LevelResult::Won);
    }
    std::vector<std::string> notices() {
        std::vector<std::string> all;
        for (std::string text; next_player_notice(text);) all.push_back(text);
        return all;
    }
    std::string log_text() const {
        std::ifstream in(log_path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    const fs::path user = system::get_user_dir();
    const fs::path log_path = user / "test.log";
    std::unique_ptr<Game> game;
};

TEST_F(UnwritableFolderTest, WhatIsNotSavedIsToldOnce) {
    const struct {
        const char* folder;
        const char* kept;  // a file in the folder (made when missing), which stays
        std::function<void()> write;
        std::vector<std::string> told;
    } cases[] = {
        {"Proofs", "MINE", [&] { play(); }, {saved_in("Proofs", "This level's proof is not saved.")}},
        {"Save States", "SI1", [&] { play(); }, {saved_in("Save States", "This save point is not saved.")}},
        {"Levels", "MINE",
         [&] {
             // My Levels lists the folder, then the player makes a level.
             LocalLevel::refresh();
             EXPECT_EQ(LocalLevel::count(), 0);
             auto map = load_map();
             map->keyval["ID"] = "NEWONE";
             map->keyval["IN"] = "I2";
             LocalLevel::create(map.get());
         },
         {"The game could not read its folder \"Levels\" (Permission denied). The levels in it are not listed.",
          saved_in("Levels", "Your level is not saved.")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const fs::path dir = user / c.folder;
        if (!fs::exists(dir / c.kept)) test::write_file(dir / c.kept, "kept");
        const std::string kept = test::read_file(dir / c.kept);
        init_log(log_path);
        fs::permissions(dir, fs::perms::none);
        {
            test::PlainUserScope plain;
            c.write();
            c.write();
        }
        fs::permissions(dir, fs::perms::owner_all);
        EXPECT_EQ(notices(), c.told);
        EXPECT_EQ(test::read_file(dir / c.kept), kept);
        const std::string log = log_text();
        EXPECT_EQ(log.find("; removed"), std::string::npos) << log;
        EXPECT_NE(log.find("[ERROR] Could not write \"" + dir.string() + "/"), std::string::npos) << log;
        // Once the folder may be used again, what is in it is seen.
        EXPECT_EQ(LocalLevel::count(), 1);
    }
}

}  // namespace
}  // namespace qar
