#pragma once
// The base of every screen. A page is a program-wide object registered by
// name (ui/GUI.hpp); while current it gets one process(dt) per frame and all
// input. Drawing and interaction are immediate-mode: ui() describes the
// page's widgets and plain drawing, and the base runs it in passes to count,
// draw, activate and hit-test the widgets, which number themselves in call
// order. So ui() must call the same widgets in the same order in every pass,
// draw only in the drawing pass and act on a widget's report only in the
// pass that reports it.
#include <functional>
#include <string>

#include "engine/Level.hpp"
#include "shell/Key.hpp"
#include "vg/vg.hpp"

namespace qar {

class Game;
class View;
class Editor;
class UIHost;

namespace Pass {
enum Enum : int { Count = 0, Draw = 1, Activate = 2, TabActivate = 3, Hover = 4 };
}

namespace ButtonFlag {
enum Enum : int {
    NoBackground = 0x01,  // no filled box (outlines still drawn)
    Highlight = 0x02,     // the selected choice: a dim outline, or with Flat the accent label
    Small = 0x04,         // label size Page::small_label_size (18) instead of 25
    Flat = 0x08,          // no box and no outline; the label's colour shows the state
    Disabled = 0x10,      // never activated; the label at alpha 0.2
    Centred = 0x20,       // x, y give the box's centre
    AutoWidth = 0x40,     // the width grows by the label's width
    Dark = 0x80,          // dark label and a translucent box, for light backgrounds
};
}

namespace FieldFlag {
enum Enum : int {
    NoBox = 0x01,     // the white box only while being edited
    Live = 0x02,      // while edited, every drawing pass returns the edit buffer
    Inactive = 0x04,  // never drawn as focused
    Secret = 0x08,    // dots instead of the text
};
}

// The tooltip of the focused button found by the last drawing pass, and the
// text the next button takes over. Neither is copied: pass literals.
extern const char* tooltip;
extern const char* next_button_tooltip;

// Sets the 800 x 450 canvas of a window of that size: scaled by
// min(width / 720, height / 450), centred in the window and clipped to itself.
void canvas_800_450(vg::Context* ctx, int width, int height);

// Fills a rectangle with one colour, in the drawing layer's current transform.
void fill_rect(vg::Context* ctx, float x, float y, float w, float h, vg::Color c);

// Darkens the band [y0, y1) across the whole width, its edges feathered, so
// that light text on it reads over any scene (the 800 x 450 layout space).
void backdrop_band(vg::Context* ctx, float y0, float y1);
// Red for error text that must read on that band (pure red on it does not).
inline const vg::Color band_error_red = vg::rgba(255, 130, 130, 255);

// Sets, and returns, the font size for `text` in the current face: `size`,
// or less when the text would be wider than `room`, so that a label shrinks
// rather than spill out of its button or slot.
float fit_font_size(vg::Context* ctx, const char* text, float size, float room);
// The room a button keeps free on each side of its label.
constexpr float label_margin = 6;

class Page {
public:
    static constexpr int text_capacity = 64;  // bytes of the edit buffers, terminator included

    struct InputState {
        float x = 0, y = 0;            // current mouse position, window pixels
        float prev_x = 0, prev_y = 0;  // set at a press and at the end of every frame
        bool held = false;             // a mouse button is down
    };
    static InputState input_state;

    vg::Context* ctx;
    int pass = Pass::Count;
    int widget_index = 0;
    int focus = -1;
    int widget_count = 0;
    int hover = -1;
    float time = 0;  // seconds since enter()
    bool editing = false;
    int committed = -1;  // text field whose committed edit is not reported yet
    int sel_start = 0, sel_end = 0;
    int max_chars = 0;
    char text[text_capacity] = {};
    char composition[text_capacity] = {};
    char saved[text_capacity] = {};
    int comp_cursor = 0, comp_length = 0;
    bool alt_held = false;
    float clip[4] = {};  // remembered clip in window pixels: x0, y0, x1, y1; x0 == x1 is none
    // The label size of Small buttons. A page may lower it so that a row of
    // narrow buttons sets its labels at one size.
    float small_label_size = 18;

    // Takes the drawing context from the root (g_page_nvgui).
    Page();
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;
    // The root owns its pages and deletes them when it is reset.
    virtual ~Page() = default;

