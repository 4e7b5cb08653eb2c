// The hub page over the real hub module: the player's held directions reach
// the ship through the page, and the hub's events reach the page, as in the
// program.
#include <gtest/gtest.h>

#include <memory>

#include "engine/Game.hpp"
#include "hub_world.hpp"
#include "tests/ui/ui_fixture.hpp"
#include "ui/HubPages.hpp"

namespace qar::test {
namespace {

const PageStandIn reg_menu{"main-menu", make_page<0>};
const PageStandIn reg_ready{"ready", make_page<1>};

class HubPageOverModule : public UiTest {
protected:
    void SetUp() override {
        reset_quest_state();
        quest = std::make_unique<Quest>();
        hub.quest = quest.get();
        hub.game_level = [] { return 0; };
        hub.read_entry = [bytes = hubfix::as_string(hubfix::thrown_hub().bytes())](int entry) {
            return entry == overworld::Overworld::scene_entry ? bytes : std::string();
        };
        saved_hub = mod_overworld;
        saved_event = overworld::g_hub_gui_event;
        mod_overworld = &hub;
        overworld::g_hub_gui_event = &GUI::event;
        UiTest::SetUp();
        host.game = &game;
        root().push("main-menu");
        root().push("overworld");
        hub.process(0);
        host.out.clear();
    }
    void TearDown() override {
        UiTest::TearDown();
        g_input.set_listener(nullptr);
        for (Control::Enum c : {Control::Up, Control::Down, Control::Left, Control::Right}) g_input.on_control_up(c);
        mod_overworld = saved_hub;
        overworld::g_hub_gui_event = saved_event;
        reset_quest_state();
    }

    // The frame: the page, then the hub shown under it.
    void run(float seconds) {
        for (int i = 0; i < int(seconds * 100 + 0.5f); ++i) {
            GUI::process(0.01f);
            hub.process(0.01f);
        }
    }
    void tap(Control::Enum c) {
        g_input.on_control_down(c);
        g_input.on_control_up(c);
    }
    std::string at() const { return hub.current < 0 ? "" : hub.scene->objects[hub.current].name; }
    OverworldPage& page() { return static_cast<OverworldPage&>(*root().pages.at("overworld")); }

    Game game;
    std::unique_ptr<Quest> quest;
    overworld::Overworld hub;
    overworld::IOverworld* saved_hub = nullptr;
    void (*saved_event)(const std::string&, const char*) = nullptr;
};

// Thrown onto a pad that passes the ship on to an at-once level, the player
// holds another way: the ship goes there, and the page is not left covered
// waiting for a level that never starts.
TEST_F(HubPageOverModule, AHeldDirectionThatTurnsTheShipFromAThrowLeavesThePageOpen) {
    ASSERT_EQ(at(), "1");
    tap(Control::Left);
    run(1.5f);
    ASSERT_EQ(at(), "N0");
    tap(Control::Up);
    run(1.2f);  // on the pad, thrown on
    ASSERT_TRUE(hub.travelling());
    g_input.on_control_down(Control::Right);
    run(2);
    EXPECT_EQ(at(), "Far");
    g_input.on_control_up(Control::Right);
    run(10);
    EXPECT_EQ(page().leaving, 0);
    EXPECT_EQ(host.out, std::vector<std::string>{});  // never wiped out

    // Esc opens the pause menu and closes it again ...
    EXPECT_TRUE(GUI::inject_key_down(key(KeyCodes::Esc)));
    EXPECT_EQ(root().stack.back(), "overworld-pause");
    GUI::inject_key_down(key(KeyCodes::Esc));
    ASSERT_EQ(root().stack.back(), "overworld");
    // ... and directions steer the ship: back over the pad, now open, to the
    // level, which starts.
    tap(Control::Left);
    EXPECT_TRUE(hub.travelling());
    run(3);
    EXPECT_EQ(root().stack.back(), "ready");
    EXPECT_EQ(game.get_level(), Level::make(Level::BuiltIn, 214));
}

}  // namespace
}  // namespace qar::test
