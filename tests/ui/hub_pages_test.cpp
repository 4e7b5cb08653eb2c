// The hub pages: which levels start on selection or on approach, the wipe
// before a level, input while leaving, the chained level started at once,
// the carried Missile, and the hub's pause menu.
#include <gtest/gtest.h>

#include "campaign/Overworld.hpp"
#include "engine/Archetype.hpp"
#include "engine/Game.hpp"
#include "entities/player.hpp"
#include "ui/HubPages.hpp"
#include "ui_fixture.hpp"

namespace qar::test {
namespace {

const PageStandIn reg_update{"update", make_page<0>};
const PageStandIn reg_menu{"main-menu", make_page<1>};
const PageStandIn reg_ready{"ready", make_page<2>};

// Records what reaches the hub: each direction call as "direction" and each control as "control "
// followed by its integer value. Every control is reported handled by returning true.
class RecordingHub final : public QuietHub {
public:
    std::vector<std::string> calls;
    void handle_input_direction(Direction) override { calls.push_back("direction"); }
    bool handle_input_control(Control::Enum c) override {
        calls.push_back("control " + std::to_string(int(c)));
        return true;
    }
};

class HubPagesTest : public UiTest {
protected:
    // The game and the recording hub are put in place before UiTest::SetUp runs, and the replaced
    // hub is kept so TearDown can restore it. Clearing host.out afterwards leaves only the wipes a
    // test itself causes.
    void SetUp() override {
        host.game = &game;
        saved = mod_overworld;
        mod_overworld = &hub;
        UiTest::SetUp();
        root().push("main-menu");
        root().push("overworld");
        host.out.clear();
    }
    // Resetting the chained level and the carried Missile keeps the values set by the
    // chained-level test from reaching later tests.
    void TearDown() override {
        UiTest::TearDown();
        g_input.set_listener(nullptr);
        mod_overworld = saved;
        g_overworld_direct = 0;
        g_overworld_holding_missile = false;
    }
    // Steps the interface in 10 ms ticks, rounding seconds × 100 to a count. For example, 0.45
    // gives 45 ticks and 0.1 gives 10 more, which straddles the 0.5 s wipe.
    void run(float seconds) {
        for (int i = 0; i < int(seconds * 100 + 0.5f); ++i) GUI::process(0.01f);
    }
    // True only when the game holds built-in level n and the ready page is on top, so a level
    // loaded behind the hub does not count.
    bool started(int n) {
        return game.get_level() == Level::make(Level::BuiltIn, n) && root().stack.back() == "ready";
    }
    // Assumes the page registered as "overworld" is an OverworldPage; at() throws if none is
    // registered.
    OverworldPage& overworld() { return static_cast<OverworldPage&>(*root().pages.at("overworld")); }

