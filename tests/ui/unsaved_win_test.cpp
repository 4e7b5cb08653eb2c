// A campaign win the game cannot write (every write fails, as on a full
// disk): the progress and the replay are lost, and the message box says
// which. The lost progress is told at every win, once in it, though a walk
// in the hub told the same loss before.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "campaign/GameProgress.hpp"
#include "campaign/Overworld.hpp"
#include "campaign/OverworldModule.hpp"
#include "campaign_scope.hpp"
#include "engine/Game.hpp"
#include "engine/Input.hpp"
#include "shell/Storage.hpp"
#include "shell/system.hpp"
#include "tests/campaign/hub_world.hpp"
#include "ui_fixture.hpp"

namespace qar::test {
namespace {

namespace fs = std::filesystem;

const PageStandIn reg_update{"update", make_page<0>};
const PageStandIn reg_hub{"hub", make_page<1>};

// While it lives, no file of this process may grow: every write fails
// (even for root), as on a full disk, and the file it was to replace stays.
class NoRoomScope {
public:
    NoRoomScope() {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit none = saved_;
        none.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &none);
    }
    ~NoRoomScope() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, handler_);
    }
    NoRoomScope(const NoRoomScope&) = delete;
    NoRoomScope& operator=(const NoRoomScope&) = delete;

private:
    rlimit saved_{};
    void (*handler_)(int) = nullptr;
};

std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class UnsavedWinTest : public UiTest {
protected:
    void SetUp() override {
        host.game = &game;
        host.internet = false;
        saved_hub = mod_overworld;
        mod_overworld = &hub;
        game.level_ended.subscribe([](const LevelResult& r) { GUI::level_ended(r); });
        g_progress.clear();
        UiTest::SetUp();
        root().push("hub");
    }
    void TearDown() override {
        UiTest::TearDown();
        g_input.set_listener(nullptr);
        mod_overworld = saved_hub;
        g_progress.clear();
    }
    // Frames of the interface, each followed by a tick of the game, as the view runs them.
    void run(int frames) {
        for (int i = 0; i < frames; ++i) {
            GUI::process(1.0f / 60);
            game.process(1.0f / 60);
        }
    }
    // Level 2 from the hub: down twice (the block into its niche), then right to the exit.
    void win_level_2() {
        page("hub").play(Level::make(Level::BuiltIn, 2));
        root().push("ready");
        for (KeyCode k : {KeyCodes::Down, KeyCodes::Right}) {
            GUI::inject_key_down(key(k));
            for (int t = 0; t < 60 && !game.result.flags; ++t) run(1);
            GUI::inject_key_up(key(k));
        }
        ASSERT_TRUE(game.result.flags & LevelResult::Won);
        ASSERT_TRUE(quest_of(game)->level_flags[2] & Quest::won);
        run(120);  // back on the hub
        ASSERT_EQ(root().stack.back(), "hub");
    }
    // The real hub's module over a small scene: the ship walks from the
    // marker of level 1 and back, and stores its place as it arrives.
    void walk_in_hub() {
        overworld::Overworld walk;
        walk.game_level = [] { return 0; };
        walk.read_entry = [bytes = hubfix::as_string(hubfix::small_hub().bytes())](int entry) {
            return entry == overworld::Overworld::scene_entry ? bytes : std::string();
        };
        walk.process(0);
        for (Direction d : {Direction::left, Direction::right}) {
            ASSERT_TRUE(walk.walk(d));
            for (int t = 0; t < 300 && walk.travelling(); ++t) walk.process(0.01f);
        }
        ASSERT_EQ(walk.level, 1);
    }
    // The texts the message box shows, one after another, each read to the
    // end and closed by a key.
    std::vector<std::string> told() {
        std::vector<std::string> texts;
        Message& box = root().message;
        for (run(1); box.is_visible(); run(1)) {
            texts.push_back(box.msg_text);
            run(60 * 10);
            EXPECT_TRUE(box.done);
            EXPECT_TRUE(GUI::inject_key_down(key(KeyCodes::Space)));
            GUI::inject_key_up(key(KeyCodes::Space));
            if (box.is_visible()) {
                ADD_FAILURE() << "not closed by a key: " << texts.back();
                break;
            }
        }
        return texts;
    }
    std::string not_saved(const std::string& lost) const {
        return "The game could not save in its folder \"" + user.filename().string() + "\" (File too large). " + lost;
    }

    const fs::path user = system::get_user_dir();
    test::CampaignScope campaign;  // made before the game
    Game game;
    QuietHub hub;
    overworld::IOverworld* saved_hub = nullptr;
};

TEST_F(UnsavedWinTest, AWinThatCannotBeWrittenTellsWhatItLost) {
    g_progress.set("LastLevel", 1);
    g_progress.save();
    const std::string progress = read_bytes(user / "Progress");
    const std::string replay = read_bytes(system::get_replay_path());
    {
        NoRoomScope full;
        win_level_2();
        EXPECT_EQ(told(), (std::vector<std::string>{not_saved("Your progress is not saved."),
                                                    not_saved("This level's replay is not saved.")}));
    }
    EXPECT_EQ(read_bytes(user / "Progress"), progress);
    EXPECT_EQ(read_bytes(system::get_replay_path()), replay);
    std::string notice;
    EXPECT_FALSE(next_player_notice(notice)) << notice;
}

// The disk fills while the player walks in the hub: that loss is told then,
// and again at each win, once in it; further walks tell nothing new.
TEST_F(UnsavedWinTest, EveryWinIsToldThoughAWalkInTheHubToldTheLossFirst) {
    g_progress.set("LastLevel", 1);
    g_progress.save();
    NoRoomScope full;
    walk_in_hub();
    EXPECT_EQ(told(), std::vector<std::string>{not_saved("Your progress is not saved.")});
    win_level_2();
    EXPECT_EQ(told(), (std::vector<std::string>{not_saved("Your progress is not saved."),
                                                not_saved("This level's replay is not saved.")}));
    win_level_2();
    EXPECT_EQ(told(), std::vector<std::string>{not_saved("Your progress is not saved.")});
    walk_in_hub();
    EXPECT_EQ(told(), std::vector<std::string>{});
}

}  // namespace
}  // namespace qar::test
