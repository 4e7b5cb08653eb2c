#pragma once
// User interface tests that start a built-in level from the hub's page as
// the player does, over the real game, with stand-ins for the pages around
// it. The player's stores are as at start-up before and after each case.
#include "campaign/Overworld.hpp"
#include "desktop/Desktop.hpp"
#include "engine/Game.hpp"
#include "engine/Input.hpp"
#include "engine/LocalLevel.hpp"
#include "shell/Options.hpp"
#include "shell/Storage.hpp"
#include "ui/UIState.hpp"
#include "ui_fixture.hpp"

namespace qar::test {

inline const PageStandIn hub_level_update{"update", make_page<0>};
inline const PageStandIn hub_level_menu{"main-menu", make_page<1>};
inline const PageStandIn hub_level_ready{"ready", make_page<2>};

// The hub itself is not needed: its page starts the levels.
class HubStub final : public QuietHub {
public:
    bool handle_input_control(Control::Enum) override { return true; }
};

inline constexpr int hub_level = 105;  // starts as soon as the hub selects it

class HubLevelTest : public UiTest {
protected:
    void SetUp() override {
        host.game = &game;
        saved_hub_ = mod_overworld;
        mod_overworld = &hub;
        UiTest::SetUp();
        forget_stores();
    }
    void TearDown() override {
        UiTest::TearDown();
        g_input.set_listener(nullptr);
        mod_overworld = saved_hub_;
        forget_stores();
    }

    static void forget_stores() {
        g_progress.clear();
        UIState::reset();
        config.clear();
        LocalLevel::forget_scans();
        LocalEdit::list().clear();
        Desktop::get_controls() = ControlScheme();
    }

    void enter_hub_level() {
        root().stack.clear();
        root().push("main-menu");
        root().push("overworld");
        root().current->event("level-selected", std::to_string(hub_level).c_str());
    }

    Game game;
    HubStub hub;

private:
    overworld::IOverworld* saved_hub_ = nullptr;
};

}  // namespace qar::test
