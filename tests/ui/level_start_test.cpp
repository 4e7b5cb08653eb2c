// The root and the page base acting on a real game: pausing by page, and
// starting, restarting and editing a built-in level.
#include <gtest/gtest.h>

#include "engine/Game.hpp"
#include "ui/CtrlE.hpp"
#include "ui_fixture.hpp"

namespace qar::test {
namespace {

const PageStandIn reg_update{"update", make_page<0>};
const PageStandIn reg_menu{"menu", make_page<1>};
const PageStandIn reg_ready{"ready", make_page<2>};
const PageStandIn reg_editor{"editor", make_page<3>};

class LevelStartTest : public UiTest {
protected:
    void SetUp() override {
        host.game = &game;
        UiTest::SetUp();
        game.level_started.subscribe([this](Level level) { started.push_back(level); });
    }
    Game game;
    std::vector<Level> started;
};

TEST_F(LevelStartTest, EachPageSaysWhetherTheGameRuns) {
    EXPECT_TRUE(game.is_paused());  // "update" wants the game paused
    page("menu").pause = false;
    GUI::navigate("menu");
    EXPECT_FALSE(game.is_paused());
    GUI::navigate("update");
    EXPECT_TRUE(game.is_paused());
}

TEST_F(LevelStartTest, PlayRestartAndEditStartTheLevelWhereTheyShould) {
    const Level level = Level::make(Level::BuiltIn, 1);
    page("update").play(level);
    EXPECT_EQ(game.get_level(), level);
    EXPECT_EQ(started, std::vector<Level>{level});
    EXPECT_EQ(root().current_name, "update");  // play navigates nowhere

    page("update").restart();
    EXPECT_EQ(game.get_level(), level);
    EXPECT_EQ(started.size(), 1u);  // a restart is not a new start
    EXPECT_EQ(root().current_name, "ready");
    EXPECT_EQ(root().stack, std::vector<std::string>{"update"});

    page("ready").edit(level);
    EXPECT_EQ(root().stack, std::vector<std::string>({"update", "editor"}));
    EXPECT_EQ(page("editor").calls.back(), "pushed_from ready");

    CtrlE(page("editor"), "playing");  // a built-in level: nothing happens
    EXPECT_EQ(root().stack, std::vector<std::string>({"update", "editor"}));
}

}  // namespace
}  // namespace qar::test
