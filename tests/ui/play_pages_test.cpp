// The play pages on a real game: a built-in level's road from the card to
// the page that started it, the level number in the stack entry, restarts,
// the card's drawing, and the replay page's panel and playback.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "campaign/GameProgress.hpp"
#include "campaign/Overworld.hpp"
#include "campaign_scope.hpp"
#include "engine/Game.hpp"
#include "engine/MapFile.hpp"
#include "engine/View.hpp"
#include "ui/PlayPages.hpp"
#include "ui_fixture.hpp"

namespace qar::test {
namespace {

const PageStandIn reg_update{"update", make_page<0>};
const PageStandIn reg_hub{"hub", make_page<1>};
const PageStandIn reg_pause{"pause", make_page<2>};
const PageStandIn reg_credits{"credits", make_page<3>};

// Records the levels the playing page reports to the hub.
class RecordingHub final : public QuietHub {
public:
    std::vector<int> ended;  // result flags
    void level_ended(const LevelResult& r) override { ended.push_back(r.flags); }
};

class PlayPagesTest : public UiTest {
protected:
    void SetUp() override {
        host.game = &game;
        saved_hub = mod_overworld;
        mod_overworld = &hub;
        UiTest::SetUp();
        game.level_started.subscribe([this](Level level) { started.push_back(level); });
        root().push("hub");
    }
    void TearDown() override {
        UiTest::TearDown();
        g_input.set_listener(nullptr);
        mod_overworld = saved_hub;
    }
    // From the hub: the level starts and its card is shown.
    void start(int n) {
        page("hub").play(Level::make(Level::BuiltIn, n));
        root().push("ready");
    }
    // Frames of 1/100 s.
    void run(float seconds) {
        for (int i = 0; i < int(seconds * 100 + 0.5f); ++i) GUI::process(0.01f);
    }
    void end(int flags) {
        LevelResult r;
        r.flags = std::uint16_t(LevelResult::Ended | flags);
        GUI::level_ended(r);
    }
    PlayingPage& playing() { return static_cast<PlayingPage&>(*root().pages.at("playing")); }
    const std::string& top() { return root().stack.back(); }