    Game game;
    RecordingHub hub;
    overworld::IOverworld* saved = nullptr;
};

TEST_F(HubPagesTest, WhichLevelsStartOnSelectionAndWhichOnApproach) {
    struct Case {
        const char* event;
        int level;
        // A value of 0 means the level starts at once with a wipe in. A value of 0.5 means it
        // wipes out first and then starts after half a second.
        float starts_after;  // -1: does not start by itself
        bool wipes_out;
    };
    const Case cases[] = {
        {"level-selected", 3, 0.5f, true},     {"level-selected", 105, 0, false},
        {"approaching-level", 3, -1, false},   {"approaching-level", 105, 0.5f, true},
        {"approaching-level", 101, -1, true},  {"approaching-level", 200, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.event) + " " + std::to_string(c.level));
        // Each case rebuilds the stack and returns to the hub page, so a level started by the
        // previous case is left behind.
        root().stack = {"update", "main-menu", "overworld"};
        GUI::navigate("overworld");
        host.out.clear();
        // Loading level 1 first stops started() from being true from an earlier case.
        game.set_level(Level::make(Level::BuiltIn, 1), false);
        GUI::event(c.event, std::to_string(c.level).c_str());
        if (c.starts_after == 0) {
            EXPECT_TRUE(started(c.level));
            EXPECT_EQ(host.out, std::vector<std::string>{"wipe_in 0.5"});
            continue;
        }
        EXPECT_EQ(host.out, c.wipes_out ? std::vector<std::string>{"wipe_out 0.5"} : std::vector<std::string>{});
        run(0.45f);
        EXPECT_FALSE(started(c.level));
        run(0.1f);
        EXPECT_EQ(started(c.level), c.starts_after > 0);
    }
    // 101 waits, covered, for its selection.
    root().stack = {"update", "main-menu", "overworld"};
    GUI::navigate("overworld");
    // Level 101 wipes out on approach but does not start. After a full second it still waits, and
    // its selection then starts it at once.
    GUI::event("approaching-level", "101");
    run(1);
    GUI::event("level-selected", "101");
    EXPECT_TRUE(started(101));
}

TEST_F(HubPagesTest, WhileLeavingInputIsSwallowed) {
    GUI::inject_key_down(key(KeyCodes::E));
    g_input.on_control_down(Control::Left);
    g_input.on_control_up(Control::Left);
    // Key E reaches the hub as one control, and a Left press and release reach it as two direction
    // calls.
    EXPECT_EQ(hub.calls, std::vector<std::string>({"control 4", "direction", "direction"}));
    EXPECT_FALSE(GUI::inject_key_down(key(KeyCodes::Z)));  // unbound

    hub.calls.clear();
    // Once a level is chosen the page is leaving. Keys are reported handled, but none reaches the
    // hub and Esc opens no pause menu.
    GUI::event("level-selected", "3");
    EXPECT_TRUE(GUI::inject_key_down(key(KeyCodes::Esc)));
    EXPECT_EQ(root().stack.back(), "overworld");  // no pause while covering
    EXPECT_TRUE(GUI::inject_key_down(key(KeyCodes::E)));
    g_input.on_control_down(Control::Up);
    EXPECT_TRUE(hub.calls.empty());
    GUI::inject_key_up(key(KeyCodes::E));
    g_input.on_control_up(Control::Up);

    // The page answers a debug command with an empty string and stores the command in
    // g_overworld_cli.
    EXPECT_EQ(overworld().debug_command("t7"), "");
    EXPECT_EQ(g_overworld_cli, "t7");
}

TEST_F(HubPagesTest, AChainedLevelStartsAtOnceAndTheMissileIsHandedOn) {
    root().pop();
    // Setting the chained level before the hub page is pushed starts that level on the push
    // itself, with only a wipe in, and clears the global.
    g_overworld_direct = 102;
    root().push("overworld");
    EXPECT_TRUE(started(102));
    EXPECT_EQ(g_overworld_direct, 0);
    EXPECT_EQ(host.out, std::vector<std::string>{"wipe_in 0.5"});

    root().stack = {"update", "main-menu", "overworld"};
    GUI::navigate("overworld");
    // The flag is set before the selection. Starting the level clears it and puts the Missile
    // archetype in the player's inventory.
    g_overworld_holding_missile = true;
    GUI::event("level-selected", "3");
    run(0.55f);
    ASSERT_TRUE(started(3));
    EXPECT_FALSE(g_overworld_holding_missile);
    auto* player = static_cast<ent::Player*>(game.get_player());
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->inventory, Archetype::find("Missile"));
}

TEST_F(HubPagesTest, ThePauseMenuReturnsToTheHubOrLeavesIt) {
    struct Case {
        bool key;
        int code_or_y;
        const char* lands_on;
    };
    const Case cases[] = {
        {true, KeyCodes::Esc, "overworld"}, {false, 340, "overworld"},
        {true, KeyCodes::Q, "main-menu"},   {false, 400, "main-menu"},
    };
    for (const Case& c : cases) {
        root().stack = {"update", "main-menu", "overworld"};
        GUI::navigate("overworld");
        GUI::inject_key_down(key(KeyCodes::Esc));
        ASSERT_EQ(root().stack.back(), "overworld-pause");
        if (c.key) {
            GUI::inject_key_down(key(KeyCode(c.code_or_y)));
        } else {
            // The pointer is moved first so focus follows it, and the release then activates the
            // pause menu item at that height.
            GUI::inject_mouse_move(Mouse{400, c.code_or_y, 0});
            GUI::inject_mouse_up(Mouse{400, c.code_or_y, 1});
        }
        EXPECT_EQ(root().stack.back(), c.lands_on) << c.code_or_y;
    }
}

}  // namespace
}  // namespace qar::test
