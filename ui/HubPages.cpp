/*
 * The hub page turns the hub's level events into a built-in level start: a wipe-out counted down
 * in process, then start_level plays the level, pushes "ready" and wipes back in. Keys go through
 * the host's control scheme to the hub or the pause menu and are swallowed while a wipe-out runs.
 * The pause page dims the hub and can pop twice to leave past it.
 */
#include "ui/HubPages.hpp"

#include <cstdlib>
#include <string_view>

#include "campaign/Overworld.hpp"
#include "engine/Archetype.hpp"
#include "engine/Game.hpp"
#include "engine/Map.hpp"
#include "engine/View.hpp"
#include "entities/player.hpp"
#include "shell/log.hpp"
#include "ui/GUI.hpp"
#include "ui/UIHost.hpp"

namespace qar {

namespace {

const PageRegistration reg_overworld{"overworld", new_page<OverworldPage>};
const PageRegistration reg_pause{"overworld-pause", new_page<OverworldPausePage>};

// Seconds of every wipe in and out here, and the countdown begin_leaving hands to process.
constexpr float wipe_seconds = 0.5f;

// Levels that start as soon as the ship reaches their marker.
bool starts_at_once(int n) { return n == 101 || n == 105 || n >= 200; }

}  // namespace

void OverworldPage::enter() {
    Page::enter();
    // A nonzero direct number is used once and cleared before playing, so a later entry shows the
    // hub again; "ready" is pushed unless a built-in level fails to start.
    if (g_overworld_direct != 0) {
        // The hub chains levels 101 to 105 without showing itself.
        target_level = g_overworld_direct;
        g_overworld_direct = 0;
        if (!Level::is_builtin_number(target_level) || play(Level::make(Level::BuiltIn, target_level)))
            push("ready");
        get_host().wipe_in(wipe_seconds, wipe_linear);
        return;
    }
    View* view = get_view();
    if (view) view->fade_in(1.0f);
    g_input.set_listener(this);
    if (view) view->show_overworld();
    leaving = 0;
}

void OverworldPage::pushed_from(const char* name) {
    if (std::string_view(name) == "main-menu")
        if (View* view = get_view()) view->fade_in(1.0f);
}

void OverworldPage::popped_from(const char* name) {
    if (std::string_view(name) == "playing") get_host().wipe_in(wipe_seconds, wipe_linear);
}

void OverworldPage::begin_leaving() {
    leave_timer = wipe_seconds;
    leaving = 1;
    get_host().wipe_out(wipe_seconds, wipe_linear);
}

void OverworldPage::event(const char* name, const char* data) {
    const std::string_view n(name);
    if (n != "level-selected" && n != "approaching-level") return;
    // A missing payload reads as level 0.
    target_level = data ? std::atoi(data) : 0;
    // Example: 105 selected starts at once; 103 selected wipes out first and starts in process
    // half a second later; 105 approached only wipes out, and process then starts it.
    if (n == "level-selected") {
        if (starts_at_once(target_level))
            start_level();
        else
            begin_leaving();
    } else if (starts_at_once(target_level)) {
        // Other levels start only on selection.
        begin_leaving();
    }
}

void OverworldPage::process(float dt) {
    if (leaving != 1) return;
    leave_timer -= dt;
    // 101 and 200 on stay covered until the hub selects them.
    if (leave_timer <= 0 && (target_level < 101 || (target_level >= 102 && target_level <= 199))) {
        leaving = 0;
        start_level();
    }
}

void OverworldPage::start_level() {
    // The number comes from the hub's marker names and developer command:
    // only a shipped level is started.
    if (!Level::is_builtin_number(target_level)) {
        log << "No built-in level " << target_level << "\n";
        return;
    }
    const bool started = play(Level::make(Level::BuiltIn, target_level));
    if (started) push("ready");
    // The wipe-in runs even when play fails, so the hub is uncovered again.
    get_host().wipe_in(wipe_seconds, wipe_linear);
    // A missile held in the hub goes to the new level's player only if its inventory is empty; the
    // flag is cleared once the level has started, even when the map or an archetype is missing.
    if (!started || !g_overworld_holding_missile) return;
    g_overworld_holding_missile = false;
    Game* game = get_game();
    Map* map = game ? game->get_map() : nullptr;
    const Archetype* player_kind = Archetype::find("Player");
    const Archetype* missile = Archetype::find("Missile");
    if (!map || !player_kind || !missile) return;
    map->begin();
    Entity* e = game->get_player();
    if (e && e->get_archetype() == player_kind) {
        auto* player = static_cast<ent::Player*>(e);
        if (!player->inventory) player->set_inventory(missile);
    }
    map->end();
}

bool OverworldPage::key_down(Key key) {
    const Control::Enum control = get_host().get_controls().key(key.code);
    // Keys with no control are left to other handlers; mapped keys are swallowed while leaving.
    if (control == Control::None) return false;
    if (leaving) return true;
    if (control == Control::Menu) {
        push("overworld-pause");
        return true;
    }
    return Overworld::handle_input_control(control);
}

// Key releases are consumed only during a wipe-out.
bool OverworldPage::key_up(Key key) { return leaving != 0; }

void OverworldPage::direction_changed(Direction d) {
    if (!leaving) Overworld::handle_input_direction(d);
}

std::string OverworldPage::debug_command(std::string command) {
    // The command reaches the hub through the shared variable; no reply text is returned.
    g_overworld_cli = command;
    return "";
}

// --- Overworld pause ----------------------------------------------------------------

void OverworldPausePage::process(float dt) {
    fill_rect(ctx, 0, 0, 2000, 1000, vg::rgba(0, 0, 0, 128));
    scale_800_450();
    draw_ui();
}

void OverworldPausePage::ui() {
    button(340, "Continue", [this] { cancel(); });
    // Back past the hub to the page that opened it.
    button(400, "Quit", [this] {
        pop();
        pop();
    });
}

void OverworldPausePage::cancel() { pop(); }

bool OverworldPausePage::key_down(Key key) {
    // Q quits like the Quit button, popping this page and the hub.
    if (key.code == KeyCodes::Q) {
        pop();
        pop();
        return true;
    }
    return Page::key_down(key);
}

}  // namespace qar
