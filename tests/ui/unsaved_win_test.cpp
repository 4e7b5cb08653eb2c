// A campaign win the game cannot write (every write fails, as on a full
// disk): the progress and the replay are lost, and the player is told so
// once in the message box, however often it happens.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "campaign/GameProgress.hpp"
#include "campaign/Overworld.hpp"
#include "campaign_scope.hpp"
#include "engine/Game.hpp"
#include "engine/Input.hpp"
#include "shell/Storage.hpp"
#include "shell/system.hpp"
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

    const fs::path user = system::get_user_dir();
    test::CampaignScope campaign;  // made before the game
    Game game;
    QuietHub hub;
    overworld::IOverworld* saved_hub = nullptr;
};

TEST_F(UnsavedWinTest, AWinThatCannotBeWrittenIsToldOnce) {
    g_progress.set("LastLevel", 1);
    g_progress.save();
    const std::string progress = read_bytes(user / "Progress");
    const std::string replay = read_bytes(system::get_replay_path());
    {
        NoRoomScope full;
        win_level_2();
        Message& box = root().message;
        ASSERT_TRUE(box.is_visible());
        EXPECT_STREQ(box.msg_text, ("The game could not save in its folder \"" + user.filename().string() +
                                    "\" (File too large). What belongs there is not saved.")
                                       .c_str());
        // Read to the end, then closed by a key.
        run(60 * 10);
        ASSERT_TRUE(box.done);
        EXPECT_TRUE(GUI::inject_key_down(key(KeyCodes::Space)));
        EXPECT_FALSE(box.is_visible());
        // The next win is lost the same way, and not told again.
        win_level_2();
        EXPECT_FALSE(box.is_visible());
    }
    EXPECT_EQ(read_bytes(user / "Progress"), progress);
    EXPECT_EQ(read_bytes(system::get_replay_path()), replay);
    std::string notice;
    EXPECT_FALSE(next_player_notice(notice)) << notice;
}

}  // namespace
}  // namespace qar::test
