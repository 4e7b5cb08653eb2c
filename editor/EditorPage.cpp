#include "editor/EditorPage.hpp"

#include <algorithm>
#include <cmath>
#include <exception>

#include "audio/audio.hpp"
#include "campaign/Quest.hpp"
#include "editor/Editor.hpp"
#include "editor/KeyTable.hpp"
#include "engine/Archetype.hpp"
#include "engine/Game.hpp"
#include "engine/View.hpp"
#include "shell/log.hpp"
#include "ui/CtrlE.hpp"
#include "ui/GUI.hpp"
#include "ui/UIHost.hpp"

namespace qar {

namespace {

const PageRegistration reg{"editor", new_page<EditorPage>};

constexpr float autosave_delay = 1;      // seconds from the last change to the save
constexpr float wheel_per_palette = 700;  // wheel units that scroll the whole palette
constexpr int min_toolbar_width = 560;    // narrower windows show no tool or action buttons

constexpr int middle_button = 2;
constexpr int right_button = 3;
constexpr int middle_held = 2;  // the held-button mask of a movement with only the middle button

// Starts the current level again from its file (never a save point). A file
// that no longer loads is logged; the game keeps the map it has.
void reload_level(Game* game) {
    try {
        game->set_level(game->get_level(), false);
    } catch (const std::exception& e) {
        log << "Could not reload the level: " << e.what() << "\n";
    }
}

// Reloads the level for editing: its scripts do not run on the edited map.
void reload_level_unscripted(Game* game) {
    struct Guard {
        Guard() { g_scripts_disabled = true; }
        ~Guard() { g_scripts_disabled = false; }
    } guard;
    reload_level(game);
}

void draw_label(vg::Context* ctx, float x, float y, const char* text) {
    vg::font_face_id(ctx, Font::Futura);
    vg::font_size(ctx, 18);
    vg::text_align(ctx, vg::Align::Center | vg::Align::Middle);
    vg::fill_color(ctx, vg::rgba(255, 255, 255, 200));
    vg::text(ctx, x, y, text);
}

// The one size of the toolbar's labels: the largest, up to the small
// buttons' own, at which every label fits its button. Each label shrunk on
// its own would leave "Clear" much smaller than "Z+" beside it.
float toolbar_label_size(vg::Context* ctx) {
    float size = 18;
    vg::font_face_id(ctx, Font::Futura);
    auto fit = [&](const char* label, float button_width) {
        size = fit_font_size(ctx, label, size, button_width - 2 * label_margin);
    };
    for (const Tool& tool : tools) fit(tool.name, EditorPage::tool_width);
    for (const EditorPage::Action& action : EditorPage::actions) fit(action.label, EditorPage::action_width);
    return size;
}

// A tooltip stands over the level: on a dark box of its own.
void draw_tooltip(vg::Context* ctx, float x, float y, const char* text) {
    vg::font_face_id(ctx, Font::Futura);
    vg::font_size(ctx, 18);
    const float half = vg::text_bounds(ctx, 0, 0, text, nullptr, nullptr) / 2 + 8;
    vg::begin_path(ctx);
    vg::rounded_rect(ctx, x - half, y - 14, 2 * half, 28, 5);
    vg::fill_color(ctx, vg::rgba(0, 0, 0, 205));
    vg::fill(ctx);
    draw_label(ctx, x, y, text);
}

}  // namespace

const EditorPage::Action EditorPage::actions[6] = {
    {"Z+", nullptr, &EditorPage::do_zoom_in, KeyCodes::Unknown},
    {"Z-", nullptr, &EditorPage::do_zoom_out, KeyCodes::Unknown},
    {"Undo", "Ctrl+Z", &EditorPage::do_undo, KeyCodes::Z},
    {"Play", "Ctrl+P", &EditorPage::do_play, KeyCodes::P},
    {"Clear", nullptr, &EditorPage::do_clear, KeyCodes::Unknown},
    {"Quit", "Esc", &EditorPage::do_quit, KeyCodes::Unknown},
};

// --- Entering and leaving ---------------------------------------------------------

void EditorPage::enter() {
    Page::enter();
    saved_sound_on = audio::sound_on;
    audio::sound_on = false;

    palette_scroll = 0;
    autosave_countdown = 0;
    palette_shown = false;
    selected_tool = active_tool = ToolIndex::Draw;
    dragging = false;

    if (View* view = get_view()) {
        view->fade_in(0.5f);
        view->set_edit_mode(true);
        view->disable_tracking();
        view->set_swatch_visible(true);
        view->show_game();
        view->set_palette(false);
        view->scroll_palette(0);
    }
    // The level as stored in its file, not its save point; the editor
    // follows the new map with an empty undo buffer.
    if (Game* game = get_game()) reload_level_unscripted(game);
    if (Editor* editor = get_editor()) editor->select(Archetype::get("Floor"));
}

void EditorPage::leave() {
    audio::sound_on = saved_sound_on;
    if (View* view = get_view()) {
        view->set_edit_mode(false);
        view->set_swatch_visible(false);
        view->enable_tracking();
    }
}

// --- Frames -----------------------------------------------------------------------

void EditorPage::process(float dt) {
    Page::process(dt);
    vg::reset_transform(ctx);
    vg::reset_scissor(ctx);
    draw_ui();
    if (autosave_countdown > 0) {
        autosave_countdown -= dt;
        if (autosave_countdown <= 0) {
            autosave_countdown = 0;
            if (Editor* editor = get_editor()) editor->save();
        }
    }
}

void EditorPage::ui() {
    if (palette_shown) return;  // the view draws the palette
    const float width = float(get_host().window_width());
    const float height = float(get_host().window_height());

    if (pass == Pass::Draw) {
        vg::begin_path(ctx);
        vg::rect(ctx, 0, 0, width, toolbar_height);
        vg::fill_color(ctx, vg::rgba(0, 0, 0, 255));
        vg::fill(ctx);
    }

    // The palette button over the swatch, which shows the brush.
    set_tooltip("Tab");
    button(40, height - 40, 60, 60, "", 0, [this] { show_palette(); });
    if (View* view = get_view()) view->set_swatch_rect(40, int(height) - 40, 40, 40);

    if (width < min_toolbar_width) {
        if (pass == Pass::Draw) draw_label(ctx, width / 2, 12, "Window too small");
        return;
    }

    if (pass == Pass::Draw) small_label_size = toolbar_label_size(ctx);
    const int small_flat = ButtonFlag::Small | ButtonFlag::Flat;
    for (int i = 0; i < ToolIndex::Count; ++i) {
        set_tooltip(tools[i].key_label);
        const int flags = i == active_tool ? small_flat | ButtonFlag::Highlight : small_flat;
        button(first_tool_x + tool_spacing * float(i), 12, tool_width, 26, tools[i].name, flags,
               [this, i] { selected_tool = active_tool = i; });
    }
    const float step = action_step(width);
    float x = width - step * float(action_count);
    for (int i = 0; i < action_count; ++i, x += step) {
        const Action& action = actions[i];
        set_tooltip(action.tooltip);
        button(x, 12, action_width, 26, action.label, small_flat, [this, &action] { (this->*action.operation)(); });
    }

    if (pass == Pass::Draw && get_tooltip()) draw_tooltip(ctx, width - 50, height - 25, get_tooltip());
}

// In a window too narrow for the usual step, the action buttons close up
// (their width stays) so that the first one still clears the last tool and
// no click can reach two buttons.
float EditorPage::action_step(float width) const {
    const float tools_end = first_tool_x + tool_spacing * float(ToolIndex::Count - 1) + tool_width / 2;
    return std::min(action_spacing, std::floor((width - action_width / 2 - tools_end) / float(action_count)));
}

// --- Actions ----------------------------------------------------------------------

void EditorPage::save_if_pending() {
    if (autosave_countdown <= 0) return;
    if (Editor* editor = get_editor()) editor->save();
    autosave_countdown = 0;
}

void EditorPage::do_zoom_in() {
    if (Editor* editor = get_editor()) editor->zoom_in();
}

void EditorPage::do_zoom_out() {
    if (Editor* editor = get_editor()) editor->zoom_out();
}

void EditorPage::do_undo() {
    Editor* editor = get_editor();
    if (!editor) return;
    editor->get_undo_buffer()->pop(editor->get_map());
    autosave_countdown = autosave_delay;
}

void EditorPage::do_play() { play_test(); }

void EditorPage::do_clear() {
    Editor* editor = get_editor();
    if (!editor) return;
    editor->clear();
    autosave_countdown = autosave_delay;
    editor->get_undo_buffer()->push();  // one undo restores the whole map
}

void EditorPage::do_quit() {
    save_if_pending();
    pop();
}

void EditorPage::play_test() {
    save_if_pending();
    if (Game* game = get_game()) reload_level(game);
    CtrlE(*this, "playing");
}

void EditorPage::show_palette() {
    palette_shown = true;
    if (View* view = get_view()) {
        view->set_palette(true);
        view->scroll_palette(palette_scroll);
    }
    focus = -1;
    if (Editor* editor = get_editor()) editor->track_palette(last_x, last_y);
}

void EditorPage::hide_palette() {
    palette_shown = false;
    if (View* view = get_view()) {
        view->set_palette(false);
        view->scroll_palette(palette_scroll);
    }
    focus = -1;
}

// --- Keys -------------------------------------------------------------------------

bool EditorPage::key_down(Key key) {
    if (palette_shown) {
        if (key.code == KeyCodes::Tab || key.code == KeyCodes::Esc) hide_palette();
        return true;
    }
    if (get_host().get_controls().key(key.code) == Control::Menu) {
        save_if_pending();
        pop();
        return true;
    }
    if (key.code == KeyCodes::Tab) {
        show_palette();
        return true;
    }
    if (key.modifiers & (Key::Ctrl | Key::Super)) {
        if (key.code == KeyCodes::E) {
            play_test();
            return true;
        }
        const Action* end = actions + action_count;
        const Action* action = std::find_if(actions, end, [&](const Action& a) { return a.key_code == key.code; });
        if (action != end) {
            (this->*action->operation)();
            return true;
        }
    }
    for (int i = 0; i < ToolIndex::Count; ++i) {
        if (tools[i].key_code == key.code) {
            active_tool = i;
            return true;
        }
    }
    const char* name = key_table_entry(key_table_index(key));
    if (!name) return false;
    // A locked kind leaves the brush as it was; the key is still taken.
    if (Editor* editor = get_editor()) editor->select(Archetype::get(name));
    return true;
}

bool EditorPage::key_up(Key key) {
    if (key.code != tools[active_tool].key_code) return false;
    active_tool = selected_tool;
    return true;
}

// --- Mouse ------------------------------------------------------------------------

void EditorPage::run_tool(const Mouse& m, int dx, int dy) {
    Editor* editor = get_editor();
    if (!editor) return;
    tools[active_tool].operation(ToolEvent{&m, dx, dy, editor});
}

bool EditorPage::mouse_down(Mouse m) {
    if (palette_shown) return false;
    if (float(m.y) < toolbar_height) return true;
    Editor* editor = get_editor();
    if (m.button == right_button) {
        GridRef cell{0, 0};
        if (editor) {
            editor->project(m.x, m.y, cell);
            editor->variegate(cell);
        }
        return true;
    }
    if (!focused()) {
        last_x = m.x;
        last_y = m.y;
        dragging = true;
        if (m.button == middle_button) {
            if (editor) editor->pan(0, 0);
        } else {
            run_tool(m, 0, 0);
        }
    }
    return true;
}

void EditorPage::mouse_move(Mouse m) {
    if (palette_shown) {
        if (Editor* editor = get_editor()) editor->track_palette(m.x, m.y);
    } else if (dragging) {
        const int dx = m.x - last_x, dy = m.y - last_y;
        if (m.button == middle_held) {
            if (Editor* editor = get_editor()) editor->pan(dx, dy);
        } else {
            run_tool(m, dx, dy);
        }
    } else {
        Page::mouse_move(m);
    }
    last_x = m.x;
    last_y = m.y;
}

void EditorPage::mouse_up(Mouse m) {
    Editor* editor = get_editor();
    if (palette_shown) {
        const Archetype* picked = nullptr;
        if (editor && editor->pick_palette(m.x, m.y, picked)) {
            editor->select(picked);
            hide_palette();
        }
        return;
    }
    dragging = false;
    const bool strokes = active_tool == ToolIndex::Draw || active_tool == ToolIndex::Fill;
    if (strokes && float(m.y) >= toolbar_height && !focused() && editor) {
        autosave_countdown = autosave_delay;
        editor->get_undo_buffer()->push();
    }
    Page::mouse_up(m);
}

void EditorPage::mouse_wheel(float dx, float dy) {
    if (palette_shown) {
        palette_scroll = std::clamp(palette_scroll + dy / wheel_per_palette, 0.0f, 1.0f);
        if (View* view = get_view()) view->scroll_palette(palette_scroll);
        return;
    }
    if (Editor* editor = get_editor()) editor->pan(int(dx), int(-dy));
}

std::string EditorPage::debug_command(std::string command) {
    const Archetype* kind = Archetype::find(command);
    if (!kind) return "?e";
    if (Editor* editor = get_editor()) editor->select(kind);
    return "ok";
}

}  // namespace qar