    test::CampaignScope campaign;  // made before the game
    Game game;
    RecordingHub hub;
    overworld::IOverworld* saved_hub = nullptr;
    std::vector<Level> started;
};

TEST_F(PlayPagesTest, AWonLevelWaitsWipesAndReturnsToThePageThatStartedIt) {
    start(5);
    EXPECT_TRUE(game.is_paused());
    EXPECT_EQ(top(), "ready");
    // The first key replaces the card and still moves the player.
    EXPECT_FALSE(GUI::inject_key_down(key(KeyCodes::Right)));
    EXPECT_EQ(root().stack, std::vector<std::string>({"update", "hub", "playing?5"}));
    EXPECT_FALSE(game.is_paused());
    EXPECT_EQ(g_input.get_listener(), &playing());
    EXPECT_EQ(g_input.get_direction(), Direction::right);
    GUI::inject_key_up(key(KeyCodes::Right));

    end(LevelResult::Won);
    EXPECT_EQ(hub.ended, std::vector<int>{LevelResult::Ended | LevelResult::Won});
    ASSERT_EQ(host.out.size(), 2u);
    EXPECT_EQ(host.out[0].rfind("event stdplay [5, \"", 0), 0u) << host.out[0];
    EXPECT_EQ(host.out[1].rfind("event stdwin [5, \"", 0), 0u) << host.out[1];

    host.out.clear();
    run(0.95f);
    EXPECT_TRUE(host.out.empty());
    EXPECT_TRUE(GUI::inject_key_down(key(KeyCodes::Esc)));  // the Menu control: no pause now
    EXPECT_EQ(top(), "playing?5");
    run(0.1f);
    EXPECT_EQ(host.out, std::vector<std::string>{"wipe_out 0.5"});
    run(0.4f);
    EXPECT_EQ(top(), "playing?5");
    run(0.1f);
    EXPECT_EQ(root().stack, std::vector<std::string>({"update", "hub"}));
}

TEST_F(PlayPagesTest, HowEachEndLeaves) {
    host.internet = false;
    struct Case {
        int level;
        int flags;
        const char* lands_on;
        float wait;  // before the page leaves
    };
    const Case cases[] = {
        {100, LevelResult::Won, "credits", 1.5f},
        {100, LevelResult::Died, "hub", 1.5f},
        {3, LevelResult::Entrance, "hub", 0.5f},  // no second of waiting
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        root().stack = {"update", "hub"};
        GUI::navigate("hub");
        start(c.level);
        GUI::inject_key_down(key(KeyCodes::Z));
        host.out.clear();
        end(c.flags);
        run(c.wait - 0.05f);
        EXPECT_NE(root().current_name, c.lands_on);
        run(0.1f);
        EXPECT_EQ(root().current_name, c.lands_on);
        EXPECT_EQ(host.out, std::vector<std::string>{"wipe_out 0.5"});  // no service reports offline
    }
    // Other ends start nothing.
    root().stack = {"update", "hub"};
    start(3);
    GUI::inject_key_down(key(KeyCodes::Z));
    end(LevelResult::Wormhole);
    GUI::process(3);
    EXPECT_EQ(top(), "playing?3");
}

TEST_F(PlayPagesTest, TheStackEntryNamesTheLevelAndAnArgumentChoosesIt) {
    start(5);
    GUI::inject_key_down(key(KeyCodes::Z));
    Map* map = game.get_map();
    GUI::navigate("playing?5");
    EXPECT_EQ(game.get_map(), map);  // the same level is not loaded again
    GUI::navigate("playing?6");
    EXPECT_EQ(game.get_level(), Level::make(Level::BuiltIn, 6));
    GUI::navigate("playing?999");  // no such level: the current one stays
    EXPECT_EQ(game.get_level(), Level::make(Level::BuiltIn, 6));
    EXPECT_EQ(started, std::vector<Level>{Level::make(Level::BuiltIn, 5)});

    // A level above 100 has no card.
    start(101);
    EXPECT_EQ(top(), "playing?101");
}

TEST_F(PlayPagesTest, CtrlRStartsFromTheBeginningAndTheRestartControlFromTheSavePoint) {
    start(4);
    GUI::inject_key_down(key(KeyCodes::Z));
    const std::filesystem::path save = game.get_level().get_save_state().get_path();
    ASSERT_TRUE(game.get_level().get_save_state().append(game.get_map(), Replay()));

    EXPECT_TRUE(playing().handle_control_down(Control::RestartLevel));
    EXPECT_EQ(root().current_name, "ready");
    EXPECT_TRUE(std::filesystem::exists(save));
    GUI::inject_key_down(key(KeyCodes::Z));
    EXPECT_TRUE(GUI::inject_key_down(key(KeyCodes::R, Key::Ctrl)));
    EXPECT_EQ(root().current_name, "ready");
    EXPECT_FALSE(std::filesystem::exists(save));
    EXPECT_EQ(top(), "playing?4");  // a restart keeps the entry

    GUI::inject_key_down(key(KeyCodes::Z));
    EXPECT_TRUE(GUI::inject_key_down(key(KeyCodes::Esc)));
    EXPECT_EQ(top(), "pause");
}

TEST_F(PlayPagesTest, DeveloperCommands) {
    start(4);
    GUI::inject_key_down(key(KeyCodes::Z));
    Quest& quest = *quest_of(game);
    for (int n = 100; n <= 106; ++n) quest.record[n] = Quest::won | Quest::won_hardball;
    EXPECT_EQ(playing().debug_command("undosecret"), "");
    for (int n = 100; n <= 106; ++n)
        EXPECT_EQ(quest.record[n], n >= 101 && n <= 105 ? Quest::won_hardball : Quest::won | Quest::won_hardball)
            << n;
    EXPECT_EQ(playing().debug_command("nonsense"), "");
    EXPECT_EQ(game.result.flags, 0);
    playing().debug_command("win");
    EXPECT_EQ(game.result.flags & (LevelResult::Won | LevelResult::Unrecorded),
              LevelResult::Won | LevelResult::Unrecorded);
}

TEST_F(PlayPagesTest, TheCampaignCardShowsTheNumberInItsBand) {
    start(7);
    GUI::process(2);
    // The band: black at alpha 180 over nothing.
    EXPECT_TRUE(near(pixel(50, 300), Pixel{0, 0, 0, 180})) << str(pixel(50, 300));
    EXPECT_EQ(pixel(30, 300).a, 0);
    // Text in the band: "Level", the number, "Get Ready".
    int white = 0;
    for (int y = 60; y < 115; ++y)
        for (int x = 70; x < 200; ++x) white += pixel(x, y).r > 200;
    EXPECT_GT(white, 50);
}

TEST_F(PlayPagesTest, AServiceLevelsCardNamesItsAuthorAlsoAfterARestart) {
    const Level level = Level::make(Level::Service, 8);
    {
        std::ofstream out(level.get_path(), std::ios::binary);
        auto map = load_map();
        map->keyval["PN"] = "Seven Seas";
        save_map(out, map.get());
    }
    page("hub").play(level);
    testing::internal::CaptureStdout();
    root().push("ready?DE Alice");
    EXPECT_NE(testing::internal::GetCapturedStdout().find("-Alice-\n-DE-\n"), std::string::npos);
    auto& ready = static_cast<GetReadyPage&>(*root().current);
    EXPECT_EQ(ready.title, "Seven Seas");
    GUI::process(3);
    // The band across the bottom of the window, 110 high.
    EXPECT_TRUE(near(pixel(5, 450 - 60), Pixel{0, 0, 0, 180})) << str(pixel(5, 390));
    EXPECT_EQ(pixel(5, 450 - 40).a, 0);

    GUI::inject_key_down(key(KeyCodes::Z));
    EXPECT_EQ(top(), "playing");  // only built-in levels are named in the entry
    page("hub").restart();
    EXPECT_EQ(root().current, &ready);
    EXPECT_EQ(ready.author, "Alice");
    EXPECT_EQ(ready.country, "DE");
    EXPECT_EQ(host.out, std::vector<std::string>{"submit_empty_replay 8"});  // the unfinished attempt
}

class ReplayTest : public PlayPagesTest {
protected:
    void SetUp() override {
        PlayPagesTest::SetUp();
        const Level level = Level::make(Level::Service, 7);
        std::ofstream out(level.get_path(), std::ios::binary);
        save_map(out, load_map().get());
        out.close();
        ReplayingPage& p = replaying();
        p.instance = 7;
        p.play_id = 42;
        p.level_meta = {"Seven", "Ada"};
        p.player_name = "Bo";
        root().push("replaying");
    }
    ReplayingPage& replaying() { return static_cast<ReplayingPage&>(*root().pages.at("replaying")); }
    void move_to(int x, int y) { GUI::inject_mouse_move(Mouse{x, y, 0}); }
};

TEST_F(ReplayTest, StartsPausedWithThePanelUpAndSpaceStartsIt) {
    ReplayingPage& p = replaying();
    EXPECT_TRUE(game.is_paused());
    EXPECT_EQ(p.panel_y, 385);
    EXPECT_TRUE(GUI::inject_key_down(key(KeyCodes::Space)));
    EXPECT_FALSE(game.is_paused());
    GUI::process(0.1f);
    EXPECT_FLOAT_EQ(p.panel_y, 415);  // sinks at once after the first start
    GUI::process(0.2f);
    EXPECT_EQ(p.panel_y, 450);
    GUI::process(0.01f);
    EXPECT_FALSE(host.cursor_visible);

    // Over the panel zone it rises; a click above it pauses.
    move_to(400, 420);
    EXPECT_TRUE(p.panel_hover);
    GUI::process(0.3f);
    EXPECT_EQ(p.panel_y, 385);
    GUI::inject_mouse_down(Mouse{400, 420, 1});
    EXPECT_FALSE(game.is_paused());  // a click on the panel does not toggle
    move_to(400, 100);
    GUI::inject_mouse_down(Mouse{400, 100, 1});
    EXPECT_TRUE(game.is_paused());
}

TEST_F(ReplayTest, ThePanelsSpeedButtonsAndTheEndOfPlayback) {
    ReplayingPage& p = replaying();
    // "1/2" is the third speed button from the right.
    move_to(559 + 27, 385 + 12 + 20);
    GUI::inject_mouse_up(Mouse{586, 417, 1});
    EXPECT_EQ(host.view.get_speed(), -1);

    testing::internal::CaptureStdout();
    LevelResult died;
    died.flags = LevelResult::Ended | LevelResult::Died;
    p.event("level-ended", reinterpret_cast<const char*>(&died));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Player DIED during replay"), std::string::npos);
    EXPECT_EQ(host.out, std::vector<std::string>{"event decoherence 42"});

    GUI::playback_finished();
    run(1.01f);
    EXPECT_EQ(host.out.back(), "wipe_out 0.5");
    GUI::inject_key_down(key(KeyCodes::Esc));  // ignored during the wipe
    EXPECT_EQ(root().current_name, "replaying");
    run(0.5f);
    EXPECT_EQ(root().current_name, "hub");
}

}  // namespace
}  // namespace qar::test
