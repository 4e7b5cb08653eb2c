// The fixtures of guns, lasers and bullets played live through the running
// game; the recorded replay proves the win when verified on a new play.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/Game.hpp"
#include "engine/Level.hpp"
#include "engine/MapFile.hpp"
#include "engine/Replay.hpp"
#include "engine/SaveState.hpp"
#include "engine/VerifyReplay.hpp"
#include "entities/levels/TextLevel.hpp"
#include "play.hpp"
#include "shell/system.hpp"

namespace qar {
namespace {

namespace fs = std::filesystem;

// A compiled text fixture as a level the game can load.
class FixtureLevel : public Level::LevelObject {
public:
    FixtureLevel(const fs::path& dir, const std::string& text) : path_(dir / "level.map"), save_(dir / "save") {
        fs::create_directories(dir);
        std::ofstream(path_, std::ios::binary) << levels::compile_level_bytes(text);
    }
    fs::path get_path() const override { return path_; }
    std::unique_ptr<Map> load() const override {
        std::ifstream in(path_, std::ios::binary);
        return load_map(in);
    }
    SaveState get_save_state() const override { return SaveState(save_); }
    Level level() const { return Level::object(this); }

private:
    fs::path path_, save_;
};

class BallisticsReplay : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) / ("ballistics_" + std::to_string(::getpid()) + "_" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

TEST_F(BallisticsReplay, RecordedSolutionsProveThemselves) {
    for (const char* file : {"gun_twall.txt", "laser_block.txt"}) {
        SCOPED_TRACE(file);
        const std::string text = test::fixture_text(file);
        FixtureLevel level(dir_ / file, text);
        Game game;
        game.set_level(level.level(), false);
        game.unpause();
        // Live play of the solution: a direction is held for one move.
        for (const levels::Move& m : levels::parse_moves(levels::compile_level(text).solution)) {
            if (m.kind == levels::Move::Wait) {
                for (int t = 0; t < m.ticks; ++t) game.process();
                continue;
            }
            ASSERT_LT(int(m.kind), 4);
            game.on_directional_input(Direction(static_cast<int>(m.kind)));
            for (int t = 0; t < 9; ++t) game.process();
            game.on_directional_input(Direction::nowhere);
        }
        for (int t = 0; t < 30 && !game.result.flags; ++t) game.process();
        ASSERT_TRUE(game.result.flags & LevelResult::Won);

        game.set_level(level.level(), false);
        game.unpause();
        const ReplayVerdict v = VerifyReplay(game, system::get_replay_path());
        EXPECT_TRUE(v.ok) << v.error;
        EXPECT_EQ(v.outcome, 'W');

        // The same records under play version 0, where the resolver runs
        // last in each tick and every move arrives a tick later.
        ReplayFile old = read_replay_file(system::get_replay_path());
        old.version = 0;
        const fs::path old_path = dir_ / "old_replay";
        std::ofstream(old_path, std::ios::binary) << replay_file_bytes(old);
        game.set_level(level.level(), false);
        game.unpause();
        const ReplayVerdict v0 = VerifyReplay(game, old_path);
        EXPECT_TRUE(v0.ok) << v0.error;
        EXPECT_EQ(v0.file_version, 0);
        g_play_version = 1;
    }
}

}  // namespace
}  // namespace qar
