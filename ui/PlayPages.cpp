/*
 * Runs a level from its card to its end, as three pages. GetReadyPage draws an easing-in card: the
 * campaign level number, or a level's title with its author or edit note. On the first key it
 * replaces itself with "playing" and passes that key on. PlayingPage maps keys to controls, gets
 * directions as the input listener, and on the "level-ended" event runs end_timer and then
 * wipe_timer through run_end_timers, then pops or goes to the credits. ReplayingPage plays a
 * service replay with a sliding control panel, and ends through the same two timers when playback
 * finishes.
 */
#include "ui/PlayPages.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "campaign/GameProgress.hpp"
#include "campaign/Overworld.hpp"
#include "engine/Archetype.hpp"
#include "engine/Entity.hpp"
#include "engine/Map.hpp"
#include "engine/MapUtils.hpp"
#include "engine/View.hpp"
#include "entities/player.hpp"
#include "shell/log.hpp"
#include "ui/CtrlE.hpp"
#include "ui/GUI.hpp"
#include "ui/UIHost.hpp"

namespace qar {

namespace {

const PageRegistration reg_playing{"playing", new_page<PlayingPage>};
const PageRegistration reg_replaying{"replaying", new_page<ReplayingPage>};
const PageRegistration reg_ready{"ready", new_page<GetReadyPage>};

// Used both as the wipe's length given to the host and as the countdown that follows it, so the
// page leaves on the frame the wipe finishes.
constexpr float wipe_seconds = 0.5f;

// Every moving element of the card eases in by (1 - t/d)^8.
float ease(float t, float d) { return t <= d ? std::pow(1 - t / d, 8.0f) : 0.0f; }

// After a level ends: the end pause runs out, then the wipe; true on the
// frame the wipe is over.
bool run_end_timers(UIHost& host, float& end_timer, float& wipe_timer, float dt, float (*curve)(float)) {
    // A nonzero end_timer means the end pause is running. For example, end_timer 1 with dt 0.016
    // runs out after 63 frames, then starts a 0.5 s wipe.
    if (end_timer != 0) {
        end_timer -= dt;
        if (end_timer <= 0) {
            // Clamping to zero stops this branch from running again and restarting the wipe.
            end_timer = 0;
            host.wipe_out(wipe_seconds, curve);
            wipe_timer = wipe_seconds;
        }
    }
    if (wipe_timer == 0) return false;
    wipe_timer -= dt;
    if (wipe_timer > 0) return false;
    // Reset to zero so that true is returned on one frame only.
    wipe_timer = 0;
    return true;
}

// These kinds get the title-and-author card; all others get the numbered campaign card.
bool has_card_layout(const Level& l) {
    return l.kind() == Level::Service || l.kind() == Level::Own || l.kind() == Level::Edit;
}

// Prefers g_page_nvgui when it is set.
NVGUI& root() { return g_page_nvgui ? *g_page_nvgui : *mod_nvgui; }

// Runs f between begin and end of the game's map.
template <class F>
void on_map(Game* game, F&& f) {
    Map* map = game ? game->get_map() : nullptr;
    // f runs only when there is a game with a map.
    if (!map) return;
    map->begin();
    f(*map);
    map->end();
}

void replace_kinds(Map& map, const char* from, const char* to) {
    const Archetype* a = Archetype::find(from);
    const Archetype* b = Archetype::find(to);
    // If either archetype is unknown, the map is left unchanged.
    if (a && b) MapUtils::replace_one_per_cell(&map, a, b);
}

}  // namespace

// --- Get ready ---------------------------------------------------------------------

void GetReadyPage::enter(const char* arg) {
    Page::enter(arg);
    // Restarts the card's slide-in animation on every entry.
    elapsed = 0;
    if (View* view = get_view()) {
        view->show_game();
        view->fade_in(1.0f);
    }
    Game* game = get_game();
    const Level level = game ? game->get_level() : Level::invalid;
    if (has_card_layout(level)) title = level.describe();
    // Built-in levels numbered above 100 skip the card and start at once.
    if (level.kind() == Level::BuiltIn && level.number() > 100) {
        // Such levels have no card.
        replace("playing");
        return;
    }
    // Only service levels keep an author and a country; other kinds clear them.
    if (level.kind() != Level::Service) {
        author.clear();
        country.clear();
    } else if (arg && std::char_traits<char>::length(arg) >= 4) {
        country.assign(arg, 2);
        author = arg + 3;
        std::printf("-%s-\n-%s-\n", author.c_str(), country.c_str());
    }
}

void GetReadyPage::process(float dt) {
    elapsed += dt;
    // Window units: the canvas transform is not set.
    draw_ui();
}

void GetReadyPage::ui() {
    // The card has no controls, so only the draw pass does anything.
    if (pass != Pass::Draw) return;
    Game* game = get_game();
    if (game && has_card_layout(game->get_level()))
        level_card();
    else
        campaign_card();
}

void GetReadyPage::campaign_card() {
    fill_rect(ctx, 45, 0, 220, 1000, vg::rgba(0, 0, 0, 180));
    // e falls from 1 to 0 over the first second, so each line starts at y 0 and slides down to its
    // baseline. "Level" reaches 50 at elapsed 1.
    const float e = ease(elapsed, 1);
    vg::text_align(ctx, vg::Align::Left | vg::Align::Baseline);
    vg::fill_color(ctx, vg::rgba(255, 255, 255, 240));
    vg::font_face_id(ctx, Font::Ethnocentric);
    vg::font_size(ctx, 24);
    vg::text(ctx, 70, 50 - 50 * e, "Level");
    vg::text(ctx, 70, 140 - 140 * e, "Get Ready");

    Game* game = get_game();
    const Level level = game ? game->get_level() : Level::invalid;
    // Levels that are not built-in show "00".
    const int n = level.kind() == Level::BuiltIn ? level.number() : 0;
    char number[16];
    // 100 prints "100"; numbers below 100 are padded to two digits, so 7 prints "07".
    if (n >= 100)
        std::snprintf(number, sizeof number, "10%d", n % 10);
    else
        std::snprintf(number, sizeof number, "%02d", n);
    vg::fill_color(ctx, vg::rgba(255, 255, 255, 255));
    vg::font_face_id(ctx, Font::Astera);
    vg::font_size(ctx, 56);
    vg::text(ctx, 70, 110 - 110 * e, number);
}

void GetReadyPage::level_card() {
    UIHost& host = get_host();
    const float W = float(host.window_width()), H = float(host.window_height());
    fill_rect(ctx, 0, H - 155, W, 110, vg::rgba(0, 0, 0, 180));
    // Dereferenced without a check because ui calls level_card only when a game exists.
    const bool edit = get_game()->get_level().kind() == Level::Edit;
    // The title is raised 15 px when a second line (author or edit note) follows it.
    const float T = (!author.empty() || edit) ? H - 115 : H - 100;
    vg::fill_color(ctx, vg::rgba(255, 255, 255, 240));
    vg::font_face_id(ctx, Font::Futura);
    vg::font_size(ctx, 32);
    vg::text_align(ctx, vg::Align::Left | vg::Align::Middle);
    // The title slides in from x -100 over 2 s; the second line takes 2.5 s, so it trails.
    vg::text(ctx, 50 - 150 * ease(elapsed, 2), T, title.c_str());

    float x = 50 - 150 * ease(elapsed, 2.5f);
    vg::font_size(ctx, 24);
    if (!author.empty()) {
        if (!country.empty()) {
            // A 30 by 15 flag goes before the name, which moves 40 px to the right.
            flag(x, T + 21, 30, 15, country.c_str());
            x += 40;
        }
        vg::fill_color(ctx, vg::rgba(255, 255, 255, 240));
        vg::font_face_id(ctx, Font::Futura);
        vg::font_size(ctx, 24);
        vg::text_align(ctx, vg::Align::Left | vg::Align::Middle);
        vg::text(ctx, x, T + 28, author.c_str());
    } else if (edit) {
        vg::text(ctx, x, T + 28, "Edited since publishing");
    }
}

bool GetReadyPage::key_down(Key key) {
    replace("playing");
    // The key goes on to whatever is shown now, so the level's first move
    // is not lost.
    NVGUI& r = root();
    // A visible message box takes the key before the page.
    if (r.message.is_visible()) return r.message.key_down(key);
    // current is now whatever page replace left on top.
    return r.current && r.current->key_down(key);
}

// --- Playing ------------------------------------------------------------------------

void PlayingPage::enter(const char* arg) {
    Page::enter(arg);
    Game* game = get_game();
    // A nonempty argument is a level number, as in "playing?12".
    if (arg && *arg) {
        const int n = std::atoi(arg);
        // The level being played already is not launched again.
        if (game && n != game->get_level_number()) {
            // Only a shipped level number is taken from the navigation string.
            if (Level::is_builtin_number(n)) {
                // When the launch fails, the listener and timers are not set up.
                if (!launch_level(Level::make(Level::BuiltIn, n), true)) return;
            } else
                log << "No built-in level " << n << "\n";
        }
    } else if (game && game->get_level().kind() == Level::BuiltIn && game->get_level().number() != 0) {
        // The stack records which level is being played.
        char entry[16];
        // Level 7 becomes "playing?7"; setup is left to the entry that replaces this one.
        std::snprintf(entry, sizeof entry, "playing?%i", game->get_level().number());
        replace(entry);
        return;
    }
    if (View* view = get_view()) {
        view->fade_in(1.0f);
        view->show_game();
    }
    // Makes this page the receiver of direction_changed.
    g_input.set_listener(this);
    // Clears any end state from an earlier level.
    end_timer = 0;
    wipe_timer = 0;
}

bool PlayingPage::key_down(Key key) {
    if (key.modifiers & Key::Ctrl) {
        // Unlike the RestartLevel control, Ctrl+R also drops the save point.
        if (key.code == KeyCodes::R) {
            // From the very beginning: the save point goes first.
            if (Game* game = get_game()) game->get_level().get_save_state().clear();
            restart();
            return true;
        }
        if (key.code == KeyCodes::E) {
            CtrlE(*this, "editor");
            return true;
        }
    }
    const Control::Enum control = get_host().get_controls().key(key.code);
    // Keys with no bound control are left unconsumed.
    if (control == Control::None) return false;
    return handle_control_down(control);
}

bool PlayingPage::handle_control_down(Control::Enum control) {
    // Every control, directions included, reaches g_input before the switch.
    g_input.on_control_down(control);
    Game* game = get_game();
    switch (control) {
    case Control::PickupDrop: on_map(game, [&](Map&) { game->controller.pickup_drop(); }); return true;
    case Control::UseItem: on_map(game, [&](Map&) { game->controller.use_item(); }); return true;
    case Control::RestartLevel: restart(); return true;
    case Control::Menu:
        // Menu is consumed but ignored while the level's end is running.
        if (end_timer == 0 && wipe_timer == 0) push("pause");
        return true;
    default:
        // Directions stay unconsumed; the held-direction input ignores the
        // second report of a direction already held.
        return false;
    }
}

bool PlayingPage::key_up(Key key) {
    const Control::Enum control = get_host().get_controls().key(key.code);
    if (control == Control::None) return false;
    // Every release of a bound control is consumed.
    g_input.on_control_up(control);
    return true;
}

void PlayingPage::direction_changed(Direction d) {
    if (Game* game = get_game()) game->on_directional_input(d);
}

void PlayingPage::event(const char* name, const char* data) {
    // For "level-ended", data carries a LevelResult by address.
    if (std::string_view(name) == "level-ended" && data) level_ended(*reinterpret_cast<const LevelResult*>(data));
}

void PlayingPage::level_ended(const LevelResult& r) {
    // Kept so that process can check Won when the wipe ends.
    result = r;
    Game* game = get_game();
    const Level level = game ? game->get_level() : Level::invalid;
    UIHost& host = get_host();
    if (level.kind() == Level::Service) {
        host.submit_replay(level.number());
    } else if (level.kind() == Level::BuiltIn) {
        Overworld::level_ended(result);
        if (host.internet_enabled()) {
            std::string id, in;
            if (Map* map = game->get_map()) {
                // Missing ID or IN keys leave empty strings.
                if (auto it = map->keyval.find("ID"); it != map->keyval.end()) id = it->second;
                if (auto it = map->keyval.find("IN"); it != map->keyval.end()) in = it->second;
            }
            char text[256];
            // Level 12 with ID "a" and IN "b" gives [12, "a", "b"]; snprintf cuts the text off at
            // 255 characters.
            std::snprintf(text, sizeof text, "[%i, \"%s\", \"%s\"]", level.number(), id.c_str(), in.c_str());
            host.service_event("stdplay", text);
            if (result.flags & LevelResult::Won) host.service_event("stdwin", text);
        }
    }
    // Won or Died gets a one-second pause and then the wipe. Entrance wipes at once. With other
    // flags, the page stays.
    if (result.flags & (LevelResult::Won | LevelResult::Died)) {
        end_timer = 1;
    } else if (result.flags & LevelResult::Entrance) {
        host.wipe_out(wipe_seconds, wipe_curve);
        wipe_timer = wipe_seconds;
    }
}

void PlayingPage::process(float dt) {
    if (!run_end_timers(get_host(), end_timer, wipe_timer, dt, wipe_curve)) return;
    Game* game = get_game();
    // Winning built-in level 100 goes to the credits; every other finished level pops.
    if (game && game->get_level() == Level::make(Level::BuiltIn, 100) && (result.flags & LevelResult::Won))
        navigate("credits");
    else
        pop();
}

std::string PlayingPage::debug_command(std::string command) {
    Game* game = get_game();
    // Each command runs between the map's begin and end and does nothing without a map; the reply
    // is always empty.
    on_map(game, [&](Map& map) {
        if (command == "gethb") {
            replace_kinds(map, "Hardball", "ExHardball");
        } else if (command == "opendoors") {
            // Door1 to Door4 each become the ExDoor with the same number, in every cell.
            for (int k = 1; k <= 4; ++k) {
                const Archetype* door = Archetype::find("Door" + std::to_string(k));
                const Archetype* open = Archetype::find("ExDoor" + std::to_string(k));
                if (!door || !open) continue;
                for (int i = 0; i < map.cell_count(); ++i) {
                    const GridRef g = map.get_cell_pos(map.cell_at_index(i));
                    map.for_entities_at(g, [&](Entity& e) {
                        if (e.get_archetype() == door) e.become(open);
                    });
                }
            }
        } else if (command == "win") {
            // game is not null here, because on_map runs only when game has a map.
            game->cheat_win();
        } else if (command == "undosecret") {
            if (Quest* quest = quest_of(*game))
                for (int n = 101; n <= 105; ++n) {
                    // Clears the won bit of records 101 to 105 and saves after each one.
                    quest->record[n] &= std::uint8_t(~Quest::won);
                    quest->save();
                }
        } else if (command == "d101") {
            replace_kinds(map, "Pedestal", "ExPedestal");
            replace_kinds(map, "Frame", "Wall");
        }
    });
    return "";
}

// --- Replaying ----------------------------------------------------------------------

void ReplayingPage::enter(const char* arg) {
    Page::enter(arg);
    if (View* view = get_view()) {
        view->fade_in(1.0f);
        view->show_game();
    }
    if (Game* game = get_game()) {
        try {
            // instance, replay and play_version are read here, so they must be set before the page
            // is entered.
            game->play_replay(Level::make(Level::Service, instance), replay, play_version);
        } catch (const std::exception& e) {
            // The same outcome as a level that cannot start for play.
            log << "Can't start level " << Level::make(Level::Service, instance).value() << ": " << e.what() << "\n";
            // The error page takes this page's stack entry.
            replace(("error?The level could not be loaded: " + std::string(e.what())).c_str());
            return;
        }
    }
    end_timer = 0;
    wipe_timer = 0;
    // The panel starts fully shown and held. Since started is false, the hold does not decay until
    // the first play.
    panel_hold = 1;
    panel_y = 385;
    started = false;
}

void ReplayingPage::toggle_playback() {
    Game* game = get_game();
    if (!game) return;
    if (game->is_paused()) {
        game->unpause();
        if (!started) {
            // The panel slides away at once on the first start.
            panel_hover = false;
            // On the first start the panel begins to hide the next frame, unless the pointer is
            // over it.
            panel_hold = 0;
        }
        started = true;
    } else {
        game->pause();
    }
}

bool ReplayingPage::key_down(Key key) {
    // Space cannot toggle playback once the end pause or wipe has begun; it then goes to Page.
    if (key.code == KeyCodes::Space && end_timer == 0 && wipe_timer == 0) {
        toggle_playback();
        return true;
    }
    return Page::key_down(key);
}

bool ReplayingPage::mouse_down(Mouse m) {
    // A click outside the panel toggles playback, while clicks on the panel are left to its
    // buttons. Either way the click still goes to Page.
    if (!panel_hover) toggle_playback();
    return Page::mouse_down(m);
}

void ReplayingPage::mouse_move(Mouse m) {
    // Any mouse movement holds the panel for another second.
    panel_hold = 1;
    input_state.x = float(m.x);
    input_state.y = float(m.y);
    scale_800_450();
    float x, y;
    get_local_mouse_pos(x, y);
    // Needs scale_800_450 first, so that the position is in 800 by 450 units; the zone is the
    // bottom 65 units.
    panel_hover = y > 385;
    Page::mouse_move(m);
}

void ReplayingPage::cancel() {
    // Closing is refused while the wipe is running.
    if (wipe_timer == 0) pop();
}

void ReplayingPage::event(const char* name, const char* data) {
    const std::string_view n(name);
    if (n == "level-ended" && data) {
        if (reinterpret_cast<const LevelResult*>(data)->flags & LevelResult::Died) {
            std::printf("Player DIED during replay\n");
            char text[32];
            std::snprintf(text, sizeof text, "%i", play_id);
            // play_id 42 is sent as "42".
            get_host().service_event("decoherence", text);
        }
    } else if (n == "playback-finished") {
        // Playback's end uses the same one-second pause and wipe as a level's end.
        end_timer = 1;
    }
}

void ReplayingPage::process(float dt) {
    // The cursor is hidden only when the panel is fully hidden.
    get_host().set_mouse_cursor_visible(panel_y != 450);
    Page::process(dt);
    if (run_end_timers(get_host(), end_timer, wipe_timer, dt, wipe_curve)) {
        pop();
        return;
    }
    if (started) panel_hold = std::max(0.0f, panel_hold - dt);
    scale_800_450();
    if (panel_hover) panel_hold = 1;
    if (panel_hover || panel_hold != 0) {
        // The panel moves at 300 units per second, so its 65 units take about 0.22 s.
        if (panel_y > 385) panel_y = std::max(385.0f, panel_y - 300 * dt);
    } else if (panel_y < 450) {
        panel_y = std::min(450.0f, panel_y + 300 * dt);
        // Focus is dropped while the panel hides, so no hidden button keeps it.
        focus = -1;
    }
    draw_ui();
}

void ReplayingPage::ui() {
    // The buttons move with the panel, 12 units below its top.
    const float y = panel_y + 12;
    if (pass == Pass::Draw) {
        fill_rect(ctx, 0, panel_y, 800, 65, vg::rgba(0, 0, 0, 128));
        if (panel_y != 450) draw_info();
    }
    if (button(60, y, 90, 41, "Close", 0)) {
        pop();
        return;
    }
    Game* game = get_game();
    const bool paused = game && game->is_paused();
    if (button(375, y, 90, 41, paused ? "Play" : "Pause", 0)) toggle_playback();
    View* view = get_view();
    // A speed of -1 is the "1/2" choice.
    const int speed = view ? view->get_speed() : 1;
    struct Choice {
        float x;
        const char* label;
        int speed;
    };
    for (const Choice& c : {Choice{693, "2x", 2}, Choice{626, "1x", 1}, Choice{559, "1/2", -1}}) {
        // The current speed's button is highlighted.
        if (button(c.x, y, 55, 41, c.label, speed == c.speed ? ButtonFlag::Highlight : 0) && view)
            view->set_speed(c.speed);
    }
    if (pass == Pass::Draw && paused) {
        scale_800_450();
        const vg::Color accent = vg::rgba(30, 200, 255, 255);
        fill_rect(ctx, 700, 40, 13.333f, 40, accent);
        fill_rect(ctx, 726.667f, 40, 13.333f, 40, accent);
    }
}

void ReplayingPage::draw_info() {
    if (panel_y == 450) return;
    // The lines slide in from the top edge as the panel rises.
    const float k = -20.0f / 13.0f * panel_y;
    const float y1 = std::trunc(632.308f + k);
    char lines[3][64];
    // Each line is cut to 63 characters.
    std::snprintf(lines[0], sizeof lines[0], "%s", level_meta.title.c_str());
    std::snprintf(lines[1], sizeof lines[1], "Author: %s", level_meta.author_name.c_str());
    std::snprintf(lines[2], sizeof lines[2], "Player: %s", player_name.c_str());
    vg::font_face_id(ctx, Font::Futura);
    vg::font_size(ctx, 20);
    vg::text_align(ctx, vg::Align::Left | vg::Align::Baseline);
    for (int shadow = 1; shadow >= 0; --shadow) {
        vg::fill_color(ctx, shadow ? vg::rgba(0, 0, 0, 255) : vg::rgba(255, 255, 255, 255));
        // The shadow is drawn first, 2 units below the white text and on a whole unit.
        const float y = shadow ? y1 : 630.308f + k;
        for (int i = 0; i < 3; ++i) vg::text(ctx, 60, y + 22 * i, lines[i]);
    }
}

}  // namespace qar
