/*
 * Turns window-library events into calls on the desktop's input entry points. Keys become a Key
 * carrying modifier bits and a program code, mouse and joystick events pass straight through, and
 * a resize updates the shared window size. Wheel deltas become points. Once fix_sdl_scrolling has
 * run, those deltas no longer go straight to the desktop: they are pushed back into the event
 * queue as a user event with two floats stored in its pointer fields. They come back through
 * handle_event's user-event case, which negates y.
 */
#include "desktop/events.hpp"

#include <cstring>

#include "desktop/Desktop.hpp"
#include "shell/Key.hpp"
#include "shell/system.hpp"

namespace qar {

namespace {

// Set only by fix_sdl_scrolling and never cleared; it decides whether wheel deltas reach the
// desktop directly or go round through the event queue.
bool g_precise_scrolling = false;

// Maps a closed range of symbols onto consecutive program codes: for SDLK_a to SDLK_z starting at
// A, the symbol SDLK_c gives A + 2.
struct SymbolRange {
    SDL_Keycode first, last;
    KeyCodes::KeyCode code;  // code of `first`; the range maps in order
};

// Keys without a program code (keypad, punctuation, Home, End, ...) give Unknown.
constexpr SymbolRange symbol_ranges[] = {
    {SDLK_ESCAPE, SDLK_ESCAPE, KeyCodes::Esc},
    {SDLK_RETURN, SDLK_RETURN, KeyCodes::Return},
    {SDLK_SPACE, SDLK_SPACE, KeyCodes::Space},
    {SDLK_TAB, SDLK_TAB, KeyCodes::Tab},
    {SDLK_F1, SDLK_F12, KeyCodes::F1},
    {SDLK_0, SDLK_9, KeyCodes::Num0},
    {SDLK_a, SDLK_z, KeyCodes::A},
    {SDLK_BACKSPACE, SDLK_BACKSPACE, KeyCodes::Backspace},
    {SDLK_DELETE, SDLK_DELETE, KeyCodes::Delete},
    {SDLK_LCTRL, SDLK_LCTRL, KeyCodes::Ctrl},
    {SDLK_RCTRL, SDLK_RCTRL, KeyCodes::Ctrl},
    {SDLK_LALT, SDLK_LALT, KeyCodes::Alt},
    {SDLK_RALT, SDLK_RALT, KeyCodes::Alt},
    {SDLK_LSHIFT, SDLK_LSHIFT, KeyCodes::Shift},
    {SDLK_RSHIFT, SDLK_RSHIFT, KeyCodes::Shift},
    {SDLK_LGUI, SDLK_LGUI, KeyCodes::Super},
    {SDLK_RGUI, SDLK_RGUI, KeyCodes::Super},
    {SDLK_UP, SDLK_UP, KeyCodes::Up},
    {SDLK_DOWN, SDLK_DOWN, KeyCodes::Down},
    {SDLK_LEFT, SDLK_LEFT, KeyCodes::Left},
    {SDLK_RIGHT, SDLK_RIGHT, KeyCodes::Right},
};

// Reads back the float that float_out wrote into the pointer's own bytes; memcpy is used instead
// of a cast to the float type.
float float_in(void* data) {
    float f;
    std::memcpy(&f, &data, sizeof f);
    return f;
}

// Starting from null leaves every byte beyond the float zero; the pointer must be at least as wide
// as a float.
void* float_out(float f) {
    void* data = nullptr;
    std::memcpy(&data, &f, sizeof f);
    return data;
}

// handle_event reads every SDL_USEREVENT as such a scroll, whatever its code.
void post_precise_scroll(float dx, float dy) {
    SDL_Event user{};
    user.type = SDL_USEREVENT;
    user.user.code = 0;
    user.user.data1 = float_out(dx);
    user.user.data2 = float_out(dy);
    SDL_PushEvent(&user);
}

void handle_key(const SDL_Event& e) {
    // Auto-repeats are dropped, so the desktop sees one down and one up for each physical press.
    if (e.key.repeat) return;
    const Key key{key_modifiers(e.key.keysym.mod), e.key.keysym.sym, &e, keycode_for_symbol(e.key.keysym.sym)};
    if (e.key.state == SDL_PRESSED)
        Desktop::inject_key_down(key);
    else
        Desktop::inject_key_up(key);
}

// A wheel that turns in notches gives whole numbers; a touchpad gives
// fractions, which are already fine distances and keep their values.
float wheel_points(float precise) {
    // A notch of 1.0 becomes wheel_notch_points points; a touchpad delta of 0.25 stays 0.25; 0
    // stays 0 either way.
    return precise == float(int(precise)) ? precise * wheel_notch_points : precise;
}

void handle_wheel(const SDL_Event& e) {
    // Flipped (natural) scrolling is undone by negating both axes, so both paths get deltas in the
    // unflipped sense.
    const float sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
    const float dx = sign * wheel_points(e.wheel.preciseX), dy = sign * wheel_points(e.wheel.preciseY);
    if (g_precise_scrolling)
        post_precise_scroll(dx, dy);
    else
        Desktop::inject_mouse_wheel(dx, dy);
}

}  // namespace

KeyCodes::KeyCode keycode_for_symbol(SDL_Keycode symbol) {
    // The first range that holds the symbol wins; each range is checked in table order.
    for (const SymbolRange& r : symbol_ranges)
        if (symbol >= r.first && symbol <= r.last) return KeyCodes::KeyCode(r.code + (symbol - r.first));
    return KeyCodes::Unknown;
}

int key_modifiers(Uint16 mod) {
    // Each KMOD_ mask covers both the left and the right key, so either key of a pair sets the
    // bit.
    return (mod & KMOD_SHIFT ? Key::Shift : 0) | (mod & KMOD_ALT ? Key::Alt : 0) | (mod & KMOD_CTRL ? Key::Ctrl : 0) |
           (mod & KMOD_GUI ? Key::Super : 0);
}

void handle_event(const SDL_Event& e) {
    switch (e.type) {
        // The main loop stops turning once this is set.
        case SDL_QUIT: g_quit_flag = 1; break;
        case SDL_WINDOWEVENT:
            // A zero-sized (minimised) window keeps the last real size: the
            // renderer divides by it.
            if ((e.window.event == SDL_WINDOWEVENT_RESIZED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) &&
                e.window.data1 > 0 && e.window.data2 > 0) {
                g_window_width = e.window.data1;
                g_window_height = e.window.data2;
                // This follows the size guard above, so the division never sees zero: 1280 x 720
                // gives about 1.78.
                g_window_aspect_ratio = float(g_window_width) / float(g_window_height);
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: handle_key(e); break;
        case SDL_TEXTEDITING: Desktop::inject_text_editing(e.edit.text, e.edit.start, e.edit.length); break;
        case SDL_TEXTINPUT: Desktop::inject_text(e.text.text); break;
        case SDL_MOUSEMOTION: Desktop::inject_mouse_move(Mouse{e.motion.x, e.motion.y, int(e.motion.state)}); break;
        case SDL_MOUSEBUTTONDOWN: Desktop::inject_mouse_down(Mouse{e.button.x, e.button.y, e.button.button}); break;
        case SDL_MOUSEBUTTONUP: Desktop::inject_mouse_up(Mouse{e.button.x, e.button.y, e.button.button}); break;
        case SDL_MOUSEWHEEL: handle_wheel(e); break;
        case SDL_JOYBUTTONDOWN: Desktop::inject_button_down(e.jbutton.button); break;
        case SDL_JOYBUTTONUP: Desktop::inject_button_up(e.jbutton.button); break;
        case SDL_USEREVENT:
            // The y negation happens only on this path, not on the direct inject_mouse_wheel call
            // in handle_wheel.
            Desktop::inject_mouse_wheel(float_in(e.user.data1), -float_in(e.user.data2));
            break;
        default: break;
    }
}

// The window argument is unused; the switch is global for the rest of the run.
void fix_sdl_scrolling(SDL_Window*) { g_precise_scrolling = true; }

}  // namespace qar
