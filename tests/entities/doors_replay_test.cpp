// Gate levels played on the running game: the recording its win writes is
// then proved by replay verification on a fresh game from the map file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/Game.hpp"
#include "engine/Level.hpp"
#include "engine/SaveState.hpp"
#include "engine/Map.hpp"
#include "engine/MapFile.hpp"
#include "engine/VerifyReplay.hpp"
#include "entities/levels/TextLevel.hpp"
#include "hard_balls.hpp"
#include "play.hpp"
#include "shell/system.hpp"

namespace qar {
namespace {

namespace fs = std::filesystem;

// A map file as a level of its own, without a save point.
class MapFileLevel : public Level::LevelObject {
public:
    explicit MapFileLevel(fs::path path) : path_(std::move(path)) {}
    fs::path get_path() const override { return path_; }
    std::unique_ptr<Map> load() const override {
        std::ifstream in(path_, std::ios::binary);
        return load_map(in);
    }
    SaveState get_save_state() const override { return SaveState(fs::path()); }

private:
    fs::path path_;
};

// Plays a move string on the game as held input: each direction is held for
// one move of nine ticks; then ticks on until the level ends.
std::uint16_t play_on(Game& game, const std::string& moves) {
    for (const levels::Move& m : levels::parse_moves(moves)) {
        if (m.kind == levels::Move::Wait) {
            for (int i = 0; i < m.ticks; ++i) game.process();
            continue;
        }
        game.on_directional_input(Direction(static_cast<int>(m.kind)));
        for (int i = 0; i < 9; ++i) game.process();
        game.on_directional_input(Direction::nowhere);
    }
    for (int i = 0; i < 60 && !game.result.flags; ++i) game.process();
    return game.result.flags;
}

TEST(DoorsReplay, GateLevelsAreProvedFromTheirRecordings) {
    for (const char* file : {"doors_gauntlet.txt", "team_pegs.txt"}) {
        SCOPED_TRACE(file);
        const std::string text = test::fixture_text(file);
        const std::string bytes = levels::compile_level_bytes(text);
        const fs::path map_path = fs::path(::testing::TempDir()) / (std::to_string(::getpid()) + "_" + file + ".map");
        {
            std::ofstream out(map_path, std::ios::binary);
            out << bytes;
        }
        fs::remove(system::get_replay_path());
        {
            Game game;
            const MapFileLevel level(map_path);
            game.set_level(Level::object(&level), false);
            EXPECT_EQ(play_on(game, levels::compile_level(text).solution) & LevelResult::Won, LevelResult::Won);
        }
        ASSERT_TRUE(fs::exists(system::get_replay_path()));
        std::ostringstream verdict;
        EXPECT_EQ(verify_files(map_path, system::get_replay_path(), verdict), 0) << verdict.str();
        EXPECT_NE(verdict.str().find("outcome: W"), std::string::npos) << verdict.str();
        fs::remove(map_path);
    }
}

// The warp floor and the pedestals report to the running game: arriving on
// the warp ends the level through the wormhole, and the pedestals fill within
// the hard-ball count of the game's quest record.
TEST(DoorsReplay, QuestFixturesReportToTheGame) {
    const fs::path map_path = fs::path(::testing::TempDir()) / (std::to_string(::getpid()) + "_warp.map");
    {
        std::ofstream out(map_path, std::ios::binary);
        out << levels::compile_level_bytes(
            "legend\n. Floor\nP Floor Player\nd Pedestal\nw Warp\ngrid\n.d.d..\nP....w\n");
    }
    test::HardBalls record(1);
    Game game;
    const MapFileLevel level(map_path);
    game.set_level(Level::object(&level), false);
    EXPECT_EQ(play_on(game, "R R R R R"), LevelResult::Ended | LevelResult::Won | LevelResult::Wormhole);
    EXPECT_EQ(test::Play::cell_of(game.get_map(), 1, 1) + " " + test::Play::cell_of(game.get_map(), 3, 1),
              "ExPedestal Pedestal");
    fs::remove(map_path);
}

}  // namespace
}  // namespace qar
