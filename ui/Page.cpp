/*
 * Implements the page base: ui() runs in numbered passes that count, draw, activate or hit-test
 * widgets, and focus is a widget index that keys, Tab and the mouse move between. Text fields edit
 * a shared byte buffer whose caret steps skip UTF-8 continuation bytes. Mouse state, the tooltip
 * and the clip are shared through statics, and end_frame() must run once per frame so the previous
 * mouse position lags by a frame. Navigation is forwarded to the root, and every level start
 * passes through launch_level, which turns load failures into the error page.
 */
#include "ui/Page.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/Game.hpp"
#include "engine/MapFile.hpp"
#include "shell/Controls.hpp"
#include "shell/log.hpp"
#include "ui/GUI.hpp"
#include "ui/UIHost.hpp"

namespace qar {

const char* tooltip = nullptr;
const char* next_button_tooltip = nullptr;
Page::InputState Page::input_state;

void Page::reset_shared_state() {
    input_state = {};
    tooltip = nullptr;
    next_button_tooltip = nullptr;
}

namespace {

// g_page_nvgui wins when set; every navigation and host call goes through this root.
NVGUI& root() { return g_page_nvgui ? *g_page_nvgui : *mod_nvgui; }

UIHost& host() { return *root().host; }

// UTF-8 continuation bytes have the form 10xxxxxx; caret steps skip them so the caret never rests
// inside a character.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

// The context is taken at construction, so the root must exist before any page is built.
Page::Page() : ctx(root().ctx) {}

// --- Passes ------------------------------------------------------------------

void Page::run_pass(int p) {
    pass = p;
    // Widgets number themselves from 0 in each pass, so their indices match `focus` and `hover`.
    widget_index = 0;
    ui();
}

int Page::count_buttons() {
    pass = Pass::Count;
    widget_index = 0;
    // Only the Count pass adds to widget_count.
    widget_count = 0;
    ui();
    return widget_count;
}

void Page::draw_ui() {
    // Cleared so that only a button focused in this drawing pass can set the tooltip.
    tooltip = nullptr;
    run_pass(Pass::Draw);
}

void Page::do_focused_button() { run_pass(Pass::Activate); }

void Page::tab_activate() { run_pass(Pass::TabActivate); }

void Page::update_hover() {
    // With no widget under the mouse, hover stays -1, focus becomes -1, and select() then runs
    // default_action().
    hover = -1;
    run_pass(Pass::Hover);
    focus = hover;
}

void Page::focus_step(int d) {
    // From no focus, any step lands on the first widget, whichever the direction.
    if (focus == -1) {
        focus = 0;
        return;
    }
    const int count = count_buttons();
    // With 5 widgets, focus 4 + 1 gives 5, clamped to 4; focus 0 - 1 gives 0. With no widgets,
    // focus becomes -1.
    focus = std::max(0, focus + d);
    if (focus >= count) focus = count - 1;
}

void Page::move(int, int dy) { focus_step(dy); }

void Page::select() {
    if (focus == -1)
        default_action();
    else
        do_focused_button();
}

void Page::end_frame() {
    // Lets get_local_mouse_pos_0 report where the mouse was one frame earlier.
    input_state.prev_x = input_state.x;
    input_state.prev_y = input_state.y;
}

void Page::emit(const char* name) { host().ui_event(name); }

Game* Page::get_game() { return host().get_game(); }
View* Page::get_view() { return host().get_view(); }
Editor* Page::get_editor() { return host().get_editor(); }
UIHost& Page::get_host() { return host(); }

// --- Entering and input ---------------------------------------------------------

void Page::enter(const char*) {
    // The virtual enter() runs first, so its focus of 0 is then replaced by whatever lies under
    // the mouse, possibly -1.
    enter();
    update_hover();
}

void Page::enter() {
    focus = 0;
    time = 0;
}

bool Page::key_down(Key key) {
    // While a field is edited, every key goes to the editing handler; keys it does not know return
    // false.
    if (editing) return editing_key_down(key);
    const bool shift = key.modifiers & Key::Shift;
    switch (key.code) {
    // Alt is only tracked, never consumed.
    case KeyCodes::Alt: alt_held = true; return false;
    case KeyCodes::Tab:
        focus_step(shift ? -1 : 1);
        tab_activate();
        return true;
    case KeyCodes::Esc: cancel(); return true;
    default: break;
    }
    // Keys bound to the Up and Down controls move the focus just as the arrows bound to them do.
    const Control::Enum control = host().get_controls().key(key.code);
    if (control == Control::Up || control == Control::Down) {
        focus_step(control == Control::Up ? -1 : 1);
        return true;
    }
    if (key.code == KeyCodes::Return || control == Control::PickupDrop || control == Control::UseItem) {
        select();
        return true;
    }
    return false;
}

bool Page::editing_key_down(Key key) {
    // While the input method composes, each key is consumed and does nothing here.
    if (composition[0]) return true;  // the input method is composing
    switch (key.code) {
    case KeyCodes::Esc: stop_editing(); return true;
    case KeyCodes::Return: commit_edit(); return true;
    case KeyCodes::Tab:
        // The edit is committed before the focus moves, so the field reports its own index.
        commit_edit();
        focus_step(key.modifiers & Key::Shift ? -1 : 1);
        tab_activate();
        return true;
    case KeyCodes::Backspace: text_backspace(); return true;
    case KeyCodes::Delete: text_delete(); return true;
    case KeyCodes::Left: text_move_cursor_by(-1); return true;
    case KeyCodes::Right: text_move_cursor_by(1); return true;
    default: return false;
    }
}

void Page::stop_editing() {
    editing = false;
    composition[0] = 0;
    host().stop_text_editing();
}

void Page::commit_edit() {
    // `committed` names the field whose edit is saved; the widget reports it later from `saved`.
    committed = focus;
    std::memcpy(saved, text, sizeof saved);
    stop_editing();
}

bool Page::key_up(Key key) {
    if (key.code == KeyCodes::Alt) alt_held = false;
    return false;
}

bool Page::mouse_down(Mouse m) {
    input_state.held = true;
    // Setting both positions makes a new drag start with zero movement.
    input_state.x = input_state.prev_x = float(m.x);
    input_state.y = input_state.prev_y = float(m.y);
    if (editing) {
        // A press anywhere but on the edited field takes the focus from it,
        // which commits the edit as Tab does; the hover pass that finds the
        // new focus lets the field report it before the release acts.
        const int edited = focus;
        hover = -1;
        run_pass(Pass::Hover);
        if (hover != edited) {
            commit_edit();
            update_hover();
        }
    }
    return true;
}

void Page::mouse_move(Mouse m) {
    input_state.x = float(m.x);
    input_state.y = float(m.y);
    // The edited field keeps the focus while the mouse wanders.
    if (!editing) update_hover();
}

void Page::mouse_up(Mouse) {
    input_state.held = false;
    // A click on the field being edited goes on editing it.
    if (focus != -1 && !editing) do_focused_button();
}

// --- Caret steps --------------------------------------------------------------

void Page::text_move_cursor_by(int dir) {
    const int len = int(std::strlen(text));
    // A selection collapses to its start or end, depending on direction, without moving further.
    if (sel_start != sel_end) {
        if (dir < 0)
            sel_end = sel_start;
        else
            sel_start = sel_end;
        return;
    }
    int p = sel_start;
    if (dir < 0 && p > 0) {
        --p;
        while (p > 0 && continuation(text[p])) --p;
    } else if (dir > 0 && p < len) {
        ++p;
        while (p < len && continuation(text[p])) ++p;
    }
    sel_start = sel_end = p;
}

void Page::text_backspace() {
    if (sel_start != sel_end) {
        // A selection is handed to text_input with an empty string instead of losing one
        // character.
        text_input("");
        return;
    }
    const int p = sel_start;
    if (p <= 0) return;
    // For "aé" (bytes 61 C3 A9) with the caret at 3, q stops at 1, two bytes go and the caret
    // moves to 1.
    int q = p - 1;
    while (q > 0 && continuation(text[q])) --q;
    // strlen + 1 also moves the terminator.
    std::memmove(text + q, text + p, std::strlen(text + p) + 1);
    sel_start = sel_end = q;
}

void Page::text_delete() {
    if (sel_start != sel_end) {
        text_input("");
        return;
    }
    const int len = int(std::strlen(text));
    const int p = sel_start;
    if (p >= len) return;
    int e = p + 1;
    while (e < len && continuation(text[e])) ++e;
    // The caret stays put; the following bytes close up on it.
    std::memmove(text + p, text + e, std::strlen(text + e) + 1);
}

// --- Coordinates and clipping ---------------------------------------------------

void Page::mouse_local(float wx, float wy, float& x, float& y) {
    float t[6], inv[6];
    vg::current_transform(ctx, t);
    // A singular transform cannot be inverted, so the window coordinates are used unchanged.
    if (!vg::transform_inverse(inv, t)) {
        x = wx, y = wy;
        return;
    }
    vg::transform_point(x, y, inv, wx, wy);
}

void Page::get_local_mouse_pos(float& x, float& y) { mouse_local(input_state.x, input_state.y, x, y); }

void Page::get_local_mouse_pos_0(float& x, float& y) { mouse_local(input_state.prev_x, input_state.prev_y, x, y); }

void canvas_800_450(vg::Context* ctx, int w, int h) {
    // For a 1280 x 720 window, s = min(1.78, 1.6) = 1.6 and the translation is (0, 0), so the
    // canvas fills the window.
    const float s = std::min(float(w) / 720, float(h) / 450);
    vg::reset_transform(ctx);
    vg::translate(ctx, float(w / 2) - 400 * s, float(h / 2) - 225 * s);
    vg::scale(ctx, s, s);
    // The scissor is in canvas units, applied after the scale.
    vg::scissor(ctx, 0, 0, 800, 450);
}

void Page::scale_800_450() { canvas_800_450(ctx, host().window_width(), host().window_height()); }

void Page::push_scissor(float x, float y, float w, float h) {
    vg::save(ctx);
    vg::scissor(ctx, x, y, w, h);
    float t[6];
    vg::current_transform(ctx, t);
    // The clip is kept in window pixels so mouse_in_clip can compare it with the raw mouse
    // position.
    vg::transform_point(clip[0], clip[1], t, x, y);
    vg::transform_point(clip[2], clip[3], t, x + w, y + h);
}

void Page::pop_scissor() {
    vg::restore(ctx);
    // After any pop no clip is remembered.
    std::fill(clip, clip + 4, 0.0f);
}

bool Page::in_scissor(float x, float y) {
    // Equal x bounds mean no clip, so every point counts as inside.
    if (clip[0] == clip[2]) return true;
    float t[6], wx, wy;
    vg::current_transform(ctx, t);
    vg::transform_point(wx, wy, t, x, y);
    return wx >= clip[0] && wx <= clip[2] && wy >= clip[1] && wy <= clip[3];
}

bool Page::mouse_in_clip() const {
    if (clip[0] == clip[2]) return true;
    const float x = input_state.x, y = input_state.y;
    return x >= clip[0] && x <= clip[2] && y >= clip[1] && y <= clip[3];
}

Rect inner_rect(float aw, float ah) {
    const float w = float(host().window_width());
    const float h = float(host().window_height());
    // The larger factor makes the rectangle cover the window: 1000 x 500 at 16:9 gives k = 62.5, a
    // 1000 x 562.5 rectangle at y = -31.25.
    const float k = std::max(h / ah, w / aw);
    Rect r;
    r.w = aw * k;
    r.h = ah * k;
    r.x = (w - r.w) / 2;
    r.y = (h - r.h) / 2;
    return r;
}

// --- Navigation -----------------------------------------------------------------

void Page::navigate(const char* s) { root().navigate(s); }

void Page::push(const char* s) { root().push(s); }

void Page::replace(const char* s) { root().replace(s); }

void Page::pop() { root().pop(); }

void Page::pop(const char* event, const char* arg) {
    root().pop();
    // The event goes to whichever page is current after the pop, if any.
    if (Page* p = root().current) p->event(event, arg);
}

void Page::pop_to(const char* s) { root().pop_to(s); }

bool Page::launch_level(Level level, bool from_save_point, bool in_place) {
    Game* game = get_game();
    // With no game, nothing starts and nothing counts as failed.
    if (!game) return true;  // a program without a game starts nothing, and nothing failed
    std::string why;
    try {
        game->set_level(level, from_save_point);
        return true;
    } catch (const FileTooNew&) {
        why = "You need to update to the latest version of Dromquilex to play this level.";
    } catch (const std::exception& e) {
        why = std::string("The level could not be loaded: ") + e.what();
    }
    log << "Can't start level " << level.value() << ": " << why << "\n";
    // The error page receives the reason as its argument after the "?".
    const std::string nav = "error?" + why;
    if (in_place)
        replace(nav.c_str());
    else
        push(nav.c_str());
    return false;
}

bool Page::play(Level level, bool in_place) {
    if (!launch_level(level, true, in_place)) return false;
    // The signal is raised only after a successful start.
    if (Game* game = get_game()) game->level_started.raise(level);
    return true;
}

void Page::edit(Level level) {
    // The editor opens only when the level loaded.
    if (launch_level(level, true)) push("editor");
}

void Page::restart() {
    Game* game = get_game();
    if (!game) return;
    const Level level = game->get_level();
    // An unfinished attempt at a service level is reported as abandoned.
    if (level.kind() == Level::Service && !(game->result.flags & LevelResult::Ended))
        host().submit_empty_replay(level.number());
    // "ready" appears only when the restart loaded; otherwise the error page is already pushed.
    if (launch_level(level, true)) navigate("ready");
}

}  // namespace qar
