// The running game: adopting maps, ending levels with their result flags,
// writing replays, proofs and save points, playing replays back, and playing
// the same replay to the same states every time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <vector>

#include "engine/Game.hpp"
#include "engine/LocalLevel.hpp"
#include "engine/MapUtils.hpp"
#include "game_levels.hpp"
#include "shell/system.hpp"

namespace qar {
namespace {

namespace fs = std::filesystem;
using test::Rows;

class GameTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::register_kinds();
        dir_ = fs::path(::testing::TempDir()) / ("game_" + std::to_string(::getpid()) + "_" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        // The user folder ("Replay", "Proofs") of this test alone: test
        // cases of one program may run at the same time.
        ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
        fs::remove(system::get_replay_path());
        game_ = std::make_unique<Game>();
        game_->level_ended.subscribe([this](const LevelResult& r) { ended_.push_back(r); });
    }
    void TearDown() override {
        game_.reset();
        fs::remove_all(dir_);
    }

    test::FileLevel& level(const Rows& rows, const std::string& name = "level") {
        levels_.push_back(std::make_unique<test::FileLevel>(dir_ / name, rows));
        return *levels_.back();
    }
    test::Player& player() { return static_cast<test::Player&>(*game_->get_player()); }

    // Ticks until the level ends; the tick count, or -1.
    int run(int max = 400) {
        for (int t = 1; t <= max; ++t) {
            game_->process();
            if (game_->result.flags) return t;
        }
        return -1;
    }

    fs::path dir_;
    std::unique_ptr<Game> game_;
    std::vector<std::unique_ptr<test::FileLevel>> levels_;
    std::vector<LevelResult> ended_;
};

TEST_F(GameTest, StartsOnTheBlankMapWithAPlayer) {
    Map* map = game_->get_map();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->get_size(), GridRef(1, 1));
    ASSERT_NE(game_->get_player(), nullptr);
    EXPECT_EQ(game_->get_player()->get_archetype(), test::kinds().player);
    EXPECT_EQ(game_->get_level(), Level::invalid);
    EXPECT_EQ(game_->get_level_number(), 0);
}

TEST_F(GameTest, AdoptingAMapWithoutAPlayerClearsTheOrigin) {
    const test::Kinds& k = test::kinds();
    auto map = test::draw({"...", "#.."});
    {
        MapScope scope(map.get());
        k.missile->spawn(map.get(), {0, 0});
        k.mine->spawn(map.get(), {0, 0});
    }
    std::vector<Map*> changed;
    game_->map_changed.subscribe([&](Map* m) { changed.push_back(m); });
    Map* m = map.release();
    game_->set_map(m, true);
    EXPECT_EQ(changed, std::vector<Map*>{m});
    MapScope scope(m);
    EXPECT_TRUE(MapUtils::has(m, GridRef(0, 0), k.floor));
    EXPECT_FALSE(MapUtils::has(m, GridRef(0, 0), k.wall));
    EXPECT_FALSE(MapUtils::has(m, GridRef(0, 0), k.missile));
    EXPECT_FALSE(MapUtils::has(m, GridRef(0, 0), k.mine));
    ASSERT_NE(game_->get_player(), nullptr);
    EXPECT_EQ(game_->get_player()->get_position().square(), GridRef(0, 0));
    EXPECT_EQ(m->player, game_->get_player());
    // Adopting the same map again changes nothing.
    game_->set_map(m, true);
    EXPECT_EQ(changed.size(), 1u);
}

struct EndCase {
    const char* what;
    Rows rows;
    std::function<void(test::Player&)> setup;
    std::uint16_t flags;
    Direction direction;
};

