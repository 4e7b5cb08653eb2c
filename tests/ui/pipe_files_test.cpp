// A pipe in place of each of the player's files (made with mkfifo, nobody at
// its other end), met by the game's own step that reads or writes the file:
// the step returns at once, the pipe is kept aside as "<name>.corrupt"
// without ever being opened, and the player is told as of a file the game may
// not read. A step that still waits fails its row (see pipe_watch.hpp).
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "campaign/Overworld.hpp"
#include "desktop/Desktop.hpp"
#include "engine/Game.hpp"
#include "engine/Input.hpp"
#include "engine/LocalLevel.hpp"
#include "engine/MapFile.hpp"
#include "engine/VerifyReplay.hpp"
#include "service/Gorvale.hpp"
#include "shell/Options.hpp"
#include "shell/Storage.hpp"
#include "shell/log.hpp"
#include "shell/notices.hpp"
#include "shell/system.hpp"
#include "ui/UIState.hpp"
#include "pipe_watch.hpp"
#include "hub_level_fixture.hpp"

namespace qar::test {
namespace {

namespace fs = std::filesystem;

struct PipeCase {
    const char* name;
    std::function<void()> before;  // what the game did before it meets the file
    std::function<fs::path()> path;
    std::function<void()> step;  // the game's own step that reads or writes it
    // A step that only ever follows a first read of the file (which keeps a
    // pipe aside) just refuses it, and leaves it where it is.
    bool kept_aside = true;
};

class PipeFilesTest : public HubLevelTest {
protected:
    void SetUp() override {
        // The game's code as it was would write on into a pipe nobody reads.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, &saved_pipe_signal);
        HubLevelTest::SetUp();
    }
    void TearDown() override {
        HubLevelTest::TearDown();
        init_log(system::get_user_dir() / "test.log");
        ::sigaction(SIGPIPE, &saved_pipe_signal, nullptr);
    }

    static void make_own_level() {
        std::unique_ptr<Map> map = Level::make(Level::BuiltIn, 1).load();
        map->keyval["ID"] = "MINE";
        map->keyval["IN"] = "I1";
        LocalLevel::create(map.get());
        ASSERT_EQ(LocalLevel::count(), 1);
    }

    void run(const PipeCase& c) {
        SCOPED_TRACE(c.name);
        if (c.before) c.before();
        const fs::path path = c.path();
        const fs::path aside = fs::path(path) += ".corrupt";
        WatchedPipe pipe(path);
        ASSERT_TRUE(pipe.ready());
        reset_player_notices();
        EXPECT_TRUE(pipe.returns_promptly(c.step)) << "still waiting on " << path;
        EXPECT_FALSE(pipe.opened());
        std::vector<std::string> notices;
        for (std::string text; next_player_notice(text);) notices.push_back(text);
        const std::string name = path.filename().string();
        const std::string told = "Your file \"" + name + "\" could not be read (not a plain file). It is kept as \"" +
                                 name + ".corrupt\" in the same folder; the game goes on without it.";
        const bool was_told = std::find(notices.begin(), notices.end(), told) != notices.end();
        if (c.kept_aside) {
            EXPECT_EQ(fs::symlink_status(aside).type(), fs::file_type::fifo);
            EXPECT_NE(fs::symlink_status(path).type(), fs::file_type::fifo);
            EXPECT_TRUE(was_told) << notices.size() << " notices";
        } else {
            EXPECT_EQ(fs::symlink_status(path).type(), fs::file_type::fifo);
            EXPECT_FALSE(was_told);
        }
        std::error_code ec;
        fs::remove(aside, ec);
        if (fs::symlink_status(path, ec).type() == fs::file_type::fifo) fs::remove(path, ec);
    }

    struct sigaction saved_pipe_signal {};
};

TEST_F(PipeFilesTest, EveryStepThatMeetsAPipeGoesOnWithoutWaiting) {
    const fs::path user = system::get_user_dir();
    const Level hub_entry = Level::make(Level::BuiltIn, hub_level);
    auto own_level = [] { return Level::make(Level::Own, 0); };
    const PipeCase cases[] = {
        // The stores read at start-up.
        {"Progress", {}, [&] { return user / "Progress"; }, [] { g_progress.load(); }},
        {"UI State", {}, [&] { return user / "UI State"; }, [] { UIState::load(); }},
        {"Preferences", {}, [&] { return user / "Preferences"; }, [] { load_preferences(); }},
        {"Controls", {}, [&] { return user / "Controls"; }, [] { Desktop::load_controls(); }},
        // The log, written from the start.
        {"game log", {}, [] { return system::get_log_dir() / "Game Log.txt"; }, [] { init_log(); }},
        // The player's own levels: the list of them, and a local edit looked up.
        {"own level, listed", {}, [&] { return user / "Levels" / "MINE"; }, [] { LocalLevel::refresh(); }},
        {"local edit, looked up", {}, [] { return LocalEdit::edits_path() / "7"; }, [] { LocalEdit::find(7); }},
        // A save point, read as its level starts from the hub and before the next save.
        {"save point, level start", {}, [&] { return hub_entry.get_save_state().get_path(); },
         [&] {
             enter_hub_level();
             EXPECT_EQ(root().stack.back(), "ready");
         }},
        {"save point, save", [&] { enter_hub_level(); }, [&] { return hub_entry.get_save_state().get_path(); },
         [&] { game.save(); }},
        // Replay and the proofs, read before the level end replaces them.
        {"Replay, level end", [&] { game.set_level(Level::make(Level::BuiltIn, 1), false); },
         [] { return system::get_replay_path(); }, [&] { game.save_replay(true, {0, 0}); }},
        {"proof, level end",
         [&] {
             make_own_level();
             game.set_level(own_level(), false);
         },
         [&] { return user / "Proofs" / "MINE"; }, [&] { game.save_replay(true, {0, 0}); }},
        {"proof, publishing", [&] { make_own_level(); }, [&] { return user / "Proofs" / "MINE"; },
         [] { EXPECT_FALSE(Gorvale::publish_level(LocalLevel::get(0), [](Gorvale::PublishResult) {})); }},
        // Steps behind a first read, met by a pipe put there since.
        {"proof, verified", {}, [&] { return user / "Proofs" / "MINE"; },
         [&] { EXPECT_EQ(VerifyReplay(game, user / "Proofs" / "MINE").error, "Bad file"); }, false},
        {"proof, updated", {}, [&] { return user / "Proofs" / "MINE"; },
         [&] { UpdateProof(user / "Proofs" / "MINE", "I2"); }, false},
        {"own level, renamed", [&] { make_own_level(); }, [&] { return user / "Levels" / "MINE"; },
         [] { LocalLevel::get(0).rename("Renamed"); }, false},
        {"service level from the cache", {}, [] { return Level::make(Level::Service, 5).get_path(); },
         [] {
             std::unique_ptr<Map> map;
             EXPECT_NO_THROW(map = Level::make(Level::Service, 5).load());
             EXPECT_EQ(map, nullptr);
         },
         false},
    };
    for (const PipeCase& c : cases) {
        run(c);
        forget_stores();
    }
}

}  // namespace
}  // namespace qar::test
