/*
 * The options, controls and credits pages. Options and controls take the argument "inline" to drop
 * the title and dim the scene behind them instead, and controls opened from inline options stays
 * inline. The controls page mirrors the host's control scheme in one row of slots per control,
 * rebinds a slot by the next key or pad button and saves the scheme after each change. The credits
 * roll rises 70 units a second and, once it ends or is left, fades out for two seconds before
 * popping to the main menu.
 */
#include "ui/MenuPages.hpp"

#include <cstdio>
#include <cstring>

#include "engine/View.hpp"
#include "shell/Options.hpp"
#include "ui/GUI.hpp"
#include "ui/MainMenuPage.hpp"
#include "ui/UIHost.hpp"

namespace qar {

namespace {

const PageRegistration reg_options{"options", new_page<OptionsPage>};
const PageRegistration reg_credits{"credits", new_page<CreditsPage>};
const PageRegistration reg_controls{"controls", new_page<ControlsPage>};

// The controls page: a binding slot is 70 wide and 80 apart; a row's name,
// set right-aligned before its slots, may reach left to 20 units short of
// the slots of the column before.
constexpr float slot_width = 70;
constexpr float name_room = 135;

// Only the exact text "inline" counts; null or any other argument gives the full-page layout.
bool is_inline_arg(const char* arg) { return arg && std::strcmp(arg, "inline") == 0; }

void dim(vg::Context* ctx, float w, float h) {
    vg::begin_path(ctx);
    vg::rect(ctx, 0, 0, w, h);
    vg::fill_color(ctx, vg::rgba(0, 0, 0, 128));
    vg::fill(ctx);
}

}  // namespace

// --- Options -------------------------------------------------------------------------

void OptionsPage::enter(const char* arg) {
    Page::enter(arg);
    is_inline = is_inline_arg(arg);
    restart_note = false;
}

void OptionsPage::process(float dt) {
    scale_800_450();
    if (!is_inline) draw_title(ctx, 10);
    draw_ui();
}

void OptionsPage::ui() {
    const int n = count_options();
    // Up to five options get 35-high buttons 40 apart, more get 30 high and 35 apart; example: six
    // options on the full page put rows at 170, 205, ..., 345 and the restart note at 380 - 6 =
    // 374.
    const float h = n <= 5 ? 35 : 30;
    const float step = n <= 5 ? 40 : 35;
    float y = is_inline ? 140 : 170;
    if (pass == Pass::Draw) {
        if (is_inline) dim(ctx, 2000, 1500);
        // The menu's fog and a lit level are too bright behind light text.
        backdrop_band(ctx, y - 35, 445);
    }
    for (int i = 0; i < n; ++i) {
        Option* option = get_option(i);
        const std::string title = option->get_title();
        if (pass == Pass::Draw) {
            vg::fill_color(ctx, vg::rgba(255, 255, 255, 200));
            vg::font_face_id(ctx, Font::Futura);
            vg::font_size(ctx, 25);
            vg::text_align(ctx, vg::Align::Right | vg::Align::Middle);
            vg::text(ctx, 200, y, title.c_str());
        }
        const std::string current = option->get();
        float x = 300;
        if (const std::vector<std::string>* choices = option->get_choices()) {
            for (const std::string& choice : *choices) {
                // Each choice is a 135-wide button, 150 apart from x = 300; only the current
                // choice keeps its background.
                button(x, y, 135, h, choice.c_str(), choice == current ? 0 : ButtonFlag::NoBackground,
                       [this, option, choice, title] {
                           option->set(choice);
                           // The note appears only after Renderer is set during this visit, since
                           // enter clears it.
                           if (title == "Renderer") restart_note = true;
                       });
                x += 150;
            }
        }
        y += step;
    }
    if (restart_note && pass == Pass::Draw) {
        vg::fill_color(ctx, band_error_red);
        vg::font_face_id(ctx, Font::Futura);
        vg::font_size(ctx, 22);
        vg::text_align(ctx, vg::Align::Center | vg::Align::Middle);
        vg::text(ctx, 400, y - 6, "Restart Dromquilex to apply renderer change");
    }
    button(320, 410, "Done", [this] { pop(); });
    // Controls opened from the inline options stays inline.
    button(480, 410, "Controls", [this] { push(is_inline ? "controls?inline" : "controls"); });
}

void OptionsPage::cancel() { pop(); }

// --- Controls --------------------------------------------------------------------------

const char* const ui_button_names[32] = {
    "J00", "J01", "J02", "J03", "J04", "J05", "J06", "J07", "J08", "J09", "J10", "J11", "J12", "J13", "J14", "J15",
    "J16", "J17", "J18", "J19", "J20", "J21", "J22", "J23", "J24", "J25", "J26", "J27", "J28", "J29", "J30", "J31"};

void ControlsPage::show(int row, Slot slot) {
    for (Slot& s : rows[row].slots) {
        // Fills the first empty slot of the row; a slot counts as empty when its label is.
        if (s.label.empty()) {
            s = std::move(slot);
            return;
        }
    }
    // A fourth binding of the same control is not shown; it stays bound.
}

void ControlsPage::enter(const char* arg) {
    Page::enter(arg);
    is_inline = is_inline_arg(arg);
    // The grid is rebuilt from the host's scheme on each entry: keys first, then pad buttons, each
    // in code order.
    stop_slot_editing();
    static const char* const names[8] = {"Up",       "Down",     "Left",          "Right",
                                         "Pickup/Drop", "Use Item", "Restart Level", "Pause/Cancel"};
    for (int r = 0; r < row_count; ++r) {
        rows[r] = ControlRow{};
        rows[r].control = Control::Enum(r);
        rows[r].name = names[r];
    }
    const ControlScheme& scheme = get_host().get_controls();
    for (int code = 0; code < ControlScheme::key_count; ++code) {
        const Control::Enum c = scheme.key(code);
        // A key slot has its key code and button 0, a pad slot key code 0, which
        // unbind_edited_slot and button_down use to tell them apart.
        if (c != Control::None) show(c, Slot{name_for_keycode(code), code, 0});
    }
    for (int b = 0; b < ControlScheme::button_count; ++b) {
        const Control::Enum c = scheme.button(b);
        if (c != Control::None) show(c, Slot{ui_button_names[b], 0, b});
    }
}

void ControlsPage::process(float dt) {
    scale_800_450();
    if (!is_inline) draw_title(ctx, 10);
    draw_ui();
}

void ControlsPage::ui() {
    if (pass == Pass::Draw) {
        vg::font_face_id(ctx, Font::Futura);
        vg::font_size(ctx, 25);
        if (is_inline) dim(ctx, 800, 450);
        backdrop_band(ctx, 145, 445);
    }
    bool all_bound = true;
    for (int r = 0; r < row_count; ++r) {
        // Rows fill columns of four: row 5 goes to column 1 at y = 230, its name right-aligned at
        // x = 500 and its slots at x = 550, 630 and on by 80.
        const float column = float(r / 4);
        const float y = 180 + 50 * float(r % 4);
        ControlRow& row = rows[r];
        if (pass == Pass::Draw) {
            vg::font_face_id(ctx, Font::Futura);
            fit_font_size(ctx, row.name, 25, name_room);
            vg::fill_color(ctx, vg::rgba(255, 255, 255, 200));
            vg::text_align(ctx, vg::Align::Right | vg::Align::Middle);
            vg::text(ctx, 400 * column + 100, y, row.name);
        }
        bool bound = false;
        for (int g = 0; g < slots_per_row; ++g) {
            const Slot& slot = row.slots[g];
            bound = bound || !slot.label.empty();
            const float x = 400 * column + 150 + 80 * float(g);
            if (row.control == Control::Menu && slot.key_code == KeyCodes::Esc) {
                // Esc always cancels; its binding cannot be changed.
                if (pass == Pass::Draw) {
                    vg::font_face_id(ctx, Font::Futura);
                    fit_font_size(ctx, slot.label.c_str(), 25, slot_width - 2 * label_margin);
                    vg::fill_color(ctx, vg::rgba(255, 255, 255, 200));
                    vg::text_align(ctx, vg::Align::Center | vg::Align::Middle);
                    vg::text(ctx, x, y, slot.label.c_str());
                }
                continue;
            }
            const bool edited = editing_row == r && editing_slot == g;
            // Small labels; a longer key name is set smaller to fit.
            button(x, y, slot_width, 40, edited ? "..." : slot.label.c_str(), ButtonFlag::Small, [this, r, g] {
                editing_row = r;
                editing_slot = g;
                // The prompt is written into the page's own buffer and cut to its size.
                std::snprintf(prompt, sizeof prompt, "Press key or button for %s", rows[r].name);
            });
        }
        // Done shows only when every row has at least one slot; until then the warning stands in
        // its place.
        all_bound = all_bound && bound;
    }
    auto centred_text = [&](const char* text) {
        if (pass != Pass::Draw) return;
        vg::font_face_id(ctx, Font::Futura);
        vg::font_size(ctx, 25);
        vg::fill_color(ctx, vg::rgba(255, 255, 255, 200));
        vg::text_align(ctx, vg::Align::Center | vg::Align::Middle);
        vg::text(ctx, 400, 410, text);
    };
    if (is_editing())
        centred_text(prompt);
    else if (all_bound)
        button(410, "Done", [this] { pop(); });
    else
        centred_text("You need to assign a key or button to each control");
}

void ControlsPage::unbind_edited_slot() {
    Slot& slot = rows[editing_row].slots[editing_slot];
    // An empty slot has nothing bound; otherwise the host binding is cleared before the slot, so
    // scheme and grid stay alike.
    if (slot.label.empty()) return;
    UIHost& host = get_host();
    if (slot.key_code)
        host.bind_key(slot.key_code, Control::None);
    else
        host.bind_button(slot.button, Control::None);
    slot = Slot{};
}

bool ControlsPage::key_down(Key key) {
    if (!is_editing()) return Page::key_down(key);
    // Esc while editing abandons the edit and keeps the old binding; Backspace or Delete clear the
    // edited slot and bind nothing new.
    if (key.code == KeyCodes::Unknown) return false;
    if (key.code == KeyCodes::Esc) {
        stop_slot_editing();
        return true;
    }
    unbind_edited_slot();
    // A key belongs to one control.
    for (ControlRow& row : rows)
        for (Slot& s : row.slots)
            if (s.key_code == key.code) s = Slot{};
    if (key.code != KeyCodes::Backspace && key.code != KeyCodes::Delete) {
        const Control::Enum control = rows[editing_row].control;
        get_host().bind_key(key.code, control);
        show(editing_row, Slot{name_for_keycode(key.code), key.code, 0});
    }
    // The scheme is saved after each change, so every edit persists on its own.
    get_host().save_controls();
    stop_slot_editing();
    return true;
}

bool ControlsPage::button_down(int b) {
    // Pad buttons are taken only while a slot is edited and only inside the scheme's button range.
    if (!is_editing() || b < 0 || b >= ControlScheme::button_count) return false;
    unbind_edited_slot();
    bool found = false;
    for (ControlRow& row : rows) {
        for (Slot& s : row.slots) {
            // Only the first slot holding this pad button is cleared; key slots are skipped by
            // their nonzero key code.
            if (!found && s.key_code == 0 && !s.label.empty() && s.button == b) {
                s = Slot{};
                found = true;
            }
        }
    }
    const Control::Enum control = rows[editing_row].control;
    get_host().bind_button(b, control);
    show(editing_row, Slot{ui_button_names[b], 0, b});
    get_host().save_controls();
    stop_slot_editing();
    return true;
}

void ControlsPage::mouse_up(Mouse m) {
    if (focus != -1) {
        Page::mouse_up(m);
        return;
    }
    // With no widget focused, the release only drops the held state.
    input_state.held = false;
    // A click elsewhere ends the editing with nothing changed.
    stop_slot_editing();
}

void ControlsPage::cancel() { pop(); }

// --- Credits ---------------------------------------------------------------------------

void CreditsPage::enter() {
    Page::enter();
    // The roll starts below the screen; a key before its first frame is
    // not taken as one pressed at its end.
    roll_y = 850;
    // leave_at stays 0 until cancel starts the exit.
    leave_at = 0;
    if (View* view = get_view()) {
        view->show_menu("main-menu");
        view->fade_in(2.0f);
    }
}

void CreditsPage::process(float dt) {
    scale_800_450();
    // The roll runs over the menu scene, whose fog can be bright: a dark
    // column behind it keeps every line legible over any scene.
    vg::begin_path(ctx);
    vg::rect(ctx, 0, 0, 800, 450);
    vg::fill_paint(ctx, vg::box_gradient(ctx, 180, -200, 440, 850, 0, 80, vg::rgba(0, 0, 0, 170), vg::rgba(0, 0, 0, 0)));
    vg::fill(ctx);
    // The title rides 240 units above the roll's first line, both rising 70 units a second.
    draw_title(ctx, 610 - 70 * time);
    roll_y = 850 - 70 * time;
    struct Line {
        const char* text;
        bool heading;
        float step;
    };
    static const Line roll[] = {
        {"A game by", true, 40},          {"Ada Quillon", false, 90},
        {"Music by", true, 40},           {"Ada Quillon", false, 40},
        {"Tomas Vereek", false, 90},      {"With special thanks to", true, 40},
        {"Mira Holt", false, 40},         {"The Debian Project", false, 40},
    };
    vg::font_face_id(ctx, Font::Ethnocentric);
    vg::text_align(ctx, vg::Align::Center | vg::Align::Baseline);
    for (const Line& line : roll) {
        // Opaque: at alpha 110 no background gives the roll a contrast of
        // 4.5:1 (even black gives 3.9:1).
        vg::fill_color(ctx, line.heading ? vg::rgba(255, 220, 180, 255) : vg::rgba(200, 255, 255, 255));
        vg::font_size(ctx, line.heading ? 24 : 32);
        vg::text(ctx, 400, roll_y, line.text);
        // The steps add up to 420, so after the loop roll_y is the first line's position plus 420;
        // it drops below 0 when 850 - 70t + 420 < 0, about 18 s in.
        roll_y += line.step;
    }
    vg::text_align(ctx, vg::Align::Left | vg::Align::Baseline);
    // Once the roll has left the screen cancel runs every frame; only its first call sets the exit
    // time.
    if (roll_y < 0) cancel();
    if (leave_at != 0 && time >= leave_at) pop_to("main-menu");
    time += dt;
}

bool CreditsPage::key_down(Key key) {
    // A key ends the roll only once its end has risen above the screen bottom; every key is
    // swallowed either way.
    if (roll_y < 450) cancel();
    return true;
}

void CreditsPage::cancel() {
    // Later calls return at once; process pops to the main menu when time reaches leave_at, two
    // seconds on, while the view fades out over those two seconds.
    if (leave_at != 0) return;
    leave_at = time + 2;
    if (View* view = get_view()) view->fade_out(2.0f);
}

}  // namespace qar