TEST_F(GameTest, LevelEndsWithItsFlags) {
    const EndCase cases[] = {
        {"exit", {"@E"}, {}, 3, Direction::right},
        {"exit with a hard ball on the map", {"H.", "@E"}, {}, 35, Direction::right},
        {"cheat floor", {"@C"}, {}, 11, Direction::right},
        {"cheat floor with a hard ball", {"@CH"}, {}, 43, Direction::right},
        {"death", {"@X"}, {}, 5, Direction::nowhere},
        {"wormhole", {"@W"}, {}, 19, Direction::right},
        {"entrance", {"@N"}, {}, 65, Direction::right},
        {"entrance carrying a missile", {"@N"}, [](test::Player& p) { p.inventory = test::kinds().missile; }, 193,
         Direction::right},
        {"entrance carrying something else", {"@N"}, [](test::Player& p) { p.inventory = test::kinds().mine; }, 65,
         Direction::right},
    };
    int i = 0;
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.what);
        test::FileLevel& l = level(c.rows, "case" + std::to_string(i++));
        const fs::path save = l.get_save_state().get_path();
        {
            auto old = test::draw(c.rows);
            MapScope scope(old.get());
            ASSERT_TRUE(l.get_save_state().append(old.get(), Replay()));
        }
        fs::remove(system::get_replay_path());
        ended_.clear();

        game_->set_level(l.level(), false);
        if (c.setup) c.setup(player());
        game_->on_directional_input(Direction::right);
        EXPECT_EQ(run(), 9);  // one move of nine ticks
        ASSERT_EQ(ended_.size(), 1u);
        EXPECT_EQ(ended_[0].flags, c.flags);
        EXPECT_EQ(ended_[0].last, GridRef(1, 0));
        EXPECT_EQ(ended_[0].direction, c.direction);

        const bool recorded = !(c.flags & LevelResult::Unrecorded);
        ASSERT_EQ(fs::exists(system::get_replay_path()), recorded);
        if (recorded) {
            ReplayFile f = read_replay_file(system::get_replay_path());
            const bool won = c.flags & LevelResult::Won;
            EXPECT_EQ(f.header["OU"], won ? "W" : "L");
            EXPECT_EQ(f.header.count("LL"), won ? 0u : 1u);
            if (!won) EXPECT_EQ(f.header["LL"], "0/0");
        }
        const bool cleared = c.flags & (LevelResult::Won | LevelResult::Entrance);
        EXPECT_EQ(fs::exists(save), !cleared);

        // Ended: input reaches nothing, the map keeps running.
        game_->on_directional_input(Direction::left);
        game_->process();
        EXPECT_EQ(ended_.size(), 1u);
        game_->on_directional_input(Direction::nowhere);
    }
}

TEST_F(GameTest, SavePointWhileADirectionIsHeld) {
    test::FileLevel& l = level({"@.S..E"});
    game_->set_level(l.level(), false);
    game_->on_directional_input(Direction::right);
    // Two cells to the save fixture: saved in tick 18, without stopping.
    for (int t = 0; t < 18; ++t) game_->process();
    const SaveState save = l.get_save_state();
    ASSERT_TRUE(save.exists());
    Replay before;
    save.get_replay(before);
    // Right from the start; the stop goes into the old recording...
    EXPECT_EQ(before.bytes(), std::string("\x00\x04\x12\x05", 4));
    // ...and the held direction starts the new one.
    EXPECT_EQ(game_->replay.bytes(), std::string("\x00\x04", 2));
    EXPECT_EQ(run(), 27);
    ASSERT_EQ(ended_.size(), 1u);
    EXPECT_EQ(ended_[0].flags, 3);
    // The replay file holds the whole attempt; the save point is gone.
    ReplayFile f = read_replay_file(system::get_replay_path());
    EXPECT_EQ(f.records.bytes(), std::string("\x00\x04\x12\x05\x00\x04\x1B\x00", 8));
    EXPECT_FALSE(save.exists());
}

TEST_F(GameTest, ResumesFromTheSavePoint) {
    test::FileLevel& l = level({"@.S..E"});
    game_->set_level(l.level(), false);
    game_->on_directional_input(Direction::right);
    for (int t = 0; t < 18; ++t) game_->process();
    game_->on_directional_input(Direction::nowhere);

    game_->set_level(l.level(), true);
    EXPECT_EQ(game_->get_player()->get_position().square(), GridRef(2, 0));
    EXPECT_TRUE(game_->replay.empty());
    game_->on_directional_input(Direction::right);
    EXPECT_EQ(run(), 27);
    // The save point's records come first in the replay file.
    ReplayFile f = read_replay_file(system::get_replay_path());
    EXPECT_EQ(f.records.bytes(), std::string("\x00\x04\x12\x05\x00\x04\x1B\x00", 8));
    // Without the save point the level starts over.
    game_->set_level(l.level(), true);
    EXPECT_EQ(game_->get_player()->get_position().square(), GridRef(0, 0));
}

TEST_F(GameTest, PlaybackFinishesOnceAndTheMapRunsOn) {
    test::FileLevel& l = level({"@....."});
    Replay r;
    r.append(0, 4);   // right from the start
    r.append(20, 5);  // stop after tick 20
    int started = 0;
    std::vector<int> finished;
    int tick = 0;
    game_->playback_started.subscribe([&] { ++started; });
    game_->playback_finished.subscribe([&] { finished.push_back(tick); });
    game_->play_replay(l.level(), r, 1);
    EXPECT_EQ(started, 1);
    for (tick = 1; tick <= 40; ++tick) {
        game_->process();
        game_->on_directional_input(Direction::left);  // ignored
    }
    EXPECT_EQ(finished, std::vector<int>{21});
    // Stopped during the third move, which still ends: three cells.
    EXPECT_EQ(game_->get_player()->get_position().square(), GridRef(3, 0));
    EXPECT_TRUE(ended_.empty());
}

