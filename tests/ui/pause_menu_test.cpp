// The pause page over a level and the main menu: where the buttons stand,
// what each does to the stack, the game and the service reports, and Esc.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/Game.hpp"
#include "engine/MapFile.hpp"
#include "shell/system.hpp"
#include "ui/MainMenuPage.hpp"
#include "ui/PausePage.hpp"
#include "ui_fixture.hpp"

namespace qar::test {
namespace {

const PageStandIn reg_update{"update", make_page<0>};
const PageStandIn reg_hub{"hub", make_page<1>};
const PageStandIn reg_playing{"playing", make_page<2>};
const PageStandIn reg_ready{"ready", make_page<3>};
const PageStandIn reg_options{"options", make_page<4>};
const PageStandIn reg_overworld{"overworld", make_page<5>};
const PageStandIn reg_service{"gorvale", make_page<6>};
const PageStandIn reg_own{"gorvale-my-levels", make_page<7>};

class PauseTest : public UiTest {
protected:
    // The game is given to the host before the fixture's own SetUp runs.
    void SetUp() override {
        host.game = &game;
        UiTest::SetUp();
        page("playing").pause = false;
        root().push("hub");
    }
    // The level is played and paused: hub, playing, pause.
    void pause_level(Level level, bool with_save) {
        game.set_level(level, true);
        // A save point from the current map with an empty Replay is what adds the Clear Save
        // button.
        if (with_save) ASSERT_TRUE(level.get_save_state().append(game.get_map(), Replay()));
        root().push("playing");
        root().push("pause");
    }
    // at() throws if no page is registered as "pause".
    PausePage& pause() { return static_cast<PausePage&>(*root().pages.at("pause")); }
    // Clicks the canvas point (the window is the canvas at 800 x 450).
    void click(int x, int y) {
        GUI::inject_mouse_move(Mouse{x, y, 0});
        GUI::inject_mouse_down(Mouse{x, y, 1});
        GUI::inject_mouse_up(Mouse{x, y, 1});
    }
    std::vector<std::string> stack() { return root().stack; }
    // The page events since the last call, without the navigation ones.
    std::vector<std::string> emitted() {
        std::vector<std::string> e;
        // Navigation adds "enter-<name>" events. rfind with position 0 tests for that prefix.
        for (const std::string& s : host.events)
            if (s.rfind("enter-", 0) != 0) e.push_back(s);
        // Cleared so each call returns only the events that are new since the last one.
        host.events.clear();
        return e;
    }