    virtual bool wants_pause() { return true; }
    virtual bool wants_international_fonts() { return false; }
    virtual bool wants_cursor() { return true; }
    // enter() (so an override runs), then the focus goes to the widget under the mouse.
    virtual void enter(const char* arg);
    virtual void enter();
    virtual void leave() {}
    virtual void pushed_from(const char* page_name) {}
    virtual void popped_from(const char* page_name) {}
    virtual void process(float dt) { time += dt; }
    virtual bool key_down(Key key);
    virtual bool key_up(Key key);
    virtual void text_input(const char* utf8);
    virtual void text_editing(const char* utf8, int start, int length);
    virtual bool mouse_down(Mouse m);
    virtual void mouse_move(Mouse m);
    virtual void mouse_up(Mouse m);
    virtual void mouse_wheel(float dx, float dy) {}
    virtual bool button_down(int button) { return false; }
    virtual bool button_up(int button) { return false; }
    virtual void event(const char* name, const char* arg) {}
    virtual std::string debug_command(std::string command) { return "?p"; }
    virtual void ui() {}
    virtual void default_action() {}
    virtual void cancel() {}

    // --- Passes ---
    int count_buttons();
    // A focus step by dy (+1 next, -1 previous); dx is not used.
    void move(int dx, int dy);
    // No focus: default_action(); else the focused widget is activated.
    void select();
    void do_focused_button();
    void update_hover();
    void draw_ui();
    void tab_activate();
    static void end_frame();
    // The mouse and tooltip state every page shares, as at start-up.
    static void reset_shared_state();

    void emit(const char* name);
    void set_tooltip(const char* t) { next_button_tooltip = t; }
    const char* get_tooltip() const { return tooltip; }
    Game* get_game();
    View* get_view();
    Editor* get_editor();
    // What the user interface drives outside itself (ui/UIHost.hpp).
    UIHost& get_host();

    void get_local_mouse_pos(float& x, float& y);
    void get_local_mouse_pos_0(float& x, float& y);
    // An 800 x 450 canvas scaled by min(width / 720, height / 450), centred
    // in the window and clipped to itself.
    void scale_800_450();
    void push_scissor(float x, float y, float w, float h);
    void pop_scissor();
    bool in_scissor(float x, float y);

    // The editing keys' caret and deletion steps.
    void text_move_cursor_by(int dir);
    void text_backspace();
    void text_delete();

    // --- Navigation (Part of the root, through g_page_nvgui) ---
    void navigate(const char* s);
    void push(const char* s);
    void replace(const char* s);
    void pop();
    void pop(const char* event, const char* arg);
    void pop_to(const char* s);
    // Every start of a level goes through launch_level: a level that cannot
    // be loaded leaves the game on the map it had, the log says why, the error
    // page is shown (in this page's place when `in_place`), and false is
    // returned. A damaged save point never fails a start: it is moved aside
    // and the level starts afresh.
    bool launch_level(Level level, bool from_save_point, bool in_place = false);
    // Starts the level (from its save point when there is one) and raises
    // the game's level-started signal; navigates nowhere unless it fails.
    bool play(Level level, bool in_place = false);
    void edit(Level level);
    // Starts the current level again and shows "ready".
    void restart();

    // --- Widgets (ui/Widgets.cpp) ---
    using Action = std::function<void()>;
    bool button(float x, float y, float w, float h, const char* label, int flags);
    void button(float x, float y, float w, float h, const char* label, int flags, Action action);
    void button(float x, float y, const char* label, int flags, Action action);
    void button(float x, float y, const char* label, Action action);
    void button(float y, const char* label, Action action);
    bool button_vw(float x, float y, float& w, float h, const char* label, int flags);
    bool link(float x, float y, const char* label);
    void spinner(float x, float y);
    void flag(float x, float y, float w, float h, const char* code);
    const char* text_field(float x, float y, float w, float h, float text_x, int max_chars, const char* value,
                           int flags);

private:
    void run_pass(int p);
    void focus_step(int d);
    bool editing_key_down(Key key);
    void stop_editing();
    void commit_edit();
    void mouse_local(float wx, float wy, float& x, float& y);
    bool mouse_in_clip() const;
};

// The window rectangle of aspect aw:ah that covers the whole window, centred.
struct Rect {
    float x, y, w, h;
};
Rect inner_rect(float aw, float ah);

}  // namespace qar