TEST_F(GameTest, PausedOnlyRemovesTheDead) {
    test::FileLevel& l = level({"@...M"});
    game_->set_level(l.level(), false);
    game_->on_directional_input(Direction::right);
    game_->pause();
    Map* map = game_->get_map();
    {
        MapScope scope(map);
        map->find_one(test::kinds().missile)->die();
    }
    EXPECT_EQ(map->dead_count(), 1u);
    for (int t = 0; t < 20; ++t) game_->process();
    EXPECT_EQ(map->dead_count(), 0u);
    EXPECT_EQ(game_->get_player()->get_position(), GridRef(0, 0).center());
    game_->unpause();
    for (int t = 0; t < 9; ++t) game_->process();
    EXPECT_EQ(game_->get_player()->get_position(), GridRef(1, 0).center());
}

TEST_F(GameTest, ALossNeverReplacesAWinningProof) {
    LocalLevel::list().clear();
    LocalLevel own;
    own.identity = "OWNLEVEL1";
    own.instance = "INST1";
    LocalLevel::list().push_back(own);
    test::write_file(own.get_path(), test::map_bytes({"X@E"}));
    const Level l = Level::make(Level::Own, 0);
    const fs::path proof = own.get_proof_path();
    fs::remove(proof);

    auto play = [&](Direction d) {
        game_->set_level(l, false);
        game_->on_directional_input(d);
        run();
        game_->on_directional_input(Direction::nowhere);
    };
    // A loss with no proof yet is kept as the proof.
    play(Direction::left);
    ASSERT_TRUE(fs::exists(proof));
    EXPECT_EQ(read_replay_file(proof).header["OU"], "L");
    // A win replaces it, with the level's identity in the header.
    play(Direction::right);
    ReplayFile won = read_replay_file(proof);
    EXPECT_EQ(won.header["OU"], "W");
    EXPECT_EQ(won.header.count("ID"), 1u);
    EXPECT_EQ(won.header.count("IN"), 1u);
    const std::string winning = test::read_file(proof);
    // A later loss goes to "Replay" only.
    play(Direction::left);
    EXPECT_EQ(read_replay_file(system::get_replay_path()).header["OU"], "L");
    EXPECT_EQ(test::read_file(proof), winning);
    LocalLevel::list().clear();
}

// Per-tick state hashes of one replay played on a level with movers that
// draw from the map's generator.
const Rows k_busy = {
    "..R....R..",
    ".R..##..R.",
    "@...#.....",
    ".R......R.",
    "....R...E.",
};

Replay busy_replay() {
    Replay r;
    const int script[][2] = {{0, 4}, {20, 5}, {3, 3}, {30, 4}, {0, 1}, {7, 5}, {40, 2}, {60, 7}, {9, 5}, {100, 0}};
    for (auto& s : script) r.append(s[0], s[1]);
    return r;
}

std::vector<std::uint64_t> hashes_of_play(Game& game, const test::FileLevel& l) {
    game.play_replay(l.level(), busy_replay(), 2);
    std::vector<std::uint64_t> out;
    for (int t = 0; t < 300; ++t) {
        game.process();
        out.push_back(test::state_hash(*game.get_map()));
    }
    return out;
}

TEST_F(GameTest, SameReplaySameStatesInOneProcess) {
    test::FileLevel& l = level(k_busy);
    const auto first = hashes_of_play(*game_, l);
    const auto second = hashes_of_play(*game_, l);
    EXPECT_EQ(first, second);
    // The play does move things around.
    EXPECT_NE(first.front(), first.back());
}

// Writes the hashes for the two-process check when asked through the
// environment; does nothing otherwise.
TEST_F(GameTest, WriteHashesForAnotherProcess) {
    const char* out = std::getenv("QAR_GAME_HASHES");
    if (!out) GTEST_SKIP() << "run by SameReplaySameStatesInTwoProcesses";
    std::ofstream os(out);
    for (std::uint64_t h : hashes_of_play(*game_, level(k_busy))) os << h << "\n";
}

TEST_F(GameTest, SameReplaySameStatesInTwoProcesses) {
    const fs::path out = dir_ / "hashes.txt";
    fs::create_directories(dir_);
    // /proc/self/exe of the shell would be the shell: resolve ours first.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string command = "QAR_GAME_HASHES='" + out.string() + "' '" + self +
                                "' --gtest_filter=GameTest.WriteHashesForAnotherProcess > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(out);
    std::vector<std::uint64_t> theirs;
    for (std::uint64_t h; in >> h;) theirs.push_back(h);
    EXPECT_EQ(theirs, hashes_of_play(*game_, level(k_busy)));
}

}  // namespace
}  // namespace qar