    Game game;
    // A built-in level, which makes no service report when quit.
    const Level level = Level::make(Level::BuiltIn, 2);
};

TEST_F(PauseTest, TheColumnGrowsUpwardsWithClearSave) {
    struct Case {
        bool with_save;
        int buttons;
        int continue_y;
    };
    // Buttons stand 60 apart, with Quit fixed at 410. Four buttons give 230, 290, 350 and 410, so
    // Continue is at 230. A fifth button shifts Continue up to 170.
    for (const Case c : {Case{false, 4, 230}, Case{true, 5, 170}}) {
        SCOPED_TRACE(c.with_save);
        // The previous round left "playing" on the stack, so the stack is rebuilt each round.
        root().stack = {"update", "hub"};
        pause_level(level, c.with_save);
        EXPECT_TRUE(game.is_paused());
        EXPECT_EQ(pause().count_buttons(), c.buttons);
        EXPECT_EQ(emitted(), std::vector<std::string>{"pause"});
        click(400, c.continue_y);
        EXPECT_EQ(emitted(), std::vector<std::string>{"unpause"});
        EXPECT_EQ(stack(), std::vector<std::string>({"update", "hub", "playing"}));
        EXPECT_FALSE(game.is_paused());
        // Clearing the save stops it from carrying over into the next case or the next test.
        level.get_save_state().clear();
    }
}

TEST_F(PauseTest, RestartClearSaveOptionsAndQuit) {
    pause_level(level, true);
    // With five buttons, 290 is the third button from the top. The stack loses "pause", but
    // "ready" becomes current by navigation rather than by a push.
    click(400, 290);  // Clear Save
    EXPECT_FALSE(level.get_save_state().exists());
    EXPECT_EQ(stack(), std::vector<std::string>({"update", "hub", "playing"}));
    EXPECT_EQ(root().current_name, "ready");

    // Discards the events so far, so the pair checked below counts only what follows.
    emitted();
    root().push("pause");
    EXPECT_EQ(pause().count_buttons(), 4);  // the save point is gone
    click(400, 350);
    EXPECT_EQ(stack().back(), "options?inline");
    root().pop();
    click(400, 290);  // Restart
    EXPECT_EQ(root().current_name, "ready");
    // One pause event comes from the push. The other comes from entering the pause page again
    // after options is popped.
    EXPECT_EQ(emitted(), std::vector<std::string>({"pause", "pause"}));  // entered again after the options

    root().push("pause");
    click(400, 410);  // Quit
    EXPECT_EQ(stack(), std::vector<std::string>({"update", "hub"}));
    EXPECT_TRUE(host.out.empty());  // a built-in level reports nothing
}

TEST_F(PauseTest, QuitReportsAnAbandonedServiceAttemptButQDoesNot) {
    const Level service = Level::make(Level::Service, 9);
    {
        // Writes a map to the service level's path so that set_level has a file to load.
        std::ofstream out(service.get_path(), std::ios::binary);
        save_map(out, load_map().get());
    }
    pause_level(service, false);
    // Q quits to the hub without the report that the Quit button sends.
    EXPECT_TRUE(GUI::inject_key_down(key(KeyCodes::Q)));
    EXPECT_EQ(stack(), std::vector<std::string>({"update", "hub"}));
    EXPECT_TRUE(host.out.empty());

    root().push("playing");
    root().push("pause");
    click(400, 410);
    // The Quit button reports the abandoned attempt with the level's number.
    EXPECT_EQ(host.out, std::vector<std::string>{"submit_empty_replay 9"});
    EXPECT_EQ(stack(), std::vector<std::string>({"update", "hub"}));

    root().push("playing");
    root().push("pause");
    emitted();
    // Esc is consumed, unpauses the game and pops back to "playing".
    EXPECT_TRUE(GUI::inject_key_down(key(KeyCodes::Esc)));
    EXPECT_EQ(emitted(), std::vector<std::string>{"unpause"});
    EXPECT_EQ(stack().back(), "playing");
}

using MainMenuTest = PauseTest;

TEST_F(MainMenuTest, ButtonsLeadToTheirPagesAndTheThirdFollowsTheNetworkSwitch) {
    root().stack = {"update"};
    root().push("main-menu");
    // Pushing the main menu fades in and then shows the menu.
    EXPECT_EQ(host.view.calls, std::vector<std::string>({"fade_in 1", "show_menu main-menu"}));
    struct Case {
        bool internet;
        int y;
        const char* pushed;
    };
    // The button at y 330 reads host.internet when it is clicked, so the same button leads to
    // "gorvale" or to "gorvale-my-levels".
    const Case cases[] = {{true, 210, "overworld"},
                          {true, 270, "options"},
                          {true, 330, "gorvale"},
                          {false, 330, "gorvale-my-levels"}};
    for (const Case& c : cases) {
        host.internet = c.internet;
        click(400, c.y);
        EXPECT_EQ(stack().back(), c.pushed);
        root().pop();
    }
    host.view.calls.clear();
    root().push("overworld");
    root().pop();
    // Coming back from a page adds only a fade_in, with no new show_menu.
    EXPECT_EQ(host.view.calls, std::vector<std::string>({"fade_in 1", "show_menu main-menu", "fade_in 1"}));

    EXPECT_EQ(g_quit_flag, 0);
    // Esc on the main menu sets g_quit_flag instead of popping.
    GUI::inject_key_down(key(KeyCodes::Esc));
    EXPECT_EQ(g_quit_flag, 1);
}

TEST_F(MainMenuTest, ShowsTheVersionInTheCorner) {
    root().push("main-menu");
    GUI::process(0);
    int light = 0;
    // More than 10 pixels with red above 150 in this patch show that text is drawn. A clear pixel
    // at 760 shows the text ends to the left of it.
    for (int y = 410; y < 430; ++y)
        for (int x = 680; x < 740; ++x) light += pixel(x, y).r > 150;
    EXPECT_GT(light, 10);
    EXPECT_EQ(pixel(760, 420).a, 0);
}

}  // namespace
}  // namespace qar::test
